/*
 * Tests the LZH decoder for skin files against the skinpack encoder. A packed file is a
 * little-endian 32-bit output size followed by the coded stream, and withSize builds such a header
 * over any stream. decodeChecked decodes through TLZH with an observer that checks the adaptive
 * Huffman tree after every update and counts updates and rebuilds, and TSkinReader::Unpack is
 * checked on the same files. Bits writes hand-made streams using the encoder's HuffmanModel,
 * counting each symbol so its codes keep matching the decoder's tree.
 */
#include "skin/lzh.h"
#include "skin/skin_reader.h"
#include "skinpack/container_writer.h"
#include "skinpack/lzh_encoder.h"
#include "test_time.h"
#include "tree_check.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{

using skin::TSkinReader;

// A fixed seed gives the same bytes on each run, so a failing case can be reproduced.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    std::mt19937 gen(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(gen() & 0xFF);
    return b;
}

QByteArray withSize(qint32 size, const QByteArray& stream)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(size, out.data());
    return out + stream;
}

// Decodes a skin file with the tree checked after every update.
struct Decoded {
    bool ok = false;
    QByteArray bytes;
    int updates = 0;
    int rebuilds = 0;
    QString fault;
};
Decoded decodeChecked(const QByteArray& skinFile)
{
    Decoded d;
    skin::TLZH lzh;
    int lastRoot = 0;
    lzh.setTreeObserver([&](const skin::LzhTree& t) {
        ++d.updates;
        // A root frequency lower than the previous one is counted as a rebuild of the tree.
        if (t.freq()[skin::kLzhRoot] < lastRoot)
            ++d.rebuilds;
        lastRoot = t.freq()[skin::kLzhRoot];
        // Only the first fault is kept; later updates are still counted.
        if (d.fault.isEmpty())
            d.fault = skintest::treeFault(t.freq(), t.son(), t.parent(), skin::kLzhSymbols);
    });
    // The size comes from the first four bytes, so the file must hold at least four.
    const qint32 size = qFromLittleEndian<qint32>(skinFile.constData());
    qsizetype pos = 4;
    d.ok = lzh.Unpack(
        size, [&](quint8 b) { d.bytes.append(static_cast<char>(b)); },
        [&](quint8* buf, int n) {
            // The reader hands out one byte per call and answers 0 once the file is used up.
            if (pos >= skinFile.size() || n < 1)
                return 0;
            *buf = static_cast<quint8>(skinFile[pos++]);
            return 1;
        });
    return d;
}

// Bits first bit first, for streams written by hand.
class Bits
{
public:
    void put(int value, int n)
    {
        // Writes the n low bits of value, highest bit first.
        for (int b = n - 1; b >= 0; --b)
            bits_.push_back(((value >> b) & 1) != 0);
    }
    void symbol(skinpack::HuffmanModel& model, int s)
    {
        for (bool b : model.codeOf(s))
            bits_.push_back(b);
        // Counting after writing moves the model to where the decoder's tree will be after reading
        // this symbol, so the next code written matches what the decoder expects.
        model.count(s);
    }
    QByteArray bytes() const
    {
        // Rounds up to whole bytes with zero padding; bit i goes to byte i / 8 under mask 0x80 >>
        // (i % 8), so bit 9 sets 0x40 in byte 1.
        QByteArray out((static_cast<qsizetype>(bits_.size()) + 7) / 8, '\0');
        for (size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i])
                out[static_cast<qsizetype>(i / 8)] =
                    static_cast<char>(out[static_cast<qsizetype>(i / 8)] | (0x80 >> (i % 8)));
        return out;
    }

private:
    std::vector<bool> bits_;
};

} // namespace

