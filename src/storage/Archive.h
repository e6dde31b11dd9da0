#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>

// The longest archive path, in characters: the limit of a classic Windows
// path, so that archives and their folder can travel between systems.
inline constexpr int MaxArchivePathLength = 259;

// One page as stored: 5610 bytes holding seven zero-terminated Windows-1252
// texts and the completed flag.
inline constexpr int RecordSize = 5610;

// The most pages an archive holds: every byte of the last page must lie at
// an offset that 32-bit signed arithmetic can reach, as Windows readers of
// the format compute it. A write at index MaxPages fails.
inline constexpr int MaxPages = 2147483647 / RecordSize;

// Fields in file order, numbered as the archive operations take them.
enum class Field : int {
    Autore = 1,
    Titolo,
    Data,
    Luogo,
    Testo,
    Destinatario,
    Note,
    Completato,
};

struct FieldLayout
{
    int offset;
    int width;
};

// Offset and width of a field; the width counts the zero terminator.
FieldLayout FieldLayoutOf(Field field);

// The texts of the completed flag, as the flag field holds them.
inline constexpr char16_t CompletedYes[] = u"S\u00EC";
inline constexpr char16_t CompletedNo[] = u"No";

// A read-only look at the bytes of one record.
class RecordView
{
public:
    explicit RecordView(const char *bytes) : m_bytes(bytes) {}

    // The bytes of a field before its first zero byte (all of them when it
    // has none).
    QByteArrayView fieldBytes(Field field) const;
    QString fieldText(Field field) const;
    const char *bytes() const { return m_bytes; }

private:
    const char *m_bytes;
};

struct TScheda
{
    std::array<char, RecordSize> bytes{};

    RecordView view() const { return RecordView(bytes.data()); }
};

// The field operations: they act on a record in memory and cannot fail.
QString FieldText(const TScheda &record, Field field);
// Converts to Windows-1252 and keeps what fits before the terminator.
void SetFieldText(TScheda &record, Field field, const QString &text);
// Stores bytes as they are (cut to what fits), for texts kept unchanged.
void SetFieldBytes(TScheda &record, Field field, QByteArrayView bytes);
void SetCompleted(TScheda &record, bool completed);

// One open archive file. Every operation but the field operations throws
// IoError on failure; the file is released when the object goes, so a
// command's guarded block always closes it.
class Archive
{
public:
    // Opens the file at the trimmed path for reading and writing, shared with
    // other openers, creating it empty (and private to its owner) when it does
    // not exist. A page that a crash left half written is put back first, as
    // far as the folder lets it (see Journal.h). The position is index 0.
    static Archive OpenArchive(const QString &path);

    Archive(Archive &&) noexcept;
    Archive &operator=(Archive &&) noexcept;
    ~Archive();

    int RecordCount() const;
    void SeekRecord(int index);
    TScheda ReadRecord();
    void WriteRecord(const TScheda &record);
    int RecordPosition() const { return m_position; }
    bool AtEnd() const;
    // Pushes what was written down to the disk.
    void Sync();
    // Takes away what lies past the first `count` pages. Never throws: it
    // undoes what a failed save added, as far as the system lets it.
    void DropPagesAfter(int count) noexcept;
    void CloseArchive();

    // The file's size in bytes, a partial page at its end included.
    qint64 size() const;
    // The trimmed path the archive was opened with.
    const QString &path() const { return m_path; }

private:
    Archive(const QString &path, int handle);
    [[noreturn]] void fail(const QString &what) const;
    friend void ScanArchive(const QString &, const std::function<bool(int, RecordView)> &);

    QString m_path;
    int m_handle = -1;
    int m_position = 0;
};

// Reads every page of an archive in file order in one buffered pass, handing
// each record and its record number (1-based) to the visitor, which returns
// false to stop. Opening follows OpenArchive. Throws IoError.
void ScanArchive(const QString &path, const std::function<bool(int recordNumber, RecordView record)> &visit);
