#pragma once

#include "platform/report/ReportTemplate.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

// A prepared report: what is drawn where on each sheet, in units of 1/96
// inch from the top-left corner of the sheet, with every text already laid
// out into lines. It is plain data, so tests read it and the one paint
// routine draws it on any device.
namespace report {

struct PreparedLine
{
    QString text;
    QPointF origin; // left end of the baseline

    bool operator==(const PreparedLine &) const = default;
};

enum class ItemKind { Rectangle, Line, Text };

struct PreparedItem
{
    ItemKind kind = ItemKind::Rectangle;
    QString name; // the template object it comes from
    QRectF rect;  // the object's whole box; a line runs from its top-left to its bottom-right
    QRectF clip;  // what of it shows on this sheet; the text of a clipped memo is cut there
    bool clipped = false;

    QColor fill;
    QColor frame;
    double frameWidth = 1;
    QColor lineColor;
    double lineWidth = 1;

    ReportFont font;
    QColor textColor;
    QList<PreparedLine> lines;
    // Across, the room a memo's lines take in its box and how they sit in
    // it. A font's size is rounded to whole pixels of the device it is
    // drawn on, so a line is some per cent wider or narrower there than the
    // layout measured it: the painter places each line by the width it
    // draws. A wrapped memo's lines were made to fit the room, and one that
    // comes out wider on the device is drawn narrower, never past its box.
    double roomLeft = 0;
    double roomRight = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wrapped = false;

    QString text() const; // the lines joined with line feeds
};

// Where a band, or the part of it on this sheet, was placed.
struct PlacedBand
{
    QString name;
    QRectF rect;
    bool continued = false; // the band began on an earlier sheet

    bool operator==(const PlacedBand &) const = default;
};

struct PreparedPage
{
    QSizeF size;
    QList<PlacedBand> bands;
    QList<PreparedItem> items; // in drawing order

    // The items of one template object on this sheet.
    QList<const PreparedItem *> itemsNamed(const QString &name) const;
    const PreparedItem *item(const QString &name) const; // the first of them
};

struct PreparedReport
{
    QString name;
    PageSetup page;
    QList<PreparedPage> pages;
};

} // namespace report
