#pragma once

#include <QString>

class ExportGridModel;
class QIODevice;

// The spreadsheet export: an HTML table with the spreadsheet markup that
// spreadsheet programs open as a worksheet named "Diario", in Windows-1252,
// without a line break of its own.

// The one export file, whatever the diary: "Diario.xls" in the program folder.
QString ExportFilePath();

// Writes the document of the grid's rows to an open device. Throws IoError
// when the device takes less than it is given.
void WriteExportDocument(QIODevice &device, const ExportGridModel &grid);

// Replaces the export file with the grid's document (SafeFile::replaceFile):
// a link in its place is not written through (SafeFile::LinkRefused).
void ExportToFile(const QString &path, const ExportGridModel &grid);
