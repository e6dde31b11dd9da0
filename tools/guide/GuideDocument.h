#pragma once

#include "GuideNavigation.h"

#include <QIODevice>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

// Turns the guide's HTML source into the PDF: build settings and screen
// pictures filled in, a table of contents with page numbers, A4 pages with a
// running head and page numbers.
namespace GuideDocument {

struct Settings
{
    QString initialPassword;
    QString webSite;
    QString supportMail;
};

struct Source
{
    QString html;
    QStringList warnings; // pictures named in the source but not drawn, and the like
};

// Fills in the settings and the screen pictures (see the comment at the head
// of resources/guide/Guida.html for the markers).
Source expand(const QString &html, const Settings &settings, const QMap<QString, QImage> &screens);

// Lays out the expanded source and writes the PDF to the device. Returns the
// number of pages written, 0 on failure. The navigation receives the place of
// every heading and of every contents entry, for GuideNavigation::addTo.
int writePdf(const Source &source, const QMap<QString, QImage> &screens, QIODevice *device,
             GuideNavigation::Navigation *navigation);

} // namespace GuideDocument
