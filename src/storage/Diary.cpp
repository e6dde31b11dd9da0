#include "storage/Diary.h"

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"
#include "access/Sodium.h"
#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "storage/Archive.h"
#include "storage/DiaryConversion.h"
#include "storage/ReservedCipher.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether a save writes the page's stored field back as it is (Page::ToRecord
// writes it only whole); otherwise its Testo is a text to store.
bool keepsStoredField(const Page &page)
{
    return page.storedTesto && page.storedTesto->size() == FieldLayoutOf(Field::Testo).width;
}

// A field that holds no text at all, as a page made or saved without one
// stores it.
bool storedFieldBlank(const Page &page)
{
    return keepsStoredField(page) && page.storedTesto->count('\0') == page.storedTesto->size();
}

bool blank(QByteArrayView field)
{
    return field.count('\0') == field.size();
}

// A field that begins as a sealed one does, with its zero byte, and holds
// more: sealed, or a sealed one whose mark was damaged. A text in the clear
// never begins with its terminator, and an empty one is blank.
bool beginsSealed(QByteArrayView field)
{
    return !field.isEmpty() && field[0] == '\0' && !blank(field);
}

QByteArrayView bytesOf(const DataKey &key)
{
    return {reinterpret_cast<const char *>(key.bytes()), DataKey::Size};
}

// The pages a look reads at each end of a diary: a conversion seals or opens
// every page, and the pages saved last lie at the end.
constexpr int PagesLookedAt = 16;

} // namespace

Diary::Look Diary::look(const QString &archivePath)
{
    Look look;
    look.keyFile = DiaryKey::isEncrypted(archivePath);
    try {
        Archive archive = Archive::OpenArchive(archivePath);
        const int count = archive.RecordCount();
        const auto see = [&archive, &look](int from, int to) {
            archive.SeekRecord(from);
            for (int index = from; index < to; ++index) {
                const TScheda record = archive.ReadRecord();
                const QByteArrayView field = ReservedCipher::fieldOf(record);
                if (ReservedCipher::isSealed(field))
                    look.sealedSeen = true;
                else if (!blank(field) && field[0] != '\0')
                    look.clearSeen = true;
            }
        };
        see(0, std::min(count, PagesLookedAt));
        see(std::max(PagesLookedAt, count - PagesLookedAt), count);
        archive.CloseArchive();
    } catch (const IoError &) {
        // A diary that cannot be read now is judged by its key file; its
        // pages say more when they are read.
    }
    return look;
}

void Diary::open(const QString &archivePath)
{
    m_key.reset();
    m_keyFile.clear();
    m_path = archivePath;
    m_look = look(archivePath);
    // A decryption that a crash stopped may have left every page in the
    // clear beside the diary: gone now, once per opening, never per page.
    DiaryConversion::dropLeftover(archivePath);
}

QString Diary::keyMissingMessage(const QString &archivePath)
{
    return QStringLiteral("Attenzione: i testi riservati di questo diario sono cifrati, ma manca il file della sua "
                          "chiave (%1), che deve trovarsi accanto al diario, nella stessa cartella. Senza di esso "
                          "i testi riservati non possono essere mostrati né scritti; gli altri campi delle pagine "
                          "si possono salvare. Rimettere il file della chiave al suo posto, ad esempio "
                          "prendendolo dalla copia da cui viene il diario.")
        .arg(QFileInfo(DiaryKey::keyPathOf(archivePath)).fileName());
}

QString Diary::interruptedConversionMessage()
{
    return QStringLiteral("Attenzione: la cifratura o la decifratura di questo diario non si è conclusa, e alcune "
                          "pagine hanno il testo riservato in chiaro nel file, accanto al file della chiave. Ogni "
                          "pagina si legge con la password, e una pagina in chiaro viene cifrata quando la si "
                          "salva con il testo visibile. Per completare la conversione, usare il pulsante Cifra o "
                          "decifra nell'elenco dei diari.");
}

