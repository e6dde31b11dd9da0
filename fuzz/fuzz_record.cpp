// The record reader on any record bytes: each field's bytes stay inside the
// field and stop at its first zero byte, the texts are the code page's
// reading of exactly those bytes, and writing the page back stores the same
// texts, cut to what each field holds.

#include "FuzzSupport.h"

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "storage/Page.h"

#include <cstdint>

namespace {

constexpr Field AllFields[] = {Field::Autore, Field::Titolo,       Field::Data, Field::Luogo,
                               Field::Testo,  Field::Destinatario, Field::Note, Field::Completato};

// Short inputs are repeated to fill the record, so that fields without a
// terminator are reached without the fuzzer growing inputs to 5610 bytes.
TScheda recordOf(const uint8_t *data, size_t size)
{
    TScheda record;
    if (size == 0)
        return record;
    for (size_t i = 0; i < record.bytes.size(); ++i)
        record.bytes[i] = char(data[i % size]);
    return record;
}

void checkFields(const TScheda &record)
{
    const RecordView view = record.view();
    const Page page = Page::FromRecord(record);
    int end = 0;
    for (const Field field : AllFields) {
        const FieldLayout layout = FieldLayoutOf(field);
        FUZZ_CHECK(layout.offset == end); // the fields tile the record
        end = layout.offset + layout.width;

        const QByteArrayView bytes = view.fieldBytes(field);
        FUZZ_CHECK(bytes.data() == record.bytes.data() + layout.offset);
        FUZZ_CHECK(bytes.size() <= layout.width);
        FUZZ_CHECK(std::memchr(bytes.data(), 0, size_t(bytes.size())) == nullptr);
        FUZZ_CHECK(bytes.size() == layout.width || record.bytes[size_t(layout.offset + bytes.size())] == 0);

        const QString text = view.fieldText(field);
        FUZZ_CHECK(text.size() == bytes.size());
        FUZZ_CHECK(CodePage::toCp1252(text) == bytes);
        FUZZ_CHECK(page.text(field) == text);
        FUZZ_CHECK(FieldText(record, field) == text);
    }
    FUZZ_CHECK(end == RecordSize);

    const CompletedState state = CompletedStateOf(page.Completato);
    const QString flag = Trim(page.Completato);
    FUZZ_CHECK((state == CompletedState::Yes) == (flag == QStringView(CompletedYes)));
    FUZZ_CHECK((state == CompletedState::No) == (flag == QStringView(CompletedNo)));
}

void checkRoundTrip(Page page, bool completed)
{
    page.setCompleted(completed);
    const TScheda back = page.ToRecord();
    for (const Field field : TextFields) {
        const FieldLayout layout = FieldLayoutOf(field);
        FUZZ_CHECK(FieldLimit(field) == layout.width - 1);
        const QString text = page.text(field);
        FUZZ_CHECK(StoredSize(text) == text.size());
        const QByteArrayView stored = back.view().fieldBytes(field);
        // The terminator is always written, so nothing runs into the next field.
        FUZZ_CHECK(stored.size() < layout.width);
        FUZZ_CHECK(back.view().fieldText(field) == text.left(FieldLimit(field)));
    }
    const CompletedState expected = completed ? CompletedState::Yes : CompletedState::No;
    FUZZ_CHECK(CompletedStateOf(back.view().fieldText(Field::Completato)) == expected);
    // A page read back from its own record is the same page.
    const Page again = Page::FromRecord(back);
    for (const Field field : TextFields)
        FUZZ_CHECK(again.text(field) == page.text(field).left(FieldLimit(field)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TScheda record = recordOf(data, size);
    checkFields(record);
    const Page page = Page::FromRecord(record);
    checkRoundTrip(page, false);
    checkRoundTrip(page, true);
    return 0;
}
