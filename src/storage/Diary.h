#pragma once

#include "access/DataKey.h"
#include "storage/Page.h"

#include <QString>

#include <optional>

// One diary as a screen works on it: its pages read with their reserved
// text opened, and saved with a typed text sealed when the diary is
// encrypted. The key of an encrypted diary is unwrapped here from the typed
// password and stays here, in locked memory, until the diary is locked
// again, opened anew or left; no screen ever holds it.
class Diary
{
public:
    // What typing a password to show the reserved texts gave.
    enum class Unlock {
        Opened,             // the texts can be shown (and, encrypted, the key is held)
        WrongPassword,      // not the access password
        PasswordUnreadable, // the access password file cannot be read
        OtherPassword,      // the key file was made under another password
        KeyUnreadable,      // the key file is missing or cannot be read
        KeyDamaged,         // the key file is no key file
    };
    struct Unlocking
    {
        Unlock outcome = Unlock::Opened;
        QString reason; // why the key file cannot be read, for KeyUnreadable
    };

    // Works on the diary at `archivePath` from now on, locked: whether it
    // is encrypted is decided here, by its key file.
    void open(const QString &archivePath);

    // Whether the diary at `archivePath` is an encrypted one: what the list
    // of diaries shows, and what an opening decides from.
    static bool isEncrypted(const QString &archivePath);

    // Checks a typed password against the access password and, in an
    // encrypted diary not yet unlocked, opens the diary's key with it.
    Unlocking unlock(const QString &typed);

    // Wipes the key: the diary stays open, and its sealed texts read locked
    // until the password is typed again.
    void lock() { m_key.reset(); }

    QString path() const { return m_path; }
    bool encrypted() const { return m_encrypted; }
    bool unlocked() const { return m_key.has_value(); }

    // The most stored bytes a reserved text takes in this diary: less in an
    // encrypted one, where the seal takes its room in the same field.
    qsizetype reservedLimit() const;

    // The page with its reserved text opened from its stored field (which
    // it keeps): in the clear, or unsealed with the key of page `number`.
    // A sealed text that is not opened (the diary locked, or a field that
    // does not open with this key for this page) leaves Testo empty and sets
    // testoSealed.
    Page openText(Page page, int number) const;
    Page openText(const TScheda &record, int number) const
    {
        return openText(Page::FromRecordKeepingTesto(record), number);
    }

    // A new page: every text empty, its reserved field blank, so that a
    // save without a typed text writes an empty one whether or not the
    // diary is unlocked: sealed when the key is held, blank otherwise.
    static Page blankPage();

    // Reads page `number` (1-based), its text opened. Throws IoError.
    Page read(int number) const;

    // Browses from the page shown (its position text); the page to show
    // comes with its text opened. Throws IoError.
    struct Browsed
    {
        BrowseStep step;
        Page page;
    };
    Browsed browse(BrowseCommand command, const QString &positionText) const;

    // Whether a save of `page` needs the key this diary does not hold: a
    // text typed (no stored field kept) in an encrypted diary still locked.
    bool needsKey(const Page &page) const;

    // Saves `page` over page `number`, or after the last one when `number`
    // is 0 (see SavePage), and returns the number it took. A page that keeps
    // its stored field writes it back as it is, unless the field is blank
    // and the key is held; a typed text, or that blank one, is sealed in an
    // encrypted diary, under the diary's lock, with the number the page
    // takes. `page` then is what is stored, its text opened. Throws IoError,
    // and throws rather than write a typed text in the clear when the key
    // is not held.
    int save(Page &page, int number) const;

private:
    QString m_path;
    bool m_encrypted = false;
    std::optional<DataKey> m_key;
};
