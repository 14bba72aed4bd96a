#pragma once
// Picture sizes read from image file headers without decoding the image. Every
// read stays inside the bytes; a header that does not hold together gives 0 by 0.
#include <QByteArray>
#include <QSize>
#include <QString>

namespace dialogs
{

[[nodiscard]] QSize PngHeaderSize(const QByteArray& bytes);
[[nodiscard]] QSize JpegHeaderSize(const QByteArray& bytes);
[[nodiscard]] QSize BmpHeaderSize(const QByteArray& bytes);
[[nodiscard]] QSize TiffHeaderSize(const QByteArray& bytes);
[[nodiscard]] QSize GifHeaderSize(const QByteArray& bytes);

// The size by the file name's extension (".PNG", ".JPG", ".JPEG", ".BMP",
// ".TIF", ".TIFF", ".GIF" in any letter case); other extensions give 0 by 0.
[[nodiscard]] QSize ImageHeaderSize(const QByteArray& bytes, const QString& fileName);

} // namespace dialogs
