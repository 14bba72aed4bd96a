/*
 * Compresses bytes into the stream the skin decoder reads: LZSS where literals and match lengths
 * share one adaptive Huffman code, and distances use a fixed prefix code plus six plain bits.
 * EncodeLzh puts the decoder's blank history in front of the data and finds matches through
 * three-byte hash chains. For each symbol it writes HuffmanModel::codeOf before calling count, so
 * encoder and decoder change the tree after the same symbol.
 */
#include "skinpack/lzh_encoder.h"

#include <algorithm>

namespace skinpack
{
namespace
{

constexpr int kRing = 4096;
constexpr int kLongest = 60;
constexpr int kShortest = 3;
constexpr int kBlanks = kRing - kLongest;
constexpr int kChainSteps = 256;

// Codes of the upper six bits of a distance: the number of codes of each
// length 3 to 8, in increasing code order.
struct DistanceCode {
    quint8 bits;
    quint8 value;
};
// A code of `bits` bits covers 2^(8-bits) of the 256 eight-bit prefixes, so the 64 codes fill them
// exactly and are indexed by distance>>6; the first 3-bit code is 000 and the first 4-bit code is
// 0010.
std::vector<DistanceCode> distanceCodes()
{
    const int perLength[] = {1, 3, 8, 12, 24, 16}; // lengths 3..8
    std::vector<DistanceCode> codes;
    int first = 0; // first 8-bit prefix of the current code
    for (int l = 0; l < 6; ++l) {
        const int bits = 3 + l;
        for (int n = 0; n < perLength[l]; ++n) {
            codes.push_back({static_cast<quint8>(bits), static_cast<quint8>(first >> (8 - bits))});
            first += 1 << (8 - bits);
        }
    }
    return codes;
}

class BitWriter
{
public:
    void put(bool bit)
    {
        acc_ = static_cast<quint8>((acc_ << 1) | (bit ? 1 : 0));
        if (++used_ == 8) {
            out_.append(static_cast<char>(acc_));
            acc_ = 0;
            used_ = 0;
        }
    }
    void put(int value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b)
            put(((value >> b) & 1) != 0);
    }
    QByteArray finish()
    {
        if (used_ > 0)
            out_.append(static_cast<char>(acc_ << (8 - used_)));
        used_ = 0;
        acc_ = 0;
        return out_;
    }

private:
    QByteArray out_;
    quint8 acc_ = 0;
    int used_ = 0;
};

} // namespace

// Leaves start with count 1; a son_ value of kNodes or more marks a leaf, and parent_[kNodes + s]
// is symbol s's node. Internal nodes join consecutive pairs, the 0xFFFF past the last node stops
// count's scan, and the root's parent 0 ends its climb.
HuffmanModel::HuffmanModel() : freq_(kNodes + 1), parent_(kNodes + kSymbols), son_(kNodes)
{
    for (int s = 0; s < kSymbols; ++s) {
        freq_[s] = 1;
        son_[s] = static_cast<qint16>(kNodes + s);
        parent_[kNodes + s] = static_cast<qint16>(s);
    }
    int child = 0;
    for (int node = kSymbols; node < kNodes; ++node, child += 2) {
        freq_[node] = static_cast<quint16>(freq_[child] + freq_[child + 1]);
        son_[node] = static_cast<qint16>(child);
        parent_[child] = static_cast<qint16>(node);
        parent_[child + 1] = static_cast<qint16>(node);
    }
    freq_[kNodes] = 0xFFFF;
    parent_[kRoot] = 0;
}

std::vector<bool> HuffmanModel::codeOf(int symbol) const
{
    std::vector<bool> bits;
    for (int node = parent_[kNodes + symbol]; node != kRoot; node = parent_[node])
        bits.push_back(node != son_[parent_[node]]);
    std::reverse(bits.begin(), bits.end());
    return bits;
}

void HuffmanModel::link(int node, int child)
{
    son_[node] = static_cast<qint16>(child);
    parent_[child] = static_cast<qint16>(node);
    // Only an internal child has a sibling at child + 1; a leaf marker has a single parent slot.
    if (child < kNodes)
        parent_[child + 1] = static_cast<qint16>(node);
}

