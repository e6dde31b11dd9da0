// One copy of the program at work on a diary, for the tests that run two at
// once:
//   copy_worker save <diary> <times>    saves page 1 over and over, its note
//                                        the round's number, reading it back
//                                        after each save
//   copy_worker add <diary> <tag> <n>   adds n pages, their author the tag
//                                        and the page's count
//   copy_worker browse <diary> <file>   browses and searches until the file
//                                        exists
//   copy_worker scan <diary> <file>     reads every page, over and over
//                                        without a pause, until the file
//                                        exists
//   copy_worker sets <folder> <n>       makes n backup sets of the program
//                                        folder, one after another
// Prints one line per problem seen, and "fatto <saves> <refused>" at the end.

#include "storage/Archive.h"
#include "storage/Backup.h"
#include "storage/Page.h"

#include <QFileInfo>

#include <cstdio>

namespace {

TScheda pageWith(const QString &autore, const QString &note)
{
    Page page;
    page.Autore = autore;
    page.Titolo = QStringLiteral("Titolo");
    page.Data = QStringLiteral("17/12/2026");
    page.Note = note;
    page.Testo = note.repeated(100);
    page.setCompleted(false);
    return page.ToRecord();
}

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    int done = 0;
    int refused = 0;
    if (mode == u"save") {
        const int times = QString::fromLocal8Bit(argv[3]).toInt();
        QString stored = Page::FromRecord(ReadPage(path, 1)).Note;
        for (int round = 1; round <= times; ++round) {
            const QString note = QStringLiteral("nota %1").arg(round);
            try {
                SavePage(path, pageWith(QStringLiteral("Autore"), note), 1);
                ++done;
                stored = note;
            } catch (const std::exception &error) {
                ++refused;
                say(QStringLiteral("rifiutato %1: %2").arg(round).arg(QString::fromUtf8(error.what())));
            }
            const QString seen = Page::FromRecord(ReadPage(path, 1)).Note;
            if (seen != stored)
                say(QStringLiteral("perso %1: sul disco \"%2\", atteso \"%3\"").arg(round).arg(seen, stored));
        }
    } else if (mode == u"add" && argc == 5) {
        const QString tag = QString::fromLocal8Bit(argv[3]);
        const int count = QString::fromLocal8Bit(argv[4]).toInt();
        for (int n = 1; n <= count; ++n) {
            try {
                SavePage(path, pageWith(QStringLiteral("%1 %2").arg(tag).arg(n), QString()), 0);
                ++done;
            } catch (const std::exception &error) {
                ++refused;
                say(QStringLiteral("rifiutato %1: %2").arg(n).arg(QString::fromUtf8(error.what())));
            }
        }
    } else if (mode == u"browse") {
        const QString stop = QString::fromLocal8Bit(argv[3]);
        while (!QFileInfo::exists(stop)) {
            try {
                BrowseArchive(path, BrowseCommand::Last, QString());
                BrowseArchive(path, BrowseCommand::First, QString());
                int pages = 0;
                ScanArchive(path, [&pages](int, RecordView) { return ++pages < 1000; });
                ++done;
            } catch (const std::exception &error) {
                ++refused;
                say(QStringLiteral("rifiutato: %1").arg(QString::fromUtf8(error.what())));
            }
        }
    } else if (mode == u"scan") {
        const QString stop = QString::fromLocal8Bit(argv[3]);
        while (!QFileInfo::exists(stop)) {
            try {
                ScanArchive(path, [](int, RecordView) { return true; });
                ++done;
            } catch (const std::exception &error) {
                ++refused;
                say(QStringLiteral("rifiutato: %1").arg(QString::fromUtf8(error.what())));
            }
        }
    } else if (mode == u"sets") {
        const int count = QString::fromLocal8Bit(argv[3]).toInt();
        for (int n = 1; n <= count; ++n) {
            try {
                Backup::makeSet(path, QDateTime::currentDateTime(), true);
                ++done;
            } catch (const IoError &error) {
                ++refused;
                say(QStringLiteral("rifiutato %1: %2").arg(n).arg(error.description()));
            }
        }
    } else {
        return 2;
    }
    say(QStringLiteral("fatto %1 %2").arg(done).arg(refused));
    return 0;
}
