// The recall of a listed line into the editor, on any diary and any chosen
// line. The pages found are every page whose summary line, trimmed, equals
// the chosen line trimmed, in file order. The editor, shown the pages the
// recall hands it one after the other, ends exactly as if it had been shown
// every page found: the last one's seven texts as stored (not trimmed) and
// its number, and a check box ticked by the last "Sì", cleared by the last
// "No", and left as it was by any other flag, whatever it was before.

#include "FuzzSupport.h"
#include "Reference.h"

#include "lists/Recall.h"

#include <cstdint>

namespace {

struct Editor
{
    QString texts[7];
    bool completed = false;
    int number = 0;

    bool operator==(const Editor &other) const
    {
        for (int i = 0; i < 7; ++i) {
            if (texts[i] != other.texts[i])
                return false;
        }
        return completed == other.completed && number == other.number;
    }

    void show(const ref::Page &page, int pageNumber)
    {
        const ref::Place fields[7] = {ref::Author, ref::Title,     ref::Date, ref::Town,
                                      ref::Secret, ref::Addressee, ref::Note};
        for (int i = 0; i < 7; ++i)
            texts[i] = ref::field(page, fields[i]);
        const QString flag = ref::trim(ref::field(page, ref::Flag));
        if (flag == ref::yes())
            completed = true;
        else if (flag == ref::no())
            completed = false;
        number = pageNumber;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::vector<ref::Page> pages = ref::pagesFrom(input, 8);
    const QString path = fuzz::scratchFile(QStringLiteral("richiama.dat"));
    fuzz::writeFile(path, ref::archiveOf(pages));

    // Mostly the line of one of the pages, as listed or with blanks and
    // control characters around it; else any text.
    QString chosen;
    const unsigned char how = input.ConsumeIntegral<unsigned char>();
    if (!pages.empty() && how < 200) {
        chosen = ref::summaryLine(pages[how % pages.size()]);
        if (how & 1)
            chosen = QStringLiteral(" \t") + chosen + QChar(char16_t(0x1F)) + u' ';
    } else {
        chosen = ref::typedText(input, 400);
    }

    QList<int> found;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (ref::trim(ref::summaryLine(pages[i])) == ref::trim(chosen))
            found += int(i + 1);
    }

    const QList<RecalledPage> back = RecallPages(path, chosen);
    FUZZ_CHECK(back.isEmpty() == found.isEmpty());
    FUZZ_CHECK(back.size() <= found.size());
    for (const bool before : {false, true}) {
        Editor everyPage;
        everyPage.completed = before;
        for (const int number : found)
            everyPage.show(pages[size_t(number - 1)], number);
        Editor recalled;
        recalled.completed = before;
        for (const auto &[number, record] : back) {
            FUZZ_CHECK(found.contains(number));
            FUZZ_CHECK(std::equal(record.bytes.begin(), record.bytes.end(), pages[size_t(number - 1)].begin()));
            ref::Page page;
            std::copy(record.bytes.begin(), record.bytes.end(), page.begin());
            recalled.show(page, number);
        }
        FUZZ_CHECK(recalled == everyPage);
    }
    return 0;
}
