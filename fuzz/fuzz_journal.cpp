// Recovery on any journal beside any archive. The input picks an archive of
// one to three pages, a page saved over, how the page on disk was torn (which
// of its sectors hold the new bytes), and a change to the archive or to the
// journal afterwards, or hands over a journal of its own. Properties, checked
// against a plain reading of the rule: the old page goes back exactly when
// the journal is the one the save wrote, for this archive as it was, and the
// page on disk is made of whole sectors of the old and the new page; nothing
// else in the archive ever changes, and it never grows; a journal that does
// not go back is taken away when it is torn and kept aside otherwise, byte
// for byte; a second opening changes nothing.

#include "FuzzSupport.h"

#include "platform/FileOps.h"
#include "platform/IoError.h"
#include "storage/Archive.h"
#include "storage/DiaryFiles.h"
#include "storage/Page.h"

#include <QDir>
#include <QHash>

#include <cstdint>

namespace {

// Passes the operations on, without pushing anything to the disk (a run
// makes thousands of saves), and keeps the journal a save writes.
class Capture final : public FileOps::Forwarding
{
public:
    QString journalPath;
    QByteArray journal;

    FileOps::Handle open(const QString &path, FileOps::Open how, FileOps::Links links) override
    {
        const FileOps::Handle handle = Forwarding::open(path, how, links);
        m_paths.insert(handle, path);
        return handle;
    }
    bool writeAt(FileOps::Handle file, qint64 offset, QByteArrayView bytes) override
    {
        if (m_paths.value(file) == journalPath && offset == 0)
            journal = bytes.toByteArray();
        return Forwarding::writeAt(file, offset, bytes);
    }
    bool syncFile(FileOps::Handle) override { return true; }
    bool syncFolderOf(const QString &) override { return true; }

private:
    QHash<FileOps::Handle, QString> m_paths;
};

QByteArray pageFrom(QByteArrayView seed, int salt)
{
    QByteArray page(RecordSize, '\0');
    for (qsizetype i = 0; i < RecordSize; ++i)
        page[i] = char((seed.isEmpty() ? 0 : seed[i % seed.size()]) ^ (salt * 37 + i / 997));
    return page;
}

// The journal a real save of `number` writes over `pages`, and the archive
// it leaves.
QByteArray journalOfSave(const QString &path, const QByteArray &pages, int number, const QByteArray &newPage)
{
    fuzz::writeFile(path, pages);
    Capture capture;
    capture.journalPath = DiaryFiles::journalPathOf(path);
    FileOps::setStandIn(&capture);
    TScheda record;
    std::memcpy(record.bytes.data(), newPage.constData(), RecordSize);
    SavePage(path, record, number);
    FileOps::setStandIn(nullptr);
    FUZZ_CHECK(!capture.journal.isEmpty());
    return capture.journal;
}

// What a journal of ours starts with, and its size, learnt from a real save.
const QByteArray &sampleJournal()
{
    static const QByteArray sample =
        journalOfSave(fuzz::scratchFile(QStringLiteral("esempio.dia")), pageFrom("x", 1), 1, pageFrom("y", 2));
    return sample;
}

bool isTornPrefix(const QByteArray &journal)
{
    const QByteArray &sample = sampleJournal();
    const qsizetype tag = std::min<qsizetype>(journal.size(), 8);
    return journal.size() < sample.size() && journal.first(tag) == sample.first(tag);
}

// The plain reading: every 512-byte sector of the page on disk is a sector
// of the old page or of the new one.
bool isSectorMix(const QByteArray &disk, const QByteArray &oldPage, const QByteArray &newPage, qint64 offset)
{
    for (qsizetype i = 0; i < RecordSize;) {
        const qsizetype end = qsizetype(std::min<qint64>(((offset + i) / 512 + 1) * 512 - offset, RecordSize));
        const QByteArray piece = disk.sliced(i, end - i);
        if (piece != oldPage.sliced(i, end - i) && piece != newPage.sliced(i, end - i))
            return false;
        i = end;
    }
    return true;
}

QStringList asides()
{
    return QDir(fuzz::scratchFolder())
        .entryList({QStringLiteral("diario.dia-journal-*")}, QDir::AllEntries | QDir::Hidden);
}

void clearFolder()
{
    QDir folder(fuzz::scratchFolder());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

QByteArray pagesOf(const QString &path)
{
    QByteArray bytes;
    ScanArchive(path, [&bytes](int, RecordView record) {
        bytes.append(record.bytes(), RecordSize);
        return true;
    });
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    sampleJournal();
    clearFolder();
    const int pages = 1 + data[0] % 3;
    const int number = 1 + data[1] % pages;
    const bool ownJournal = data[2] % 2 == 0;
    const unsigned tornMask = data[3] | unsigned(data[4]) << 8;
    const int archiveChange = data[5] % 4;
    const int journalChange = data[6] % 4;
    const int where = data[7];
    const QByteArrayView rest = fuzz::bytesOf(data + 8, size - 8);

    const QString path = fuzz::scratchFile(QStringLiteral("diario.dia"));
    QByteArray archive;
    for (int n = 1; n <= pages; ++n)
        archive += pageFrom(rest, n);
    const QByteArray oldPage = archive.sliced(qsizetype(number - 1) * RecordSize, RecordSize);
    const QByteArray newPage = pageFrom(rest, 100 + number);
    const qint64 offset = qint64(number - 1) * RecordSize;
    const QByteArray saved = ownJournal ? journalOfSave(path, archive, number, newPage) : QByteArray();
    const qsizetype archiveSize = archive.size();

    // The page as a crash left it: the chosen sectors new, the others old.
    QByteArray disk = oldPage;
    for (qsizetype i = 0, piece = 0; i < RecordSize; ++piece) {
        const qsizetype end = qsizetype(std::min<qint64>(((offset + i) / 512 + 1) * 512 - offset, RecordSize));
        if (tornMask >> piece & 1)
            disk.replace(i, end - i, newPage.sliced(i, end - i));
        i = end;
    }
    archive.replace(offset, RecordSize, disk);
    if (archiveChange == 1 && pages > 1)
        archive.chop(RecordSize);
    else if (archiveChange == 2)
        archive += pageFrom(rest, 50);
    else if (archiveChange == 3)
        archive[(where * 131) % archive.size()] = char(archive[(where * 131) % archive.size()] ^ 0x5A);

    QByteArray journal = ownJournal ? saved : rest.toByteArray();
    if (journalChange == 1 && !journal.isEmpty())
        journal.truncate((where * 97) % journal.size());
    else if (journalChange == 2 && !journal.isEmpty())
        journal[(where * 53) % journal.size()] = char(journal[(where * 53) % journal.size()] ^ 1);
    else if (journalChange == 3)
        journal += char(where);
    fuzz::writeFile(path, archive);
    fuzz::writeFile(DiaryFiles::journalPathOf(path), journal);

    const bool applies = ownJournal && journal == saved && archive.size() == archiveSize &&
                         isSectorMix(archive.sliced(offset, RecordSize), oldPage, newPage, offset);
    QByteArray expected = archive;
    if (applies)
        expected.replace(offset, RecordSize, oldPage);

    try {
        Archive opened = Archive::OpenArchive(path);
        opened.CloseArchive();
    } catch (const IoError &) {
        FUZZ_CHECK(false); // nothing here keeps recovery from its work
    }
    FUZZ_CHECK(fuzz::readFile(path) == expected); // a page never goes past the end either
    FUZZ_CHECK(!QFileInfo::exists(DiaryFiles::journalPathOf(path)));
    const QStringList aside = asides();
    if (applies || isTornPrefix(journal)) {
        FUZZ_CHECK(aside.isEmpty());
    } else {
        FUZZ_CHECK(aside.size() == 1);
        FUZZ_CHECK(fuzz::readFile(fuzz::scratchFile(aside.front())) == journal);
    }
    // A second opening finds nothing to do.
    FUZZ_CHECK(pagesOf(path) == expected.first(expected.size() / RecordSize * RecordSize));
    FUZZ_CHECK(fuzz::readFile(path) == expected);
    FUZZ_CHECK(asides() == aside);
    return 0;
}
