#pragma once

#include "storage/Record.h"

#include <QString>

#include <functional>
#include <optional>

// One diary page as the screens, the lists, the export and the print see
// it: the seven texts exactly as stored (untrimmed) and the completed flag
// as stored. The byte-level TScheda stays the format; this is its meaning.
struct Page
{
    QString Autore;
    QString Titolo;
    QString Data;
    QString Luogo;
    QString Testo; // the reserved text, line breaks as stored (normally CR LF)
    QString Destinatario;
    QString Note;
    QString Completato; // the flag text as stored
    // The reserved-text field exactly as stored, all its bytes, for a page
    // whose text was not edited: ToRecord writes it as it is, so a text never
    // shown (an encrypted one still locked) keeps its stored bytes. Whoever
    // changes Testo drops it.
    std::optional<QByteArray> storedTesto = std::nullopt;
    // Set when the stored field holds a sealed text that was not opened (its
    // diary locked, or a field that does not open with the diary's key):
    // Testo is then empty, and storedTesto keeps the field.
    bool testoSealed = false;
    // Set when an encrypted diary's field holds its text in the clear (a
    // conversion that did not end): a save with the key seals it.
    bool testoInClear = false;

    static Page FromRecord(RecordView record);
    static Page FromRecord(const TScheda &record) { return FromRecord(record.view()); }
    // The page with its stored reserved-text field kept.
    static Page FromRecordKeepingTesto(const TScheda &record);

    // Sets the flag text: "Sì" when completed, "No" otherwise.
    void setCompleted(bool completed);

    // The record of the page: each text converted to Windows-1252 and cut
    // to its field (the reserved text's stored field as it is, when kept);
    // the flag "Sì" when the flag text says so (see CompletedStateOf), "No"
    // otherwise.
    TScheda ToRecord() const;

    QString text(Field field) const;
    void setText(Field field, const QString &text);
};

// What a stored flag says. Only the trimmed texts "Sì" and "No" say
// anything; any other flag leaves whatever shows it as it was.
enum class CompletedState { Yes, No, Unknown };
CompletedState CompletedStateOf(const QString &flag);

// The seven text fields in record order.
inline constexpr Field TextFields[] = {Field::Autore, Field::Titolo,       Field::Data, Field::Luogo,
                                       Field::Testo,  Field::Destinatario, Field::Note};

// The most bytes a text field stores (its width without the terminator):
// 50, 120, 10, 50, 5000, 120 and 250. Limits of edits count in these bytes.
int FieldLimit(Field field);

// The bytes a text takes once stored: one per character of Windows-1252, one
// question mark (or best fit) for each character outside it.
qsizetype StoredSize(const QString &text);

// The reserved text keeps its line breaks as CR LF (another program may
// have written a bare CR or LF); an edit works with '\n'. Each break of the
// edit therefore takes two stored bytes.
QString ReservedTextForEditing(QByteArrayView storedBytes);
QString ReservedTextToStore(const QString &editText);
qsizetype StoredReservedSize(const QString &editText);

// The page number the editor shows (its position text, blanks around it
// allowed): the number, 0 for an empty text (a page not yet saved), -1 for
// anything else.
int PageNumberOf(const QString &positionText);

// Page-level access to an archive file. Each opens the file, does its work
// and closes it; failures throw IoError.

// Reads page `number` (1-based).
TScheda ReadPage(const QString &archivePath, int number);

// Writes a page over page `number` (1-based), or after the last page when
// `number` is 0, and pushes it to the disk before returning the page's
// number. A page is never written past the end: that would leave blank
// pages in between, so a number beyond count + 1 fails and writes nothing.
//
// `seal`, when given, is handed the record and the number it takes, under the
// diary's lock, just before it is written: an encrypted text is bound to its
// page number, which a page added after the last one learns only then. It
// also sees the page it overwrites as stored (none for a page added), and
// may refuse the save by throwing.
using SealPage = std::function<void(TScheda &record, int number, const TScheda *stored)>;
int SavePage(const QString &archivePath, const TScheda &record, int number, const SealPage &seal = {});

// Browsing: which page first, previous, next and last lead to from the
// page shown (the editor's page number text, empty for a new page) in an
// archive of `count` pages.
enum class BrowseCommand { First, Previous, Next, Last };
struct BrowseStep
{
    int page = 0;               // the page to show; 0: nothing to show
    bool emptyArchive = false;  // the archive holds no page: say so
    bool clearPosition = false; // the page number shown is emptied first
};
BrowseStep Browse(BrowseCommand command, const QString &positionText, int count);

// Browses an archive: one opening reads the count and the page to show,
// and the file is closed before the caller shows or says anything.
struct BrowseResult
{
    BrowseStep step;
    TScheda record; // the page to show, when step.page is not 0
};
BrowseResult BrowseArchive(const QString &archivePath, BrowseCommand command, const QString &positionText);
