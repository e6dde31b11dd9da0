#include "storage/Backup.h"

#include "access/DiaryKey.h"
#include "access/Sodium.h"
#include "platform/FileOps.h"
#include "platform/FolderChoice.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "storage/Archive.h"
#include "storage/ArchiveLock.h"
#include "storage/BackupKeep.h"
#include "storage/Catalogue.h"
#include "storage/DiaryFiles.h"
#include "storage/Journal.h"
#include "storage/Record.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <future>
#include <optional>
#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace Backup {

namespace {

// The copies' choice has a section of its own in the program's settings.
const QString SettingsFile = QString::fromLatin1(ProgramFolder::SettingsFileName);
const QString SettingsSection = QStringLiteral("Copie");
const QString SettingsFolder = QStringLiteral("Cartella");
const QString DefaultFolder = QStringLiteral("Copie");
const QString SetFormat = QStringLiteral("yyyy-MM-dd hh.mm.ss");
// A file of a set, or of a restore, while it is being written.
const QString Unfinished = QStringLiteral(".parziale");
const QString Restoring = QStringLiteral(".ripristino");
const QString ListSection = QStringLiteral("Copia");
constexpr qint64 Chunk = qint64(8) << 20;
// A modification this close to the copy may share its time with a later
// one (file times move in ticks): the time then says nothing.
constexpr qint64 RacyMilliseconds = 2000;

qint64 freeRoomStandIn = -1;
int setLockWait = DefaultSetLockWait;

using Checksum = Sodium::StreamHash;

FileOps::Operations &files()
{
    return FileOps::current();
}

[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw IoError(QStringLiteral("%1 (%2): %3").arg(what, QDir::toNativeSeparators(path), files().errorString()));
}

// An opening through the seam, never through a link, closed when it goes.
class Opened
{
public:
    Opened(const QString &path, FileOps::Open how)
        : m_path(path), m_handle(files().open(path, how, FileOps::Links::Refuse))
    {
    }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
    ~Opened()
    {
        if (m_handle >= 0)
            files().close(m_handle);
    }
    bool isOpen() const { return m_handle >= 0; }
    FileOps::Handle handle() const { return m_handle; }
    void close()
    {
        if (!files().close(std::exchange(m_handle, -1)))
            fail(QStringLiteral("Impossibile chiudere il file"), m_path);
    }

private:
    QString m_path;
    FileOps::Handle m_handle;
};

// One copy of the program at a time makes a set in a folder, or removes
// one: another's would take a set being made for the leftover of a crash.
// The lock lies in the copies folder, so that copies of the program started
// from the command line, or with another program folder, keep to it too.
// A restore holds it shared, so that no set goes while it reads one. Where
// the disk keeps no locks (a network share) the set is made without it.
class FolderLock
{
public:
    FolderLock(const QString &folder, FileOps::Lock how, int waitMilliseconds, bool needed)
    {
        const QString path = QDir(folder).filePath(QString::fromLatin1(LockName));
        // Made by the first set; opened as it is, never through a link.
        for (const FileOps::Open opening :
             {FileOps::Open::ReadWrite, FileOps::Open::CreateNew, FileOps::Open::ReadWrite}) {
            m_handle = files().open(path, opening, FileOps::Links::Refuse);
            if (m_handle >= 0)
                break;
        }
        if (m_handle < 0) {
            // A restore reads a folder it may not write to (a disk mounted
            // read-only): nothing there will change under it.
            if (!needed)
                return;
            fail(QStringLiteral("Impossibile aprire il blocco della cartella delle copie"), path);
        }
        QElapsedTimer waited;
        waited.start();
        while (files().lock(m_handle, how) == FileOps::LockResult::Busy) {
            if (waited.hasExpired(waitMilliseconds)) {
                files().close(std::exchange(m_handle, -1));
                throw IoError(QStringLiteral("Un'altra copia di Ombrivo sta facendo una copia di sicurezza nella "
                                             "cartella %1: riprova quando ha finito.")
                                  .arg(QDir::toNativeSeparators(folder)));
            }
            QThread::msleep(50);
        }
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock()
    {
        if (m_handle >= 0)
            files().close(m_handle);
    }

private:
    FileOps::Handle m_handle = -1;
};

// Reads `size` bytes of `from` in large pieces, feeding the checksum and,
// when given, the file `to`; returns the checksum.
QByteArray pass(FileOps::Handle from, qint64 size, const QString &fromPath, FileOps::Handle to = -1,
                const QString &toPath = {})
{
    Checksum sum;
    QByteArray buffer(qsizetype(std::min(Chunk, std::max<qint64>(size, 1))), '\0');
    for (qint64 offset = 0; offset < size;) {
        const qint64 piece = std::min<qint64>(Chunk, size - offset);
        if (files().readAt(from, offset, buffer.data(), piece) != piece)
            fail(QStringLiteral("Impossibile leggere il file"), fromPath);
        const QByteArrayView bytes(buffer.constData(), piece);
        sum.add(bytes);
        if (to >= 0 && !files().writeAt(to, offset, bytes))
            fail(QStringLiteral("Impossibile scrivere la copia"), toPath);
        offset += piece;
    }
    return sum.result();
}

qint64 sizeOf(const Opened &file, const QString &path)
{
    const qint64 size = files().size(file.handle());
    if (size < 0)
        fail(QStringLiteral("Impossibile leggere il file"), path);
    return size;
}

// Why the file at `path` is not `size` bytes of that checksum; empty when
// it is.
QString mismatchOf(const QString &path, qint64 size, const QByteArray &checksum)
{
    const Opened file(path, FileOps::Open::ReadOnly);
    if (!file.isOpen())
        return QStringLiteral("%1 non si legge: %2").arg(QFileInfo(path).fileName(), files().errorString());
    const qint64 found = files().size(file.handle());
    if (found != size)
        return QStringLiteral("%1 è di %2 byte invece di %3").arg(QFileInfo(path).fileName()).arg(found).arg(size);
    if (pass(file.handle(), size, path) != checksum)
        return QStringLiteral("il contenuto di %1 è cambiato").arg(QFileInfo(path).fileName());
    return {};
}

// Copies `size` bytes of the open file `from` into the new file `to`, each
// piece read back from the copy as soon as it is written and compared with
// the piece read, so that the copy holds the very bytes whose checksum goes
// into the list. The checksum is taken on a thread of its own while the
// next piece is copied, so that the copying costs about the larger of the
// checksum and the writing; the copy is pushed to the disk once, whole, by
// the caller. Returns the checksum; throws when the copy read back differs.
QByteArray copyReadingBack(FileOps::Handle from, qint64 size, const QString &fromPath, FileOps::Handle to,
                           const QString &toPath)
{
    const qsizetype length = qsizetype(std::min(Chunk, std::max<qint64>(size, 1)));
    QByteArray read[2] = {QByteArray(length, Qt::Uninitialized), QByteArray(length, Qt::Uninitialized)};
    QByteArray back(length, Qt::Uninitialized);
    Checksum sum;
    // Declared after what it uses: its end waits for the thread.
    std::future<void> hashing;
    const auto hashed = [&hashing] {
        if (hashing.valid())
            hashing.get();
    };
    int buffer = 0;
    for (qint64 offset = 0; offset < size; offset += Chunk) {
        const qint64 piece = std::min<qint64>(Chunk, size - offset);
        // The thread may still hash the other buffer, never this one.
        if (files().readAt(from, offset, read[buffer].data(), piece) != piece)
            fail(QStringLiteral("Impossibile leggere il file"), fromPath);
        const QByteArrayView bytes(read[buffer].constData(), piece);
        if (!files().writeAt(to, offset, bytes))
            fail(QStringLiteral("Impossibile scrivere la copia"), toPath);
        if (files().readAt(to, offset, back.data(), piece) != piece)
            fail(QStringLiteral("Impossibile rileggere la copia"), toPath);
        if (QByteArrayView(back.constData(), piece) != bytes)
            throw IoError(QStringLiteral("La copia di sicurezza non è riuscita: rileggendola, il contenuto di %1 è "
                                         "cambiato (%2).")
                              .arg(QFileInfo(fromPath).fileName(), QDir::toNativeSeparators(toPath)));
        hashed();
        hashing = std::async(std::launch::async, [&sum, bytes] { sum.add(bytes); });
        buffer = 1 - buffer;
    }
    hashed();
    return sum.result();
}

// Writes `size` bytes of the open file `from` to `path`: under a temporary
// name, read back and compared with the checksum taken while reading,
// pushed to the disk, then renamed. Returns that checksum.
QByteArray writeVerified(FileOps::Handle from, qint64 size, const QString &fromPath, const QString &path)
{
    const QString temporary = path + Unfinished;
    QByteArray sum;
    {
        Opened out(temporary, FileOps::Open::CreateNew);
        if (!out.isOpen())
            fail(QStringLiteral("Impossibile creare la copia"), temporary);
        sum = copyReadingBack(from, size, fromPath, out.handle(), temporary);
        if (!files().syncFile(out.handle()))
            fail(QStringLiteral("Impossibile completare la scrittura della copia"), temporary);
        out.close();
    }
    if (!files().rename(temporary, path))
        fail(QStringLiteral("Impossibile dare il nome alla copia"), path);
    return sum;
}

qint64 modifiedOf(const QString &path)
{
    const qint64 modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    return QDateTime::currentMSecsSinceEpoch() - modified < RacyMilliseconds ? -1 : modified;
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::optional<Entry> entryNamed(const Set *set, const QString &fileName)
{
    if (set) {
        for (const Entry &entry : set->diaries) {
            if (entry.fileName == fileName)
                return entry;
        }
    }
    return std::nullopt;
}

// A diary's copy that shares the bytes of the last set's: a second name
// for its file where the disk has them. False when it has not.
bool linkFrom(const Set &last, const Entry &entry, const QString &setPath)
{
    const QString to = QDir(setPath).filePath(entry.fileName);
    if (!files().hardLink(QDir(last.path).filePath(entry.fileName), to))
        return false;
    const Opened linked(to, FileOps::Open::ReadOnly);
    if (linked.isOpen() && files().size(linked.handle()) == entry.size)
        return true;
    files().remove(to);
    return false;
}

// Copies a diary and its key file into the set, under the diary's shared
// lock, so that a save in another copy of the program waits and the copy
// is never torn.
Entry copyDiary(const QString &archivePath, const Set *last, const QString &setPath, bool &linked)
{
    const Archive archive = Archive::OpenArchive(archivePath, ArchiveAccess::Read);
    Entry entry;
    entry.fileName = QFileInfo(archivePath).fileName();
    entry.size = archive.size();
    entry.pages = int(entry.size / RecordSize);
    entry.modified = modifiedOf(archivePath);
    const QString keyPath = DiaryKey::keyPathOf(archivePath);
    entry.encrypted = present(keyPath);
    linked = false;

    const std::optional<Entry> before = entryNamed(last, entry.fileName);
    if (before && before->size == entry.size && before->modified >= 0 && before->modified == entry.modified &&
        linkFrom(*last, *before, setPath)) {
        entry.checksum = before->checksum;
        linked = true;
    } else if (before && before->size == entry.size) {
        entry.checksum = pass(archive.handle(), entry.size, archivePath);
        linked = entry.checksum == before->checksum && linkFrom(*last, *before, setPath);
    }
    if (!linked)
        entry.checksum =
            writeVerified(archive.handle(), entry.size, archivePath, QDir(setPath).filePath(entry.fileName));

    if (entry.encrypted) {
        const Opened key(keyPath, FileOps::Open::ReadOnly);
        if (!key.isOpen())
            fail(QStringLiteral("Impossibile leggere la chiave del diario"), keyPath);
        entry.keySize = sizeOf(key, keyPath);
        if (entry.keySize > DiaryKey::MaxFileSize)
            throw IoError(QStringLiteral("La chiave del diario %1 non è un file di chiave (%2).")
                              .arg(Catalogue::diaryNameOf(entry.fileName), QDir::toNativeSeparators(keyPath)));
        entry.keyChecksum =
            writeVerified(key.handle(), entry.keySize, keyPath, QDir(setPath).filePath(QFileInfo(keyPath).fileName()));
    }
    return entry;
}

QString quoted(const QString &value)
{
    return u'"' + value + u'"';
}

QByteArray listText(const QList<Entry> &entries)
{
    QString text = QStringLiteral("[%1]\r\nDiari=%2\r\n").arg(ListSection).arg(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        text += QStringLiteral("\r\n[Diario %1]\r\n").arg(i + 1);
        text += QStringLiteral("Nome=%1\r\n").arg(quoted(entry.fileName));
        text += QStringLiteral("Dimensione=%1\r\n").arg(entry.size);
        text += QStringLiteral("Pagine=%1\r\n").arg(entry.pages);
        text += QStringLiteral("Controllo=%1\r\n").arg(QString::fromLatin1(entry.checksum.toHex()));
        text += QStringLiteral("Cifrato=%1\r\n").arg(entry.encrypted ? QStringLiteral("sì") : QStringLiteral("no"));
        if (entry.encrypted) {
            text += QStringLiteral("DimensioneChiave=%1\r\n").arg(entry.keySize);
            text += QStringLiteral("ControlloChiave=%1\r\n").arg(QString::fromLatin1(entry.keyChecksum.toHex()));
        }
        text += QStringLiteral("Modificato=%1\r\n").arg(entry.modified);
    }
    return text.toUtf8();
}

// The list goes last, the way every file of the set went, and the set
// folder and the folder holding it go to the disk after it: from then on
// the set is a copy.
void writeList(const QString &setPath, const QList<Entry> &entries)
{
    const QString path = QDir(setPath).filePath(QString::fromLatin1(ListName));
    const QString temporary = path + Unfinished;
    {
        Opened out(temporary, FileOps::Open::CreateNew);
        if (!out.isOpen())
            fail(QStringLiteral("Impossibile creare l'elenco della copia"), temporary);
        if (!files().writeAt(out.handle(), 0, listText(entries)) || !files().syncFile(out.handle()))
            fail(QStringLiteral("Impossibile scrivere l'elenco della copia"), temporary);
        out.close();
    }
    if (!files().rename(temporary, path))
        fail(QStringLiteral("Impossibile dare il nome all'elenco della copia"), path);
    if (!files().syncFolderOf(path) || !files().syncFolderOf(setPath))
        fail(QStringLiteral("Impossibile completare la scrittura della copia"), setPath);
}

std::optional<Set> readSet(const QString &setPath, const QDateTime &made)
{
    const QString listPath = QDir(setPath).filePath(QString::fromLatin1(ListName));
    if (!present(listPath))
        return std::nullopt;
    const IniFile list = IniFile::load(listPath);
    bool ok = false;
    const int count = list.value(ListSection, QStringLiteral("Diari")).toInt(&ok);
    if (list.unreadable() || !ok || count < 0)
        return std::nullopt;
    Set set{setPath, made, {}};
    for (int i = 1; i <= count; ++i) {
        const QString section = QStringLiteral("Diario %1").arg(i);
        const auto number = [&](const QString &key, bool &good) {
            bool parsed = false;
            const qint64 value = list.value(section, key).toLongLong(&parsed);
            good = good && parsed;
            return value;
        };
        Entry entry;
        bool good = true;
        entry.fileName = list.value(section, QStringLiteral("Nome"));
        entry.size = number(QStringLiteral("Dimensione"), good);
        entry.pages = int(number(QStringLiteral("Pagine"), good));
        entry.checksum = QByteArray::fromHex(list.value(section, QStringLiteral("Controllo")).toLatin1());
        entry.encrypted = list.value(section, QStringLiteral("Cifrato")) == u"sì";
        entry.modified = number(QStringLiteral("Modificato"), good);
        if (entry.encrypted) {
            entry.keySize = number(QStringLiteral("DimensioneChiave"), good);
            entry.keyChecksum = QByteArray::fromHex(list.value(section, QStringLiteral("ControlloChiave")).toLatin1());
            good = good && entry.keyChecksum.size() == qsizetype(Sodium::HashSize);
        }
        // A name that would lead out of the set folder is no diary of ours.
        good = good && entry.size >= 0 && entry.checksum.size() == qsizetype(Sodium::HashSize) &&
               entry.fileName.endsWith(Catalogue::extension()) && !entry.fileName.contains(u'/') &&
               !entry.fileName.contains(u'\\') && entry.fileName != Catalogue::extension();
        if (!good)
            return std::nullopt;
        set.diaries.append(entry);
    }
    return set;
}

// The folders of `folder` named as sets, not links.
QList<std::pair<QString, QDateTime>> setFolders(const QString &folder)
{
    QList<std::pair<QString, QDateTime>> found;
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QDateTime made = timeOfSetName(info.fileName());
        if (!info.isSymLink() && made.isValid())
            found.append({info.absoluteFilePath(), made});
    }
    return found;
}

// Removes the files of a set folder that a set is made of (never what a
// link names), then the folder. Anything else put there stays, and so does
// the folder. False when something stays.
bool removeSetFolder(const QString &setPath)
{
    bool removed = true;
    const QDir dir(setPath);
    const QStringList ours{u'*' + Catalogue::extension(), u'*' + Catalogue::extension() + QStringLiteral("-key"),
                           u'*' + Unfinished, QString::fromLatin1(ListName)};
    for (const QString &name : dir.entryList(ours, QDir::Files | QDir::System | QDir::Hidden))
        removed = files().remove(dir.filePath(name)) && removed;
    return removed && QDir().rmdir(setPath);
}

// A whole set goes with its list first: should the removal stop halfway,
// what stays is a set without a list, which the next run takes away.
void removeSet(const QString &setPath)
{
    if (files().remove(QDir(setPath).filePath(QString::fromLatin1(ListName))))
        removeSetFolder(setPath);
}

qint64 freeRoom(const QString &folder)
{
    if (freeRoomStandIn >= 0)
        return freeRoomStandIn;
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1).replace(u'.', u',');
}

QString settingsPath(const QString &programFolder)
{
    return QDir(programFolder).filePath(SettingsFile);
}

} // namespace

