#pragma once
// Decoder of the skin file's compressed stream: LZ77 over a 4096-byte ring
// with an adaptive Huffman code for literals and match lengths.
#include <QtGlobal>

#include <array>
#include <functional>
#include <stdexcept>

namespace skin
{

inline constexpr int kLzhWindow = 4096;                                 // ring size
inline constexpr int kLzhLookAhead = 60;                                // longest match
inline constexpr int kLzhThreshold = 2;                                 // matches are longer than this
inline constexpr int kLzhSymbols = 256 - kLzhThreshold + kLzhLookAhead; // 314
inline constexpr int kLzhNodes = 2 * kLzhSymbols - 1;                   // 627
inline constexpr int kLzhRoot = kLzhNodes - 1;                          // 626
inline constexpr int kLzhRebuildLimit = 0x8000;                         // root frequency
inline constexpr int kLzhBlankFill = kLzhWindow - kLzhLookAhead;        // 4036
// Largest unpacked size a skin file may announce.
inline constexpr qint64 kLzhMaxUnpacked = 64 * 1024 * 1024;

class ElzhException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The adaptive Huffman tree: nodes 0..626 kept in increasing frequency, the
// root at 626, leaves referenced as son values 627 + symbol.
class LzhTree
{
public:
    LzhTree() { InitHuffman(); }

    void InitHuffman();
    // Counts one more occurrence of the symbol (rebuilding first when the
    // root frequency reached the limit) and restores the order.
    void UpdateTree(int symbol);
    // Halves every leaf frequency and builds the tree again.
    void RebuildTree();

    // freq has one more entry than the nodes: the 0xFFFF sentinel.
    [[nodiscard]] const std::array<quint16, kLzhNodes + 1>& freq() const { return freq_; }
    // parent: 627 node entries followed by 314 leaf entries.
    [[nodiscard]] const std::array<qint16, kLzhNodes + kLzhSymbols>& parent() const { return parent_; }
    [[nodiscard]] const std::array<qint16, kLzhNodes>& son() const { return son_; }

private:
    std::array<quint16, kLzhNodes + 1> freq_{};
    std::array<qint16, kLzhNodes + kLzhSymbols> parent_{};
    std::array<qint16, kLzhNodes> son_{};
};

class TLZH
{
public:
    // Asked for `count` bytes; returns how many it delivered (0 at the end).
    using ReadFn = std::function<int(quint8* buffer, int count)>;
    using WriteFn = std::function<void(quint8 byte)>;

    // Decodes exactly `size` bytes; input bytes missing past the end of the
    // stream read as 0. False when size is negative or above
    // kLzhMaxUnpacked. Throws ElzhException when the tables cannot be
    // allocated.
    [[nodiscard]] bool Unpack(qint64 size, const WriteFn& write, const ReadFn& read);

    // Called after every tree update while decoding (for checks).
    void setTreeObserver(std::function<void(const LzhTree&)> observer) { observer_ = std::move(observer); }

private:
    std::function<void(const LzhTree&)> observer_;
};

} // namespace skin
