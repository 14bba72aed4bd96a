/*
 * Decompresses an LZ77 stream whose literals and match lengths use adaptive Huffman codes and
 * whose match positions use a prefix code with constant tables. Unpack pulls bits through BitInput
 * from the read callback, walks the LzhTree from the root to decode each symbol, and then updates
 * the tree, so code lengths follow the symbol counts seen so far. Each output byte goes to the
 * write callback and into a ring buffer, and matches copy earlier bytes from that ring. An
 * optional observer sees the tree after every update.
 */
#include "skin/lzh.h"

#include <algorithm>
#include <memory>
#include <new>

namespace skin
{
namespace
{

// Position decode tables: for the first 8 bits of a distance code, the upper
// six bits of the distance and the length of the code in bits.
struct PositionTables {
    std::array<quint8, 256> code{};
    std::array<quint8, 256> len{};
    // Each run gives the number of codes, the table entries per code and the code length. A code
    // of length L fills 2^(8-L) entries, and the runs cover all 256 entries (32+48+64+48+48+16).
    constexpr PositionTables()
    {
        // (entries per code, code length): codes 0, 1-3, 4-11, 12-23, 24-47, 48-63.
        constexpr int runs[][3] = {{1, 32, 3}, {3, 16, 4}, {8, 8, 5}, {12, 4, 6}, {24, 2, 7}, {16, 1, 8}};
        int i = 0;
        int c = 0;
        for (const auto& run : runs)
            for (int n = 0; n < run[0]; ++n, ++c)
                for (int k = 0; k < run[1]; ++k, ++i) {
                    code[static_cast<size_t>(i)] = static_cast<quint8>(c);
                    len[static_cast<size_t>(i)] = static_cast<quint8>(run[2]);
                }
    }
};
constexpr PositionTables kPositions;

class BitInput
{
public:
    explicit BitInput(const TLZH::ReadFn& read) : read_(read) {}

    // Returns the top bit of the 16-bit buffer, most significant bit first.
    int bit()
    {
        fill();
        const int b = buffer_ >> 15;
        buffer_ = static_cast<quint16>(buffer_ << 1);
        --count_;
        return b;
    }
    // Returns the top 8 buffered bits as one byte. fill keeps at least 9 bits buffered, so 8 are
    // always present.
    int byte()
    {
        fill();
        const int b = buffer_ >> 8;
        buffer_ = static_cast<quint16>(buffer_ << 8);
        count_ -= 8;
        return b;
    }

private:
    // Places each new byte directly below the bits already held, until 9 or more bits are
    // buffered.
    void fill()
    {
        while (count_ < 9) {
            // A byte past the end of the input reads as 0.
            quint8 b = 0;
            if (read_(&b, 1) < 1)
                b = 0;
            buffer_ = static_cast<quint16>(buffer_ | (b << (8 - count_)));
            count_ = static_cast<quint8>(count_ + 8);
        }
    }

