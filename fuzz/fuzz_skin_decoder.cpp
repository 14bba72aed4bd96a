// Outside bytes through the skin file decoder, and our encoder's stream of
// the same bytes back through it.
#include "skin/skin_reader.h"
#include "skinpack/container_writer.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // A decode gives exactly the announced size, or nothing.
    QByteArray out;
    if (skin::TSkinReader::Unpack(bytes, out)) {
        if (out.size() != qFromLittleEndian<qint32>(bytes.constData()))
            std::abort();
    } else if (!out.isEmpty()) {
        std::abort();
    }

    // The encoder is slow under the sanitizers: a prefix is enough.
    const QByteArray plain = bytes.left(1024);
    QByteArray back;
    if (!skin::TSkinReader::Unpack(skinpack::PackSkinFile(plain), back) || back != plain)
        std::abort();
    return 0;
}
