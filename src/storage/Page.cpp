/*
 * Converts the fixed-width records of a diary archive to editable pages and back, and reads, saves
 * and browses those pages in the archive file. Stored bytes become texts in FromRecord, and
 * ToRecord turns them into bytes again for a save. Page numbers count from 1 while SeekRecord
 * takes an index from 0, hence the subtraction before each seek. A save counts, seals and writes
 * within one exclusive opening; ReadPage and BrowseArchive likewise take the count and the record
 * from one opening.
 */
#include "storage/Page.h"

#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "platform/Text.h"
#include "storage/Archive.h"
#include "storage/Journal.h"

Page Page::FromRecord(RecordView record)
{
    Page page;
    for (const Field field : TextFields)
        page.setText(field, record.fieldText(field));
    page.Completato = record.fieldText(Field::Completato);
    return page;
}

Page Page::FromRecordKeepingTesto(const TScheda &record)
{
    Page page = FromRecord(record);
    // A deep copy of the full field width, so the page does not depend on the record's lifetime.
    page.storedTesto = ReservedFieldOf(record).toByteArray();
    return page;
}

void Page::setCompleted(bool completed)
{
    Completato = QString::fromUtf16(completed ? CompletedYes : CompletedNo);
}

TScheda Page::ToRecord() const
{
    TScheda record;
    for (const Field field : TextFields)
        SetFieldText(record, field, text(field));
    // Runs after the loop, so the kept bytes replace whatever the loop wrote from Testo. A kept
    // field of another size is ignored, as copying it would leave part of the field stale or run
    // into Destinatario.
    if (storedTesto && storedTesto->size() == ReservedFieldLayout.width)
        std::copy(storedTesto->cbegin(), storedTesto->cend(), ReservedFieldOf(record));
    // An Unknown flag is stored as "No", so a round trip does not preserve odd flag texts.
    SetCompleted(record, CompletedStateOf(Completato) == CompletedState::Yes);
    return record;
}

QString Page::text(Field field) const
{
    switch (field) {
    case Field::Autore:
        return Autore;
    case Field::Titolo:
        return Titolo;
    case Field::Data:
        return Data;
    case Field::Luogo:
        return Luogo;
    case Field::Testo:
        return Testo;
    case Field::Destinatario:
        return Destinatario;
    case Field::Note:
        return Note;
    case Field::Completato:
        return Completato;
    }
    return {};
}

void Page::setText(Field field, const QString &text)
{
    switch (field) {
    case Field::Autore:
        Autore = text;
        break;
    case Field::Titolo:
        Titolo = text;
        break;
    case Field::Data:
        Data = text;
        break;
    case Field::Luogo:
        Luogo = text;
        break;
    case Field::Testo:
        Testo = text;
        break;
    case Field::Destinatario:
        Destinatario = text;
        break;
    case Field::Note:
        Note = text;
        break;
    case Field::Completato:
        Completato = text;
        break;
    }
}

CompletedState CompletedStateOf(const QString &flag)
{
    // The comparison is exact apart from the blanks: "sì" in lower case gives Unknown.
    const QString trimmed = Trim(flag);
    if (trimmed == QStringView(CompletedYes))
        return CompletedState::Yes;
    if (trimmed == QStringView(CompletedNo))
        return CompletedState::No;
    return CompletedState::Unknown;
}

int FieldLimit(Field field)
{
    // One byte of the width goes to the terminating zero: Data is 11 wide and holds 10.
    return FieldLayoutOf(field).width - 1;
}

qsizetype StoredSize(const QString &text)
{
    return CodePage::toCp1252(text).size();
}

