#pragma once

#include "access/DataKey.h"
#include "platform/IoError.h"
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
        KeyMissing,         // sealed texts, and no key file beside the diary
        KeyUnreadable,      // the key file cannot be read
        KeyDamaged,         // the key file is no key file
    };
    struct Unlocking
    {
        Unlock outcome = Unlock::Opened;
        QString reason; // why the key file cannot be read, for KeyUnreadable
    };

    // Works on the diary at `archivePath` from now on, locked: whether it
    // is encrypted is decided here (see Look).
    void open(const QString &archivePath);

    // What a quick look at a diary tells: its key file, and the reserved
    // fields of its first and last pages. A diary is encrypted when it has a
    // key file, or when a sealed field shows without one (the key file did
    // not come with the diary). Pages in the clear beside a key file are
    // what an interrupted conversion leaves. The look reads a few pages
    // only: a page seen later, while browsing, can still show a sealed field
    // (see keyMissing()).
    struct Look
    {
        bool keyFile = false;
        bool sealedSeen = false;
        bool clearSeen = false;
        bool encrypted() const { return keyFile || sealedSeen; }
        bool keyMissing() const { return !keyFile && sealedSeen; }
        bool interrupted() const { return keyFile && clearSeen; }
    };
    static Look look(const QString &archivePath);

    // Whether the diary at `archivePath` is an encrypted one (see Look).
    static bool isEncrypted(const QString &archivePath) { return look(archivePath).encrypted(); }

    // Checks a typed password and, in an encrypted diary not yet unlocked,
    // opens the diary's key with it: the key slot first, whose seal proves
    // the password (one derivation), the password file only when no slot
    // opens or the password is not the session's. Once the key opened
    // under the password in force, a slot another password left goes and a
    // slot made at lower costs is made again, under the diary's lock (left
    // for a later unlock when another copy holds the diary).
    Unlocking unlock(const QString &typed);

    // Wipes the key: the diary stays open, and its sealed texts read locked
    // until the password is typed again.
    void lock() { m_key.reset(); }

    QString path() const { return m_path; }
    bool encrypted() const { return m_look.encrypted(); }
    bool unlocked() const { return m_key.has_value(); }
    // Sealed texts and no key file: they can be neither shown nor written.
    bool keyMissing() const { return m_look.keyMissing(); }
    // Pages in the clear were seen beside the key file: a conversion that
    // did not end (or a page of this kind read since the opening).
    bool clearPagesSeen() const { return m_look.interrupted(); }
    // Why texts cannot be shown or written without the key file, naming
    // where it should be.
    static QString keyMissingMessage(const QString &archivePath);

    // The most stored bytes a reserved text takes in this diary: less in an
    // encrypted one, where the seal takes its room in the same field.
    qsizetype reservedLimit() const;

    // The page with its reserved text opened from its stored field (which
    // it keeps): in the clear, or unsealed with the key of page `number`.
    // A sealed text that is not opened (the diary locked, the key missing,
    // or a field that does not open with this key for this page) leaves
    // Testo empty and sets testoSealed. In an encrypted diary, a field that
    // begins as a sealed one does (a zero byte) but is not blank is a sealed
    // text, damaged if its mark is not whole; a field in the clear there
    // sets testoInClear. What a page shows is also what the diary learns:
    // a sealed field seen without a key file, or a clear one beside it.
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
    // text typed (no stored field kept) in an encrypted diary still locked,
    // or whose key file is missing.
    bool needsKey(const Page &page) const;

    // Saves `page` over page `number`, or after the last one when `number`
    // is 0 (see SavePage), and returns the number it took. A page that keeps
    // its stored field writes it back as it is, unless the field is blank
    // and the key is held; a typed text, or that blank one, is sealed in an
    // encrypted diary, under the diary's lock, with the number the page
    // takes. A page in the clear of an encrypted diary is sealed too when
    // the key is held. `page` then is what is stored, its text opened.
    // Throws IoError, and throws rather than:
    // - write a typed text in the clear when the key is not held;
    // - write a typed text over a sealed field without the key (checked on
    //   the stored page, under the lock, whatever the diary looked like);
    // - seal under a key that is no longer the diary's: its key file was
    //   removed or replaced by a conversion in another copy of the program
    //   since the unlock.
    // Each of these throws Refused, whose words are for the user.
    int save(Page &page, int number);

    // A save this diary refuses; nothing was written.
    class Refused : public IoError
    {
    public:
        using IoError::IoError;
    };

    // What the editor says when it meets, at the opening or on a page, a
    // conversion that did not end.
    static QString interruptedConversionMessage();

private:
    void checkKeyStillHeld();

    QString m_path;
    mutable Look m_look;
    std::optional<DataKey> m_key;
    QByteArray m_keyFile; // the key file's bytes the key was opened from
};
