// Block codec and compressed block streams.
#include "controls/ctl_block_codec.h"
#include "controls/ctl_streams.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include "le_bytes.h"
#include <sys/mman.h>
#include <unistd.h>

using namespace ctl;

namespace
{

// Builds a byte array from ints so expected blocks can be written as numbers; values above 127
// wrap through char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

QByteArray compressStream(const QByteArray& data)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    CompressToStream(data, out);
    return out.data();
}

// DecompressFromStream throws ECTLStreamError on bad input, as RefusesDamagedStreams checks.
QByteArray decompressStream(const QByteArray& stream)
{
    QBuffer in;
    in.setData(stream);
    in.open(QIODevice::ReadOnly);
    return DecompressFromStream(in);
}

// Inputs of several shapes: random, few symbols, long runs, repeated phrases.
QByteArray sample(int size, int shape, quint32 seed)
{
    // A fixed seed makes each size and shape pair produce the same data on every run.
    QRandomGenerator rng(seed);
    QByteArray d(size, '\0');
    for (int i = 0; i < size; ++i) {
        switch (shape) {
        case 0:
            d[i] = static_cast<char>(rng.bounded(256));
            break;
        case 1:
            d[i] = "ab"[rng.bounded(2)];
            break;
        case 2:
            // Shape 2 changes the byte only every 5000 positions, giving long runs of equal bytes.
            d[i] = static_cast<char>((i / 5000) & 0xFF);
            break;
        default:
            // Shape 3 repeats a 24-character phrase and swaps about one byte in fifty for a random
            // one, so repeats are broken at random points.
            d[i] = "le lecteur lit la carte "[i % 24];
            if (rng.bounded(50) == 0)
                d[i] = static_cast<char>(rng.bounded(256));
        }
    }
    return d;
}

} // namespace

TEST(BlockCodec, CodesTheDocumentedExamplesByteForByte)
{
    const struct {
        const char* name;
        QByteArray input;
        QByteArray block;
    } cases[] = {
        {"twenty equal bytes: one run", QByteArray(20, 'x'), bytes({0x40, 0x80, 0x00, 0, 0, 4, 'x'})},
        {"three different bytes: stored", "abc", bytes({0x80, 'a', 'b', 'c'})},
        {"six literals and a back-reference", "abcdefabcdef",
         bytes({0x40, 0x02, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 0x00, 0x63})},
        {"run of 4095", QByteArray(4095, 'z'), bytes({0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 'z'})},
        {"run of 4096: run and literal", QByteArray(4096, 'z'),
         bytes({0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 'z', 'z'})},
        {"nothing: stored", QByteArray(), bytes({0x80})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The block must equal the expected bytes exactly, not merely round-trip, so the block
        // layout cannot drift. Hex with spaces shows the first differing byte.
        const QByteArray block = CompressBlock(c.input);
        EXPECT_EQ(block.toHex(' '), c.block.toHex(' '));
        QByteArray back;
        ASSERT_TRUE(DecompressBlock(block, back));
        EXPECT_EQ(back, c.input);
    }
}

TEST(BlockCodec, EmptyStreamIsTheTotalAlone)
{
    // An empty input gives a stream that is only the int32 total 0, with no block after it.
    EXPECT_EQ(compressStream({}), int32(0));
    EXPECT_EQ(decompressStream(int32(0)), QByteArray());
}

TEST(BlockCodec, RoundTripsOfEverySizeAndShape)
{
    const int sizes[] = {1,
                         2,
                         3,
                         17,
                         255,
                         4095,
                         4096,
                         4111,
                         kMaxBlockInput - 1,
                         kMaxBlockInput,
                         kMaxBlockInput + 1,
                         3 * kMaxBlockInput + 7};
    for (int shape = 0; shape < 4; ++shape) {
        for (int size : sizes) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " size " << size);
            const QByteArray data = sample(size, shape, static_cast<quint32>(size * 7 + shape));
            const QByteArray stream = compressStream(data);
            EXPECT_EQ(decompressStream(stream), data);
            // Blocks never exceed a stored piece.
            const int pieces = (size + kMaxBlockInput - 1) / kMaxBlockInput;
            // The bound is the 4-byte total plus, for each piece, a 4-byte size and at most
            // kMaxBlockSize bytes, so even random data, which cannot shrink, must fit.
            EXPECT_LE(stream.size(), 4 + pieces * (4 + kMaxBlockSize));
        }
    }
}

