/*
 * Keeps a list item's images side by side in one RGB32 strip, all of one width and height, with an
 * optional mask strip of the same shape where black is opaque and white is transparent. AddStrip
 * cuts a bitmap into images and hands them to AddImages, which grows both strips and appends one
 * Entry per image holding its x offset. Every reader and drawer finds an image through that
 * offset. usedWidth_ marks how much of the strip holds images, so the strip may be wider than its
 * contents. TCTLImageList forwards each call by list index to its items, and returns a fallback
 * when the index names no item.
 */
#include "controls/ctl_image_list.h"

#include "controls/ctl_draw.h"
#include "platform/gdi_draw.h"

#include <algorithm>

using namespace ctl;
using namespace platform::gdi;

namespace
{

// A mask of pure black (opaque) and white (transparent) pixels.
QImage normalisedMask(const QImage& mask)
{
    // Threshold conversion to a two-entry colour table forces every pixel to pure black or white;
    // converting back to RGB32 lets the result be blitted like the strip.
    return mask
        .convertToFormat(QImage::Format_Mono, {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                         Qt::ThresholdDither | Qt::AvoidDither)
        .convertToFormat(QImage::Format_RGB32);
}

// The image made at least width pixels wide; new pixels are black.
QImage widened(const QImage& image, int width, int height)
{
    // An image that is already wide enough is returned as it is, even if it is wider; the height
    // argument only matters when a new image is made.
    if (!image.isNull() && image.width() >= width)
        return image;
    QImage wider(width, height, QImage::Format_RGB32);
    wider.fill(Qt::black);
    if (!image.isNull())
        Canvas(wider).bitBlt(0, 0, image.width(), image.height(), image, 0, 0);
    return wider;
}

void copyInto(QImage& target, int x, const QImage& source)
{
    // Callers widen the target first so that the whole source fits at column x.
    Canvas(target).bitBlt(x, 0, source.width(), source.height(), source, 0, 0);
}

} // namespace

TCTLImageListItem::TCTLImageListItem(TCTLCustomContainer* owner) : TCTLListItem(owner) {}

void TCTLImageListItem::clearStrips()
{
    // Drops both strips and all entries, and leaves width, height and the masked flag as they
    // were.
    strip_ = QImage();
    mask_ = QImage();
    usedWidth_ = 0;
    entries_.clear();
}

void TCTLImageListItem::ClearListItem()
{
    clearStrips();
}

void TCTLImageListItem::rebuildEntries(int count)
{
    // Offsets run 0, width, 2×width and so on, and the second field records whether the list is
    // masked: for width 16 and count 3 the offsets are 0, 16 and 32.
    entries_.clear();
    for (int i = 0; i < count; ++i)
        entries_.append(Entry{static_cast<quint16>(i * width_), static_cast<quint8>(masked_ ? 1 : 0), 0});
}

void TCTLImageListItem::SetWidth(int v)
{
    // Non-positive and unchanged sizes are ignored. A new size drops every image, since the strips
    // were cut at the old size.
    if (v == width_ || v <= 0)
        return;
    width_ = v;
    ClearListItem();
    NotifyChange();
}

void TCTLImageListItem::SetHeight(int v)
{
    if (v == height_ || v <= 0)
        return;
    // Same rule as SetWidth: the stored images no longer fit the new height.
    height_ = v;
    ClearListItem();
    NotifyChange();
}

void TCTLImageListItem::SetMasked(bool v)
{
    if (v == masked_)
        return;
    masked_ = v;
    // The old mask is discarded either way. Turning masking on over existing images gives an
    // all-black mask, which drawMasked treats as fully opaque.
    mask_ = QImage();
    if (masked_ && !strip_.isNull()) {
        mask_ = QImage(strip_.width(), height_, QImage::Format_RGB32);
        mask_.fill(Qt::black);
    }
    // Entries are renumbered so that each one carries the new masked flag.
    rebuildEntries(ImageCount());
    NotifyChange();
}

void TCTLImageListItem::AddImages(const TCTLImageListItem& source)
{
    // Images of another size cannot share the strip.
    if (source.width_ != width_ || source.height_ != height_)
        throw EInvalidGraphicOperation(QStringLiteral("Taille d'image incorrecte"));
    const int k = source.ImageCount();
    if (k == 0)
        return;
    // Computed in 64 bits so that a large count times width cannot overflow before the limit
    // check.
    const qint64 used = qint64(usedWidth_) + qint64(k) * width_;
    if (used > kMaxStripWidth)
        throw EInvalidGraphicOperation(QStringLiteral("Trop d'images"));
    const int u = static_cast<int>(used);
    // Source pixels and entries are copied before this item changes, so adding an item to itself
    // reads the images as they were. Every check that can throw also comes before any change, so a
    // failure leaves the item untouched.
    const QImage images = source.strip_.copy(0, 0, k * width_, height_);
    const QImage masks = source.masked_ ? source.mask_.copy(0, 0, k * width_, height_) : QImage();
    const QList<Entry> added = source.entries_.mid(0, k);

    SuspendChanges();
    // The strip grows by at least its own width, so that images appended one
    // by one are copied a bounded number of times each.
    if (strip_.isNull() || strip_.width() < u) {
        // The widest strip allowed that still ends on an image boundary.
        const int widest = kMaxStripWidth / width_ * width_;
        // The new width is the larger of the width needed and double the current width, capped at
        // that limit. With width 16, a 64-wide strip and one image added, u is 80 and the strip
        // becomes 128 wide, leaving room for three more images without copying.
        strip_ = widened(strip_, std::min(widest, std::max(u, 2 * strip_.width())), height_);
    }
    copyInto(strip_, usedWidth_, images);
    if (masked_) {
        // The mask follows the strip's width and its added columns are black, so images from an
        // unmasked source come out opaque.
        mask_ = widened(mask_, strip_.width(), height_);
        if (!masks.isNull())
            copyInto(mask_, usedWidth_, masks);
    }
    for (Entry e : added) {
        // Offsets are renumbered from this item's own position; the other fields come from the
        // source entry.
        e.Offset = static_cast<quint16>(entries_.size() * width_);
        entries_.append(e);
    }
    usedWidth_ = u;
    ResumeChanges(true);
}

void TCTLImageListItem::AddStrip(const QImage& strip, const QImage& mask)
{
    // A mask, when given, must match the strip exactly; the strip's width need not be a multiple
    // of the image width.
    if (strip.height() != height_ || (!mask.isNull() && mask.size() != strip.size()))
        throw EInvalidGraphicOperation(QStringLiteral("Taille d'image incorrecte"));
    // Trailing columns that do not fill a whole image are dropped: a 50-pixel strip at width 16
    // gives 3 images and leaves 2 columns unused.
    const qint64 k = strip.width() / width_;
    if (qint64(usedWidth_) + k * width_ > kMaxStripWidth)
        throw EInvalidGraphicOperation(QStringLiteral("Trop d'images"));
    // A temporary item carries the strip through AddImages, which then does all the growth,
    // masking and entry work.
    TCTLImageListItem from;
    from.width_ = width_;
    from.height_ = height_;
    from.strip_ = strip.convertToFormat(QImage::Format_RGB32);
    from.masked_ = !mask.isNull();
    if (from.masked_)
        from.mask_ = normalisedMask(mask);
    from.usedWidth_ = static_cast<int>(k * width_);
    from.rebuildEntries(static_cast<int>(k));
    AddImages(from);
}

QRect TCTLImageListItem::ImageRect(int image) const
{
    if (!IsValidImage(image))
        return {};
    return QRect(entries_.at(image).Offset, 0, width_, height_);
}

ColorRef TCTLImageListItem::TransparentColor(int image) const
{
    if (!IsValidImage(image))
        return clWhite;
    // The bottom-left pixel of the image serves as its transparent colour; an invalid index gives
    // white.
    return fromQColor(strip_.pixelColor(entries_.at(image).Offset, height_ - 1));
}

ColorRef TCTLImageListItem::PixelAt(int image, QPoint point) const
{
    // The point is relative to the image. Outside the image, or for an invalid index, the result
    // is white.
    if (!IsValidImage(image) || point.x() < 0 || point.y() < 0 || point.x() >= width_ || point.y() >= height_)
        return clWhite;
    return fromQColor(strip_.pixelColor(entries_.at(image).Offset + point.x(), point.y()));
}

QImage TCTLImageListItem::ImageBitmap(int image) const
{
    if (!IsValidImage(image))
        return {};
    return strip_.copy(ImageRect(image));
}

void TCTLImageListItem::drawMasked(Canvas& canvas, int x, int y, const QRect& source) const
{
    // ANDing the mask keeps black where the image is opaque and leaves the background where the
    // mask is white. ORing the strip over it then shows the image's pixels in the opaque area, so
    // strip pixels in the transparent area need to be black.
    canvas.bitBlt(x, y, width_, height_, mask_, source.x(), source.y(), SRCAND);
    canvas.bitBlt(x, y, width_, height_, strip_, source.x(), source.y(), SRCPAINT);
}

void TCTLImageListItem::DrawImage(Canvas& canvas, int x, int y, int image) const
{
    if (!IsValidImage(image))
        return;
    const QRect source = ImageRect(image);
    // Unmasked lists, and image type 1, are a plain copy; a masked list of type 1 copies the mask
    // itself.
    if (!masked_ || imageType_ == 1) {
        canvas.bitBlt(x, y, width_, height_, masked_ ? mask_ : strip_, source.x(), source.y());
        return;
    }
    // Styles 3 and above, and style 2 with no background colour, draw straight onto the canvas
    // through the mask.
    if (drawingStyle_ >= 3 || (drawingStyle_ == 2 && bkColor_ == clNone)) {
        drawMasked(canvas, x, y, source);
        return;
    }
    // Through a bitmap filled with the background colour (white for none).
    QImage temp = makeBitmap(width_, height_);
    {
        Canvas t(temp);
        t.fillRect(Rect{0, 0, width_, height_}, bkColor_);
        drawMasked(t, 0, 0, source);
        // Styles 0 and 1 with a blend colour overlay a dot pattern. Style 1 sets the pixels where
        // px and py differ in parity, which is half of them; style 0 sets those where either is
        // even, which is three in four. In a 2×2 block style 1 sets (1,0) and (0,1), and style 0
        // also sets (0,0).
        if (drawingStyle_ <= 1 && blendColor_ != clNone) {
            for (int py = 0; py < height_; ++py)
                for (int px = 0; px < width_; ++px) {
                    const bool on = drawingStyle_ == 1 ? (px % 2) != (py % 2) : (px % 2 == 0 || py % 2 == 0);
                    if (on)
                        t.setPixel(px, py, blendColor_);
                }
        }
    }
    canvas.bitBlt(x, y, width_, height_, temp, 0, 0);
}

Rect TCTLImageListItem::sourceRect(int image) const
{
    return Rect::fromQRect(ImageRect(image));
}

void TCTLImageListItem::DrawImageFramed(Canvas& canvas, const Rect& rect, unsigned flags, int image,
                                        Rect* out) const
{
    // out is cleared for an invalid image, so callers need not test the index first.
    if (!IsValidImage(image)) {
        if (out)
            *out = Rect{};
        return;
    }
    // Masked lists draw through the mask; others pass the image's TransparentColor, with an extra
    // flag bit set, in place of a mask.
    if (masked_)
        DrawPicture(canvas, rect, &strip_, sourceRect(image), flags | dpMasked, 0, &mask_, out);
    else
        DrawPicture(canvas, rect, &strip_, sourceRect(image), flags, TransparentColor(image) | 0x2000000,
                    nullptr, out);
}

void TCTLImageListItem::DrawImageStretched(Canvas& canvas, const Rect& rect, unsigned flags,
                                           quint32 clipOffset, ColorRef colour, int image) const
{
    if (!IsValidImage(image))
        return;
    if (masked_)
        DrawBitmapClipped(canvas, rect, &strip_, sourceRect(image), flags | dpMasked, clipOffset, 0, &mask_);
    else
        DrawBitmapClipped(canvas, rect, &strip_, sourceRect(image), flags, clipOffset, colour);
}

quint8 TCTLImageListItem::HeaderFlags() const
{
    return TCTLListItem::HeaderFlags() | PixelFormatFlag(pixelFormat_);
}

void TCTLImageListItem::ReadItem(QIODevice& dev)
{
    // Any old images are dropped before reading, so a failed read cannot mix old and new images.
    clearStrips();
    const DecodeBudget budget;
    try {
        // Fields come in the same order that WriteItem writes them.
        const quint8 flags = ReadHeader(dev);
        pixelFormat_ = PixelFormatFromFlags(flags);
        const qint32 height = ReadInt32(dev);
        const qint32 width = ReadInt32(dev);
        const qint32 allocBy = ReadInt32(dev);
        const bool masked = ReadByte(dev) != 0;
        const qint32 count = ReadInt32(dev);
        // Rejects empty image sizes, negative counts and strips wider than kMaxStripWidth. A count
        // of 0 is allowed and reads no bitmaps.
        if (height <= 0 || width <= 0 || count < 0 || qint64(count) * width > kMaxStripWidth)
            throw ECTLStreamError(QStringLiteral("Taille d'image incorrecte"));
        height_ = height;
        width_ = width;
        allocBy_ = allocBy;
        masked_ = masked;
        if (count > 0) {
            const QSize size(count * width, height);
            // The mask bitmap follows the image bitmap, and both are count × width wide.
            strip_ = ReadBitmapEntry(dev, Compressed(), size).convertToFormat(QImage::Format_RGB32);
            if (masked_)
                mask_ = normalisedMask(ReadBitmapEntry(dev, Compressed(), size));
        }
        // usedWidth_ is the strip's decoded width, not count × width.
        usedWidth_ = strip_.isNull() ? 0 : strip_.width();
        rebuildEntries(count);
    } catch (...) {
        // On any error the strips and entries are emptied and the exception is passed on; the size
        // fields read so far stay set.
        clearStrips();
        throw;
    }
}

void TCTLImageListItem::WriteItem(QIODevice& dev) const
{
    WriteHeader(dev);
    const int count = ImageCount();
    WriteInt32(dev, height_);
    WriteInt32(dev, width_);
    WriteInt32(dev, allocBy_);
    WriteByte(dev, masked_ ? 1 : 0);
    WriteInt32(dev, count);
    if (count == 0)
        return;
    // Only the used columns are written, so spare width left by strip growth never reaches the
    // stream.
    const QRect used(0, 0, count * width_, height_);
    WriteBitmapEntry(dev, strip_.copy(used), PixelFormatColorCount(pixelFormat_), Compressed());
    if (masked_)
        WriteBitmapEntry(dev, mask_.copy(used), 2, Compressed());
}

bool TCTLImageListItem::Assign(const TCTLListItem& source)
{
    // Returns false for any item that is not an image list item, and leaves this one unchanged.
    const auto* other = qobject_cast<const TCTLImageListItem*>(&source);
    if (!other)
        return false;
    CopyHeader(*other);
    allocBy_ = other->allocBy_;
    masked_ = other->masked_;
    width_ = other->width_;
    height_ = other->height_;
    pixelFormat_ = other->pixelFormat_;
    strip_ = other->strip_;
    mask_ = other->mask_;
    usedWidth_ = other->usedWidth_;
    entries_ = other->entries_;
    bkColor_ = other->bkColor_;
    blendColor_ = other->blendColor_;
    drawingStyle_ = other->drawingStyle_;
    imageType_ = other->imageType_;
    NotifyChange();
    return true;
}

// --- the list ----------------------------------------------------------------

TCTLImageListItem* TCTLImageList::Item(int index) const
{
    // Every item in this container is taken to be a TCTLImageListItem; the cast is not checked.
    return static_cast<TCTLImageListItem*>(ItemAt(index));
}

bool TCTLImageList::Assign(const TCTLCustomContainer& source)
{
    if (!TCTLCustomImageList::Assign(source))
        return false;
    // The copied container starts again at index 0.
    currentIndex_ = 0;
    return true;
}

QImage* TCTLImageList::ImageCanvas(int list)
{
    TCTLImageListItem* item = Item(list);
    return item ? item->StripCanvas() : nullptr;
}

QRect TCTLImageList::ImageRect(int list, int image)
{
    const TCTLImageListItem* item = Item(list);
    return item ? item->ImageRect(image) : QRect();
}

int TCTLImageList::ImageSize(int list, int which)
{
    const TCTLImageListItem* item = Item(list);
    if (!item)
        return 0;
    // which 0 gives the width, 1 the height, and anything else 0.
    return which == 0 ? item->Width() : which == 1 ? item->Height() : 0;
}

int TCTLImageList::ImageCount(int list)
{
    const TCTLImageListItem* item = Item(list);
    // -1 tells a missing list apart from an empty one, which gives 0.
    return item ? item->ImageCount() : -1;
}

bool TCTLImageList::IsValidIndex(int list, int image)
{
    const TCTLImageListItem* item = Item(list);
    return item && item->IsValidImage(image);
}

void TCTLImageList::GetImageBitmap(int list, int image, QImage* bitmap)
{
    const TCTLImageListItem* item = Item(list);
    if (item && bitmap && item->IsValidImage(image))
        *bitmap = item->ImageBitmap(image);
}

bool TCTLImageList::IsMasked(int list)
{
    const TCTLImageListItem* item = Item(list);
    return item && item->Masked();
}

QList<QRgb> TCTLImageList::ImagePalette(int list)
{
    const TCTLImageListItem* item = Item(list);
    return item ? item->Strip().colorTable() : QList<QRgb>();
}

ColorRef TCTLImageList::TransparentColor(int list, int image)
{
    const TCTLImageListItem* item = Item(list);
    return item ? item->TransparentColor(image) : clWhite;
}

ColorRef TCTLImageList::PixelAt(QPoint point, int list, int image)
{
    const TCTLImageListItem* item = Item(list);
    return item ? item->PixelAt(image, point) : clWhite;
}

void TCTLImageList::Draw(Canvas& canvas, int x, int y, int list, int image)
{
    if (const TCTLImageListItem* item = Item(list))
        item->DrawImage(canvas, x, y, image);
}

void TCTLImageList::DrawFramed(Canvas& canvas, const Rect& rect, unsigned flags, int list, int image,
                               Rect* out)
{
    if (const TCTLImageListItem* item = Item(list))
        item->DrawImageFramed(canvas, rect, flags, image, out);
    else if (out)
        *out = Rect{};
}

void TCTLImageList::DrawStretched(Canvas& canvas, const Rect& rect, unsigned flags, quint32 clipOffset,
                                  ColorRef colour, int list, int image)
{
    if (const TCTLImageListItem* item = Item(list))
        item->DrawImageStretched(canvas, rect, flags, clipOffset, colour, image);
}
