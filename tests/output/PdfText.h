#pragma once

// Reads a PDF back as text with poppler's pdftotext, keeping the layout of
// each sheet; sheets are separated by form feeds.

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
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

// The words of a PDF with their boxes in points from the sheet's top-left
// corner, sheet by sheet.
struct PdfWord
{
    QString text;
    QRectF box;
};

inline QList<QList<PdfWord>> pdfWords(const QString &pdfPath)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression item(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<QList<PdfWord>> sheets;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QStringLiteral("<page ")) {
            sheets.append(QList<PdfWord>());
        } else if (!sheets.isEmpty()) {
            const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
            const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
            sheets.last().append(PdfWord{m.captured(5), QRectF(topLeft, bottomRight)});
        }
    }
    return sheets;
}

} // namespace fixtures
