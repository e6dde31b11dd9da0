#include "storage/Archive.h"

#include "platform/CodePage.h"
#include "platform/FileOps.h"
#include "platform/IoError.h"
#include "platform/Text.h"
#include "storage/Journal.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr std::array<FieldLayout, 8> Layout = {{
    {0, 51},     // Autore
    {51, 121},   // Titolo
    {172, 11},   // Data
    {183, 51},   // Luogo
    {234, 5001}, // Testo
    {5235, 121}, // Destinatario
    {5356, 251}, // Note
    {5607, 3},   // Completato
}};

} // namespace

FieldLayout FieldLayoutOf(Field field)
{
    return Layout[size_t(int(field) - 1)];
}

QByteArrayView RecordView::fieldBytes(Field field) const
{
    const FieldLayout f = FieldLayoutOf(field);
    const char *start = m_bytes + f.offset;
    const void *zero = std::memchr(start, 0, size_t(f.width));
    const qsizetype length = zero ? static_cast<const char *>(zero) - start : f.width;
    return QByteArrayView(start, length);
}

QString RecordView::fieldText(Field field) const
{
    return CodePage::fromCp1252(fieldBytes(field));
}

QString FieldText(const TScheda &record, Field field)
{
    return record.view().fieldText(field);
}

void SetFieldText(TScheda &record, Field field, const QString &text)
{
    SetFieldBytes(record, field, CodePage::toCp1252(text));
}

void SetFieldBytes(TScheda &record, Field field, QByteArrayView bytes)
{
    Q_ASSERT(field != Field::Completato);
    const FieldLayout f = FieldLayoutOf(field);
    const qsizetype kept = std::min<qsizetype>(bytes.size(), f.width - 1);
    if (kept > 0) // an empty view may have no data at all, not even a pointer
        std::memcpy(record.bytes.data() + f.offset, bytes.constData(), size_t(kept));
    record.bytes[size_t(f.offset + kept)] = 0;
}

void SetCompleted(TScheda &record, bool completed)
{
    const FieldLayout f = FieldLayoutOf(Field::Completato);
    const char *flag = completed ? "\x53\xEC" : "\x4E\x6F";
    std::memcpy(record.bytes.data() + f.offset, flag, 3); // with its zero byte
}

Archive::Archive(const QString &path, int handle) : m_path(path), m_handle(handle) {}

Archive::Archive(Archive &&other) noexcept
    : m_path(std::move(other.m_path)), m_handle(std::exchange(other.m_handle, -1)), m_position(other.m_position)
{
}

Archive &Archive::operator=(Archive &&other) noexcept
{
    if (this != &other) {
        if (m_handle >= 0)
            FileOps::current().close(m_handle);
        m_path = std::move(other.m_path);
        m_handle = std::exchange(other.m_handle, -1);
        m_position = other.m_position;
    }
    return *this;
}

Archive::~Archive()
{
    if (m_handle >= 0)
        FileOps::current().close(m_handle);
}

void Archive::fail(const QString &what) const
{
    throw IoError(QStringLiteral("%1 (%2): %3").arg(what, m_path, FileOps::current().errorString()));
}

Archive Archive::OpenArchive(const QString &path)
{
    const QString trimmed = Trim(path);
    if (trimmed.isEmpty() || trimmed.size() > MaxArchivePathLength)
        throw IoError(QStringLiteral("Percorso dell'archivio non valido: %1").arg(trimmed));
    try {
        RecoverArchive(trimmed);
    } catch (const IoError &) {
        // Where the page cannot be put back (a folder that cannot be
        // written), the archive is read as it is and the journal stays for a
        // later opening that can: nothing is lost further, and a save over a
        // page fails while the journal is there.
    }
    // Read-write opening creates a missing file empty and never truncates an
    // existing one; a file that exists but cannot be written fails here and
    // stays untouched.
    const int handle = FileOps::current().open(trimmed, FileOps::Open::ReadWrite);
    if (handle < 0)
        throw IoError(
            QStringLiteral("Impossibile aprire l'archivio (%1): %2").arg(trimmed, FileOps::current().errorString()));
    return Archive(trimmed, handle);
}

qint64 Archive::size() const
{
    const qint64 bytes = FileOps::current().size(m_handle);
    if (bytes < 0)
        fail(QStringLiteral("Impossibile leggere l'archivio"));
    return bytes;
}

int Archive::RecordCount() const
{
    const qint64 count = size() / RecordSize;
    return int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

void Archive::SeekRecord(int index)
{
    if (index < 0 || index > MaxPages)
        throw IoError(QStringLiteral("Posizione non valida nell'archivio (%1): %2").arg(m_path).arg(index));
    m_position = index;
}

TScheda Archive::ReadRecord()
{
    TScheda record;
    if (FileOps::current().readAt(m_handle, qint64(m_position) * RecordSize, record.bytes.data(), RecordSize) !=
        RecordSize)
        fail(QStringLiteral("Impossibile leggere la scheda dall'archivio"));
    ++m_position;
    return record;
}

void Archive::WriteRecord(const TScheda &record)
{
    if (m_position >= MaxPages)
        throw IoError(QStringLiteral("L'archivio %1 non può contenere altre schede.").arg(m_path));
    if (!FileOps::current().writeAt(m_handle, qint64(m_position) * RecordSize,
                                    QByteArrayView(record.bytes.data(), RecordSize)))
        fail(QStringLiteral("Impossibile scrivere la scheda nell'archivio"));
    ++m_position;
}

bool Archive::AtEnd() const
{
    return m_position >= RecordCount();
}

void Archive::Sync()
{
    if (!FileOps::current().syncFile(m_handle))
        throw IoError(QStringLiteral("Impossibile completare la scrittura dell'archivio %1: %2")
                          .arg(m_path, FileOps::current().errorString()));
}

void Archive::DropPagesAfter(int count) noexcept
{
    FileOps::current().truncate(m_handle, qint64(count) * RecordSize);
}

void Archive::CloseArchive()
{
    if (m_handle < 0)
        return;
    if (!FileOps::current().close(std::exchange(m_handle, -1)))
        fail(QStringLiteral("Impossibile chiudere l'archivio"));
}

void ScanArchive(const QString &path, const std::function<bool(int recordNumber, RecordView record)> &visit)
{
    // Large reads of whole records into one buffer: no system call and no
    // allocation per record.
    constexpr int RecordsPerRead = 256;
    Archive archive = Archive::OpenArchive(path);
    const int count = archive.RecordCount();
    QByteArray buffer(qsizetype(RecordsPerRead) * RecordSize, Qt::Uninitialized);
    int done = 0;
    while (done < count) {
        const int batch = std::min(RecordsPerRead, count - done);
        const qint64 bytes = qint64(batch) * RecordSize;
        const qint64 got = FileOps::current().readAt(archive.m_handle, qint64(done) * RecordSize, buffer.data(), bytes);
        // A file that shrank meanwhile still hands over every whole record
        // read before it ended, as a record-by-record reader would.
        const int whole = int(got / RecordSize);
        for (int i = 0; i < whole; ++i) {
            if (!visit(done + i + 1, RecordView(buffer.constData() + qsizetype(i) * RecordSize)))
                return;
        }
        if (whole < batch)
            archive.fail(QStringLiteral("Impossibile leggere la scheda dall'archivio"));
        done += batch;
    }
    archive.CloseArchive();
}