QString setNameOf(const QDateTime &made)
{
    return made.toString(SetFormat);
}

QDateTime timeOfSetName(const QString &name)
{
    const QDateTime made = QDateTime::fromString(name, SetFormat);
    return made.isValid() && setNameOf(made) == name ? made : QDateTime();
}

QString chosenFolder(const QString &programFolder)
{
    return IniFile::load(settingsPath(programFolder)).value(SettingsSection, SettingsFolder);
}

void choose(const QString &programFolder, const QString &folder)
{
    QString kept;
    if (!folder.isEmpty()) {
        kept = QDir::cleanPath(QDir(programFolder).absoluteFilePath(folder));
        if (!present(kept))
            throw IoError(
                QStringLiteral("La cartella delle copie %1 non si trova.").arg(QDir::toNativeSeparators(kept)));
        FolderChoice::refuseUntrusted(kept, QStringLiteral("la cartella delle copie"));
    }
    const QString path = settingsPath(programFolder);
    IniFile settings = IniFile::load(path);
    settings.setValue(SettingsSection, SettingsFolder, kept);
    settings.save(path);
}

QString folderOf(const QString &programFolder)
{
    const QString chosen = chosenFolder(programFolder);
    return chosen.isEmpty() ? QDir::cleanPath(QDir(programFolder).absoluteFilePath(DefaultFolder))
                            : QDir::cleanPath(QDir(programFolder).absoluteFilePath(chosen));
}