TEST(SkinStream, RoundTripsThroughOurEncoder)
{
    QByteArray runs;
    // Forty runs cycling through 'a', 'b' and 'c', whose lengths 1 + i * 97 % 500 jump about
    // between 1 and 500.
    for (int i = 0; i < 40; ++i)
        runs += QByteArray(1 + i * 97 % 500, static_cast<char>('a' + i % 3));
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"one byte", "x"},
        {"text",
         "[Buttons]\r\nBitmap=Buttons.bmp\r\nLeftWidth=4\r\nRightWidth=4\r\n[Tabs]\r\nBitmap=Tab.bmp\r\n"},
        {"64 KiB random", randomBytes(64 * 1024, 7)},
        {"long run", QByteArray(100000, 'a')},
        {"runs of varied length", runs},
        {"blanks matched in the initial fill", QByteArray(70, ' ') + "end"},
        {"ends on a match", "abcabcabcabcabcabc"},
        {"all byte values",
         [] {
             QByteArray b;
             for (int i = 0; i < 256; ++i)
                 b.append(static_cast<char>(i));
             // Two copies, so the second half can be coded as matches.
             return b + b;
         }()},
    };
    for (const auto& c : cases) {
        const QByteArray file = skinpack::PackSkinFile(c.data);
        const Decoded d = decodeChecked(file);
        EXPECT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.bytes, c.data) << c.name;
        EXPECT_TRUE(d.fault.isEmpty()) << c.name << ": " << qPrintable(d.fault);
        QByteArray viaReader;
        // The reader's own entry point must give the same bytes from the same file.
        EXPECT_TRUE(TSkinReader::Unpack(file, viaReader)) << c.name;
        EXPECT_EQ(viaReader, c.data) << c.name;
    }
}

TEST(SkinStream, RandomDataForcesTreeRebuilds)
{
    const Decoded d = decodeChecked(skinpack::PackSkinFile(randomBytes(64 * 1024, 11)));
    ASSERT_TRUE(d.ok);
    // The test expects random input to cause at least two rebuilds over more than 0x8000 updates.
    EXPECT_GE(d.rebuilds, 2);
    EXPECT_GT(d.updates, 0x8000);
    EXPECT_TRUE(d.fault.isEmpty()) << qPrintable(d.fault);
}

TEST(SkinStream, EncoderAndDecoderTreesStayInStep)
{
    skin::LzhTree decoderTree;
    skinpack::HuffmanModel encoderTree;
    std::mt19937 gen(3);
    // A geometric distribution with p 0.02 favours low symbols, so some frequencies grow fast;
    // clamping puts the whole tail on the last symbol.
    std::geometric_distribution<int> skew(0.02);
    for (int n = 0; n < 80000; ++n) {
        const int s = std::min(skew(gen), skin::kLzhSymbols - 1);
        decoderTree.UpdateTree(s);
        encoderTree.count(s);
        // Comparing after every symbol reports the first step at which the two trees differ.
        ASSERT_TRUE(
            std::equal(decoderTree.freq().begin(), decoderTree.freq().end(), encoderTree.freq().begin()))
            << "after " << n;
        ASSERT_TRUE(std::equal(decoderTree.son().begin(), decoderTree.son().end(), encoderTree.son().begin()))
            << "after " << n;
        // The full structure check runs on every 97th step only, which keeps 80000 steps
        // affordable.
        if (n % 97 == 0) {
            const QString fault = skintest::treeFault(encoderTree.freq(), encoderTree.son(),
                                                      encoderTree.parent(), skin::kLzhSymbols);
            ASSERT_TRUE(fault.isEmpty()) << "after " << n << ": " << qPrintable(fault);
        }
    }
}

TEST(SkinStream, DecodingStopsAtTheAnnouncedSize)
{
    // 'a' then one match of 60: a size inside the match cuts it there.
    const QByteArray file = skinpack::PackSkinFile(QByteArray(61, 'a'));
    for (qint32 size : {0, 1, 2, 30, 61}) {
        QByteArray out;
        // mid(4) drops the packed size, and withSize puts the chosen one in its place.
        ASSERT_TRUE(TSkinReader::Unpack(withSize(size, file.mid(4)), out)) << size;
        EXPECT_EQ(out, QByteArray(size, 'a')) << size;
    }
}

TEST(SkinStream, RefusesBadSizes)
{
    const QByteArray data = randomBytes(5000, 5);
    const QByteArray file = skinpack::PackSkinFile(data);
    const QByteArray stream = file.mid(4);
    const struct {
        const char* name;
        QByteArray file;
        bool ok;
    } cases[] = {
        {"whole", file, true},
        {"negative size", withSize(-1, stream), false},
        {"size above the cap", withSize(static_cast<qint32>(skin::kLzhMaxUnpacked + 1), stream), false},
        {"no size", QByteArray("\x10\x00", 2), false},
    };
    for (const auto& c : cases) {
        // The preset junk shows that the output is replaced on success and left empty on failure.
        QByteArray out("junk");
        EXPECT_EQ(TSkinReader::Unpack(c.file, out), c.ok) << c.name;
        EXPECT_EQ(out, c.ok ? data : QByteArray()) << c.name;
    }
}

