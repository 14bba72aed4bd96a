#pragma once
// Encoder of the skin file's compressed stream: the exact inverse of the
// skin engine's decoder (same ring, same adaptive tree and rebuild rule).
#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace skinpack
{

// The encoder's adaptive Huffman tree, kept in step with the decoder's.
class HuffmanModel
{
public:
    static constexpr int kSymbols = 314;
    static constexpr int kNodes = 2 * kSymbols - 1;
    static constexpr int kRoot = kNodes - 1;

    HuffmanModel();

    // Code of a symbol, first bit first.
    [[nodiscard]] std::vector<bool> codeOf(int symbol) const;
    // Counts one more occurrence of the symbol.
    void count(int symbol);

    [[nodiscard]] const std::vector<quint16>& freq() const { return freq_; }
    [[nodiscard]] const std::vector<qint16>& parent() const { return parent_; }
    [[nodiscard]] const std::vector<qint16>& son() const { return son_; }

private:
    void rebuild();
    void link(int node, int child);

    std::vector<quint16> freq_;
    std::vector<qint16> parent_;
    std::vector<qint16> son_;
};

// The compressed stream of `data` (without the size in front).
[[nodiscard]] QByteArray EncodeLzh(const QByteArray& data);

} // namespace skinpack
