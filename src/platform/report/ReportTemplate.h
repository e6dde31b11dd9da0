#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

// Templates of the report layer: a sheet format and the objects drawn on it,
// either loose on the sheet or held by bands that flow down the sheets.
// Everything is measured in units of 1/96 inch, as the templates are
// designed; margins alone are in millimetres.
namespace report {

inline constexpr double UnitsPerInch = 96.0;
inline constexpr double UnitsPerMm = UnitsPerInch / 25.4; // 3.7795...

struct ReportFont
{
    QString family;
    double pointSize = 10;
    bool bold = false;
    bool fixedPitch = false; // so that a stand-in for a missing family is fixed-pitch too

    bool operator==(const ReportFont &) const = default;
};

enum class ObjectKind { Memo, Rectangle, Line };

// One object of a template. A line runs from the top-left corner of its
// rectangle to the bottom-right one, so a vertical line has width 0 and a
// horizontal one height 0.
struct ReportObject
{
    ObjectKind kind = ObjectKind::Memo;
    QString name;
    QRectF rect;

    // Rectangles and memos: an invalid colour draws nothing.
    QColor fill;
    QColor frame;
    double frameWidth = 1;

    // Lines.
    QColor lineColor = Qt::black;
    double lineWidth = 1;

    // Memos. The text is held as its lines; a line never holds a break.
    QStringList lines;
    ReportFont font;
    QColor textColor = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool clip = true;              // text beyond the box is cut off
    bool allowExpressions = false; // "[DATE]" is replaced only when set
    double gapX = 2;               // inner margins of the text
    double gapY = 1;
    double lineSpacing = 2; // added to the font's height
    double lineHeight = 0;  // a fixed line pitch instead, when above 0

    // Replaces the text; CR LF, CR and LF all break lines.
    void setText(const QString &text);
    QString text() const;
    // Adds one line; breaks inside it start further lines.
    void addLine(const QString &line);
};

ReportObject Memo(const QString &name, const QRectF &rect, const ReportFont &font, const QColor &textColor,
                  const QString &text);
ReportObject Rectangle(const QString &name, const QRectF &rect, const QColor &fill, const QColor &frame);
ReportObject Line(const QString &name, const QPointF &from, const QPointF &to, const QColor &color = Qt::black);

// Bands are printed in the order of their kinds: the report title once at
// the top of the first sheet, the master data once (a template without data
// sets has one row), the footer of the master data right after it.
enum class BandKind { ReportTitle, MasterData, Footer };

struct Band
{
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 0;
    // A band that does not fit on the rest of a sheet continues on the next
    // one, cut between lines of its memos; one that may not split moves to
    // the next sheet whole.
    bool allowSplit = false;
    QList<ReportObject> objects; // positions relative to the band
};

struct PageSetup
{
    QString name;
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm;

    QSizeF sizeUnits() const;      // the whole sheet, turned as oriented
    QRectF printableUnits() const; // the sheet less its margins
    // The layout a paint device is given: the sheet with no margins of its
    // own, since every object is placed from the corner of the sheet.
    QPageLayout deviceLayout() const;
};

struct ReportTemplate
{
    QString name;
    PageSetup page;
    QList<ReportObject> objects; // loose on the sheet, drawn on every sheet
    QList<Band> bands;

    // Objects are looked up by name among the loose ones and those of the
    // bands; nullptr when there is none of that name (or not of that kind).
    ReportObject *findObject(const QString &name);
    const ReportObject *findObject(const QString &name) const;
    ReportObject *findMemo(const QString &name);
    Band *findBand(const QString &name);
    const Band *findBand(const QString &name) const;

    // The memo or band a template is known to hold: a name that misses is
    // a fault of the program, reported in every build (std::logic_error).
    ReportObject &memo(const QString &name);
    Band &band(const QString &name);
};

} // namespace report
