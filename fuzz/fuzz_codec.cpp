// Outside bytes through the frame codec and the reply check.
#include "link/frame_codec.h"
#include "link/scrambling.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Unescaping never grows the buffer; escaping it back round-trips for
    // buffers whose escapes are all complete and canonical.
    const QByteArray plain = UnescapeFrame(bytes);
    if (plain.size() > bytes.size())
        std::abort();
    if (UnescapeFrame(EscapeFrame(plain)) != plain)
        std::abort();

    // Typed hex text: the same bytes read as text.
    const QString text = QString::fromLatin1(bytes);
    const QByteArray parsed = ColonHexToBytes(text);
    if (parsed.size() > text.count(QLatin1Char(':')))
        std::abort();
    (void)NormalizeColonHex(text);
    (void)HexToInt(text);

    // A received reply frame checked under a session value from the input.
    QByteArray frame = plain;
    const quint16 session = size >= 2 ? static_cast<quint16>(data[0] << 8 | data[1]) : 0;
    const qsizetype before = frame.size();
    const bool ok = UnsecureReply(frame, session);
    if (ok && frame.size() > before)
        std::abort();
    return 0;
}