TEST(BlockCodec, EncoderReadsNothingPastItsInput)
{
    // The input ends exactly where an unreadable page begins.
    const long page = sysconf(_SC_PAGESIZE);
    // Two anonymous pages are mapped and the second is made unreadable, so any read past the
    // input's last byte faults the test.
    auto* area = static_cast<uchar*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
    const QByteArray data = QByteArray("abcdefgh").repeated(6) + "XY";
    // The input is placed to end exactly at the page boundary.
    uchar* in = area + page - data.size();
    memcpy(in, data.constData(), data.size());
    QByteArray block(data.size() + 6, '\0');
    // The pointer overload of CompressBlock returns the number of bytes it wrote, and block is cut
    // to that length.
    const int n = CompressBlock(in, static_cast<int>(data.size()), reinterpret_cast<uchar*>(block.data()));
    block.truncate(n);
    // The mapping is released before decoding, because the block already lives in its own buffer.
    munmap(area, 2 * page);
    QByteArray back;
    ASSERT_TRUE(DecompressBlock(block, back));
    EXPECT_EQ(back, data);
    // The repeated eight-byte phrase must shrink, so the encoder found its repeats while staying
    // inside the input.
    EXPECT_LT(n, data.size());
}

TEST(BlockCodec, RefusesDamagedBlocks)
{
    // The existing comment's 16 runs of 4111 bytes add up to 65776 decoded bytes, which the
    // decoder must refuse as more than one piece.
    QByteArray manyRuns = bytes({0x40, 0xFF, 0xFF});
    for (int i = 0; i < 16; ++i)
        manyRuns += bytes({0x00, 0x0F, 0xFF, 'r'}); // 16 runs of 4111 bytes
    const struct {
        const char* name;
        QByteArray block;
    } cases[] = {
        {"empty", QByteArray()},
        {"unknown form", bytes({0x00, 'a'})},
        {"stored piece too long", bytes({0x80}) + QByteArray(kMaxBlockInput + 1, 'a')},
        {"control word cut", bytes({0x40, 0x80})},
        {"control word and no item", bytes({0x40, 0x00, 0x00})},
        {"copy item cut", bytes({0x40, 0x80, 0x00, 0x00})},
        {"back-reference before the start", bytes({0x40, 0x80, 0x00, 0x00, 0x13})},
        {"back-reference past what was written", bytes({0x40, 0x40, 0x00, 'a', 0x00, 0x23})},
        {"run cut", bytes({0x40, 0x80, 0x00, 0x00, 0x04, 0x00})},
        {"output beyond one piece", manyRuns},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out;
        EXPECT_FALSE(DecompressBlock(c.block, out));
        // Every refusal must also leave out empty, so a caller never sees partial output.
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(BlockCodec, RefusesDamagedStreams)
{
    const QByteArray block = CompressBlock(QByteArray(20, 'x')); // 7 bytes
    const struct {
        const char* name;
        QByteArray stream;
    } cases[] = {
        {"negative total", int32(-4) + int32(7) + block},
        {"total beyond the bytes left", int32(1000) + int32(7) + block},
        {"total cut", bytes({0x01, 0x00})},
        {"block size 0", int32(4) + int32(0)},
        {"negative block size", int32(11) + int32(-7) + block},
        {"block above a stored piece",
         int32(4 + kMaxBlockSize + 1) + int32(kMaxBlockSize + 1) + QByteArray(kMaxBlockSize + 1, '\x80')},
        {"block past the total", int32(10) + int32(7) + block},
        {"block header cut by the total", int32(13) + int32(7) + block + bytes({0x01, 0x00})},
        {"damaged block", int32(11) + int32(7) + bytes({0x40, 0x80, 0x00, 0x00, 0x13, 0x00, 0x00})},
    };
    // A stream starts with an int32 that counts the bytes after it, then each block's int32 size
    // and its bytes; the good stream below is 11 = 4 + 7 for one 7-byte block, and each case
    // breaks one of these counts or the block.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decompressStream(c.stream), ECTLStreamError);
    }
    // The good stream of the same block decodes.
    EXPECT_EQ(decompressStream(int32(11) + int32(7) + block), QByteArray(20, 'x'));
}

TEST(BlockCodec, StreamStopsWhenTheSourceRunsDry)
{
    QBuffer src;
    src.setData("abcdefabcdef");
    src.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The count of 1000 is more than the 12 bytes the buffer holds; compression stops at the end
    // of the source instead of failing.
    CompressToStream(src, out, 1000);
    EXPECT_EQ(decompressStream(out.data()), QByteArray("abcdefabcdef"));
}
