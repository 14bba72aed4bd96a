/*
 * Holds a picture's encoded bytes and decodes them on demand into a cached QImage, also caching
 * the detected format and a colour-keyed copy. setData clears all three caches whenever the bytes
 * change. Loading from a file, bytes, a stream, another picture or a QImage sets bytes, the empty
 * flag and the size, then fires OnChange through changed(). OnClear fires on a file load and on
 * assigning null. Pictures draw either straight onto a QPainter or through TGPGraphics, where
 * bitmaps may have one colour made transparent. Input is bounded by kMaxPictureFileBytes and
 * decoding by kMaxPicturePixels.
 */
#include "dialogs/gdip_picture.h"

#include "dialogs/gdip_layer.h"
#include "dialogs/image_header.h"
#include "platform/small_file.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace dialogs
{

namespace
{
constexpr qint64 kStreamPiece = 64 * 1024;
} // namespace

void TGDIPPicture::changed()
{
    if (OnChange)
        OnChange();
}

bool TGDIPPicture::LoadFromFile(const QString& fileName)
{
    // On a read failure the picture is cleared and false returned, without firing OnChange. On
    // success the size comes from the header, without decoding pixels.
    std::optional<QByteArray> bytes = platform::ReadSmallFile(fileName, kMaxPictureFileBytes);
    if (!bytes) {
        setData({});
        m_empty = true;
        m_width = m_height = 0;
        return false;
    }
    setData(*bytes);
    m_empty = false;
    if (OnClear)
        OnClear();
    const QSize size = ImageHeaderSize(m_data, fileName);
    m_width = size.width();
    m_height = size.height();
    changed();
    return true;
}

void TGDIPPicture::ReadData(const QByteArray& bytes)
{
    // Empty input leaves the picture as it was. ReadData fires no OnChange; LoadFromBytes adds
    // that.
    if (bytes.isEmpty())
        return;
    setData(bytes);
    m_empty = false;
    LoadSize();
}

void TGDIPPicture::LoadFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    ReadData(bytes);
    changed();
}

