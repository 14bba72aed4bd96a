/*
 * Wraps strings, waves and bitmaps as container list items that share one stream layout: each
 * ReadItem and WriteItem pair starts with a header, and the kDataBit that HeaderFlags sets only
 * for a non-empty item decides whether a payload follows. TCTLBitmapList exposes its items through
 * an image interface in which the list index picks an item and the image index is ignored, so each
 * item supplies at most one image. A bitmap item whose image is null is filled lazily from the
 * container's source on access through Bitmap(), and each of the list's image queries and drawing
 * methods goes through that path.
 */
#include "controls/ctl_lists.h"

#include "controls/ctl_draw.h"
#include "platform/gdi_draw.h"
#include <QFile>
#include <QFileInfo>

using namespace ctl;
using platform::gdi::ColorRef;

// Reads one pixel as a GDI colour; a point outside the image, which includes every point of a null
// image, yields 0xFFFFFFFF instead of a colour.
ColorRef BitmapPixel(const QImage& bitmap, QPoint point)
{
    if (!bitmap.valid(point))
        return 0xFFFFFFFF;
    return platform::gdi::fromQColor(bitmap.pixelColor(point));
}

// --- string list -----------------------------------------------------------

void TCTLStringListItem::SetItems(const QStringList& lines)
{
    items_ = lines;
    NotifyChange();
}

void TCTLStringListItem::ClearListItem()
{
    items_.clear();
}

void TCTLStringListItem::ReadItem(QIODevice& dev)
{
    const quint8 flags = ReadHeader(dev);
    // A header without kDataBit means no payload was written, so the list is cleared rather than
    // keeping lines from an earlier read.
    if (flags & kDataBit)
        items_ = ReadStringListEntry(dev, Compressed());
    else
        items_.clear();
}

void TCTLStringListItem::WriteItem(QIODevice& dev) const
{
    WriteHeader(dev);
    if (!IsEmptyItem())
        WriteStringListEntry(dev, items_, Compressed());
}

quint8 TCTLStringListItem::HeaderFlags() const
{
    // kDataBit is set only for a non-empty item; together with WriteItem's IsEmptyItem test this
    // keeps header and payload consistent, e.g. an empty list writes the header alone.
    return TCTLListItem::HeaderFlags() | (IsEmptyItem() ? 0 : kDataBit);
}

bool TCTLStringListItem::Assign(const TCTLListItem& source)
{
    // qobject_cast yields null for a source of any other item type, so Assign reports false and
    // leaves this item untouched.
    const auto* other = qobject_cast<const TCTLStringListItem*>(&source);
    if (!other)
        return false;
    CopyHeader(*other);
    items_ = other->items_;
    NotifyChange();
    return true;
}

TCTLStringListItem* TCTLStringList::Item(int index) const
{
    return static_cast<TCTLStringListItem*>(ItemAt(index));
}

// --- wave list -------------------------------------------------------------

TCTLWaveListItem::TCTLWaveListItem(TCTLCustomContainer* owner)
    : TCTLListItem(owner), wave_(new TCTLWave(this))
{
    wave_->OnChange = [this](QObject*) { NotifyChange(); };
}

void TCTLWaveListItem::ClearListItem()
{
    wave_->SetWaveData(std::nullopt);
}

void TCTLWaveListItem::ReadItem(QIODevice& dev)
{
    const quint8 flags = ReadHeader(dev);
    if (flags & kDataBit)
        wave_->ReadEntry(dev, Compressed());
    else
        wave_->SetWaveData(std::nullopt);
}

void TCTLWaveListItem::WriteItem(QIODevice& dev) const
{
    WriteHeader(dev);
    // The data follows exactly when the header says so.
    if (!IsEmptyItem())
        wave_->WriteEntry(dev, Compressed());
}

quint8 TCTLWaveListItem::HeaderFlags() const
{
    return TCTLListItem::HeaderFlags() | (IsEmptyItem() ? 0 : kDataBit);
}

bool TCTLWaveListItem::Assign(const TCTLListItem& source)
{
    const auto* other = qobject_cast<const TCTLWaveListItem*>(&source);
    if (!other)
        return false;
    SuspendChanges();
    CopyHeader(*other);
    wave_->Assign(other->wave_);
    ResumeChanges(true);
    return true;
}

TCTLWaveListItem* TCTLWaveList::Item(int index) const
{
    return static_cast<TCTLWaveListItem*>(ItemAt(index));
}

