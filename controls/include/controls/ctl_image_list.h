#pragma once

#include "controls/ctl_container.h"

#include <QImage>
#include <QList>

// One strip of equally sized images, side by side in one bitmap, with an
// optional monochrome mask strip (white: transparent).
class TCTLImageListItem : public TCTLListItem
{
    Q_OBJECT

public:
    // Widest strip an item may hold.
    static constexpr int kMaxStripWidth = 32768;

    struct Entry {
        quint16 Offset = 0;
        quint8 Masked = 0;
        quint8 Extra = 0;
    };

    explicit TCTLImageListItem(TCTLCustomContainer* owner = nullptr);

    [[nodiscard]] int AllocBy() const { return allocBy_; }
    void SetAllocBy(int v) { allocBy_ = v; }
    [[nodiscard]] bool Masked() const { return masked_; }
    void SetMasked(bool v);
    // Setting a size other than the current one, above 0, clears the item.
    [[nodiscard]] int Width() const { return width_; }
    void SetWidth(int v);
    [[nodiscard]] int Height() const { return height_; }
    void SetHeight(int v);
    [[nodiscard]] TCTLSavePixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TCTLSavePixelFormat v) { pixelFormat_ = v; }
    [[nodiscard]] platform::gdi::ColorRef BkColor() const { return bkColor_; }
    void SetBkColor(platform::gdi::ColorRef v) { bkColor_ = v; }
    [[nodiscard]] platform::gdi::ColorRef BlendColor() const { return blendColor_; }
    void SetBlendColor(platform::gdi::ColorRef v) { blendColor_ = v; }
    // 0 grid dither, 1 checkerboard dither, 2 masked (through the background
    // when one is set), 3 masked.
    [[nodiscard]] quint8 DrawingStyle() const { return drawingStyle_; }
    void SetDrawingStyle(quint8 v) { drawingStyle_ = v; }
    // 1 draws the mask instead of the image.
    [[nodiscard]] quint8 ImageType() const { return imageType_; }
    void SetImageType(quint8 v) { imageType_ = v; }

    [[nodiscard]] const QImage& Strip() const { return strip_; }
    [[nodiscard]] QImage* StripCanvas() { return &strip_; }
    [[nodiscard]] const QImage& MaskStrip() const { return mask_; }
    [[nodiscard]] int UsedWidth() const { return usedWidth_; }
    [[nodiscard]] const QList<Entry>& Entries() const { return entries_; }
    [[nodiscard]] int ImageCount() const { return static_cast<int>(entries_.size()); }
    [[nodiscard]] bool IsValidImage(int image) const { return image >= 0 && image < entries_.size(); }

    // Appends the source's images. Another image size throws
    // EInvalidGraphicOperation "Taille d'image incorrecte"; a strip beyond
    // kMaxStripWidth "Trop d'images".
    void AddImages(const TCTLImageListItem& source);
    // Appends the images of a strip (its width cut to whole images) and,
    // when given, their mask; the strip's height must be Height().
    void AddStrip(const QImage& strip, const QImage& mask = {});

    // Image queries; an invalid image index gives an empty rectangle, white,
    // or a null bitmap.
    [[nodiscard]] QRect ImageRect(int image) const;
    [[nodiscard]] platform::gdi::ColorRef TransparentColor(int image) const;
    [[nodiscard]] platform::gdi::ColorRef PixelAt(int image, QPoint point) const;
    [[nodiscard]] QImage ImageBitmap(int image) const;
    // Draws the image with its top-left corner at (x, y).
    void DrawImage(platform::gdi::Canvas& canvas, int x, int y, int image) const;
    // The image through the picture routines: with a mask, the mask strip
    // is passed (flag dpMasked); without, the framed form makes the image's
    // transparent colour the colour and the stretched form passes no mask.
    void DrawImageFramed(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect, unsigned flags,
                         int image, platform::gdi::Rect* out) const;
    void DrawImageStretched(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect, unsigned flags,
                            quint32 clipOffset, platform::gdi::ColorRef colour, int image) const;

    void ClearListItem() override;
    [[nodiscard]] bool IsEmptyItem() const override { return entries_.isEmpty(); }
    void ReadItem(QIODevice& dev) override;
    void WriteItem(QIODevice& dev) const override;
    [[nodiscard]] quint8 HeaderFlags() const override;
    bool Assign(const TCTLListItem& source) override;

private:
    void clearStrips();
    void rebuildEntries(int count);
    [[nodiscard]] platform::gdi::Rect sourceRect(int image) const;
    void drawMasked(platform::gdi::Canvas& canvas, int x, int y, const QRect& source) const;

    int allocBy_ = 4;
    bool masked_ = false;
    int width_ = 16;
    int height_ = 16;
    TCTLSavePixelFormat pixelFormat_ = spfDefault;
    QImage strip_;
    QImage mask_;
    int usedWidth_ = 0;
    QList<Entry> entries_;
    platform::gdi::ColorRef bkColor_ = platform::gdi::clNone;
    platform::gdi::ColorRef blendColor_ = platform::gdi::clNone;
    quint8 drawingStyle_ = 2;
    quint8 imageType_ = 0;
};

// The control library's image list: items of image strips, drawn by list
// index and image index. Every operation checks both indexes.
class TCTLImageList : public TCTLCustomImageList
{
    Q_OBJECT

public:
    using TCTLCustomImageList::TCTLCustomImageList;
    [[nodiscard]] TCTLContainerType ContainerType() const override { return ctImageList; }
    [[nodiscard]] TCTLImageListItem* Item(int index) const;
    [[nodiscard]] int CurrentIndex() const { return currentIndex_; }
    void SetCurrentIndex(int v) { currentIndex_ = v; }
    bool Assign(const TCTLCustomContainer& source) override;

    [[nodiscard]] QImage* ImageCanvas(int list) override;
    [[nodiscard]] QRect ImageRect(int list, int image) override;
    [[nodiscard]] int ImageSize(int list, int which) override;
    [[nodiscard]] int ImageCount(int list) override;
    [[nodiscard]] bool IsValidIndex(int list, int image) override;
    void GetImageBitmap(int list, int image, QImage* bitmap) override;
    [[nodiscard]] bool IsMasked(int list) override;
    [[nodiscard]] QList<QRgb> ImagePalette(int list) override;
    [[nodiscard]] platform::gdi::ColorRef TransparentColor(int list, int image) override;
    [[nodiscard]] platform::gdi::ColorRef PixelAt(QPoint point, int list, int image) override;
    void Draw(platform::gdi::Canvas& canvas, int x, int y, int list, int image) override;
    void DrawFramed(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect, unsigned flags, int list,
                    int image, platform::gdi::Rect* out) override;
    void DrawStretched(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect, unsigned flags,
                       quint32 clipOffset, platform::gdi::ColorRef colour, int list, int image) override;

protected:
    [[nodiscard]] TCTLListItem* CreateItem() override { return new TCTLImageListItem(this); }

private:
    int currentIndex_ = 0;
};
