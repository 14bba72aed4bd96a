// Outside bytes as a BMP file: what the header check lets through decodes to
// the size it declared, within the pixels one read may decode.
#include "controls/ctl_streams.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QSize declared;
    try {
        declared = ctl::BmpFileSize(bytes);
    } catch (const ECTLDataError&) {
        // What the header check refuses, loading refuses too.
        try {
            (void)ctl::LoadBmpFile(bytes);
        } catch (const ECTLDataError&) {
            return 0;
        }
        std::abort();
    }
    if (declared.width() <= 0 || declared.height() <= 0)
        std::abort();
    QImage image;
    try {
        image = ctl::LoadBmpFile(bytes);
    } catch (const ECTLDataError&) {
        return 0;
    }
    if (image.size() != declared || qint64(image.width()) * image.height() > ctl::kMaxDecodedPixels)
        std::abort();
    return 0;
}
