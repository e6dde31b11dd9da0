#include "lists/Recall.h"

#include "lists/SummaryLine.h"
#include "platform/IoError.h"
#include "storage/Page.h"

#include <cstring>
#include <optional>

Recall RecallPages(const QString &archivePath, const QString &line)
{
    Recall recall;
    std::optional<std::pair<int, TScheda>> lastDecisive;
    std::optional<std::pair<int, TScheda>> lastUndecided;
    auto keep = [](int number, RecordView record) {
        std::pair<int, TScheda> page{number, TScheda()};
        std::memcpy(page.second.bytes.data(), record.bytes(), size_t(RecordSize));
        return page;
    };
    try {
        FindSummaryLine(archivePath, line, [&](int number, RecordView record) {
            recall.found.append(number);
            if (CompletedStateOf(record.fieldText(Field::Completato)) == CompletedState::Unknown) {
                lastUndecided = keep(number, record);
            } else {
                lastDecisive = keep(number, record);
                lastUndecided.reset();
            }
        });
    } catch (const IoError &) {
        // The pages found before the failure are still brought back.
    }
    if (lastDecisive)
        recall.pages.append(*lastDecisive);
    if (lastUndecided)
        recall.pages.append(*lastUndecided);
    return recall;
}