namespace {

// The chosen folder is gone; nothing is made in its place.
void refuseMissing(const QString &programFolder, const QString &folder)
{
    if (!present(folder) && !chosenFolder(programFolder).isEmpty())
        throw IoError(QStringLiteral("La cartella delle copie %1 non si trova: il disco che la contiene è "
                                     "scollegato, oppure la cartella è stata spostata o eliminata.")
                          .arg(QDir::toNativeSeparators(folder)));
}

} // namespace

QString sizeText(qint64 bytes)
{
    return QLocale(QLocale::Italian, QLocale::Italy)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat)
        .replace(QStringLiteral("bytes"), QStringLiteral("byte"));
}

QString folderRefusal(const QString &programFolder)
{
    const QString folder = folderOf(programFolder);
    try {
        refuseMissing(programFolder, folder);
        if (present(folder))
            FolderChoice::refuseUntrusted(folder, QStringLiteral("la cartella delle copie"));
    } catch (const IoError &error) {
        return error.description();
    }
    return {};
}

qint64 roomTaken(const QString &folder)
{
    qint64 total = 0;
    QSet<std::pair<quint64, quint64>> counted;
    for (const auto &[path, made] : setFolders(folder)) {
        const QDir set(path);
        for (const QFileInfo &info : set.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (info.isSymLink())
                continue;
#if defined(Q_OS_UNIX)
            struct stat status = {};
            if (::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &status) != 0)
                continue;
            const std::pair<quint64, quint64> id{quint64(status.st_dev), quint64(status.st_ino)};
            if (status.st_nlink > 1 && counted.contains(id))
                continue;
            counted.insert(id);
#endif
            total += info.size();
        }
    }
    return total;
}

