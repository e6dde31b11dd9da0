#include "storage/Journal.h"

#include "platform/FileOps.h"
#include "platform/IoError.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <sodium.h>

#include <cstring>

namespace {

// The journal: a tag, the page number, the archive's size, the page's old
// bytes, then a checksum of all of these. Numbers are little-endian.
constexpr char Tag[8] = {'O', 'M', 'B', 'J', 'R', 'N', 'L', '1'};
constexpr qsizetype NumberAt = sizeof Tag;
constexpr qsizetype SizeAt = NumberAt + 4;
constexpr qsizetype RecordAt = SizeAt + 8;
constexpr qsizetype ChecksumAt = RecordAt + RecordSize;
constexpr qsizetype ChecksumSize = crypto_generichash_BYTES;
constexpr qsizetype JournalSize = ChecksumAt + ChecksumSize;

QByteArray checksumOf(const char *bytes, qsizetype size)
{
    [[maybe_unused]] static const int ready = sodium_init();
    QByteArray sum(ChecksumSize, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(sum.data()), size_t(sum.size()),
                       reinterpret_cast<const unsigned char *>(bytes), size_t(size), nullptr, 0);
    return sum;
}

struct Contents
{
    int number = 0;
    qint64 archiveSize = 0;
    TScheda record;
};

// What a journal says, when it is whole: its own checksum holds and its
// page lies inside the archive it describes.
bool parse(const QByteArray &bytes, Contents &contents)
{
    if (bytes.size() != JournalSize || std::memcmp(bytes.constData(), Tag, sizeof Tag) != 0)
        return false;
    if (checksumOf(bytes.constData(), ChecksumAt) != bytes.sliced(ChecksumAt))
        return false;
    contents.number = qFromLittleEndian<qint32>(bytes.constData() + NumberAt);
    contents.archiveSize = qFromLittleEndian<qint64>(bytes.constData() + SizeAt);
    std::memcpy(contents.record.bytes.data(), bytes.constData() + RecordAt, RecordSize);
    return contents.number >= 1 && contents.number <= MaxPages &&
           qint64(contents.number) * RecordSize <= contents.archiveSize;
}

[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw IoError(
        QStringLiteral("%1 (%2): %3").arg(what, QDir::toNativeSeparators(path), FileOps::current().errorString()));
}

// Closes a file on every path out, reporting a failed close only when asked.
class OpenFile
{
public:
    OpenFile(const QString &path, FileOps::Open how) : m_path(path), m_handle(FileOps::current().open(path, how)) {}
    ~OpenFile()
    {
        if (m_handle >= 0)
            FileOps::current().close(m_handle);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    bool isOpen() const { return m_handle >= 0; }
    FileOps::Handle handle() const { return m_handle; }
    void close(const QString &what)
    {
        const FileOps::Handle handle = m_handle;
        m_handle = -1;
        if (!FileOps::current().close(handle))
            fail(what, m_path);
    }

private:
    QString m_path;
    FileOps::Handle m_handle;
};

void removeAndSync(const QString &journal)
{
    FileOps::Operations &files = FileOps::current();
    if (!files.remove(journal))
        fail(QStringLiteral("Impossibile eliminare il giornale dell'archivio"), journal);
    // The journal is gone for every reader now; should its name still come
    // back after a power cut, the page it held would be put back over a page
    // reported saved. The folder is flushed as well as the system allows.
    files.syncFolderOf(journal);
}

} // namespace

QString JournalPathOf(const QString &archivePath)
{
    return archivePath + QStringLiteral("-journal");
}

void WriteJournal(const QString &archivePath, int number, qint64 archiveSize, const TScheda &oldRecord)
{
    QByteArray bytes(JournalSize, Qt::Uninitialized);
    std::memcpy(bytes.data(), Tag, sizeof Tag);
    qToLittleEndian<qint32>(number, bytes.data() + NumberAt);
    qToLittleEndian<qint64>(archiveSize, bytes.data() + SizeAt);
    std::memcpy(bytes.data() + RecordAt, oldRecord.bytes.data(), RecordSize);
    const QByteArray sum = checksumOf(bytes.constData(), ChecksumAt);
    std::memcpy(bytes.data() + ChecksumAt, sum.constData(), size_t(ChecksumSize));

    const QString journal = JournalPathOf(archivePath);
    FileOps::Operations &files = FileOps::current();
    const QString what = QStringLiteral("Impossibile scrivere il giornale dell'archivio");
    OpenFile file(journal, FileOps::Open::CreateNew);
    if (!file.isOpen())
        fail(what, journal);
    try {
        if (!files.writeAt(file.handle(), 0, bytes) || !files.syncFile(file.handle()))
            fail(what, journal);
        file.close(what);
        // The archive is touched only once the journal's name, too, is sure
        // to survive a power cut.
        if (!files.syncFolderOf(journal))
            fail(what, journal);
    } catch (const IoError &) {
        // Nothing was written over yet: the journal is not needed.
        files.remove(journal);
        throw;
    }
}

void RemoveJournal(const QString &archivePath)
{
    removeAndSync(JournalPathOf(archivePath));
}

void RecoverArchive(const QString &archivePath)
{
    const QString journal = JournalPathOf(archivePath);
    const QFileInfo info(journal);
    if (!info.exists() && !info.isSymLink())
        return;
    if (!info.isFile() || info.isSymLink() || info.size() > JournalSize)
        throw IoError(QStringLiteral("Il giornale dell'archivio %1 non è un file valido.")
                          .arg(QDir::toNativeSeparators(journal)));
    FileOps::Operations &files = FileOps::current();
    Contents contents;
    bool whole = false;
    {
        OpenFile file(journal, FileOps::Open::ReadWrite);
        if (!file.isOpen())
            fail(QStringLiteral("Impossibile leggere il giornale dell'archivio"), journal);
        QByteArray bytes(JournalSize + 1, Qt::Uninitialized);
        const qint64 got = files.readAt(file.handle(), 0, bytes.data(), bytes.size());
        if (got < 0)
            fail(QStringLiteral("Impossibile leggere il giornale dell'archivio"), journal);
        bytes.truncate(got);
        whole = parse(bytes, contents);
    }
    if (whole) {
        // The page may be half written: its old bytes go back first.
        const QString what = QStringLiteral("Impossibile ripristinare la scheda dell'archivio");
        OpenFile archive(archivePath, FileOps::Open::ReadWrite);
        if (!archive.isOpen())
            fail(what, archivePath);
        const qint64 offset = qint64(contents.number - 1) * RecordSize;
        if (!files.writeAt(archive.handle(), offset, QByteArrayView(contents.record.bytes.data(), RecordSize)) ||
            !files.syncFile(archive.handle()))
            fail(what, archivePath);
        archive.close(what);
    }
    // A torn journal was being written when the crash came, before the
    // archive was touched: it only goes.
    removeAndSync(journal);
}

void DiscardStaleJournal(const QString &archivePath)
{
    const QString journal = JournalPathOf(archivePath);
    const QFileInfo info(journal);
    if (info.exists() || info.isSymLink())
        removeAndSync(journal);
}
