#include "storage/Catalogue.h"

#include "access/DiaryKey.h"
#include "platform/FileOps.h"
#include "platform/IoError.h"
#include "platform/SafeFile.h"
#include "platform/Text.h"
#include "storage/ArchiveLock.h"
#include "storage/DiaryFiles.h"
#include "storage/Journal.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>

namespace Catalogue {

namespace {

// The characters that Windows refuses in file names.
const QString RefusedCharacters = QStringLiteral("\"*/:<>?\\|");

bool IsRefused(QChar c)
{
    return c.category() == QChar::Other_Control || RefusedCharacters.contains(c);
}

// Windows gives these names to devices: a file so named, with any
// extension after the name, cannot be made or opened there. The digits of
// COM and LPT include the superscripts one to three, which Windows takes as
// digits too.
bool IsDeviceName(const QString &diaryName)
{
    // Windows looks at the name up to its first dot, blanks at its end
    // dropped: "con", "Con .txt" and "nul.note" all name a device.
    QString stem = diaryName.left(diaryName.indexOf(u'.'));
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = AsciiUpper(stem);
    static const QStringList Plain = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL")};
    if (Plain.contains(stem))
        return true;
    if (stem.size() != 4 || !(stem.startsWith(u"COM") || stem.startsWith(u"LPT")))
        return false;
    const QChar digit = stem.back();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

// The longest name of a file in a folder.
constexpr qsizetype MaxFileNameLength = 255;

bool HasArchiveExtension(const QString &fileName)
{
    const QString extension = Catalogue::extension();
    return fileName.size() >= extension.size() && AsciiUpper(fileName.right(extension.size())) == AsciiUpper(extension);
}

} // namespace

QString archivePathOf(const QString &folder, const QString &diaryName)
{
    return folder + diaryName + extension();
}

QString nameRefusal(const QString &folder, const QString &diaryName)
{
    const auto refused = std::find_if(diaryName.cbegin(), diaryName.cend(), IsRefused);
    if (refused != diaryName.cend()) {
        const QString which = refused->category() == QChar::Other_Control
                                  ? QStringLiteral("un carattere di controllo")
                                  : QStringLiteral("il carattere %1").arg(*refused);
        return QStringLiteral("Il nome del diario contiene %1, che non è ammesso nei nomi dei file.\r\n\r\n"
                              "Non sono ammessi i caratteri \" * / : < > ? \\ | né i caratteri di controllo.")
            .arg(which);
    }
    if (diaryName == u"." || diaryName == u"..")
        return QStringLiteral("Il nome del diario non può essere \"%1\".").arg(diaryName);
    if (IsDeviceName(diaryName))
        return QStringLiteral("Il nome \"%1\" è riservato da Windows a un dispositivo e non può essere usato come nome "
                              "di un diario.\r\n\r\n"
                              "Non sono ammessi i nomi CON, PRN, AUX, NUL, da COM1 a COM9 e da LPT1 a LPT9, "
                              "da soli o seguiti da un punto.")
            .arg(diaryName);
    if (archivePathOf(folder, diaryName).size() > MaxArchivePathLength)
        return QStringLiteral("Il nome del diario è troppo lungo: il percorso del file di archivio supererebbe "
                              "i %1 caratteri.")
            .arg(MaxArchivePathLength);
    // Every name made from the diary's (its companions, and the name a
    // journal that is not its own is set aside under) must fit the file
    // system's limit of a name: 255 bytes here, 255 UTF-16 units on Windows.
    const qsizetype length = DiaryFiles::longestCompanionName(diaryName + extension());
    if (length > MaxFileNameLength)
        return QStringLiteral("Il nome del diario è troppo lungo per i file che il programma gli affianca: "
                              "sceglierne uno più corto.");
    return {};
}

namespace {

// The empty archive, then, once it is surely the new diary's own, its key
// file when `passwordForm` is given, or else no key file at all.
void createArchive(const QString &path, const DiaryKey::PasswordForm *passwordForm)
{
    // NewOnly fails when a file of that name appeared after the caller looked:
    // an existing diary is never truncated.
    const auto failure = [&path](const QString &reason) {
        return IoError(QStringLiteral("Impossibile creare il file di archivio \"%1\".\r\n\r\n%2")
                           .arg(QDir::toNativeSeparators(path), reason));
    };
    // A journal left by a diary of the same name that is gone would put its
    // page into the new diary at the first opening.
    try {
        DiscardStaleJournal(path);
    } catch (const IoError &error) {
        throw failure(error.description());
    }
    FileOps::Operations &files = FileOps::current();
    const FileOps::Handle file = files.open(path, FileOps::Open::CreateNew, FileOps::Links::Refuse);
    if (file < 0)
        throw failure(files.errorString());
    // The creation is reported as done only once the new name has reached
    // the disk, or a power cut could take the diary away again.
    bool durable = files.syncFile(file);
    QString reason = durable ? QString() : files.errorString();
    if (!files.close(file) && durable) {
        durable = false;
        reason = files.errorString();
    }
    // Only now is the name surely this diary's: what lies beside it is a
    // deleted diary's. A key file would make the new one look encrypted and
    // refuse to open; a converted copy may hold the old pages in the clear.
    const QString keyPath = DiaryFiles::keyPathOf(path);
    if (durable && passwordForm) {
        try {
            DiaryKey::write(path, DiaryKey::wrap(DataKey::random(), *passwordForm));
        } catch (const IoError &error) {
            durable = false;
            reason = error.description();
        }
    }
    for (const QString &companion : DiaryFiles::companionsOf(path)) {
        const bool ours = passwordForm && companion == keyPath;
        if (durable && !ours && files.exists(companion) && !files.remove(companion)) {
            durable = false;
            reason = files.errorString();
        }
    }
    if (durable && !files.syncFolderOf(path)) {
        durable = false;
        reason = files.errorString();
    }
    if (!durable) {
        // The file is new and empty and nobody has used it yet: taking it
        // away loses nothing and keeps the report of the failure true. A key
        // file written for it goes with it.
        files.remove(path);
        if (passwordForm)
            files.remove(keyPath);
        throw failure(reason);
    }
}

} // namespace

void createEmptyArchive(const QString &path)
{
    createArchive(path, nullptr);
}

void createEncryptedArchive(const QString &path, const DiaryKey::PasswordForm &passwordForm)
{
    createArchive(path, &passwordForm);
}

bool deleteArchive(const QString &path)
{
    FileOps::Operations &files = FileOps::current();
    // The lock is held until the names are gone: a copy saving into the
    // diary finishes first. A link is removed itself, never followed; a
    // diary that cannot be opened for writing is removed without the lock,
    // as before there were locks.
    if (!files.exists(path))
        return false;
    const FileOps::Handle archive = files.open(path, FileOps::Open::ReadWrite, FileOps::Links::Refuse);
    const auto release = qScopeGuard([&] {
        if (archive >= 0)
            files.close(archive);
    });
    if (archive >= 0 && TakeArchiveLock(archive, path, FileOps::Lock::Exclusive) != FileOps::LockResult::Taken)
        throw NoLocksError(path);
    if (!files.remove(path))
        return false;
    // A journal's page belongs to the diary that went; one that stays is
    // dropped before a diary of the same name is made. The key goes last: a
    // diary never stays without it.
    for (const QString &companion : DiaryFiles::companionsOf(path)) {
        if (files.exists(companion))
            files.remove(companion);
    }
    files.syncFolderOf(path);
    return true;
}

bool asciiFoldedLess(const QString &a, const QString &b)
{
    const int folded = QString::compare(AsciiUpper(a), AsciiUpper(b), Qt::CaseSensitive);
    if (folded != 0)
        return folded < 0;
    // Names equal but for the case of ASCII letters still get a fixed order.
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

QStringList listArchives(const QString &folder)
{
    // Without QDir::System, broken links, fifos, sockets and devices stay out.
    const QDir dir(folder);
    QStringList names;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        if (HasArchiveExtension(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), asciiFoldedLess);
    return names;
}

QString diaryNameOf(const QString &fileName)
{
    return fileName.left(fileName.size() - extension().size());
}

} // namespace Catalogue