void TGDIPPicture::LoadFromStream(QIODevice* stream)
{
    if (!stream)
        return;
    // Read by pieces: one byte more than a picture file may hold tells a
    // stream too long, and nothing is taken for the bound alone.
    QByteArray bytes;
    // Each read asks for at most the remaining allowance, so the total never exceeds
    // kMaxPictureFileBytes + 1. An empty read ends the loop, and a stream that is too long leaves
    // the picture unchanged.
    while (bytes.size() <= kMaxPictureFileBytes) {
        const QByteArray piece =
            stream->read(qMin<qint64>(kStreamPiece, kMaxPictureFileBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > kMaxPictureFileBytes)
        return;
    LoadFromBytes(bytes);
}

void TGDIPPicture::SaveToStream(QIODevice* stream) const
{
    // Writes the bytes as loaded, without re-encoding.
    if (stream)
        stream->write(m_data);
}

void TGDIPPicture::Assign(const TGDIPPicture* other)
{
    // Assigning null empties the picture and fires OnChange, then OnClear; assigning itself does
    // nothing.
    if (!other) {
        setData({});
        m_empty = true;
        m_width = m_height = 0;
        changed();
        if (OnClear)
            OnClear();
        return;
    }
    if (other == this)
        return;
    setData(other->m_data);
    m_empty = m_data.isEmpty();
    LoadSize();
    changed();
}

void TGDIPPicture::AssignImage(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image leaves the bytes empty, so the picture becomes empty.
    if (!image.isNull())
        image.save(&buffer, "PNG"); // keeps the alpha channel a bitmap file would drop
    setData(bytes);
    m_empty = m_data.isEmpty();
    LoadSize();
    changed();
}

QImage TGDIPPicture::Image() const
{
    // m_decoded records the attempt, so a failed or refused decode is not retried until new bytes
    // arrive; empty data returns a null image.
    if (m_decoded || m_data.isEmpty())
        return m_image;
    m_decoded = true;
    QBuffer buffer;
    buffer.setData(m_data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is in megabytes and allows 4 bytes per pixel. A size the reader cannot declare is
    // decoded under this limit alone.
    reader.setAllocationLimit(kMaxPicturePixels * 4 / (1024 * 1024));
    // Refused on the declared size, before any pixel is decoded.
    const QSize declared = reader.size();
    if (declared.isValid() && qint64{declared.width()} * declared.height() > kMaxPicturePixels)
        return m_image;
    m_image = reader.read();
    return m_image;
}

void TGDIPPicture::setData(const QByteArray& bytes)
{
    m_data = bytes;
    m_image = QImage();
    m_decoded = false;
    m_keyed = QImage();
    m_format.reset();
}

void TGDIPPicture::readImageDetails(const QImage& image)
{
    m_width = image.width();
    m_height = image.height();
    m_bitsPerPixel = image.depth();
    m_hasAlpha = image.hasAlphaChannel();
    // Palette and 1-bit formats count as indexed.
    m_indexed = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
                image.format() == QImage::Format_MonoLSB;
}

void TGDIPPicture::LoadSize()
{
    if (m_data.isEmpty()) {
        m_width = m_height = 0;
        return;
    }
    // Learns the size by decoding the whole image, which also fills the image cache.
    readImageDetails(Image());
}

namespace
{

TImageFormat readFormat(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // The format is detected from the content, not from any file name.
    const QByteArray f = QImageReader::imageFormat(&buffer);
    if (f == "bmp")
        return TImageFormat::Bmp;
    if (f == "jpeg" || f == "jpg")
        return TImageFormat::Jpeg;
    if (f == "png")
        return TImageFormat::Png;
    if (f == "gif")
        return TImageFormat::Gif;
    if (f == "tiff" || f == "tif")
        return TImageFormat::Tiff;
    if (f == "ico" || f == "cur")
        return TImageFormat::Icon;
    return TImageFormat::Undefined;
}

// The image with every pixel of one colour made transparent.
QImage keyed(const QImage& image, QRgb key)
{
    // Only RGB is compared, so the key's alpha is ignored; matching pixels become fully
    // transparent black.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = 0;
    }
    return out;
}

} // namespace

TImageFormat TGDIPPicture::ImageFormat() const
{
    // Detected once and kept until setData resets it.
    if (!m_format)
        m_format = readFormat(m_data);
    return *m_format;
}

QImage TGDIPPicture::KeyedImage(QRgb key) const
{
    QImage image = Image();
    if (image.isNull())
        return image;
    // The keyed copy is reused while the key's RGB stays the same.
    if (m_keyed.isNull() || (m_key & 0xFFFFFF) != (key & 0xFFFFFF)) {
        m_keyed = keyed(image, key);
        m_key = key;
    }
    return m_keyed;
}

void TGDIPPicture::Draw(QPainter& canvas, const QRect& rect)
{
    if (m_empty)
        return;
    const QImage image = Image();
    if (image.isNull())
        return;
    // Bitmaps are drawn at natural size at the rect's top-left, keyed to the colour of their
    // bottom-left pixel. Other formats are scaled into rect.
    if (ImageFormat() == TImageFormat::Bmp) {
        canvas.drawImage(rect.topLeft(), KeyedImage(image.pixel(0, image.height() - 1)));
        return;
    }
    m_width = image.width();
    m_height = image.height();
    canvas.drawImage(rect, image);
}

void TGDIPPicture::DrawOnGraphics(TGPGraphics& g, const QRectF& rect)
{
    if (m_empty)
        return;
    QImage image = Image();
    if (image.isNull())
        return;
    readImageDetails(image);
    // The key is TransparentColor in Fixed mode and the bottom-left pixel otherwise, and the keyed
    // bitmap is drawn at natural size. Every other case is scaled into rect.
    if (ImageFormat() == TImageFormat::Bmp && Transparent) {
        const QRgb key = TransparentMode == TTransparentMode::Fixed
                             ? platform::gdi::toQColor(TransparentColor).rgb()
                             : image.pixel(0, image.height() - 1);
        g.DrawImageRect(KeyedImage(key), QRectF(rect.topLeft(), QSizeF(image.size())));
        return;
    }
    g.DrawImageRect(image, rect);
}

void TGDIPPicture::FillPathWithTexture(TGPGraphics& g, const QPainterPath& path) const
{
    const QImage image = Image();
    // The texture brush tiles the image across the path.
    if (!image.isNull())
        g.FillPath(TextureBrush(image), path);
}

void TGDIPPicture::FillRectWithTexture(TGPGraphics& g, const QRectF& rect) const
{
    const QImage image = Image();
    if (!image.isNull())
        g.FillRectangle(TextureBrush(image), rect);
}

} // namespace dialogs
