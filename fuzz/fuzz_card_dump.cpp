// Card-memory dump files as the grid loads them.
#include "cards/card_memory.h"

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
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto grid = cards::LoadDump(file, &error);
    if (!grid) {
        check(!error.isEmpty());
        return 0;
    }
    // A loaded grid is one whole card, and saving it loads the same card again.
    const auto image = grid->image();
    check(image.has_value());
    const auto again = cards::LoadDump(grid->toText());
    check(again.has_value() && again->image() == image);
    return 0;
}
