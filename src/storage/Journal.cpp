#include "storage/Journal.h"

#include "access/Sodium.h"
#include "storage/DiaryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace {

// The journal: a tag, the page number, the archive's size, the page's old
// bytes, a checksum of each piece of the new page that lies in one 512-byte
// sector of the archive, then a checksum of all of these. Numbers are
// little-endian.
constexpr char Tag[8] = {'O', 'M', 'B', 'J', 'R', 'N', 'L', '2'};
constexpr qsizetype NumberAt = sizeof Tag;
constexpr qsizetype SizeAt = NumberAt + 4;
constexpr qsizetype RecordAt = SizeAt + 8;
constexpr qsizetype SectorSize = 512;
// A page starting anywhere in a sector spans at most this many sectors.
constexpr int MaxPieces = int((RecordSize + SectorSize - 2) / SectorSize) + 1;
constexpr qsizetype PieceSumSize = 16;
constexpr qsizetype PiecesAt = RecordAt + RecordSize;
constexpr qsizetype ChecksumAt = PiecesAt + MaxPieces * PieceSumSize;
constexpr qsizetype ChecksumSize = Sodium::HashSize;
constexpr qsizetype JournalSize = ChecksumAt + ChecksumSize;

std::function<void(const QString &)> noticeHandler;

void hash(const char *bytes, qsizetype size, unsigned char *out, qsizetype outSize)
{
    Sodium::genericHash({out, size_t(outSize)}, QByteArrayView(bytes, size));
}

QByteArray checksumOf(const char *bytes, qsizetype size)
{
    QByteArray sum(ChecksumSize, Qt::Uninitialized);
    hash(bytes, size, reinterpret_cast<unsigned char *>(sum.data()), sum.size());
    return sum;
}

// The pieces of a page at `offset` that each lie within one sector of the
// archive: a page torn by a crash is made of whole pieces of its two
// versions.
struct Piece
{
    qsizetype start;
    qsizetype length;
};
QList<Piece> piecesOf(qint64 offset)
{
    QList<Piece> pieces;
    qsizetype start = 0;
    while (start < RecordSize) {
        const qint64 sectorEnd = ((offset + start) / SectorSize + 1) * SectorSize;
        const qsizetype end = qsizetype(std::min<qint64>(sectorEnd - offset, RecordSize));
        pieces.append({start, end - start});
        start = end;
    }
    return pieces;
}

qint64 offsetOf(int number)
{
    return qint64(number - 1) * RecordSize;
}

struct Contents
{
    int number = 0;
    qint64 archiveSize = 0;
    QByteArray oldPage;
    QByteArray pieceSums;
};

QByteArray journalOf(int number, qint64 archiveSize, QByteArrayView oldPage, QByteArrayView newPage)
{
    QByteArray bytes(JournalSize, '\0');
    std::memcpy(bytes.data(), Tag, sizeof Tag);
    qToLittleEndian<qint32>(number, bytes.data() + NumberAt);
    qToLittleEndian<qint64>(archiveSize, bytes.data() + SizeAt);
    std::memcpy(bytes.data() + RecordAt, oldPage.data(), RecordSize);
    const QList<Piece> pieces = piecesOf(offsetOf(number));
    for (qsizetype i = 0; i < pieces.size(); ++i)
        hash(newPage.data() + pieces[i].start, pieces[i].length,
             reinterpret_cast<unsigned char *>(bytes.data() + PiecesAt + i * PieceSumSize), PieceSumSize);
    const QByteArray sum = checksumOf(bytes.constData(), ChecksumAt);
    std::memcpy(bytes.data() + ChecksumAt, sum.constData(), size_t(ChecksumSize));
    return bytes;
}

// What a journal says, when it is whole: its own checksum holds.
bool parse(const QByteArray &bytes, Contents &contents)
{
    if (bytes.size() != JournalSize || std::memcmp(bytes.constData(), Tag, sizeof Tag) != 0)
        return false;
    if (checksumOf(bytes.constData(), ChecksumAt) != bytes.sliced(ChecksumAt))
        return false;
    contents.number = qFromLittleEndian<qint32>(bytes.constData() + NumberAt);
    contents.archiveSize = qFromLittleEndian<qint64>(bytes.constData() + SizeAt);
    contents.oldPage = bytes.sliced(RecordAt, RecordSize);
    contents.pieceSums = bytes.sliced(PiecesAt, MaxPieces * PieceSumSize);
    return contents.number >= 1 && contents.number <= MaxPages;
}