// --- bitmap list -----------------------------------------------------------

const QImage& TCTLBitmapListItem::Bitmap()
{
    const TCTLCustomContainer* list = Container();
    // Only a null image triggers LoadBitmap, and only when the container has a non-zero SourceKind
    // and is neither designing nor loading; a failed load leaves bitmap_ null, so the next call
    // tries again.
    if (bitmap_.isNull() && list && list->SourceKind() != 0 && !list->IsDesigning() && !list->IsLoading())
        LoadBitmap();
    return bitmap_;
}

void TCTLBitmapListItem::SetBitmap(const QImage& bitmap)
{
    bitmap_ = bitmap;
    NotifyChange();
}

void TCTLBitmapListItem::SetPixelFormat(TCTLSavePixelFormat v)
{
    if (v == pixelFormat_)
        return;
    pixelFormat_ = v;
    NotifyChange();
}

QString TCTLBitmapListItem::BitmapFilePath() const
{
    const TCTLCustomContainer* list = Container();
    if (!list)
        return {};
    const QString name = list->SourceFileName();
    // With ppFixed the directory comes from the source file name itself, otherwise from
    // PathPrefixDirectory. The name is the first three characters of the source's file part, then
    // Ident() and .bmp: if ExtractFileName gives pictures.lst and Ident is 7, the result ends in
    // pic7.bmp.
    const QString dir = list->PathPrefix() == ppFixed ? QFileInfo(name).path() + QLatin1Char('/')
                                                      : PathPrefixDirectory(list->PathPrefix(), true);
    return dir + ExtractFileName(name).left(3) + QString::number(Ident()) + QStringLiteral(".bmp");
}

bool TCTLBitmapListItem::LoadBitmap()
{
    // Only a TCTLBitmapList container can supply a source; any other container, or none, makes the
    // load fail.
    const auto* list = qobject_cast<const TCTLBitmapList*>(Container());
    if (!list)
        return false;
    QImage loaded;
    try {
        // Each SourceKind reads differently: 1 takes the item with this Ident from the container
        // file at SourceFilePath, 2 reads Ident.bmp from kBitmapResourceDir, 3 and 4 read at most
        // kMaxBmpFileBytes from BitmapFilePath; any other kind loads nothing.
        switch (list->SourceKind()) {
        case 1: {
            TCTLBitmapListItem fromFile;
            if (LoadContainerItem(list->SourceFilePath(), ctBitmapList, nullptr, Ident(), fromFile))
                loaded = fromFile.bitmap_;
            break;
        }
        case 2: {
            QFile res(QStringLiteral("%1/%2.bmp").arg(QLatin1String(kBitmapResourceDir)).arg(Ident()));
            if (res.open(QIODevice::ReadOnly))
                loaded = LoadBmpFile(res.readAll());
            break;
        }
        case 3:
        case 4: {
            loaded = LoadBmpFile(ReadBoundedFile(BitmapFilePath(), kMaxBmpFileBytes));
            break;
        }
        default:
            break;
        }
    } catch (const ECTLDataError& e) {
        // Only ECTLDataError is caught here; it is logged and the load reports failure, while
        // other exceptions reach the caller.
        qWarning("%s", e.what());
        return false;
    }
    if (loaded.isNull())
        return false;
    SuspendChanges();
    bitmap_ = loaded;
    ResumeChanges(false);
    return true;
}

void TCTLBitmapListItem::ClearListItem()
{
    bitmap_ = QImage();
}

void TCTLBitmapListItem::ReadItem(QIODevice& dev)
{
    const quint8 flags = ReadHeader(dev);
    // The pixel format travels in the header flags, the counterpart of PixelFormatFlag in
    // HeaderFlags. Without kDataBit, bitmap_ keeps whatever it held before.
    pixelFormat_ = PixelFormatFromFlags(flags);
    if (flags & kDataBit) {
        const DecodeBudget budget;
        bitmap_ = ReadBitmapEntry(dev, Compressed());
    }
}

void TCTLBitmapListItem::WriteItem(QIODevice& dev) const
{
    WriteHeader(dev);
    if (!IsEmptyItem())
        WriteBitmapEntry(dev, bitmap_, PixelFormatColorCount(pixelFormat_), Compressed());
}

