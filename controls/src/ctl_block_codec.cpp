/*
 * Packs one block of at most kMaxBlockInput bytes into a tagged form and unpacks it again. A coded
 * block is a tag byte followed by groups, each a big-endian 16-bit control word and up to 16
 * items. Each control bit, highest first, marks its item as a literal byte (0) or a two-byte copy
 * (1); a copy whose 12-bit offset is zero is instead a four-byte run. When coding would not come
 * out smaller than the input, the raw bytes are stored behind the other tag.
 */
#include "controls/ctl_block_codec.h"

#include <array>
#include <cstring>

namespace ctl
{

namespace
{

constexpr uchar kCoded = 0x40;
constexpr uchar kStored = 0x80;
constexpr int kMaxOffset = 4095;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr int kMinRun = 16;
constexpr int kMaxRun = 4095;
constexpr quint16 kEmptySlot = 0xFFFF;

int runLength(const uchar* in, int n, int x)
{
    int r = 1;
    // The count starts at 1, so a lone byte has run length 1, and runs stop at kMaxRun.
    while (r < kMaxRun && x + r < n && in[x + r] == in[x])
        ++r;
    return r;
}

// Length of the earlier match at x (0 when none) and its position. The slot
// of the three bytes at x takes x in every case.
int findBackReference(const uchar* in, int n, int x, std::array<quint16, 4096>& table, int& pos)
{
    const quint32 h3 = ((static_cast<quint32>(in[x]) * 16u ^ in[x + 1]) * 16u) ^ in[x + 2];
    const quint32 h = ((h3 * 40543u) >> 4) & 4095u;
    const quint16 slot = table[h];
    table[h] = static_cast<quint16>(x);
    // Each hash slot keeps only its latest position. A slot further back than kMaxOffset cannot be
    // encoded and gives no match.
    if (slot == kEmptySlot || x - slot > kMaxOffset)
        return 0;
    int len = 0;
    while (len < kMaxMatch && x + len < n && in[x + len] == in[slot + len])
        ++len;
    pos = slot;
    return len >= kMinMatch ? len : 0;
}

void putWord(uchar* out, int at, quint32 w)
{
    out[at] = static_cast<uchar>(w >> 8);
    out[at + 1] = static_cast<uchar>(w);
}

} // namespace

int CompressBlock(const uchar* in, int n, uchar* out)
{
    Q_ASSERT(n >= 0 && n <= kMaxBlockInput);
    std::array<quint16, 4096> table;
    table.fill(kEmptySlot);

    out[0] = kCoded;
    int p = 1;
    // p is where the current control word goes once its 16 bits are known; y writes items after
    // the two reserved bytes.
    int y = 3;
    int counter = 0;
    quint32 w = 0;
    int x = 0;
    // Coding stops once the output passes the input size, because the stored form is chosen then
    // anyway.
    while (x < n && y <= n) {
        if (counter == 16) {
            putWord(out, p, w);
            p = y;
            y += 2;
            counter = 0;
            w = 0;
        }
        const int r = runLength(in, n, x);
        int pos = 0;
        int len = 0;
        if (r >= kMinRun) {
            // A run of 300 becomes 0, 1, 28, value, since 300 - 16 = 284 = 1*256 + 28.
            out[y] = 0;
            out[y + 1] = static_cast<uchar>((r - kMinRun) / 256);
            out[y + 2] = static_cast<uchar>((r - kMinRun) % 256);
            out[y + 3] = in[x];
            y += 4;
            x += r;
            w = w * 2 + 1;
        } else if (n - x >= kMinMatch && (len = findBackReference(in, n, x, table, pos)) > 0) {
            // Fewer than three bytes left: no hash over bytes past the input.
            const quint32 item = static_cast<quint32>(x - pos) * 16u + static_cast<quint32>(len - kMinMatch);
            putWord(out, y, item);
            y += 2;
            x += len;
            w = w * 2 + 1;
        } else {
            out[y++] = in[x++];
            w = w * 2;
        }
        ++counter;
    }
    // Left-aligns the last control word's bits: with 3 items, w shifts by 13.
    putWord(out, p, (w << (16 - counter)) & 0xFFFF);
    // This also covers n == 0: y starts at 3, so an empty input is stored as the tag alone, of
    // size 1.
    if (y > n) {
        out[0] = kStored;
        if (n > 0)
            std::memcpy(out + 1, in, static_cast<size_t>(n));
        return n + 1;
    }
    return y;
}

int DecompressBlock(const uchar* block, int size, uchar* out)
{
    if (size < 1)
        return -1;
    if (block[0] == kStored) {
        const int n = size - 1;
        if (n > kMaxBlockInput)
            return -1;
        if (n > 0)
            std::memcpy(out, block + 1, static_cast<size_t>(n));
        return n;
    }
    if (block[0] != kCoded)
        return -1;

    int i = 1;
    int o = 0;
    quint32 w = 0;
    int left = 0; // items the current control word still describes
    while (i < size) {
        if (left == 0) {
            if (size - i < 2)
                return -1;
            // A control word must be followed by at least one item, or the block is rejected.
            w = static_cast<quint32>(block[i]) << 8 | block[i + 1];
            i += 2;
            left = 16;
            if (i >= size)
                return -1; // a control word with no item after it
        }
        const bool copy = (w & 0x8000u) != 0;
        w = (w << 1) & 0xFFFFu;
        --left;
        if (!copy) {
            if (o >= kMaxBlockInput)
                return -1;
            out[o++] = block[i++];
            continue;
        }
        if (size - i < 2)
            return -1;
        const int b0 = block[i];
        const int b1 = block[i + 1];
        i += 2;
        const int offset = b0 * 16 + (b1 >> 4);
        // Copies go byte by byte, so an offset smaller than the length repeats recent output:
        // offset 1 with length 5 writes the last byte five more times.
        if (offset != 0) {
            const int len = (b1 & 15) + kMinMatch;
            // Offsets reaching before the output start and results longer than kMaxBlockInput give
            // -1, like every other malformed input.
            if (offset > o || len > kMaxBlockInput - o)
                return -1;
            for (int k = 0; k < len; ++k, ++o)
                out[o] = out[o - offset];
        } else {
            if (size - i < 2)
                return -1;
            const int len = b1 * 256 + block[i] + kMinRun;
            const uchar value = block[i + 1];
            i += 2;
            if (len > kMaxBlockInput - o)
                return -1;
            std::memset(out + o, value, static_cast<size_t>(len));
            o += len;
        }
    }
    return o;
}

QByteArray CompressBlock(const QByteArray& piece)
{
    Q_ASSERT(piece.size() <= kMaxBlockInput);
    QByteArray out(piece.size() + 6, Qt::Uninitialized);
    const int n = CompressBlock(reinterpret_cast<const uchar*>(piece.constData()),
                                static_cast<int>(piece.size()), reinterpret_cast<uchar*>(out.data()));
    // The buffer is cut to the length the coder reports, coded or stored.
    out.truncate(n);
    return out;
}

bool DecompressBlock(const QByteArray& block, QByteArray& out)
{
    out.resize(kMaxBlockInput);
    const int n = DecompressBlock(reinterpret_cast<const uchar*>(block.constData()),
                                  static_cast<int>(block.size()), reinterpret_cast<uchar*>(out.data()));
    // On failure out is emptied and false is returned.
    out.resize(n < 0 ? 0 : n);
    return n >= 0;
}

} // namespace ctl
