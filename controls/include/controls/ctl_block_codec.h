#pragma once

#include <QByteArray>
#include <QtGlobal>

// Block codec of the container files: an LZ77 coder with 12-bit offsets and
// run items, one block per piece of at most kMaxBlockInput bytes.
namespace ctl
{

// Largest piece one block encodes; a block decodes to at most this much.
constexpr int kMaxBlockInput = 32781;
// Largest block: a stored piece of kMaxBlockInput bytes and its flag byte.
constexpr int kMaxBlockSize = kMaxBlockInput + 1;

// Encodes n bytes (0 <= n <= kMaxBlockInput) of in into out, which must hold
// n + 6 bytes. Returns the block size: the coded form, or the stored form
// (n + 1) when coding does not make the piece smaller.
[[nodiscard]] int CompressBlock(const uchar* in, int n, uchar* out);

// Decodes a block of size bytes into out (room for kMaxBlockInput bytes).
// Returns the number of bytes decoded, or -1 for a damaged block: an empty
// block, an unknown form byte, a truncated item, a back-reference before the
// start of the output, or output beyond kMaxBlockInput.
[[nodiscard]] int DecompressBlock(const uchar* block, int size, uchar* out);

// Convenience forms over byte arrays (piece of at most kMaxBlockInput bytes).
[[nodiscard]] QByteArray CompressBlock(const QByteArray& piece);
// False for a damaged block; out then holds nothing.
[[nodiscard]] bool DecompressBlock(const QByteArray& block, QByteArray& out);

} // namespace ctl
