#pragma once

// The page record as the archive stores it: its size, its fields and the
// operations that read and change them in memory. Nothing here touches a
// file; the archive (Archive.h) and the journal (Journal.h) both build on it.

#include <QByteArrayView>
#include <QString>

#include <array>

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

// The reserved text's field (Testo), which an encrypted diary seals whole.
inline constexpr FieldLayout ReservedFieldLayout = {234, 5001};

// The texts of the completed flag, as the flag field holds them.
inline constexpr char16_t CompletedYes[] = u"S\u00EC";
inline constexpr char16_t CompletedNo[] = u"No";
// The same texts in the stored bytes, without the zero byte.
QByteArrayView CompletedFlagBytes(bool completed);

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

// Every byte of the reserved text's field, past its terminator too.
QByteArrayView ReservedFieldOf(const TScheda &record);
char *ReservedFieldOf(TScheda &record);

// The field operations: they act on a record in memory and cannot fail.
QString FieldText(const TScheda &record, Field field);
// Converts to Windows-1252 and keeps what fits before the terminator.
void SetFieldText(TScheda &record, Field field, const QString &text);
// Stores bytes as they are (cut to what fits), for texts kept unchanged.
void SetFieldBytes(TScheda &record, Field field, QByteArrayView bytes);
void SetCompleted(TScheda &record, bool completed);
