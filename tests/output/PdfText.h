#pragma once

// Reads a PDF back as text with poppler's pdftotext, keeping the layout of
// each sheet; sheets are separated by form feeds.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace fixtures {

inline QStringList pdfSheets(const QString &pdfPath)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitStatus() != QProcess::NormalExit ||
        pdftotext.exitCode() != 0) {
        qWarning("pdftotext (package poppler-utils) failed on %s: %s", qPrintable(pdfPath),
                 qPrintable(pdftotext.errorString()));
        return {};
    }
    QStringList sheets = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\f');
    if (!sheets.isEmpty() && sheets.last().trimmed().isEmpty())
        sheets.removeLast(); // pdftotext ends the last sheet with a form feed too
    return sheets;
}

} // namespace fixtures
