#include "storage/Catalogue.h"

#include "platform/IoError.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace Catalogue {

namespace {

// The characters that Windows refuses in file names.
const QString RefusedCharacters = QStringLiteral("\"*/:<>?\\|");

bool IsRefused(QChar c)
{
    return c.category() == QChar::Other_Control || RefusedCharacters.contains(c);
}

bool HasArchiveExtension(const QString &fileName)
{
    const QString extension = Extension();
    return fileName.size() >= extension.size() && AsciiUpper(fileName.right(extension.size())) == AsciiUpper(extension);
}

} // namespace

QString ArchivePathOf(const QString &folder, const QString &diaryName)
{
    return folder + diaryName + Extension();
}

QString NameRefusal(const QString &folder, const QString &diaryName)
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
    if (ArchivePathOf(folder, diaryName).size() > MaxArchivePathLength)
        return QStringLiteral("Il nome del diario è troppo lungo: il percorso del file di archivio supererebbe "
                              "i %1 caratteri.")
            .arg(MaxArchivePathLength);
    return {};
}

void CreateEmptyArchive(const QString &path)
{
    // NewOnly fails when a file of that name appeared after the caller looked:
    // an existing diary is never truncated.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw IoError(QStringLiteral("Impossibile creare il file di archivio \"%1\".\r\n\r\n%2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    file.close();
}

bool AsciiFoldedLess(const QString &a, const QString &b)
{
    const int folded = QString::compare(AsciiUpper(a), AsciiUpper(b), Qt::CaseSensitive);
    if (folded != 0)
        return folded < 0;
    // Names equal but for the case of ASCII letters still get a fixed order.
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

QStringList ListArchives(const QString &folder)
{
    // Without QDir::System, broken links, fifos, sockets and devices stay out.
    const QDir dir(folder);
    QStringList names;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        if (HasArchiveExtension(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), AsciiFoldedLess);
    return names;
}

QString DiaryNameOf(const QString &fileName)
{
    return fileName.left(fileName.size() - Extension().size());
}

} // namespace Catalogue