Diary::Unlocking Diary::unlock(const QString &typed)
{
    // The typed text against the password file: one derivation. Nothing
    // when it is the access password.
    const auto refused = [&typed]() -> std::optional<Unlocking> {
        try {
            if (!CheckAccessPassword(typed))
                return Unlocking{Unlock::WrongPassword, {}};
        } catch (const std::exception &) {
            return Unlocking{Unlock::PasswordUnreadable, {}};
        }
        return std::nullopt;
    };
    if (!encrypted() || m_key)
        return refused().value_or(Unlocking{});
    if (keyMissing())
        return refused().value_or(Unlocking{Unlock::KeyMissing, {}});
    QByteArray file;
    try {
        file = DiaryKey::read(m_path);
    } catch (const IoError &error) {
        if (!DiaryKey::isEncrypted(m_path)) {
            // Gone since the opening: the sealed texts are without their key.
            m_look.keyFile = false;
            m_look.sealedSeen = true;
            return refused().value_or(Unlocking{Unlock::KeyMissing, {}});
        }
        return refused().value_or(Unlocking{Unlock::KeyUnreadable, error.description()});
    }
    // The key slot first: its seal proves the password it was made under,
    // so the password file is checked only when no slot opens (a wrong
    // password, or a key of another password) or when the password that
    // opened one may not be the one in force.
    const QString form = PasswordComparisonForm(typed);
    const DiaryKey::PasswordForm passwordForm(form);
    std::optional<DataKey> key;
    QByteArray settled;
    switch (DiaryKey::unwrap(file, passwordForm, key, settled)) {
    case DiaryKey::Outcome::Opened:
        break;
    case DiaryKey::Outcome::WrongPassword:
        return refused().value_or(Unlocking{Unlock::OtherPassword, {}});
    case DiaryKey::Outcome::Malformed:
        return refused().value_or(Unlocking{Unlock::KeyDamaged, {}});
    }
    // The password in force is the one this session was let in with (or
    // changed to), while the password file still holds a hash: that needs
    // no second derivation. A slot a change of password left behind opens
    // with the old password too, which must not unlock.
    std::optional<Unlocking> outcome;
    try {
        const StoredPassword stored = ReadStoredPassword();
        const bool inForce =
            (stored.form == StoredPassword::Form::Hash && SessionPassword::matches(passwordForm.utf8())) ||
            (stored.form == StoredPassword::Form::Legacy && !stored.value.isEmpty() && stored.value == form);
        if (stored.form == StoredPassword::Form::Empty)
            outcome = Unlocking{Unlock::WrongPassword, {}};
        else if (!inForce)
            outcome = refused();
    } catch (const std::exception &) {
        outcome = Unlocking{Unlock::PasswordUnreadable, {}};
    }
    if (outcome)
        return *outcome;
    m_key = std::move(key);
    // Opened with the password in force: the slot of another password goes,
    // and a slot made at lower costs is made again at the program's. Under
    // the diary's lock, so that no conversion in another copy replaces the
    // key file in between; a diary busy now is settled at a later unlock.
    m_keyFile = file;
    if (!settled.isEmpty()) {
        try {
            Archive held = Archive::OpenArchive(m_path, ArchiveAccess::Write);
            if (DiaryKey::settle(m_path, file, settled))
                m_keyFile = settled;
        } catch (const IoError &) {
        }
    }
    return {};
}

qsizetype Diary::reservedLimit() const
{
    return encrypted() ? ReservedCipher::UsableSize : FieldLimit(Field::Testo);
}

Page Diary::openText(Page page, int number) const
{
    page.testoSealed = false;
    page.testoInClear = false;
    if (!page.storedTesto)
        return page;
    const QByteArray &field = *page.storedTesto;
    if (ReservedCipher::isSealed(field) && !encrypted())
        m_look.sealedSeen = true; // the key file did not come with the diary
    if (encrypted() && beginsSealed(field)) {
        const bool sealed = ReservedCipher::isSealed(field);
        const std::optional<QByteArray> text =
            m_key && sealed ? ReservedCipher::open(field, number, *m_key) : std::nullopt;
        page.Testo = text ? CodePage::fromCp1252(*text) : QString();
        page.testoSealed = !text;
        return page;
    }
    if (encrypted() && !blank(field)) {
        page.testoInClear = true;
        if (m_look.keyFile)
            m_look.clearSeen = true;
    }
    const qsizetype zero = field.indexOf('\0');
    page.Testo = CodePage::fromCp1252(zero < 0 ? QByteArrayView(field) : QByteArrayView(field).first(zero));
    return page;
}

