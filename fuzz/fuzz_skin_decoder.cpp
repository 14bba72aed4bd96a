// Outside bytes through the skin file decoder: a decode gives exactly the
// announced size, or nothing. (Our encoder's round trip is a unit test.)
#include "skin/skin_reader.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray out;
    if (skin::TSkinReader::Unpack(bytes, out)) {
        if (out.size() != qFromLittleEndian<qint32>(bytes.constData()))
            std::abort();
    } else if (!out.isEmpty()) {
        std::abort();
    }
    return 0;
}
