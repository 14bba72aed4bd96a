#pragma once
// A picture that keeps the bytes of its image file and draws them on demand.
#include "platform/gdi_colour.h"

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <functional>
#include <optional>

class QIODevice;
class QPainter;

namespace dialogs
{

class TGPGraphics;
using platform::gdi::ColorRef;

enum class TImageFormat { Undefined, MemoryBmp, Bmp, Emf, Wmf, Jpeg, Png, Gif, Tiff, Exif, Icon };
enum class TTransparentMode { Auto, Fixed };

class TGDIPPicture
{
public:
    // Pictures declaring more pixels than this are not decoded.
    static constexpr qint64 kMaxPicturePixels = 4096LL * 1024;
    // Most bytes a picture file may hold: that many pixels of four 16-bit
    // samples (the widest pixel a PNG or TIFF file stores), and 1 MiB for
    // headers, colour tables and metadata.
    static constexpr qint64 kMaxPictureFileBytes = kMaxPicturePixels * 8 + 1024 * 1024;

    std::function<void()> OnChange;
    std::function<void()> OnClear;

    [[nodiscard]] bool Empty() const { return m_empty; }
    [[nodiscard]] int Width() const { return m_width; }
    [[nodiscard]] int Height() const { return m_height; }
    void SetWidth(int) {}  // the size is the image's
    void SetHeight(int) {} // the size is the image's
    [[nodiscard]] const QByteArray& Data() const { return m_data; }

    bool Transparent = false;
    TTransparentMode TransparentMode = TTransparentMode::Auto;
    ColorRef TransparentColor = platform::gdi::clWhite;

    // Reads the file; the size comes from its header by the extension. A file
    // that cannot be read, or is not a regular file of at most
    // kMaxPictureFileBytes (opened without blocking, nothing read then),
    // leaves the picture empty. Returns whether it was read.
    bool LoadFromFile(const QString& fileName);
    // The device's remaining bytes become the picture (nothing when there are
    // none, or more than kMaxPictureFileBytes); the size is read from the image.
    void LoadFromStream(QIODevice* stream);
    void LoadFromBytes(const QByteArray& bytes);
    void SaveToStream(QIODevice* stream) const;
    // Stored-layout data: the raw file bytes; reading raises no notification.
    void ReadData(const QByteArray& bytes);
    [[nodiscard]] QByteArray WriteData() const { return m_data; }

    // Copies another picture (nothing: clears it).
    void Assign(const TGDIPPicture* other);
    // An image becomes the bytes, as a PNG file.
    void AssignImage(const QImage& image);

    // Reads width and height from the decoded image.
    void LoadSize();
    // The decoded image, decoded once per content; a null image when the
    // bytes are no image or declare more than kMaxPicturePixels.
    [[nodiscard]] QImage Image() const;
    [[nodiscard]] TImageFormat ImageFormat() const;
    // The decoded image with every pixel of the key's colour made
    // transparent; made once per content and key.
    [[nodiscard]] QImage KeyedImage(QRgb key) const;
    [[nodiscard]] int BitsPerPixel() const { return m_bitsPerPixel; }
    [[nodiscard]] bool HasAlpha() const { return m_hasAlpha; }
    [[nodiscard]] bool Indexed() const { return m_indexed; }

    // On a plain canvas: a BMP at the rectangle's corner with its lower-left
    // pixel's colour transparent; any other image stretched into the rectangle.
    void Draw(QPainter& canvas, const QRect& rect);
    // On the painting layer: a transparent BMP keyed on its colour at its own
    // size; anything else stretched into the rectangle.
    void DrawOnGraphics(TGPGraphics& g, const QRectF& rect);
    void FillPathWithTexture(TGPGraphics& g, const QPainterPath& path) const;
    void FillRectWithTexture(TGPGraphics& g, const QRectF& rect) const;

private:
    void changed();
    void readImageDetails(const QImage& image);
    void setData(const QByteArray& bytes);

    QByteArray m_data;
    mutable QImage m_image; // decoded from m_data on first use
    mutable bool m_decoded = false;
    mutable QImage m_keyed; // m_image keyed on m_key
    mutable QRgb m_key = 0;
    mutable std::optional<TImageFormat> m_format;
    bool m_empty = true;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    bool m_hasAlpha = false;
    bool m_indexed = false;
};

} // namespace dialogs
