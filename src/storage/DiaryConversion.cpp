#include "storage/DiaryConversion.h"

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "access/Sodium.h"
#include "storage/DiaryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <QScopeGuard>

#include <algorithm>
#include <cstring>

namespace DiaryConversion {

namespace {

// A message names at most this many pages; a diary with more to mend hears
// how many are left besides.
constexpr int PagesNamed = 20;

QString PageList(const QList<int> &pages)
{
    QStringList numbers;
    for (qsizetype i = 0; i < pages.size() && i < PagesNamed; ++i)
        numbers << QString::number(pages[i]);
    QString list = numbers.join(QStringLiteral(", "));
    if (pages.size() > PagesNamed)
        list += QStringLiteral(" e altre %1").arg(pages.size() - PagesNamed);
    return list;
}

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The new file takes the place of the diary's name: where that name is a
// link (a portable folder's way of reaching a diary kept elsewhere), the
// link would give way to a file here, and the diary it names would stay as
// it was, receiving no more pages.
const QString &RefusingLinks(const QString &archivePath)
{
    const QFileInfo info(archivePath);
    if (info.isSymLink())
        throw Refused(QStringLiteral("Il diario %1 è un collegamento al file %2, e il programma non converte un "
                                     "collegamento.\r\n\r\nPer convertire il diario, aprire quel file dalla sua "
                                     "cartella e convertirlo lì, oppure copiarlo in questa cartella al posto del "
                                     "collegamento.\r\n\r\nIl diario non è stato modificato.")
                          .arg(Native(archivePath), Native(info.symLinkTarget())));
    return archivePath;
}

// The reserved field of a page in a buffer of whole pages.
QByteArrayView FieldAt(const char *page)
{
    return QByteArrayView(page + ReservedFieldLayout.offset, ReservedFieldLayout.width);
}

// A field that holds a text in the clear: neither sealed nor blank.
bool InTheClear(QByteArrayView field)
{
    return !ReservedCipher::isSealed(field) && std::any_of(field.begin(), field.end(), [](char c) { return c != 0; });
}

// Whether any of the first `pageCount` pages of an open diary holds a text in
// the clear, read in the conversion's batches.
bool ClearPageIn(FileOps::Handle archive, const QString &path, int pageCount)
{
    FileOps::Operations &files = FileOps::current();
    QByteArray buffer(qsizetype(std::min(pageCount, Conversion::PagesPerBatch)) * RecordSize, Qt::Uninitialized);
    for (int done = 0; done < pageCount;) {
        const int batch = std::min(Conversion::PagesPerBatch, pageCount - done);
        const qint64 bytes = qint64(batch) * RecordSize;
        if (files.readAt(archive, qint64(done) * RecordSize, buffer.data(), bytes) != bytes)
            throw IoError(QStringLiteral("Impossibile leggere le pagine del diario (%1): %2")
                              .arg(Native(path), files.errorString()));
        for (int i = 0; i < batch; ++i) {
            if (InTheClear(FieldAt(buffer.constData() + qsizetype(i) * RecordSize)))
                return true;
        }
        done += batch;
    }
    return false;
}

// A new key is wrapped under the password the password file holds now: a
// change made in another copy of the program since the login would leave
// the diary under a password nobody types any more.
void RequirePasswordInForce(const DiaryKey::PasswordForm &passwordForm)
{
    bool inForce = false;
    try {
        inForce = CheckAccessPassword(QString::fromUtf8(passwordForm.utf8()));
    } catch (const PasswordReadError &) {
        throw Refused(QStringLiteral("Il file della password di accesso non può essere letto, e senza di esso il "
                                     "diario non può essere cifrato.\r\n\r\nIl diario non è stato modificato."));
    }
    if (!inForce)
        throw Refused(QStringLiteral("La password di accesso è stata cambiata in un'altra copia del programma dopo "
                                     "l'accesso a questa. Chiudere il programma e avviarlo di nuovo con la nuova "
                                     "password, poi cifrare il diario.\r\n\r\nIl diario non è stato modificato."));
}

} // namespace

Conversion::Conversion(const QString &archivePath, Direction direction, const DiaryKey::PasswordForm &passwordForm)
    : m_direction(direction), m_archive(Archive::OpenArchive(RefusingLinks(archivePath), ArchiveAccess::Write))
{
    m_path = m_archive.path();
    m_newPath = DiaryFiles::convertedPathOf(m_path);
    m_pageCount = m_archive.RecordCount();
    if (direction == Direction::Encrypt) {
        if (DiaryKey::isEncrypted(m_path)) {
            // Another copy may have encrypted it since the list was drawn;
            // pages in the clear beside its key are a conversion to finish.
            if (!ClearPageIn(m_archive.handle(), m_path, m_pageCount))
                throw Refused(QStringLiteral("Il diario è già cifrato."));
            openKey(passwordForm);
            m_finishing = true;
        } else {
            RequirePasswordInForce(passwordForm);
            m_key = DataKey::random();
            m_keyFile = DiaryKey::wrap(*m_key, passwordForm);
        }
    } else {
        openKey(passwordForm);
    }

    // A new file left by a conversion that a crash stopped is of no use: the
    // diary was never replaced by it. Nobody else converts while the lock is
    // held.
    FileOps::Operations &files = FileOps::current();
    files.remove(m_newPath);
    m_new = files.open(m_newPath, FileOps::Open::CreateNew, FileOps::Links::Refuse);
    if (m_new < 0)
        fail(QStringLiteral("Impossibile creare il file del diario convertito"), m_newPath);
}

Conversion::~Conversion()
{
    // A batch under way ends before anything it works on goes.
    if (m_next.valid())
        m_next.wait();
    FileOps::Operations &files = FileOps::current();
    if (m_new >= 0)
        files.close(m_new);
    if (!m_placed)
        files.remove(m_newPath);
}

void Conversion::openKey(const DiaryKey::PasswordForm &passwordForm)
{
    const QString done = m_direction == Direction::Encrypt ? QStringLiteral("cifrato") : QStringLiteral("decifrato");
    switch (DiaryKey::unwrap(DiaryKey::read(m_path), passwordForm, m_key)) {
    case DiaryKey::Outcome::Opened:
        return;
    case DiaryKey::Outcome::WrongPassword:
        // A key file damaged by hand looks the same as one wrapped under
        // another password: both fail to open.
        throw Refused(QStringLiteral("Il diario non può essere %1: i suoi testi riservati sono stati cifrati con "
                                     "un'altra password, oppure il suo file della chiave è danneggiato.")
                          .arg(done));
    case DiaryKey::Outcome::Malformed:
        break;
    }
    throw Refused(QStringLiteral("Il diario non può essere %1: il suo file della chiave (%2) è danneggiato.")
                      .arg(done, Native(DiaryFiles::keyPathOf(m_path))));
}

void Conversion::fail(const QString &what, const QString &path) const
{
    throw IoError(QStringLiteral("%1 (%2): %3").arg(what, Native(path), FileOps::current().errorString()));
}

void Conversion::convertPage(TScheda &record, int number, QByteArrayView nonce)
{
    if (m_direction == Direction::Encrypt) {
        // Finishing, a sealed page is one the crash let through: it stays.
        if (m_finishing && ReservedCipher::isSealed(record))
            return;
        // A sealed field in a diary without its key file holds a text only
        // that key opens: sealing it again would lose it for good.
        const QByteArrayView text = record.view().fieldBytes(Field::Testo);
        if (ReservedCipher::isSealed(record) || text.size() > ReservedCipher::UsableSize) {
            m_refusedPages.append(number);
            return;
        }
        ReservedCipher::seal(record, number, text, *m_key, nonce);
        return;
    }
    if (!ReservedCipher::isSealed(record))
        return; // already in the clear
    const std::optional<QByteArray> text = ReservedCipher::open(record, number, *m_key);
    if (!text) {
        m_refusedPages.append(number);
        return;
    }
    std::memset(ReservedFieldOf(record), 0, size_t(ReservedFieldLayout.width));
    SetFieldBytes(record, Field::Testo, *text);
}

int Conversion::prepareBatch(int first, int slot)
{
    const int batch = std::min(PagesPerBatch, m_pageCount - first);
    const qint64 bytes = qint64(batch) * RecordSize;
    QByteArray &buffer = m_batches[slot];
    // One buffer for each side: no fresh megabytes to map for every batch.
    if (buffer.size() < bytes)
        buffer.resize(qsizetype(PagesPerBatch) * RecordSize);
    char *pages = buffer.data();
    if (FileOps::current().readAt(m_archive.handle(), qint64(first) * RecordSize, pages, bytes) != bytes)
        fail(QStringLiteral("Impossibile leggere le pagine del diario"), m_path);
    // Every nonce of the batch in one draw.
    if (m_direction == Direction::Encrypt) {
        m_nonces.resize(qsizetype(batch) * ReservedCipher::NonceBytes);
        Sodium::randomBytes(m_nonces.data(), size_t(m_nonces.size()));
    }
    TScheda record;
    for (int i = 0; i < batch; ++i) {
        char *page = pages + qsizetype(i) * RecordSize;
        std::memcpy(record.bytes.data(), page, RecordSize);
        const QByteArrayView nonce =
            m_direction == Direction::Encrypt
                ? QByteArrayView(m_nonces).sliced(qsizetype(i) * ReservedCipher::NonceBytes, ReservedCipher::NonceBytes)
                : QByteArrayView();
        convertPage(record, first + i + 1, nonce);
        std::memcpy(page, record.bytes.data(), RecordSize);
    }
    // The record held a page's text in the clear.
    Sodium::wipe(record.bytes.data(), record.bytes.size());
    return batch;
}

void Conversion::prepareNext(int first)
{
    m_slot ^= 1;
    m_next = std::async(std::launch::async, [this, first, slot = m_slot] { return prepareBatch(first, slot); });
}

void Conversion::convertBatch()
{
    if (atEnd())
        return;
    if (!m_next.valid())
        prepareNext(m_done);
    const int slot = m_slot;
    const int batch = m_next.get(); // what failed there is thrown here
    const int next = m_done + batch;
    if (next < m_pageCount)
        prepareNext(next);
    const QByteArrayView pages(m_batches[slot].constData(), qint64(batch) * RecordSize);
    if (!FileOps::current().writeAt(m_new, qint64(m_done) * RecordSize, pages))
        fail(QStringLiteral("Impossibile scrivere il diario convertito"), m_newPath);
    m_done = next;
}

void Conversion::finish()
{
    Q_ASSERT(atEnd());
    if (!m_refusedPages.isEmpty()) {
        const QString pages = PageList(m_refusedPages);
        if (m_direction == Direction::Encrypt)
            throw Refused(QStringLiteral("Il diario non può essere cifrato. Nelle pagine %1 il testo riservato è più "
                                         "lungo dei %2 caratteri che una pagina cifrata può contenere, oppure è già "
                                         "cifrato con una chiave che non si trova accanto al diario.\r\n\r\n"
                                         "Il diario non è stato modificato.")
                              .arg(pages)
                              .arg(ReservedCipher::UsableSize));
        throw Refused(QStringLiteral("Il diario non può essere decifrato: il testo riservato delle pagine %1 è "
                                     "danneggiato o è stato spostato da un'altra pagina, e non si apre.\r\n\r\n"
                                     "Il diario non è stato modificato.")
                          .arg(pages));
    }

    FileOps::Operations &files = FileOps::current();
    // The diary keeps the rights and the group it had; given only now, so
    // that a new file a crash leaves behind stays the user's alone.
    if (!files.copyRights(m_archive.handle(), m_new))
        fail(QStringLiteral("Impossibile dare al diario convertito i permessi del diario"), m_newPath);
    if (!files.syncFile(m_new))
        fail(QStringLiteral("Impossibile completare la scrittura del diario convertito"), m_newPath);
    const bool closed = files.close(m_new);
    m_new = -1;
    if (!closed)
        fail(QStringLiteral("Impossibile completare la scrittura del diario convertito"), m_newPath);

    if (m_direction == Direction::Encrypt) {
        // The key first: a crash before the rename leaves the pages in the
        // clear beside a key that nothing needs yet.
        if (!m_finishing)
            DiaryKey::write(m_path, m_keyFile);
        if (!files.renameOver(m_newPath, m_path)) {
            const QString reason = files.errorString();
            if (m_finishing)
                throw IoError(QStringLiteral("Impossibile sostituire il diario (%1) con la sua versione cifrata: %2")
                                  .arg(Native(m_path), reason));
            // No page is sealed with that key: taking it away puts everything
            // back as it was.
            files.remove(DiaryFiles::keyPathOf(m_path));
            files.syncFolderOf(m_path);
            throw IoError(QStringLiteral("Impossibile sostituire il diario (%1) con la sua versione cifrata: %2")
                              .arg(Native(m_path), reason));
        }
        m_placed = true;
        // Should the folder not reach the disk, a power cut may bring back the
        // diary in the clear beside its key, which reads as well: the
        // conversion stands, and the old file is left whole, since it may
        // still be the one the name holds.
        if (files.syncFolderOf(m_path))
            wipeOldTexts();
        return;
    }

    if (!files.renameOver(m_newPath, m_path))
        fail(QStringLiteral("Impossibile sostituire il diario con la sua versione in chiaro"), m_path);
    m_placed = true;
    // The key goes only once the diary in the clear is surely in place: until
    // then a power cut could bring back the sealed pages, which need it.
    const QString keyPath = DiaryFiles::keyPathOf(m_path);
    if (!files.syncFolderOf(m_path) || !files.remove(keyPath))
        throw IoError(QStringLiteral("Il diario è stato decifrato, ma non è stato possibile eliminare il suo file "
                                     "della chiave (%1): %2")
                          .arg(Native(keyPath), files.errorString()));
    files.syncFolderOf(m_path);
}

void Conversion::wipeOldTexts()
{
    // The old file is still open here, with no name left: the blocks that
    // held its texts in the clear go back to the disk's free space as they
    // are. Written over with zeros first, they hold nothing where the file
    // system writes in place. A file that still has another name (a link
    // made by hand) is someone's copy, and stays whole. Nothing here
    // undoes the conversion: a step that fails ends the wiping.
    FileOps::Operations &files = FileOps::current();
    const FileOps::Handle old = m_archive.handle();
    if (files.nameCount(old) != 0)
        return;
    QByteArray &buffer = m_batches[0];
    buffer.resize(std::max(buffer.size(), qsizetype(std::min(PagesPerBatch, m_pageCount)) * RecordSize));
    for (int done = 0; done < m_pageCount;) {
        const int batch = std::min(PagesPerBatch, m_pageCount - done);
        const qint64 offset = qint64(done) * RecordSize;
        const qint64 bytes = qint64(batch) * RecordSize;
        if (files.readAt(old, offset, buffer.data(), bytes) != bytes)
            return;
        bool any = false;
        for (int i = 0; i < batch; ++i) {
            char *page = buffer.data() + qsizetype(i) * RecordSize;
            if (InTheClear(FieldAt(page))) {
                std::memset(page + ReservedFieldLayout.offset, 0, size_t(ReservedFieldLayout.width));
                any = true;
            }
        }
        if (any && !files.writeAt(old, offset, QByteArrayView(buffer.constData(), bytes)))
            return;
        done += batch;
    }
    files.syncFile(old);
}

bool hasPagesInTheClear(const QString &archivePath)
{
    if (!DiaryKey::isEncrypted(archivePath))
        return false;
    const Archive archive = Archive::OpenArchive(archivePath);
    return ClearPageIn(archive.handle(), archive.path(), archive.RecordCount());
}

void dropLeftover(const QString &archivePath) noexcept
{
    FileOps::Operations &files = FileOps::current();
    const QString leftover = DiaryFiles::convertedPathOf(archivePath);
    if (!files.exists(leftover)) // the name itself: a link counts
        return;
    // Under the diary's exclusive lock, taken without waiting: a conversion
    // under way in another copy holds it, and its new file is no leftover.
    const FileOps::Handle archive = files.open(archivePath, FileOps::Open::ReadWrite, FileOps::archiveLinks());
    if (archive < 0)
        return;
    const auto release = qScopeGuard([&] { files.close(archive); });
    if (files.lock(archive, FileOps::Lock::Exclusive) != FileOps::LockResult::Taken)
        return;
    if (files.remove(leftover))
        files.syncFolderOf(leftover);
}

void convert(const QString &archivePath, Direction direction, const DiaryKey::PasswordForm &passwordForm)
{
    Conversion conversion(archivePath, direction, passwordForm);
    while (!conversion.atEnd())
        conversion.convertBatch();
    conversion.finish();
}

} // namespace DiaryConversion