QString ReservedTextForEditing(QByteArrayView storedBytes)
{
    QString text = CodePage::fromCp1252(storedBytes);
    // The pairs go first: replacing single CRs before them would turn each CR LF into two breaks.
    // "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString ReservedTextToStore(const QString &editText)
{
    QString text = editText;
    // Expects '\n' as the only break; a CR LF passed in would come out as CR CR LF.
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

qsizetype StoredReservedSize(const QString &editText)
{
    // "a\nb" has three characters but counts as 4 bytes.
    return StoredSize(ReservedTextToStore(editText));
}

int PageNumberOf(const QString &positionText)
{
    const QString position = Trim(positionText);
    if (position.isEmpty())
        return 0;
    bool ok = false;
    const int number = position.toInt(&ok);
    // "0", negative numbers, words and numbers too large for an int all give -1; 0 is kept for the
    // empty text.
    return ok && number >= 1 ? number : -1;
}

TScheda ReadPage(const QString &archivePath, int number)
{
    Archive archive = Archive::OpenArchive(archivePath);
    if (number < 1 || number > archive.RecordCount())
        throw IoError(QStringLiteral("La pagina %1 non esiste nell'archivio.").arg(number));
    archive.SeekRecord(number - 1);
    const TScheda record = archive.ReadRecord();
    archive.CloseArchive();
    return record;
}

namespace {

int SaveLocked(const QString &archivePath, const TScheda &record, int number, const SealPage &seal)
{
    // The exclusive lock holds from the count of the pages until the page is
    // on the disk: two copies of the program never save into the same place.
    Archive archive = Archive::OpenArchive(archivePath, ArchiveAccess::Write);
    const int count = archive.RecordCount();
    // With 5 pages, 1 to 5 overwrite, 0 and 6 append, and 7 throws before anything is written.
    if (number < 0 || number > count + 1)
        throw IoError(QStringLiteral("La pagina %1 non esiste più nell'archivio.").arg(number));
    const bool append = number == 0 || number == count + 1;
    // The seal changes this copy, so the caller's record stays as it was passed in.
    TScheda sealed = record;
    if (seal) {
        std::optional<TScheda> stored;
        if (!append) {
            archive.SeekRecord(number - 1);
            stored = archive.ReadRecord();
        }
        // Must come before either write: a seal that throws leaves the archive untouched. The
        // number it gets for an added page holds because the count was taken under the same lock.
        seal(sealed, append ? count + 1 : number, stored ? &*stored : nullptr);
    }
    if (append)
        return AppendLocked(archive.handle(), archive.path(), sealed);
    WriteOverJournaled(archive.handle(), archive.path(), number, sealed);
    return number;
}

} // namespace

int SavePage(const QString &archivePath, const TScheda &record, int number, const SealPage &seal)
{
    try {
        return SaveLocked(archivePath, record, number, seal);
    } catch (const ArchiveBlocked &) {
        // Handlers are tried in order, so this one stays ahead of the IoError one: a refusal
        // already worded for the user passes through unchanged.
        throw;
    } catch (const IoError &) {
        // The lock keeps other copies of the program away, not a removal by
        // hand: the page is written through a second opening of the name,
        // which finds nothing once the diary has gone.
        const QString refusal = ArchiveRefusal(Trim(archivePath));
        // A reason found now replaces the lower-level error; with none, the original exception
        // goes on.
        if (!refusal.isEmpty())
            throw ArchiveBlocked(refusal);
        throw;
    }
}

BrowseStep Browse(BrowseCommand command, const QString &positionText, int count)
{
    const int number = PageNumberOf(positionText);
    const bool none = number == 0;
    // An empty or unreadable position counts as 0, so Next from either leads to page 1.
    const int shown = std::max(number, 0);
    BrowseStep step;
    switch (command) {
    case BrowseCommand::First:
        step.emptyArchive = count == 0;
        step.page = 1;
        break;
    case BrowseCommand::Last:
        step.emptyArchive = count == 0;
        step.page = count;
        break;
    case BrowseCommand::Next:
        // On the last page, or past it, neither branch runs and the step stays at page 0: nothing
        // new to show.
        if (count == 0) {
            step.clearPosition = true;
            step.emptyArchive = true;
        } else if (shown < count) {
            step.page = shown + 1;
        }
        break;
    case BrowseCommand::Previous:
        // Already on the first page: the blank step tells the caller to leave the screen alone.
        if (shown == 1)
            break;
        step.emptyArchive = count == 0;
        step.page = none ? 1 : shown - 1;
        break;
    }
    // First and Previous may have picked a page before the count was considered; an empty archive
    // overrides it, which keeps BrowseArchive from seeking.
    if (step.emptyArchive)
        step.page = 0;
    return step;
}

BrowseResult BrowseArchive(const QString &archivePath, BrowseCommand command, const QString &positionText)
{
    Archive archive = Archive::OpenArchive(archivePath);
    BrowseResult result;
    result.step = Browse(command, positionText, archive.RecordCount());
    if (result.step.page != 0) {
        archive.SeekRecord(result.step.page - 1);
        result.record = archive.ReadRecord();
    }
    archive.CloseArchive();
    return result;
}