QString prepareFolder(const QString &programFolder)
{
    const QString folder = folderOf(programFolder);
    if (!present(folder)) {
        refuseMissing(programFolder, folder);
        // Made with its final rights at once, as the data folder is. Another
        // copy of the program may make it at the same instant: the checks
        // below then judge that one.
        errno = 0;
        const bool made = QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const int error = errno;
        if (!made && !present(folder))
            throw IoError(QStringLiteral("Impossibile creare la cartella delle copie %1: %2.")
                              .arg(QDir::toNativeSeparators(folder),
                                   error != 0 ? qt_error_string(error) : QStringLiteral("percorso non valido")));
    }
    FolderChoice::refuseUntrusted(folder, QStringLiteral("la cartella delle copie"));
    return folder;
}

QList<Set> listSets(const QString &folder)
{
    QList<Set> sets;
    for (const auto &[path, made] : setFolders(folder)) {
        if (std::optional<Set> set = readSet(path, made))
            sets.append(*set);
    }
    std::sort(sets.begin(), sets.end(), [](const Set &a, const Set &b) { return a.made > b.made; });
    return sets;
}

void removeUnfinishedSets(const QString &folder)
{
    for (const auto &[path, made] : setFolders(folder)) {
        if (!present(QDir(path).filePath(QString::fromLatin1(ListName))))
            removeSetFolder(path);
    }
}

