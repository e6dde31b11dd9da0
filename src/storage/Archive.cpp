#include "storage/Archive.h"

#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "platform/Text.h"

#include <QFile>

#include <cstring>
#include <limits>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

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

[[noreturn]] void fail(const QFile &file, const QString &what)
{
    throw IoError(QStringLiteral("%1 (%2): %3").arg(what, file.fileName(), file.errorString()));
}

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

Archive::Archive(std::unique_ptr<QFile> file) : m_file(std::move(file)) {}
Archive::Archive(Archive &&) noexcept = default;
Archive &Archive::operator=(Archive &&) noexcept = default;
Archive::~Archive() = default;

Archive Archive::OpenArchive(const QString &path)
{
    const QString trimmed = Trim(path);
    auto file = std::make_unique<QFile>(trimmed);
    if (trimmed.isEmpty() || trimmed.size() > MaxArchivePathLength)
        throw IoError(QStringLiteral("Percorso dell'archivio non valido: %1").arg(trimmed));
    // Read-write opening creates a missing file empty and never truncates an
    // existing one; a file that exists but cannot be written fails here and
    // stays untouched.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(*file, QStringLiteral("Impossibile aprire l'archivio"));
    return Archive(std::move(file));
}

int Archive::RecordCount() const
{
    const qint64 count = m_file->size() / RecordSize;
    return int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

void Archive::SeekRecord(int index)
{
    if (index < 0 || index > MaxPages)
        throw IoError(QStringLiteral("Posizione non valida nell'archivio (%1): %2").arg(m_file->fileName()).arg(index));
    if (!m_file->seek(qint64(index) * RecordSize))
        fail(*m_file, QStringLiteral("Impossibile posizionarsi nell'archivio"));
    m_position = index;
}

TScheda Archive::ReadRecord()
{
    TScheda record;
    if (m_file->read(record.bytes.data(), RecordSize) != RecordSize)
        fail(*m_file, QStringLiteral("Impossibile leggere la scheda dall'archivio"));
    ++m_position;
    return record;
}

void Archive::WriteRecord(const TScheda &record)
{
    if (m_position >= MaxPages)
        throw IoError(QStringLiteral("L'archivio %1 non può contenere altre schede.").arg(m_file->fileName()));
    if (m_file->write(record.bytes.data(), RecordSize) != RecordSize)
        fail(*m_file, QStringLiteral("Impossibile scrivere la scheda nell'archivio"));
    ++m_position;
}

bool Archive::AtEnd() const
{
    return m_position >= RecordCount();
}

void Archive::Sync()
{
    if (!m_file->flush())
        fail(*m_file, QStringLiteral("Impossibile scrivere l'archivio"));
#ifdef Q_OS_WIN
    const int rc = ::_commit(m_file->handle());
#else
    const int rc = ::fsync(m_file->handle());
#endif
    if (rc != 0)
        throw IoError(QStringLiteral("Impossibile completare la scrittura dell'archivio %1.").arg(m_file->fileName()));
}

void Archive::CloseArchive()
{
    if (!m_file->isOpen())
        return;
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        fail(*m_file, QStringLiteral("Impossibile chiudere l'archivio"));
}

void ScanArchive(const QString &path, const std::function<bool(int recordNumber, RecordView record)> &visit)
{
    // Large reads of whole records into one buffer: no system call and no
    // allocation per record.
#ifndef OMBRIVO_SCAN_RECORDS_PER_READ
#define OMBRIVO_SCAN_RECORDS_PER_READ 256 // the fuzz build reads a few at a time, to reach every batch path
#endif
    constexpr int RecordsPerRead = OMBRIVO_SCAN_RECORDS_PER_READ;
    Archive archive = Archive::OpenArchive(path);
    const int count = archive.RecordCount();
    QByteArray buffer(qsizetype(RecordsPerRead) * RecordSize, Qt::Uninitialized);
    int done = 0;
    while (done < count) {
        const int batch = std::min(RecordsPerRead, count - done);
        const qint64 bytes = qint64(batch) * RecordSize;
        qint64 got = 0;
        while (got < bytes) {
            const qint64 n = archive.m_file->read(buffer.data() + got, bytes - got);
            if (n <= 0)
                break;
            got += n;
        }
        // A file that shrank meanwhile still hands over every whole record
        // read before it ended, as a record-by-record reader would.
        const int whole = int(got / RecordSize);
        for (int i = 0; i < whole; ++i) {
            if (!visit(done + i + 1, RecordView(buffer.constData() + qsizetype(i) * RecordSize)))
                return;
        }
        if (whole < batch)
            fail(*archive.m_file, QStringLiteral("Impossibile leggere la scheda dall'archivio"));
        done += batch;
    }
    archive.CloseArchive();
}