Page Diary::blankPage()
{
    return Page::FromRecordKeepingTesto(TScheda{});
}

Page Diary::read(int number) const
{
    return openText(ReadPage(m_path, number), number);
}

Diary::Browsed Diary::browse(BrowseCommand command, const QString &positionText) const
{
    const BrowseResult result = BrowseArchive(m_path, command, positionText);
    Browsed browsed{result.step, {}};
    if (result.step.page != 0)
        browsed.page = openText(result.record, result.step.page);
    return browsed;
}

bool Diary::needsKey(const Page &page) const
{
    return encrypted() && !m_key && !keepsStoredField(page);
}

// The key held was opened from the key file's bytes of the unlock. Other
// bytes there now are the same key wrapped anew (a change of password, new
// costs) or another diary's key (decrypted and encrypted again elsewhere):
// only the session's password can tell, by opening it. No file at all is a
// decryption made elsewhere.
void Diary::checkKeyStillHeld()
{
    const Refused replaced(
        QStringLiteral("Attenzione: la pagina non è stata salvata. Il diario è stato cifrato o decifrato da "
                       "un'altra copia del programma dopo che i suoi testi riservati sono stati resi visibili "
                       "qui, e la chiave aperta non è più la sua. Chiudere il diario e riaprirlo; copiare prima "
                       "il testo scritto, se serve."));
    QByteArray now;
    try {
        now = DiaryKey::read(m_path);
    } catch (const IoError &) {
        throw replaced;
    }
    if (now == m_keyFile)
        return;
    std::optional<DataKey> key;
    if (!SessionPassword::isSet() ||
        DiaryKey::unwrap(now, DiaryKey::PasswordForm(SessionPassword::comparisonForm()), key) !=
            DiaryKey::Outcome::Opened ||
        !Sodium::equalSecretly(bytesOf(*key), bytesOf(*m_key)))
        throw replaced;
    m_keyFile = now;
}

int Diary::save(Page &page, int number)
{
    // With the key at hand, no text is sealed as any other: a blank field
    // left among sealed ones would show which pages have a text; and a text
    // left in the clear by a conversion that did not end is sealed now.
    const bool typed = !keepsStoredField(page) || (m_key && !beginsSealed(*page.storedTesto));
    if (typed && needsKey(page))
        throw Refused(keyMissing() ? keyMissingMessage(m_path)
                                   : QStringLiteral("Il testo riservato non può essere salvato: il diario è cifrato "
                                                    "e la sua chiave non è stata aperta con la password."));
    const TScheda record = page.ToRecord();
    TScheda written = record;
    QByteArray text;
    const bool sealing = encrypted() && typed;
    // A blank field kept is an empty text, whatever Testo says.
    if (sealing && !storedFieldBlank(page))
        text = CodePage::toCp1252(page.Testo);
    // Under the diary's lock, with the page about to be overwritten at hand:
    // whatever this opening took the diary for, a typed text never replaces
    // a sealed one without the key.
    const SealPage seal = [this, typed, sealing, &text, &written](TScheda &sealed, int at, const TScheda *stored) {
        if (typed && !m_key && stored && beginsSealed(ReservedCipher::fieldOf(*stored))) {
            m_look.sealedSeen = true;
            throw Refused(m_look.keyFile ? QStringLiteral("Il testo riservato non può essere salvato: il diario è "
                                                          "cifrato e la sua chiave non è stata aperta con la "
                                                          "password.")
                                         : keyMissingMessage(m_path));
        }
        if (!sealing)
            return;
        checkKeyStillHeld();
        ReservedCipher::seal(sealed, at, text, *m_key);
        written = sealed;
    };
    const int saved = SavePage(m_path, record, number, seal);
    page.storedTesto = ReservedCipher::fieldOf(written).toByteArray();
    if (typed) {
        page.Testo = CodePage::fromCp1252(sealing ? QByteArrayView(text) : written.view().fieldBytes(Field::Testo));
        page.testoSealed = false;
        page.testoInClear = !sealing && encrypted() && !blank(ReservedCipher::fieldOf(written));
    }
    return saved;
}
