// Outside bytes through the picture header readers: every reader under every
// extension, sizes never negative and 16-bit fields never wider.
#include "dialogs/image_header.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    struct Reader {
        const char* file;
        bool sixteenBits;
    };
    static const Reader readers[] = {{"a.png", true},  {"a.jpg", true},   {"a.jpeg", true}, {"a.bmp", true},
                                     {"a.tif", false}, {"a.tiff", false}, {"a.gif", true},  {"a.dat", true}};
    for (const Reader& r : readers) {
        const QSize s = dialogs::ImageHeaderSize(bytes, QString::fromLatin1(r.file));
        if (s.width() < 0 || s.height() < 0)
            std::abort();
        if (r.sixteenBits && (s.width() > 0xFFFF || s.height() > 0xFFFF))
            std::abort();
    }
    if (!dialogs::ImageHeaderSize(bytes, QStringLiteral("a.dat")).isNull())
        std::abort();
    return 0;
}