QString checkCopy(const Set &set, const Entry &entry)
{
    const QString diary = QDir(set.path).filePath(entry.fileName);
    QString why = mismatchOf(diary, entry.size, entry.checksum);
    if (why.isEmpty() && entry.encrypted)
        why = mismatchOf(DiaryKey::keyPathOf(diary), entry.keySize, entry.keyChecksum);
    return why;
}

bool due(const QString &programFolder, const QDateTime &now)
{
    const QStringList diaries = Catalogue::listArchives(programFolder);
    if (diaries.isEmpty())
        return false;
    const QList<Set> sets = listSets(folderOf(programFolder));
    if (sets.isEmpty())
        return true;
    // One set a day, as a daily job goes: a set made today, however late,
    // is enough for the day, and the first end of the program on a later day
    // makes the next one, whatever the hour. A set dated ahead of the clock
    // (the clock was wrong when it was made) never holds the copies back.
    const Set &last = sets.constFirst();
    if (last.made.date() == now.date())
        return false;
    const QDir folder(programFolder);
    return std::any_of(diaries.cbegin(), diaries.cend(), [&](const QString &fileName) {
        const std::optional<Entry> entry = entryNamed(&last, fileName);
        const QFileInfo info(folder.filePath(fileName));
        return !entry || entry->modified < 0 || entry->size != info.size() ||
               entry->modified != info.lastModified().toMSecsSinceEpoch();
    });
}