    // Holds only a reference, so the read function must outlive this BitInput.
    const TLZH::ReadFn& read_;
    quint16 buffer_ = 0;
    quint8 count_ = 0;
};

struct Tables {
    LzhTree tree;
    std::array<quint8, kLzhWindow + kLzhLookAhead - 1> ring{};
};

} // namespace

// Every symbol starts at frequency 1. A leaf is stored in son_ as its symbol plus kLzhNodes.
// Internal nodes are built pairwise from the front: son_ holds the left child, and the right child
// is the next index. The 0xFFFF sentinel after the last node stops the forward search in
// UpdateTree, and the root's parent of 0 ends its climb.
void LzhTree::InitHuffman()
{
    for (int i = 0; i < kLzhSymbols; ++i) {
        freq_[i] = 1;
        son_[i] = static_cast<qint16>(i + kLzhNodes);
        parent_[i + kLzhNodes] = static_cast<qint16>(i);
    }
    for (int i = 0, j = kLzhSymbols; j <= kLzhRoot; i += 2, ++j) {
        freq_[j] = static_cast<quint16>(freq_[i] + freq_[i + 1]);
        son_[j] = static_cast<qint16>(i);
        parent_[i] = parent_[i + 1] = static_cast<qint16>(j);
    }
    freq_[kLzhNodes] = 0xFFFF;
    parent_[kLzhRoot] = 0;
}

// Runs when the root frequency reaches the limit. It halves leaf counts, rounding up so that none
// reaches zero, and rebuilds the internal nodes so freq_ stays in ascending order. It then
// recomputes every parent link.
void LzhTree::RebuildTree()
{
    // Leaves first, in node order, with halved frequencies.
    int j = 0;
    for (int i = 0; i < kLzhNodes; ++i)
        if (son_[i] >= kLzhNodes) {
            freq_[j] = static_cast<quint16>((freq_[i] + 1) / 2);
            son_[j] = son_[i];
            ++j;
        }
    // Then each pair joined into a node placed in frequency order.
    for (int i = 0, n = kLzhSymbols; n < kLzhNodes; i += 2, ++n) {
        const int f = freq_[i] + freq_[i + 1];
        int k = n - 1;
        // Finds the insertion point that keeps frequencies non-decreasing. The entries from k up
        // to n - 1 move up one place.
        while (f < freq_[k])
            --k;
        ++k;
        std::copy_backward(freq_.begin() + k, freq_.begin() + n, freq_.begin() + n + 1);
        std::copy_backward(son_.begin() + k, son_.begin() + n, son_.begin() + n + 1);
        freq_[k] = static_cast<quint16>(f);
        son_[k] = static_cast<qint16>(i);
    }
    for (int i = 0; i < kLzhNodes; ++i) {
        const int k = son_[i];
        parent_[k] = static_cast<qint16>(i);
        if (k < kLzhNodes)
            parent_[k + 1] = static_cast<qint16>(i);
    }
}

// Increments counts from the symbol's leaf up to the root. When a node's count exceeds its right
// neighbour's, the node is swapped with the last node of smaller count, so freq_ stays sorted, and
// both children's parent links are updated. A leaf child has no second entry to update.
void LzhTree::UpdateTree(int symbol)
{
    if (freq_[kLzhRoot] == kLzhRebuildLimit)
        RebuildTree();
    int c = parent_[symbol + kLzhNodes];
    do {
        const int k = ++freq_[c];
        if (k > freq_[c + 1]) {
            int l = c + 1;
            while (k > freq_[l + 1])
                ++l;
            freq_[c] = freq_[l];
            freq_[l] = static_cast<quint16>(k);

            const int i = son_[c];
            parent_[i] = static_cast<qint16>(l);
            if (i < kLzhNodes)
                parent_[i + 1] = static_cast<qint16>(l);
            const int j = son_[l];
            son_[l] = static_cast<qint16>(i);
            parent_[j] = static_cast<qint16>(c);
            if (j < kLzhNodes)
                parent_[j + 1] = static_cast<qint16>(c);
            son_[c] = static_cast<qint16>(j);
            c = l;
        }
        c = parent_[c];
    } while (c != 0);
}

// A negative size, or one above kLzhMaxUnpacked, returns false before anything is read. Otherwise
// exactly size bytes are written, even when the input runs short.
bool TLZH::Unpack(qint64 size, const WriteFn& write, const ReadFn& read)
{
    if (size < 0 || size > kLzhMaxUnpacked)
        return false;
    std::unique_ptr<Tables> t;
    try {
        t = std::make_unique<Tables>();
    } catch (const std::bad_alloc&) {
        throw ElzhException("LZH : Cannot get memory for dictionary tables");
    }
    LzhTree& tree = t->tree;
    // The whole ring starts blank, so a match reaching back before the first
    // output byte copies blanks.
    t->ring.fill(0x20);
    // Writing begins at kLzhBlankFill, so early matches can reach the blank positions in front of
    // it.
    int r = kLzhBlankFill;
    BitInput in(read);

    // Reads one bit per internal node to choose son or son + 1 until it reaches a leaf. The leaf
    // value minus kLzhNodes is the symbol.
    auto decodeSymbol = [&] {
        int c = tree.son()[kLzhRoot];
        while (c < kLzhNodes)
            c = tree.son()[c + in.bit()];
        c -= kLzhNodes;
        tree.UpdateTree(c);
        if (observer_)
            observer_(tree);
        return c;
    };
    // The first byte sets the upper six bits and the code length L. L - 2 more bits follow, so a
    // position code takes L + 6 bits, and its last six bits form the lower part.
    auto decodePosition = [&] {
        int i = in.byte();
        const int upper = kPositions.code[static_cast<size_t>(i)] << 6;
        for (int n = kPositions.len[static_cast<size_t>(i)] - 2; n > 0; --n)
            i = (i << 1) + in.bit();
        return upper | (i & 0x3F);
    };
    auto put = [&](quint8 b) {
        write(b);
        t->ring[static_cast<size_t>(r)] = b;
        r = (r + 1) & (kLzhWindow - 1);
    };

    qint64 count = 0;
    while (count < size) {
        const int c = decodeSymbol();
        if (c < 256) {
            put(static_cast<quint8>(c));
            ++count;
        } else {
            // Positions count back from the byte before the write point, so position 0 copies the
            // byte written last. Symbol 256 gives a length of kLzhThreshold + 1.
            const int s = (r - decodePosition() - 1) & (kLzhWindow - 1);
            const int length = c - 255 + kLzhThreshold;
            // A last match running past the announced size stops at it.
            for (int k = 0; k < length && count < size; ++k, ++count)
                put(t->ring[static_cast<size_t>((s + k) & (kLzhWindow - 1))]);
        }
    }
    return true;
}

} // namespace skin
