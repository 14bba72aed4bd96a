// Outside bytes as an unpacked skin container and as a skin file, through
// the container reader and the description reader.
#include "skin/quick_ini.h"
#include "skin/skin_reader.h"

#include <cstdint>
#include <cstdlib>

namespace
{

// A failed load must leave the reader with no entries and no data.
void check(const skin::TSkinReader& r, bool loaded)
{
    if (!loaded) {
        if (r.count() != 0 || !r.data().isEmpty())
            std::abort();
        return;
    }
    // The entry count is bounded, and there is exactly one size per entry.
    if (r.count() > skin::kSkinMaxEntries || r.sizes().size() != r.count())
        std::abort();
    // The sum is kept in 64 bits so that many 32-bit sizes cannot overflow it, and all entries
    // together must fit inside the data.
    qint64 total = 0;
    for (qint32 s : r.sizes()) {
        if (s < 0)
            std::abort();
        total += s;
    }
    if (total > r.data().size())
        std::abort();
    // The first entry of each name is the one found.
    for (int i = 0; i < r.count(); ++i)
        if (r.names().indexOf(r.names()[i]) == i && r.ExtractEntry(r.names()[i]).size() != r.sizes()[i])
            std::abort();

    QString name;
    skin::TQuickIni ini;
    // Whatever .ini entry is found is parsed, and reading typical keys from each of its sections
    // must not fail.
    ini.LoadFromBytes(r.ExtractEntryContaining(QStringLiteral(".ini"), name));
    for (const QString& section : ini.ReadSections()) {
        (void)ini.ReadString(section, QStringLiteral("Image"), QString());
        (void)ini.ReadInteger(section, QStringLiteral("Frame"), 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    skin::TSkinReader asContainer;
    // The same bytes are tried both as an unpacked container and as a skin file to be decoded.
    check(asContainer, asContainer.LoadFromContainer(bytes));
    skin::TSkinReader asFile;
    check(asFile, asFile.LoadFromStream(bytes));

    skin::TQuickIni ini;
    ini.LoadFromBytes(bytes);
    // Each line the loader keeps must be non-empty and not a ';' comment, contain no line break or
    // NUL, and have no space or control character at either end.
    for (const QString& line : ini.lines())
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.contains(QLatin1Char('\n')) ||
            line.contains(QLatin1Char('\r')) || line.contains(QChar(0)) || line.front().unicode() <= 0x20 ||
            line.back().unicode() <= 0x20)
            std::abort();
    return 0;
}
