// Outside bytes through the control library's block decoder and compressed
// block streams; whatever decodes must code back to the same bytes.
#include "controls/ctl_block_codec.h"
#include "controls/ctl_streams.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ctl;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // One block as it is.
    std::vector<uchar> out(kMaxBlockInput);
    const int n = DecompressBlock(data, static_cast<int>(std::min<size_t>(size, INT32_MAX)), out.data());
    if (n > kMaxBlockInput)
        std::abort();

    // A stream of blocks.
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    try {
        const QByteArray decoded = DecompressFromStream(in);
        if (decoded.size() > kMaxDecodedSize)
            std::abort();
    } catch (const ECTLDataError&) {
    }

    // The input coded and decoded again (the coder reads only its input: the
    // piece is copied to a buffer of its exact size).
    const size_t len = std::min<size_t>(size, kMaxBlockInput);
    std::vector<uchar> piece(data, data + len);
    std::vector<uchar> block(len + 6);
    const int c = CompressBlock(piece.data(), static_cast<int>(len), block.data());
    if (c < 1 || c > static_cast<int>(len) + 1)
        std::abort();
    if (DecompressBlock(block.data(), c, out.data()) != static_cast<int>(len) ||
        !std::equal(piece.begin(), piece.end(), out.begin()))
        std::abort();
    return 0;
}
