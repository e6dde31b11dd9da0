#include "storage/Diary.h"

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "storage/DiaryConversion.h"
#include "storage/ReservedCipher.h"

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

} // namespace

bool Diary::isEncrypted(const QString &archivePath)
{
    return DiaryKey::isEncrypted(archivePath);
}

void Diary::open(const QString &archivePath)
{
    m_key.reset();
    m_path = archivePath;
    m_encrypted = isEncrypted(archivePath);
    // A decryption that a crash stopped may have left every page in the
    // clear beside the diary: gone now, once per opening, never per page.
    DiaryConversion::dropLeftover(archivePath);
}

Diary::Unlocking Diary::unlock(const QString &typed)
{
    try {
        if (!CheckAccessPassword(typed))
            return {Unlock::WrongPassword, {}};
    } catch (const std::exception &) {
        return {Unlock::PasswordUnreadable, {}};
    }
    if (!m_encrypted || m_key)
        return {};
    std::optional<DataKey> key;
    DiaryKey::Outcome outcome = DiaryKey::Outcome::Malformed;
    try {
        outcome = DiaryKey::unwrap(DiaryKey::read(m_path), PasswordComparisonForm(typed), key);
    } catch (const IoError &error) {
        return {Unlock::KeyUnreadable, error.description()};
    }
    switch (outcome) {
    case DiaryKey::Outcome::Opened:
        m_key = std::move(key);
        return {};
    case DiaryKey::Outcome::WrongPassword:
        return {Unlock::OtherPassword, {}};
    case DiaryKey::Outcome::Malformed:
        break;
    }
    return {Unlock::KeyDamaged, {}};
}

qsizetype Diary::reservedLimit() const
{
    return m_encrypted ? ReservedCipher::UsableSize : FieldLimit(Field::Testo);
}

// Any field of an encrypted diary that does not carry the seal's mark (a
// page saved before the diary was encrypted, or left empty) reads as a
// plain text does.
Page Diary::openText(Page page, int number) const
{
    page.testoSealed = false;
    if (!page.storedTesto)
        return page;
    const QByteArray &field = *page.storedTesto;
    if (m_encrypted && ReservedCipher::isSealed(field)) {
        const std::optional<QByteArray> text = m_key ? ReservedCipher::open(field, number, *m_key) : std::nullopt;
        page.Testo = text ? CodePage::fromCp1252(*text) : QString();
        page.testoSealed = !text;
        return page;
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
    return m_encrypted && !m_key && !keepsStoredField(page);
}

int Diary::save(Page &page, int number) const
{
    // With the key at hand, no text is sealed as any other: a blank field
    // left among sealed ones would show which pages have a text.
    const bool typed = !keepsStoredField(page) || (m_key && storedFieldBlank(page));
    if (typed && needsKey(page))
        throw IoError(QStringLiteral("Il testo riservato non può essere salvato: il diario è cifrato e la sua "
                                     "chiave non è stata aperta con la password."));
    const TScheda record = page.ToRecord();
    TScheda written = record;
    SealPage seal;
    QByteArray text;
    if (m_encrypted && typed) {
        // A blank field kept is an empty text, whatever Testo says.
        if (!keepsStoredField(page))
            text = CodePage::toCp1252(page.Testo);
        seal = [this, &text, &written](TScheda &sealed, int at) {
            ReservedCipher::seal(sealed, at, text, *m_key);
            written = sealed;
        };
    }
    const int saved = SavePage(m_path, record, number, seal);
    page.storedTesto = ReservedCipher::fieldOf(written).toByteArray();
    if (typed) {
        page.Testo = CodePage::fromCp1252(seal ? QByteArrayView(text) : written.view().fieldBytes(Field::Testo));
        page.testoSealed = false;
    }
    return saved;
}