void HuffmanModel::rebuild()
{
    std::vector<quint16> f;
    std::vector<qint16> s;
    for (int node = 0; node < kNodes; ++node)
        if (son_[node] >= kNodes) {
            // Leaves are taken in node order with counts halved, rounding up, so none drops to
            // zero.
            f.push_back(static_cast<quint16>((freq_[node] + 1) / 2));
            s.push_back(son_[node]);
        }
    // Join pairs in order; each new node goes after every node of equal or
    // lower frequency.
    for (size_t pair = 0; f.size() < static_cast<size_t>(kNodes); pair += 2) {
        const auto sum = static_cast<quint16>(f[pair] + f[pair + 1]);
        const auto at = std::upper_bound(f.begin(), f.end(), sum) - f.begin();
        f.insert(f.begin() + at, sum);
        s.insert(s.begin() + at, static_cast<qint16>(pair));
    }
    std::copy(f.begin(), f.end(), freq_.begin());
    for (int node = 0; node < kNodes; ++node)
        link(node, s[static_cast<size_t>(node)]);
}

void HuffmanModel::count(int symbol)
{
    if (freq_[kRoot] == 0x8000)
        rebuild();
    // Up from the symbol's node to the root (whose parent is 0).
    int node = parent_[kNodes + symbol];
    do {
        const quint16 f = static_cast<quint16>(freq_[node] + 1);
        // The last node still below the new frequency takes this one's place.
        int last = node;
        while (freq_[last + 1] < f)
            ++last;
        // For example, counts 2, 2, 3 at nodes 5, 6, 7 with node 5 rising to 3: last is 6, so the
        // subtrees of 5 and 6 swap, node 5 keeps 2 and node 6 takes 3, giving 2, 3, 3 in order.
        if (last != node) {
            const int mine = son_[node];
            const int theirs = son_[last];
            freq_[node] = freq_[last];
            link(last, mine);
            link(node, theirs);
            node = last;
        }
        freq_[node] = f;
        node = parent_[node];
    } while (node != 0);
}

QByteArray EncodeLzh(const QByteArray& data)
{
    static const std::vector<DistanceCode> codes = distanceCodes();
    // The history as the decoder sees it: the blank fill, then the data.
    QByteArray hist(kBlanks, ' ');
    hist.append(data);
    const auto* h = reinterpret_cast<const quint8*>(hist.constData());
    const qsizetype total = hist.size();

    // Each hash leads to its newest position, and prev chains to older ones; hashAt reads two
    // bytes past i, which the i + 2 < total bound in insertUpTo keeps in range.
    std::vector<int> head(1 << 16, -1);
    std::vector<int> prev(static_cast<size_t>(total), -1);
    auto hashAt = [&](qsizetype i) { return ((h[i] << 8) ^ (h[i + 1] << 4) ^ h[i + 2]) & 0xFFFF; };
    qsizetype inserted = 0;
    auto insertUpTo = [&](qsizetype end) {
        for (; inserted < end && inserted + 2 < total; ++inserted) {
            const int k = hashAt(inserted);
            prev[static_cast<size_t>(inserted)] = head[static_cast<size_t>(k)];
            head[static_cast<size_t>(k)] = static_cast<int>(inserted);
        }
    };

    HuffmanModel model;
    BitWriter out;
    auto encodeSymbol = [&](int symbol) {
        for (bool b : model.codeOf(symbol))
            out.put(b);
        model.count(symbol);
    };

    for (qsizetype pos = kBlanks; pos < total;) {
        // Only positions before pos are in the chains, so every candidate lies behind it; the
        // blanks are inserted too, so the first data can match spaces.
        insertUpTo(pos);
        const int room = static_cast<int>(std::min<qsizetype>(kLongest, total - pos));
        int bestLength = 0;
        qsizetype bestFrom = 0;
        if (room >= kShortest) {
            int steps = kChainSteps;
            // Chains run newest first and at most 256 deep; pos - from of at most 4096 keeps the
            // distance below 4096, and the strict > keeps the nearest of equal matches.
            for (int from = head[static_cast<size_t>(hashAt(pos))];
                 from >= 0 && pos - from <= kRing && steps > 0;
                 from = prev[static_cast<size_t>(from)], --steps) {
                int n = 0;
                while (n < room && h[from + n] == h[pos + n])
                    ++n;
                if (n > bestLength) {
                    bestLength = n;
                    bestFrom = from;
                    if (n == room)
                        break;
                }
            }
        }
        if (bestLength >= kShortest) {
            // Lengths 3..60 become symbols 256..313 after the 256 literals. A match 101 bytes back
            // gives distance 100: code index 1, so bits 0010, then 100 & 63 = 36 as 100100.
            encodeSymbol(255 - kShortest + 1 + bestLength);
            const int distance = static_cast<int>(pos - bestFrom - 1);
            const DistanceCode& code = codes[static_cast<size_t>(distance >> 6)];
            out.put(code.value, code.bits);
            out.put(distance & 0x3F, 6);
            pos += bestLength;
        } else {
            encodeSymbol(h[pos]);
            ++pos;
        }
    }
    return out.finish();
}

} // namespace skinpack
