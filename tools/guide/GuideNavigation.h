#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

// What a reader of the guide moves by: a bookmark for every section, and the
// contents entries as links to their pages. Qt's PDF writer writes neither,
// so they are added to the finished PDF afterwards.
namespace GuideNavigation {

// Places are in points (1/72 inch) from the top left corner of a page, and
// pages are counted from 0.
struct Section
{
    int level; // 1 for a chapter, 2 for a section within it
    QString title;
    int page;
    qreal top; // where the heading's line starts
};

struct Link
{
    int page;
    QRectF area;
    int section; // index into the sections
};

struct Navigation
{
    QList<Section> sections;
    QList<Link> links;
};

// The PDF with the bookmarks (chapters holding their sections, in the order
// given) and the links added, opened with the bookmarks shown. Throws
// std::exception when the PDF cannot be read or a place lies outside it.
QByteArray addTo(const QByteArray &pdf, const Navigation &navigation);

} // namespace GuideNavigation