Made makeSet(const QString &programFolder, const QDateTime &now, bool force)
{
    const QString folder = prepareFolder(programFolder);
    const FolderLock locked(folder, FileOps::Lock::Exclusive, setLockWait, true);
    removeUnfinishedSets(folder);
    if (!force && !due(programFolder, now))
        return {};
    const QList<Set> sets = listSets(folder);
    const Set *last = sets.isEmpty() ? nullptr : &sets.constFirst();
    const QDir program(programFolder);
    QStringList diaries;
    qint64 needed = 64 * 1024; // the list and the folder
    for (const QString &fileName : Catalogue::listArchives(programFolder)) {
        const QString path = program.filePath(fileName);
        // A diary gone meanwhile, or a link the program does not follow, has
        // nothing to copy.
        if (!ArchiveRefusal(path).isEmpty())
            continue;
        diaries.append(path);
        const std::optional<Entry> before = entryNamed(last, fileName);
        const QFileInfo info(path);
        if (!before || before->size != info.size() || before->modified != info.lastModified().toMSecsSinceEpoch())
            needed += info.size() + DiaryKey::MaxFileSize;
    }
    // No diary, no set: an empty one would only stand for a copy.
    if (diaries.isEmpty())
        return {};
    const qint64 room = freeRoom(folder);
    if (room >= 0 && needed > room)
        throw IoError(QStringLiteral("Non c'è spazio per la copia di sicurezza in %1: servono %2 MB, ne restano %3 MB.")
                          .arg(QDir::toNativeSeparators(folder), megabytes(needed), megabytes(room)));

    // A set made earlier in the same second (a second "Copia adesso", or
    // the command line's) keeps its name, and this one is named after it,
    // so that the names keep the order the sets were made in: after the
    // run of sets named a second or so apart from now on. A set named far
    // ahead (the clock was wrong then) leaves the name alone.
    QList<QDateTime> taken;
    for (const auto &[path, time] : setFolders(folder))
        taken.append(time);
    std::sort(taken.begin(), taken.end());
    QDateTime made = now.addMSecs(-now.time().msec()); // the names have no finer time
    for (const QDateTime &time : std::as_const(taken)) {
        if (time >= made && made.secsTo(time) >= 60)
            break;
        if (time >= made)
            made = time.addSecs(1);
    }
    const QString setPath = QDir(folder).filePath(setNameOf(made));
    errno = 0;
    if (present(setPath) || !QDir().mkdir(setPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw IoError(QStringLiteral("Impossibile creare la copia di sicurezza %1: %2.")
                          .arg(QDir::toNativeSeparators(setPath),
                               errno != 0 ? qt_error_string(errno) : QStringLiteral("esiste già")));
    Made result{true, setPath, 0, 0};
    try {
        QList<Entry> entries;
        for (const QString &path : std::as_const(diaries)) {
            bool linked = false;
            try {
                entries.append(copyDiary(path, last, setPath, linked));
            } catch (const ArchiveBlocked &) {
                if (ArchiveRefusal(path).isEmpty())
                    throw;
                continue; // deleted while the set was made
            }
            ++(linked ? result.linked : result.copied);
        }
        writeList(setPath, entries);
    } catch (...) {
        removeSetFolder(setPath);
        throw;
    }

    QList<QDateTime> times{made};
    for (const Set &set : sets)
        times.append(set.made);
    const QList<QDateTime> kept = BackupKeep::kept(times);
    for (const Set &set : sets) {
        if (!kept.contains(set.made))
            removeSet(set.path);
    }
    return result;
}

Restored restore(const QString &programFolder, const Set &set, const Entry &entry, const QString &passwordForm)
{
    const QDir program(programFolder);
    const QString base = Catalogue::diaryNameOf(entry.fileName);
    const QString suffix = QStringLiteral(" (copia del %1)").arg(set.made.toString(QStringLiteral("dd-MM-yyyy")));
    const QString folder = program.absolutePath() + u'/';

    // A leftover of a restore cut short is the restore's own to take away:
    // its files being written, and the key of a restored diary whose own
    // name never came (no diary opens with it).
    for (const QString &name : program.entryList({u'*' + Restoring}, QDir::Files | QDir::System | QDir::Hidden))
        files().remove(program.filePath(name));
    const QString keySuffix = DiaryKey::keyPathOf(Catalogue::extension());
    for (const QString &name :
         program.entryList({QStringLiteral("* (copia del [0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9])*") + keySuffix},
                           QDir::Files | QDir::Hidden)) {
        const QString archive = program.filePath(name.chopped(keySuffix.size() - Catalogue::extension().size()));
        if (!present(archive))
            files().remove(program.filePath(name));
    }

    Restored restored;
    for (int count = 1;; ++count) {
        const QString counter = count == 1 ? QString() : QStringLiteral(" %1").arg(count);
        QString shortened = base;
        QString name = shortened + suffix + counter;
        // Shortened, not refused, when the name would be too long.
        while (!Catalogue::nameRefusal(folder, name).isEmpty() && shortened.size() > 1) {
            shortened.chop(1);
            name = shortened.trimmed() + suffix + counter;
        }
        const QString refusal = Catalogue::nameRefusal(folder, name);
        if (!refusal.isEmpty())
            throw IoError(refusal);
        const QString path = Catalogue::archivePathOf(folder, name);
        const QStringList companions = DiaryFiles::companionsOf(path);
        if (!present(path) && std::none_of(companions.begin(), companions.end(), present)) {
            restored.diaryName = name;
            restored.archivePath = path;
            break;
        }
    }

    // The keep rules of a set being made elsewhere wait for the copy to be
    // read; a restore, made on the spot, waits only a little for that set.
    const FolderLock locked(QFileInfo(set.path).absolutePath(), FileOps::Lock::Shared, DefaultLockWait, false);
    const QString source = QDir(set.path).filePath(entry.fileName);
    QList<std::pair<QString, QString>> written; // temporary, final
    QString renamedKey;
    try {
        const auto copy = [&](const QString &from, const QString &to, qint64 size, const QByteArray &checksum) {
            const Opened in(from, FileOps::Open::ReadOnly);
            if (!in.isOpen())
                fail(QStringLiteral("Impossibile leggere la copia"), from);
            if (sizeOf(in, from) != size)
                throw IoError(
                    QStringLiteral("La copia del diario \"%1\" del %2 non corrisponde al suo elenco (%3 "
                                   "ha un'altra dimensione): è danneggiata e non viene ripristinata.")
                        .arg(base, set.made.toString(QStringLiteral("dd/MM/yyyy hh:mm")), QFileInfo(from).fileName()));
            const QString temporary = to + Restoring;
            Opened out(temporary, FileOps::Open::CreateNew);
            if (!out.isOpen())
                fail(QStringLiteral("Impossibile creare il diario ripristinato"), temporary);
            written.append({temporary, to});
            if (pass(in.handle(), size, from, out.handle(), temporary) != checksum)
                throw IoError(
                    QStringLiteral("La copia del diario \"%1\" del %2 non corrisponde al suo elenco (il "
                                   "contenuto di %3 è cambiato): è danneggiata e non viene ripristinata.")
                        .arg(base, set.made.toString(QStringLiteral("dd/MM/yyyy hh:mm")), QFileInfo(from).fileName()));
            if (!files().syncFile(out.handle()))
                fail(QStringLiteral("Impossibile completare la scrittura del diario ripristinato"), temporary);
            out.close();
        };
        // The key first: an encrypted diary never lies without it.
        if (entry.encrypted)
            copy(DiaryKey::keyPathOf(source), DiaryKey::keyPathOf(restored.archivePath), entry.keySize,
                 entry.keyChecksum);
        copy(source, restored.archivePath, entry.size, entry.checksum);
        for (const auto &[temporary, final] : std::as_const(written)) {
            if (!files().rename(temporary, final))
                fail(QStringLiteral("Impossibile dare il nome al diario ripristinato"), final);
            if (final != restored.archivePath) {
                renamedKey = final;
                // The key's name reaches the disk before the diary's: after
                // a crash the diary never lies there without it.
                if (!files().syncFolderOf(final))
                    fail(QStringLiteral("Impossibile completare il ripristino"), final);
            }
        }
        written.clear();
        if (!files().syncFolderOf(restored.archivePath))
            fail(QStringLiteral("Impossibile completare il ripristino"), restored.archivePath);
    } catch (...) {
        for (const auto &[temporary, final] : std::as_const(written))
            files().remove(temporary);
        if (!renamedKey.isEmpty() && !present(restored.archivePath))
            files().remove(renamedKey);
        throw;
    }

    if (entry.encrypted && !passwordForm.isEmpty()) {
        std::optional<DataKey> key;
        restored.keyOfAnotherPassword = DiaryKey::unwrap(DiaryKey::read(restored.archivePath), passwordForm, key) ==
                                        DiaryKey::Outcome::WrongPassword;
    }
    return restored;
}

int backupFromCommandLine(const QString &programFolder, QTextStream &out, QTextStream &err)
{
    try {
        const Made made = makeSet(programFolder, QDateTime::currentDateTime(), true);
        if (made.made)
            out << QStringLiteral("Copia di sicurezza fatta: %1").arg(QDir::toNativeSeparators(made.setPath))
                << Qt::endl;
        else
            out << QStringLiteral("Nessun diario da copiare: nessuna copia di sicurezza fatta.") << Qt::endl;
        return 0;
    } catch (const IoError &error) {
        err << QStringLiteral("Copia di sicurezza non riuscita: %1").arg(error.description()) << Qt::endl;
    } catch (const std::exception &error) {
        err << QStringLiteral("Copia di sicurezza non riuscita: %1").arg(QString::fromLocal8Bit(error.what()))
            << Qt::endl;
    }
    return 1;
}

void setFreeRoomStandIn(qint64 bytes)
{
    freeRoomStandIn = bytes;
}

void setSetLockWait(int milliseconds)
{
    setLockWait = milliseconds;
}

} // namespace Backup
