#pragma once

// Turns a diary written in the clear into an encrypted one, and back.
//
// The whole run holds the diary's exclusive lock. The pages are read in
// large batches and written, converted, into a new file beside the diary
// ("<name>.dia-new"), which is pushed to the disk and then put in the
// diary's place in one rename:
// - to encrypt, the key file is written first, then the new file replaces
//   the diary;
// - to decrypt, the new file replaces the diary first, then the key file
//   goes.
// A page of an encrypted diary whose text field is not sealed holds its text
// in the clear: that is what a crash between the two steps leaves, so at any
// instant every page reads with the password, and none is lost.
//
// Once an encryption has put the new file in the diary's place, the old
// file, still open and now without a name, has its texts in the clear
// written over with zeros and pushed to the disk before it goes.
//
// The new file takes the diary's rights and group. A diary whose name is a
// link is refused: the link would give way to the new file.
//
// Nothing changes until every page has been converted: a page that cannot
// be (a text too long to seal, a sealed text that does not open) refuses the
// whole conversion, naming the pages, and the new file goes.
//
// An encrypted diary with pages in the clear is one whose conversion a crash
// stopped (an encryption before its rename, a decryption before the key went):
// encrypting it again finishes the work with the key it has, sealing what is
// still in the clear and keeping what is sealed.

#include "access/DiaryKey.h"
#include "platform/FileOps.h"
#include "platform/IoError.h"
#include "storage/Archive.h"
#include "storage/ReservedCipher.h"

#include <QList>
#include <QString>

#include <future>
#include <optional>

namespace DiaryConversion {

enum class Direction { Encrypt, Decrypt };

// A conversion that the diary's content or its key refuses; nothing has
// changed. The description says why, in words the user can act on.
class Refused : public IoError
{
public:
    using IoError::IoError;
};

// One conversion, run batch by batch so that a window can keep answering
// (and offer to stop) between batches. While one batch is written, a second
// thread reads and converts the next. Every step throws IoError (Refused,
// ArchiveBlocked) on failure; the diary is then as it was.
class Conversion
{
public:
    // Pages converted per batch: large reads and writes, a few megabytes.
    static constexpr int PagesPerBatch = 1024;

    // Takes the diary's exclusive lock (as a save does: recovering a crashed
    // save first, waiting a little for another copy), opens its key with the
    // password's comparison form (to decrypt, or to finish an encryption a
    // crash stopped) or makes a new one wrapped under it (to encrypt), and
    // creates the new file. A new key is wrapped only under the password in
    // force: when the password file no longer holds that password (changed
    // in another copy of the program since the login) it refuses.
    Conversion(const QString &archivePath, Direction direction, const DiaryKey::PasswordForm &passwordForm);
    // Unless the conversion was put in place, the new file goes; the lock
    // goes with the diary's opening.
    ~Conversion();
    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;

    int pageCount() const { return m_pageCount; }
    int pagesDone() const { return m_done; }
    bool atEnd() const { return m_done >= m_pageCount; }

    // Converts the next batch of pages into the new file.
    void convertBatch();
    // Once every page is converted: refuses when some could not be, or
    // pushes the new file to the disk and puts it in the diary's place.
    void finish();

    // Whether an encryption finishes what a crash stopped, with the key
    // the diary has.
    bool finishing() const { return m_finishing; }

private:
    void openKey(const DiaryKey::PasswordForm &passwordForm);
    void convertPage(TScheda &record, int number, QByteArrayView nonce);
    // Reads and converts the batch of pages from `first` (0-based) into
    // buffer `slot`, and gives the pages' count; on the second thread.
    int prepareBatch(int first, int slot);
    void prepareNext(int first);
    void wipeOldTexts();
    [[noreturn]] void fail(const QString &what, const QString &path) const;

    QString m_path;
    QString m_newPath;
    Direction m_direction;
    Archive m_archive;
    std::optional<DataKey> m_key;
    QByteArray m_keyFile;    // the new key file's bytes, to encrypt
    QByteArray m_batches[2]; // one batch written while the other is converted
    QByteArray m_nonces;     // the nonces of a batch, drawn at once
    FileOps::Handle m_new = -1;
    int m_pageCount = 0;
    int m_done = 0;
    QList<int> m_refusedPages;
    bool m_placed = false;
    bool m_finishing = false;
    int m_slot = 0;          // the buffer of the batch being converted
    std::future<int> m_next; // that batch; the last member, so that it ends first
};

// Whether an encrypted diary holds pages whose reserved text lies in the
// clear (neither blank nor sealed): a conversion that a crash stopped, which
// an encryption finishes. False for a diary without a key file. Reads the
// pages in the conversion's batches, under a reader's lock. Throws IoError.
bool hasPagesInTheClear(const QString &archivePath);

// Removes the new file a conversion that a crash stopped left beside the
// diary (it may hold every page in the clear), when the diary's exclusive
// lock can be had at once; otherwise it stays for the next time. A link
// there is removed itself. Never throws; said nothing when nothing was left.
void dropLeftover(const QString &archivePath) noexcept;

// Converts a whole diary at once.
void convert(const QString &archivePath, Direction direction, const DiaryKey::PasswordForm &passwordForm);

} // namespace DiaryConversion
