// ScanArchive on any file: it hands over exactly the whole records the file
// holds, in order and byte for byte, the same ones that reading record by
// record gives; it stops where the visitor says; a trailing piece of a
// record is never handed over. Scanning and searching only read: the file
// keeps every byte. A file that shrinks while it is scanned (another
// program cuts it) still hands over every record read before the cut and
// every whole record left after it, then fails. The fuzz build reads a few
// records per batch, so that a short input spans several batches.

#include "FuzzSupport.h"

#include "lists/SummaryLine.h"
#include "platform/IoError.h"
#include "platform/Text.h"
#include "storage/Archive.h"

#include <QFile>

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchFile(QStringLiteral("archivio.dat"));
    fuzz::writeFile(path, bytes);
    const int count = int(size / RecordSize);
    // The last byte picks where the visitor stops (0: never).
    const int stopAt = size ? data[size - 1] % (count + 2) : 0;

    int visited = 0;
    ScanArchive(path, [&](int number, RecordView record) {
        FUZZ_CHECK(number == visited + 1);
        FUZZ_CHECK(number <= count);
        FUZZ_CHECK(std::memcmp(record.bytes(), data + size_t(number - 1) * RecordSize, RecordSize) == 0);
        ++visited;
        return number != stopAt;
    });
    FUZZ_CHECK(visited == (stopAt >= 1 && stopAt <= count ? stopAt : count));

    {
        Archive archive = Archive::OpenArchive(path);
        FUZZ_CHECK(archive.RecordCount() == count);
        for (int i = 0; i < count; ++i) {
            FUZZ_CHECK(archive.RecordPosition() == i);
            FUZZ_CHECK(!archive.AtEnd());
            const TScheda record = archive.ReadRecord();
            FUZZ_CHECK(std::memcmp(record.bytes.data(), data + size_t(i) * RecordSize, RecordSize) == 0);
        }
        FUZZ_CHECK(archive.AtEnd());
        bool failed = false;
        try {
            archive.ReadRecord();
        } catch (const IoError &) {
            failed = true;
        }
        FUZZ_CHECK(failed); // past the end (or a piece of a record) is no record
        if (count > 0) {
            const int index = stopAt % count;
            archive.SeekRecord(index);
            const TScheda record = archive.ReadRecord();
            FUZZ_CHECK(std::memcmp(record.bytes.data(), data + size_t(index) * RecordSize, RecordSize) == 0);
        }
        archive.CloseArchive();
    }

    if (count > 0) {
        // The search by summary line finds the first page among those whose
        // line is the same.
        TScheda first;
        std::memcpy(first.bytes.data(), data, RecordSize);
        const QString line = Trim(FormatSummaryLine(first));
        const QList<int> found = FindSummaryLine(path, line);
        FUZZ_CHECK(!found.isEmpty() && found.front() == 1);
        for (int number = 1, i = 0; number <= count; ++number) {
            TScheda other;
            std::memcpy(other.bytes.data(), data + size_t(number - 1) * RecordSize, RecordSize);
            const bool same = Trim(FormatSummaryLine(other)) == line;
            FUZZ_CHECK(same == (i < found.size() && found[i] == number));
            if (same)
                ++i;
        }
    }

    FUZZ_CHECK(fuzz::readFile(path) == bytes);

    // Then the same file cut short while the visitor looks at a page: the
    // bytes before the last pick the page and the new length.
    if (size >= 4 && count > 0) {
        const int cutAt = data[size - 2] % (count + 1); // 0: never
        const qint64 cutTo = qint64((size_t(data[size - 3]) << 8 | data[size - 4]) % size);
        const QString cutPath = fuzz::scratchFile(QStringLiteral("accorciato.dat"));
        fuzz::writeFile(cutPath, bytes);
        int seen = 0;
        bool failed = false;
        try {
            ScanArchive(cutPath, [&](int number, RecordView record) {
                FUZZ_CHECK(number == seen + 1);
                FUZZ_CHECK(number <= count);
                FUZZ_CHECK(std::memcmp(record.bytes(), data + size_t(number - 1) * RecordSize, RecordSize) == 0);
                ++seen;
                if (number == cutAt)
                    FUZZ_CHECK(QFile::resize(cutPath, cutTo));
                return true;
            });
        } catch (const IoError &) {
            failed = true;
        }
        constexpr int Batch = OMBRIVO_SCAN_RECORDS_PER_READ;
        const int left = int(cutTo / RecordSize);
        // The batch holding the page being looked at was read whole before
        // the cut.
        const int read = cutAt == 0 ? count : std::min(count, (cutAt + Batch - 1) / Batch * Batch);
        FUZZ_CHECK(seen == std::max(read, std::min(count, left)));
        FUZZ_CHECK(failed == (read < count && left < count));
    }
    return 0;
}