// A journal cut short by a crash while it was written: what there is of it
// is the start of one of ours.
bool isTorn(const QByteArray &bytes)
{
    const qsizetype tag = std::min<qsizetype>(bytes.size(), sizeof Tag);
    return bytes.size() < JournalSize && std::memcmp(bytes.constData(), Tag, size_t(tag)) == 0;
}

// Whether `page`, read from the disk, is this journal's old page, its new
// page, or a mix of the two made of whole sectors.
bool isPageOfThisSave(const Contents &contents, const QByteArray &page)
{
    const QList<Piece> pieces = piecesOf(offsetOf(contents.number));
    unsigned char sum[PieceSumSize];
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const auto [start, length] = pieces[i];
        if (std::memcmp(page.constData() + start, contents.oldPage.constData() + start, size_t(length)) == 0)
            continue;
        hash(page.constData() + start, length, sum, PieceSumSize);
        if (std::memcmp(sum, contents.pieceSums.constData() + i * PieceSumSize, PieceSumSize) != 0)
            return false;
    }
    return true;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw IoError(QStringLiteral("%1 (%2): %3").arg(what, native(path), FileOps::current().errorString()));
}

// Closes a file on every path out, reporting a failed close only when asked.
class OpenFile
{
public:
    OpenFile(const QString &path, FileOps::Open how, FileOps::Links links)
        : m_path(path), m_handle(FileOps::current().open(path, how, links))
    {
    }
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

void notify(const QString &message)
{
    if (noticeHandler)
        noticeHandler(message);
}

QString diaryNameOf(const QString &archivePath)
{
    return QFileInfo(archivePath).completeBaseName();
}

ArchiveBlocked inTheWay(const QString &journal, const QString &reason)
{
    return ArchiveBlocked(QStringLiteral("Il file %1 si trova dove il diario tiene il giornale dei salvataggi e non "
                                         "può essere spostato (%2).\r\n\r\nSpostarlo in un'altra cartella o "
                                         "eliminarlo, quindi riprovare.")
                              .arg(native(journal), reason));
}

// The journal may hold the only copy of a page torn by a crash: until it can
// be read, no save may change the diary under it.
ArchiveBlocked unreadableJournal(const QString &journal, const QString &archivePath, const QString &reason)
{
    return ArchiveBlocked(QStringLiteral("Il file %1, il giornale dei salvataggi del diario \"%2\", non si può "
                                         "leggere (%3): finché resta illeggibile il diario si può consultare ma non "
                                         "modificare, perché il giornale può custodire una scheda da ripristinare."
                                         "\r\n\r\nRestituire all'utente il permesso di lettura del file, quindi "
                                         "riprovare.")
                              .arg(native(journal), diaryNameOf(archivePath), reason));
}

// Moves what lies at the journal's name out of the way, keeping it, and
// tells the user.
void setAside(const QString &journal)
{
    FileOps::Operations &files = FileOps::current();
    const QString aside = DiaryFiles::asidePathOf(journal);
    if (!files.rename(journal, aside))
        throw inTheWay(journal, files.errorString());
    files.syncFolderOf(journal);
    notify(QStringLiteral("Un file rimasto da un'interruzione precedente (%1) non apparteneva a questo diario ed è "
                          "stato messo da parte come %2.")
               .arg(QFileInfo(journal).fileName(), QFileInfo(aside).fileName()));
}

void removeAndSync(const QString &journal)
{
    FileOps::Operations &files = FileOps::current();
    if (!files.remove(journal))
        fail(QStringLiteral("Impossibile eliminare il giornale dell'archivio"), journal);
    // The journal is gone for every reader now; should its name still come
    // back after a power cut, its old page would be checked against the page
    // on disk, which is then the new one: it would go back over a page
    // reported saved. The folder is flushed as well as the system allows.
    files.syncFolderOf(journal);
}

// Deals with the journal of an archive whose opening `archive` holds the
// exclusive lock: nobody is saving, so whatever lies there is a crash's.
void recoverLocked(FileOps::Handle archive, const QString &archivePath)
{
    FileOps::Operations &files = FileOps::current();
    const QString journal = DiaryFiles::journalPathOf(archivePath);
    if (!files.exists(journal))
        return;
    // The page goes back through the archive's own opening; when the
    // archive's name is a link, that could be any file of the user's.
    if (QFileInfo(archivePath).isSymLink())
        throw IoError(QStringLiteral("L'archivio %1 è un collegamento simbolico: il suo giornale non viene applicato.")
                          .arg(native(archivePath)));
    const QFileInfo info(journal);
    if (info.isSymLink() || !info.isFile() || !files.ownedByUser(journal))
        return setAside(journal);

    QByteArray bytes;
    {
        // Read-only and never created: a journal whose rights were taken
        // away is read all the same.
        OpenFile file(journal, FileOps::Open::ReadOnly, FileOps::Links::Refuse);
        if (!file.isOpen())
            throw unreadableJournal(journal, archivePath, files.errorString());
        bytes.resize(JournalSize + 1);
        const qint64 got = files.readAt(file.handle(), 0, bytes.data(), bytes.size());
        if (got < 0)
            fail(QStringLiteral("Impossibile leggere il giornale dell'archivio"), journal);
        bytes.truncate(got);
    }
    if (isTorn(bytes))
        return removeAndSync(journal); // the archive was not touched yet

    Contents contents;
    const qint64 size = files.size(archive);
    if (size < 0)
        fail(QStringLiteral("Impossibile leggere l'archivio"), archivePath);
    bool ours = parse(bytes, contents) && contents.archiveSize == size &&
                qint64(contents.number) * RecordSize <= size; // never a page past the end
    QByteArray page(RecordSize, Qt::Uninitialized);
    const qint64 offset = ours ? offsetOf(contents.number) : 0;
    if (ours) {
        if (files.readAt(archive, offset, page.data(), RecordSize) != RecordSize)
            fail(QStringLiteral("Impossibile leggere l'archivio"), archivePath);
        ours = isPageOfThisSave(contents, page);
    }
    if (!ours)
        return setAside(journal);

    // The page may be half written: its old bytes go back, reach the disk,
    // and only then may the journal go.
    const QString what = QStringLiteral("Impossibile ripristinare la scheda dell'archivio");
    if (page != contents.oldPage) {
        if (!files.writeAt(archive, offset, contents.oldPage) || !files.syncFile(archive))
            fail(what, archivePath);
    }
    removeAndSync(journal);
}

bool folderWritable(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

// Why a crash's journal that cannot go keeps every writer out: a writer
// first finishes the recovery, which ends with the journal gone; left
// there, it could put its page back over a page saved later.
ArchiveBlocked stuckJournal(const QString &archivePath, const QString &journal)
{
    return ArchiveBlocked(
        QStringLiteral("Nella cartella del diario \"%1\" è rimasto il giornale di un salvataggio interrotto (%2): "
                       "per completare il ripristino il programma deve eliminarlo, ma la cartella non consente la "
                       "scrittura. Finché il giornale resta, nel diario non si salvano né si aggiungono "
                       "pagine.\r\n\r\nSpostare il diario, insieme a quel file, in una cartella propria in cui "
                       "si possa scrivere, quindi riprovare.")
            .arg(diaryNameOf(archivePath), QFileInfo(journal).fileName()));
}

void writeJournal(const QString &journal, const QByteArray &bytes)
{
    FileOps::Operations &files = FileOps::current();
    const QString what = QStringLiteral("Impossibile scrivere il giornale dell'archivio");
    OpenFile file(journal, FileOps::Open::CreateNew, FileOps::Links::Refuse);
    if (!file.isOpen()) {
        if (files.exists(journal))
            throw inTheWay(journal, files.errorString());
        fail(what, journal);
    }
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

} // namespace

bool LockArchive(FileOps::Handle archive, const QString &archivePath, ArchiveAccess access)
{
    FileOps::Operations &files = FileOps::current();
    const QString journal = DiaryFiles::journalPathOf(archivePath);
    const auto stillThere = [&] {
        if (files.isAt(archive, archivePath))
            return true;
        files.lock(archive, FileOps::Lock::Unlocked);
        return false;
    };
    if (access == ArchiveAccess::Read) {
        // Where the disk keeps no locks the archive is read all the same: no
        // copy of the program writes into it there (a writer refuses,
        // below), so no page changes under a reader.
        const bool locked = TakeArchiveLock(archive, archivePath, FileOps::Lock::Shared) == FileOps::LockResult::Taken;
        if (!stillThere())
            return false;
        // A journal can only appear while a save holds the exclusive lock;
        // one found under the shared lock is a crash's. Without a lock it
        // could be a save's under way: it stays.
        if (!locked || !files.exists(journal))
            return true;
        files.lock(archive, FileOps::Lock::Unlocked);
    }
    if (TakeArchiveLock(archive, archivePath, FileOps::Lock::Exclusive) != FileOps::LockResult::Taken) {
        if (access == ArchiveAccess::Write)
            throw NoLocksError(archivePath);
        return stillThere(); // read as it is, unlocked; the journal stays
    }
    if (!stillThere())
        return false;
    if (access == ArchiveAccess::Write) {
        try {
            recoverLocked(archive, archivePath);
        } catch (const ArchiveBlocked &) {
            throw;
        } catch (const IoError &) {
            if (files.exists(journal) && !folderWritable(journal))
                throw stuckJournal(archivePath, journal);
            throw;
        }
        return true;
    }
    try {
        recoverLocked(archive, archivePath);
    } catch (const ArchiveBlocked &) {
        // Reading goes on; a save will say what is in the way.
    } catch (const IoError &) {
        // Where the page cannot be put back (a folder that cannot be
        // written), the archive is read as it is and the journal stays for a
        // later opening that can: nothing is lost further, and a save fails
        // while the journal is there.
    }
    // From exclusive to shared at once: nobody comes in between.
    files.lock(archive, FileOps::Lock::Shared);
    return true;
}

void WriteOverJournaled(FileOps::Handle archive, const QString &archivePath, int number, const TScheda &record)
{
    FileOps::Operations &files = FileOps::current();
    const qint64 size = files.size(archive);
    if (size < 0)
        fail(QStringLiteral("Impossibile leggere l'archivio"), archivePath);
    if (number < 1 || qint64(number) * RecordSize > size)
        throw IoError(QStringLiteral("La pagina %1 non esiste più nell'archivio.").arg(number));
    const qint64 offset = offsetOf(number);
    QByteArray oldPage(RecordSize, Qt::Uninitialized);
    if (files.readAt(archive, offset, oldPage.data(), RecordSize) != RecordSize)
        fail(QStringLiteral("Impossibile leggere la scheda dall'archivio"), archivePath);
    const QByteArrayView newPage(record.bytes.data(), RecordSize);

    // A page written over in place can tear in a crash: its old bytes are
    // kept in the journal, on the disk, before it is touched.
    const QString journal = DiaryFiles::journalPathOf(archivePath);
    writeJournal(journal, journalOf(number, size, oldPage, newPage));

    // The page goes through an opening of its own, whose close is checked;
    // the lock stays with `archive` until the journal is gone.
    const auto putBack = [&] {
        if (files.writeAt(archive, offset, oldPage) && files.syncFile(archive))
            removeAndSync(journal);
    };
    const QString what = QStringLiteral("Impossibile scrivere la scheda nell'archivio");
    try {
        OpenFile page(archivePath, FileOps::Open::ReadWrite, FileOps::archiveLinks());
        if (!page.isOpen() || !files.writeAt(page.handle(), offset, newPage) || !files.syncFile(page.handle()))
            fail(what, archivePath);
        page.close(what);
    } catch (const IoError &) {
        // The save failed: the old page goes back now rather than at the
        // next opening, as far as the system lets it.
        try {
            putBack();
        } catch (const IoError &) {
        }
        throw;
    }
    if (!files.remove(journal)) {
        // A journal that stays would put the old page back at the next
        // opening: the old page goes back now, and the save is not done.
        const QString reason = files.errorString();
        if (files.writeAt(archive, offset, oldPage))
            files.syncFile(archive);
        throw IoError(
            QStringLiteral("Impossibile eliminare il giornale dell'archivio (%1): %2").arg(native(journal), reason));
    }
    files.syncFolderOf(journal);
}

int AppendLocked(FileOps::Handle archive, const QString &archivePath, const TScheda &record)
{
    FileOps::Operations &files = FileOps::current();
    const qint64 size = files.size(archive);
    if (size < 0)
        fail(QStringLiteral("Impossibile leggere l'archivio"), archivePath);
    const qint64 count = size / RecordSize;
    if (count >= MaxPages)
        throw IoError(QStringLiteral("L'archivio %1 non può contenere altre schede.").arg(native(archivePath)));
    // A page added after the last one needs no journal: a crash leaves at
    // most a partial page at the end, which every reader ignores and the
    // next page added writes over.
    const QString what = QStringLiteral("Impossibile scrivere la scheda nell'archivio");
    try {
        OpenFile page(archivePath, FileOps::Open::ReadWrite, FileOps::archiveLinks());
        if (!page.isOpen() ||
            !files.writeAt(page.handle(), count * RecordSize, QByteArrayView(record.bytes.data(), RecordSize)) ||
            !files.syncFile(page.handle()))
            fail(what, archivePath);
        page.close(what);
    } catch (const IoError &) {
        // A page reported not saved must not show up all the same: saved
        // again, it would be there twice.
        files.truncate(archive, count * RecordSize);
        throw;
    }
    return int(count) + 1;
}

void DiscardStaleJournal(const QString &archivePath)
{
    const QString journal = DiaryFiles::journalPathOf(archivePath);
    if (FileOps::current().exists(journal))
        removeAndSync(journal);
}

void SetJournalNoticeHandler(std::function<void(const QString &message)> handler)
{
    noticeHandler = std::move(handler);
}
