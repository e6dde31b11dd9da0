#pragma once

#include <QString>

#include <functional>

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

// Replaces the file at `path` with what `write` puts into the device it is
// handed, once all of it has reached the disk. Any failure, `write`
// throwing included, throws IoError and leaves an earlier file as it was.
void ReplaceFile(const QString &path, const std::function<void(QIODevice &)> &write);

// Writes the grid's document to the export file (ReplaceFile).
void ExportToFile(const QString &path, const ExportGridModel &grid);