// A stream that ends early reads its missing bytes as 0 and still decodes
// the announced size: what was there decodes as before.
TEST(SkinStream, CutStreamsDecodeTheAnnouncedSize)
{
    const QByteArray data = randomBytes(5000, 5);
    const QByteArray file = skinpack::PackSkinFile(data);
    const struct {
        const char* name;
        QByteArray file;
        qsizetype size;
        qsizetype same; // leading bytes decoded as the whole file decodes them
    } cases[] = {
        {"last two bytes cut", file.left(file.size() - 2), data.size(), data.size() - 200},
        {"last three bytes cut", file.left(file.size() - 3), data.size(), data.size() - 200},
        {"last four bytes cut", file.left(file.size() - 4), data.size(), data.size() - 200},
        {"last eight bytes cut", file.left(file.size() - 8), data.size(), data.size() - 200},
        {"last 64 bytes cut", file.left(file.size() - 64), data.size(), data.size() - 200},
        {"half cut", file.left(file.size() / 2), data.size(), data.size() / 2 - 300},
        {"size larger than the stream holds", withSize(data.size() + 1000, file.mid(4)), data.size() + 1000,
         data.size()},
        {"only the size", withSize(100, {}), 100, 0},
    };
    for (const auto& c : cases) {
        QByteArray out("junk");
        // A cut stream still succeeds with exactly the announced size; only the leading bytes are
        // compared, since the rest comes from zeros read past the cut.
        ASSERT_TRUE(TSkinReader::Unpack(c.file, out)) << c.name;
        EXPECT_EQ(out.size(), c.size) << c.name;
        EXPECT_EQ(out.left(c.same), data.left(c.same)) << c.name;
    }
}

// Megabytes announced by a few bytes: decoded whole, in CPU time linear in
// the size, the output the only memory that grows.
TEST(SkinStream, LargeAnnouncedSizeFromAFewBytes)
{
    const qint64 cpuBefore = ThreadCpuNs();
    QByteArray small;
    // Two stream bytes under a header announcing 256 KiB must still yield all 256 KiB.
    ASSERT_TRUE(TSkinReader::Unpack(withSize(1 << 18, "\x12\x34"), small));
    // The bound at the end uses at least 1 ms for this run, so a run too quick to time cannot make
    // the check fail.
    const qint64 cpuSmall = ThreadCpuNs() - cpuBefore;
    EXPECT_EQ(small.size(), 1 << 18);
    QByteArray large;
    ASSERT_TRUE(TSkinReader::Unpack(withSize(4 << 20, "\x12\x34"), large));
    // Subtracting cpuSmall leaves only the large run's CPU time.
    const qint64 cpuLarge = ThreadCpuNs() - cpuBefore - cpuSmall;
    EXPECT_EQ(large.size(), 4 << 20);
    // A capacity of at most 8 MiB for 4 MiB of output keeps the buffer within twice what it holds.
    EXPECT_LE(large.capacity(), qsizetype(8) << 20);
    // Sixteen times the size in at most 64 times the CPU time.
    EXPECT_LE(cpuLarge, 64 * std::max<qint64>(cpuSmall, 1000000));
}

TEST(SkinStream, FirstMatchReachingBeforeTheFillCopiesBlanks)
{
    // A match of 3 at distance 4036 as the very first symbol reads ring
    // positions 4095, 0 and 1.
    skinpack::HuffmanModel model;
    Bits bits;
    // The model starts fresh, as the decoder's tree does, so these codes are the ones the decoder
    // expects for its first and second symbols.
    bits.symbol(model, 256);      // match length 3
    bits.put(0xFF, 8);            // upper six bits 63
    bits.put(4036 & 0x3F, 6);     // lower six bits
    bits.symbol(model, 256 + 57); // match length 60 at distance 4095: positions 4037...
    bits.put(0xFF, 8);
    bits.put(0x3F, 6);
    QByteArray out;
    // 3 + 60 = 63 bytes, all expected to be blanks from the ring's initial fill.
    ASSERT_TRUE(TSkinReader::Unpack(withSize(63, bits.bytes()), out));
    EXPECT_EQ(out, QByteArray(63, ' '));
}
