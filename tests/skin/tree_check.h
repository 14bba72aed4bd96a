/*
 * Checks a frequency-ordered binary tree in one pass over its node indices. Frequencies must never
 * fall as the index rises, and the root is last. A son value at or past the node count marks a
 * leaf for symbol son minus that count, while a smaller value names the first of two adjacent
 * children.
 */
#pragma once
// Structural checks of the adaptive Huffman tree shared by the skin stream's
// decoder and encoder.
#include <QString>

#include <vector>

namespace skintest
{

// Empty when the tree is sound, else the first fault found.
template <typename Freq, typename Son, typename Parent>
QString treeFault(const Freq& freq, const Son& son, const Parent& parent, int symbols)
{
    // With 4 symbols there are 7 nodes, at indices 0 to 6, and the root is node 6.
    const int nodes = 2 * symbols - 1;
    const int root = nodes - 1;
    if (freq[nodes] != 0xFFFF)
        return QStringLiteral("sentinel lost");
    std::vector<int> seen(static_cast<size_t>(symbols), 0);
    long long leafSum = 0;
    for (int i = 0; i < nodes; ++i) {
        if (i > 0 && freq[i - 1] > freq[i])
            return QStringLiteral("frequencies out of order at node %1").arg(i);
        const int k = son[i];
        // Leaf parents are looked up at nodes plus symbol, so parent must reach index nodes +
        // symbols - 1.
        if (k >= nodes) {
            if (k - nodes >= symbols || parent[k] != i)
                return QStringLiteral("leaf link broken at node %1").arg(i);
            ++seen[static_cast<size_t>(k - nodes)];
            leafSum += freq[i];
            continue;
        }
        // Both children must lie strictly below their parent: for i = 5, k may be at most 3.
        if (k < 0 || k + 1 >= i)
            return QStringLiteral("children of node %1 not below it").arg(i);
        if (parent[k] != i || parent[k + 1] != i)
            return QStringLiteral("parent link broken under node %1").arg(i);
        if (freq[i] != freq[k] + freq[k + 1])
            return QStringLiteral("node %1 is not the sum of its children").arg(i);
    }
    // A symbol missing from every leaf, or held by two leaves, is reported with its count.
    for (int s = 0; s < symbols; ++s)
        if (seen[static_cast<size_t>(s)] != 1)
            return QStringLiteral("symbol %1 held %2 times").arg(s).arg(seen[static_cast<size_t>(s)]);
    if (leafSum != freq[root])
        return QStringLiteral("root is not the sum of the leaves");
    return {};
}

} // namespace skintest
