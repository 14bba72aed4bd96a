#pragma once

#include "controls/ctl_container.h"
#include "controls/ctl_wave.h"

#include <QImage>
#include <QStringList>

// The directory of the Qt resources that stand in for the program's bitmap
// resources: a bitmap with the numeric id n is "<dir>/<n>.bmp".
inline constexpr char kBitmapResourceDir[] = ":/bitmaps";

// Item of a string list: lines of text.
class TCTLStringListItem : public TCTLListItem
{
    Q_OBJECT

public:
    using TCTLListItem::TCTLListItem;

    [[nodiscard]] const QStringList& Items() const { return items_; }
    void SetItems(const QStringList& lines);

    void ClearListItem() override;
    [[nodiscard]] bool IsEmptyItem() const override { return items_.isEmpty(); }
    void ReadItem(QIODevice& dev) override;
    void WriteItem(QIODevice& dev) const override;
    [[nodiscard]] quint8 HeaderFlags() const override;
    bool Assign(const TCTLListItem& source) override;

private:
    QStringList items_;
};

// Item of a wave list: one sound.
class TCTLWaveListItem : public TCTLListItem
{
    Q_OBJECT

public:
    explicit TCTLWaveListItem(TCTLCustomContainer* owner = nullptr);

    [[nodiscard]] TCTLWave* Wave() const { return wave_; }

    void ClearListItem() override;
    [[nodiscard]] bool IsEmptyItem() const override { return wave_->IsEmpty(); }
    void ReadItem(QIODevice& dev) override;
    void WriteItem(QIODevice& dev) const override;
    [[nodiscard]] quint8 HeaderFlags() const override;
    bool Assign(const TCTLListItem& source) override;

private:
    TCTLWave* wave_; // owned (child)
};

// Item of a bitmap list: one bitmap, loaded on first use from where the
// list's source kind says.
class TCTLBitmapListItem : public TCTLListItem
{
    Q_OBJECT

public:
    using TCTLListItem::TCTLListItem;

    // The bitmap, loaded first when it is empty and the list keeps its
    // bitmaps outside memory.
    [[nodiscard]] const QImage& Bitmap();
    // The bitmap as it is, without loading.
    [[nodiscard]] const QImage& LoadedBitmap() const { return bitmap_; }
    void SetBitmap(const QImage& bitmap);
    [[nodiscard]] TCTLSavePixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TCTLSavePixelFormat v);
    // Loads the bitmap from the list's source; false when nothing could be
    // loaded (the bitmap stays empty). Files are read only when they are
    // regular files within their bound (ContainerFileMaxBytes,
    // kMaxBmpFileBytes), opened without blocking.
    bool LoadBitmap();
    // Path of the single bitmap file of the item (source kinds 3 and 4).
    [[nodiscard]] QString BitmapFilePath() const;

    void ClearListItem() override;
    [[nodiscard]] bool IsEmptyItem() const override { return bitmap_.isNull(); }
    void ReadItem(QIODevice& dev) override;
    void WriteItem(QIODevice& dev) const override;
    [[nodiscard]] quint8 HeaderFlags() const override;
    bool Assign(const TCTLListItem& source) override;

private:
    QImage bitmap_;
    TCTLSavePixelFormat pixelFormat_ = spfDefault;
};

class TCTLStringList : public TCTLCustomContainer
{
    Q_OBJECT

public:
    using TCTLCustomContainer::TCTLCustomContainer;
    [[nodiscard]] TCTLContainerType ContainerType() const override { return ctStringList; }
    [[nodiscard]] TCTLStringListItem* Item(int index) const;

protected:
    [[nodiscard]] TCTLListItem* CreateItem() override { return new TCTLStringListItem(this); }
};

class TCTLWaveList : public TCTLCustomContainer
{
    Q_OBJECT

public:
    using TCTLCustomContainer::TCTLCustomContainer;
    [[nodiscard]] TCTLContainerType ContainerType() const override { return ctWaveList; }
    [[nodiscard]] TCTLWaveListItem* Item(int index) const;

protected:
    [[nodiscard]] TCTLListItem* CreateItem() override { return new TCTLWaveListItem(this); }
};

// A bitmap list serves its bitmaps as an image list of one image per item.
class TCTLBitmapList : public TCTLCustomImageList
{
    Q_OBJECT

public:
    using TCTLCustomImageList::TCTLCustomImageList;
    [[nodiscard]] TCTLContainerType ContainerType() const override { return ctBitmapList; }
    [[nodiscard]] TCTLBitmapListItem* Item(int index) const;
    [[nodiscard]] int CurrentIndex() const { return currentIndex_; }
    void SetCurrentIndex(int v) { currentIndex_ = v; }
    // Full path of the list's container file (source kind 1).
    [[nodiscard]] QString SourceFilePath() const;

    [[nodiscard]] QImage* ImageCanvas(int list) override;
    [[nodiscard]] QRect ImageRect(int list, int image) override;
    [[nodiscard]] int ImageSize(int list, int which) override;
    [[nodiscard]] int ImageCount(int list) override;
    [[nodiscard]] bool IsValidIndex(int list, int image) override;
    void GetImageBitmap(int list, int image, QImage* bitmap) override;
    [[nodiscard]] bool IsMasked(int) override { return false; }
    [[nodiscard]] QList<QRgb> ImagePalette(int list) override;
    [[nodiscard]] platform::gdi::ColorRef TransparentColor(int list, int image) override;
    [[nodiscard]] platform::gdi::ColorRef PixelAt(QPoint point, int list, int image) override;
    void Draw(platform::gdi::Canvas& canvas, int x, int y, int list, int image) override;
    void DrawFramed(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect, unsigned flags, int list,
                    int image, platform::gdi::Rect* out) override;
    void DrawStretched(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect, unsigned flags,
                       quint32 clipOffset, platform::gdi::ColorRef colour, int list, int image) override;

protected:
    [[nodiscard]] TCTLListItem* CreateItem() override { return new TCTLBitmapListItem(this); }

private:
    // The item's bitmap, loaded; nullptr for a bad index.
    [[nodiscard]] const QImage* loadedBitmap(int list) const;
    int currentIndex_ = 0;
};

// Colour value of a pixel of a bitmap (0xFFFFFFFF outside it).
[[nodiscard]] platform::gdi::ColorRef BitmapPixel(const QImage& bitmap, QPoint point);