quint8 TCTLBitmapListItem::HeaderFlags() const
{
    return TCTLListItem::HeaderFlags() | (IsEmptyItem() ? 0 : kDataBit) | PixelFormatFlag(pixelFormat_);
}

bool TCTLBitmapListItem::Assign(const TCTLListItem& source)
{
    auto* other = qobject_cast<TCTLBitmapListItem*>(const_cast<TCTLListItem*>(&source));
    if (!other)
        return false;
    CopyHeader(*other);
    // Reading through Bitmap() rather than the field lets a source item that has not loaded its
    // image yet load it before the copy.
    bitmap_ = other->Bitmap();
    pixelFormat_ = other->pixelFormat_;
    NotifyChange();
    return true;
}

TCTLBitmapListItem* TCTLBitmapList::Item(int index) const
{
    return static_cast<TCTLBitmapListItem*>(ItemAt(index));
}

QString TCTLBitmapList::SourceFilePath() const
{
    if (PathPrefix() == ppFixed)
        return SourceFileName();
    return PathPrefixDirectory(PathPrefix(), true) + ExtractFileName(SourceFileName());
}

const QImage* TCTLBitmapList::loadedBitmap(int list) const
{
    // The list argument picks an item; a missing item gives null, and a returned image may still
    // be null when nothing is stored or loadable.
    TCTLBitmapListItem* item = Item(list);
    return item ? &item->Bitmap() : nullptr;
}

QImage* TCTLBitmapList::ImageCanvas(int list)
{
    return const_cast<QImage*>(loadedBitmap(list));
}

QRect TCTLBitmapList::ImageRect(int list, int)
{
    const QImage* b = loadedBitmap(list);
    return b ? QRect(QPoint(0, 0), b->size()) : QRect();
}

int TCTLBitmapList::ImageSize(int list, int which)
{
    // which 0 gives the width and 1 the height; any other value, or a missing item, gives 0.
    const QImage* b = loadedBitmap(list);
    if (!b || (which != 0 && which != 1))
        return 0;
    return which == 0 ? b->width() : b->height();
}

int TCTLBitmapList::ImageCount(int list)
{
    const QImage* b = loadedBitmap(list);
    // One image per item, so the count is 1 for a non-null bitmap and 0 otherwise; IsValidIndex
    // builds on this.
    return b && !b->isNull() ? 1 : 0;
}

bool TCTLBitmapList::IsValidIndex(int list, int)
{
    return ImageCount(list) == 1;
}

void TCTLBitmapList::GetImageBitmap(int list, int, QImage* bitmap)
{
    const QImage* b = loadedBitmap(list);
    if (b && bitmap)
        *bitmap = *b;
}

QList<QRgb> TCTLBitmapList::ImagePalette(int list)
{
    const QImage* b = loadedBitmap(list);
    return b ? b->colorTable() : QList<QRgb>();
}

ColorRef TCTLBitmapList::TransparentColor(int list, int)
{
    // The bottom-left pixel serves as the transparent colour, e.g. row 31 of a 32-pixel-high
    // image; white is used when there is no image.
    const QImage* b = loadedBitmap(list);
    if (!b || b->isNull())
        return platform::gdi::clWhite;
    return BitmapPixel(*b, QPoint(0, b->height() - 1));
}

ColorRef TCTLBitmapList::PixelAt(QPoint point, int list, int)
{
    const QImage* b = loadedBitmap(list);
    return b ? BitmapPixel(*b, point) : platform::gdi::clWhite;
}

void TCTLBitmapList::Draw(platform::gdi::Canvas& canvas, int x, int y, int list, int)
{
    const QImage* b = loadedBitmap(list);
    if (b && !b->isNull())
        canvas.bitBlt(x, y, b->width(), b->height(), *b, 0, 0);
}

void TCTLBitmapList::DrawFramed(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect,
                                unsigned flags, int list, int image, platform::gdi::Rect* out)
{
    const QImage* b = loadedBitmap(list);
    if (b && !b->isNull())
        DrawBitmapInRect(canvas, rect, b, flags, TransparentColor(list, image), out);
    else if (out)
        *out = platform::gdi::Rect{};
}

void TCTLBitmapList::DrawStretched(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect,
                                   unsigned flags, quint32 clipOffset, ColorRef colour, int list, int)
{
    const QImage* b = loadedBitmap(list);
    if (b && !b->isNull())
        DrawBitmap(canvas, rect, b, flags, clipOffset, colour);
}
