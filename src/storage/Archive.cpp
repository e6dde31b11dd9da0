#include "storage/Archive.h"

#include "platform/FileOps.h"
#include "platform/IoError.h"
#include "platform/Text.h"
#include "storage/Journal.h"

#include <QFileInfo>

#include <limits>
#include <utility>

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

Archive Archive::OpenArchive(const QString &path, ArchiveAccess access)
{
    const QString trimmed = Trim(path);
    if (trimmed.isEmpty() || trimmed.size() > MaxArchivePathLength)
        throw IoError(QStringLiteral("Percorso dell'archivio non valido: %1").arg(trimmed));
    // Read-write opening never creates a file and never truncates one; a file
    // that exists but cannot be written fails here and stays untouched.
    // Should another copy put a new file in the name's place while this one
    // waits for the lock, the new one is opened; should it delete the diary,
    // the next opening finds nothing and says so.
    for (int attempt = 0;; ++attempt) {
        const int handle = FileOps::current().open(trimmed, FileOps::Open::ReadWrite, FileOps::archiveLinks());
        if (handle < 0) {
            const QString reason = FileOps::current().errorString();
            const QString refusal = ArchiveRefusal(trimmed);
            if (!refusal.isEmpty())
                throw ArchiveBlocked(refusal);
            throw IoError(QStringLiteral("Impossibile aprire l'archivio (%1): %2").arg(trimmed, reason));
        }
        Archive archive(trimmed, handle);
        if (LockArchive(handle, trimmed, access))
            return archive;
        if (attempt == 2)
            throw BusyError(trimmed);
    }
}

QString ArchiveRefusal(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.completeBaseName();
    if (FileOps::archiveLinks() == FileOps::Links::Refuse && info.isSymLink())
        return QStringLiteral("Il diario \"%1\" è un collegamento simbolico: per sicurezza il programma installato non "
                              "apre diari attraverso collegamenti.\r\n\r\nSpostare il file del diario nella cartella "
                              "dei dati del programma al posto del collegamento.")
            .arg(name);
    // A link whose diary is gone leads nowhere: the diary is gone all the same.
    if (!info.exists())
        return QStringLiteral("Il diario \"%1\" non esiste più: è stato eliminato o spostato.").arg(name);
    return {};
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
