/*
 * Reduces the pages that share a summary line to at most two while FindSummaryLine streams them,
 * copying a record only when it replaces one of the two candidates.
 */
#include "lists/Recall.h"

#include "lists/SummaryLine.h"
#include "platform/IoError.h"
#include "storage/Archive.h"
#include "storage/Page.h"

#include <cstring>
#include <optional>

QList<RecalledPage> RecallPages(const QString &archivePath, const QString &line)
{
    std::optional<RecalledPage> lastDecisive;
    std::optional<RecalledPage> lastUndecided;
    auto keep = [](int number, RecordView record) {
        RecalledPage page{number, TScheda()};
        std::memcpy(page.second.bytes.data(), record.bytes(), size_t(RecordSize));
        return page;
    };
    try {
        FindSummaryLine(archivePath, line, [&](int number, RecordView record) {
            if (CompletedStateOf(record.fieldText(Field::Completato)) == CompletedState::Unknown) {
                lastUndecided = keep(number, record);
            } else {
                lastDecisive = keep(number, record);
                // An undecided page matters only after the last decisive one. Flags "No", blank,
                // "Sì", blank on pages 1 to 4 leave pages 3 and 4.
                lastUndecided.reset();
            }
        });
    } catch (const ArchiveBlocked &) {
        // Nothing was read: the caller says why, rather than recall nothing.
        throw;
    } catch (const IoError &) {
        // The pages found before the failure are still brought back.
    }
    // Decisive first is also file order, because an undecided page survives only if it came later.
    QList<RecalledPage> pages;
    if (lastDecisive)
        pages.append(*lastDecisive);
    if (lastUndecided)
        pages.append(*lastUndecided);
    return pages;
}
