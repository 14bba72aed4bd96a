// Play-list files: read, formatted as the grid, written and read again.
#include "firmware/play_list.h"

#include "platform/codepage.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The bytes are taken as Windows-1252 text before reading, so the reader is fed characters
    // rather than raw bytes.
    const firmware::PlayListRows rows = firmware::ReadPlayListCsv(platform::fromWin1252(bytes));
    for (const QStringList& r : rows)
        check(!r.isEmpty());
    // Writing the rows and reading them again must give back exactly the same rows, so quotes,
    // separators and line breaks inside any cell must survive the round trip.
    check(firmware::ReadPlayListCsv(firmware::WritePlayListCsv(rows)) == rows);

    // Whatever the number of rows read, the grid has kPlayListRows rows, starts with the header,
    // and every row is as wide as the first.
    const firmware::PlayListRows grid = firmware::FormatPlayList(rows);
    check(grid.size() == firmware::kPlayListRows);
    check(grid.first().mid(0, firmware::kPlayListColumns) == firmware::PlayListHeader());
    for (const QStringList& r : grid)
        check(r.size() == grid.first().size());
    (void)firmware::PlayListHasCommands(grid.mid(1));
    for (const QStringList& r : grid)
        (void)firmware::PlayListWait(r.value(firmware::ColWait));
    return 0;
}
