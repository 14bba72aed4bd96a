#pragma once

#include "controls/ctl_base.h"
#include "controls/ctl_streams.h"
#include "controls/ctl_utils.h"
#include "platform/gdi_colour.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class QIODevice;

namespace platform::gdi
{
class Canvas;
struct Rect;
} // namespace platform::gdi
class TCTLCustomContainer;

// One item of a container: a description, a number and the compressed flag,
// written in front of the item's data as its header.
class TCTLListItem : public TCTLCustomComponent
{
    Q_OBJECT

public:
    // Header flag bits.
    static constexpr quint8 kCompressedBit = 0x01;
    static constexpr quint8 kDescriptionBit = 0x02;
    static constexpr quint8 kIdentBit = 0x04;
    static constexpr quint8 kDataBit = 0x08;

    explicit TCTLListItem(TCTLCustomContainer* owner = nullptr);

    [[nodiscard]] const QString& Description() const { return description_; }
    void SetDescription(const QString& v);
    [[nodiscard]] quint16 Ident() const { return ident_; }
    void SetIdent(quint16 v);
    [[nodiscard]] bool Compressed() const { return compressed_; }
    void SetCompressed(bool v);

    // The container that owns the item, if any.
    [[nodiscard]] TCTLCustomContainer* Container() const;

    virtual void ClearListItem() {}
    [[nodiscard]] virtual bool IsEmptyItem() const { return false; }
    // Reads the item (header and data) at the device's position; damaged
    // data throws ECTLDataError.
    virtual void ReadItem(QIODevice& dev) { ReadHeader(dev); }
    virtual void WriteItem(QIODevice& dev) const { WriteHeader(dev); }
    [[nodiscard]] virtual quint8 HeaderFlags() const;
    // Copies the other item's header and data; false when it is of a kind
    // this item cannot take.
    virtual bool Assign(const TCTLListItem& source);

    void CopyHeader(const TCTLListItem& other);
    quint8 ReadHeader(QIODevice& dev);
    void WriteHeader(QIODevice& dev) const;

    // The item's own notification, then the container's with the item as Sender.
    void NotifyChange() override;

private:
    QString description_;
    quint16 ident_ = 0;
    bool compressed_ = false;
};

// A component owning a list of items of one class, saved to and loaded from
// a container file (magic, count, offsets, items).
class TCTLCustomContainer : public TCTLBaseController
{
    Q_OBJECT

public:
    explicit TCTLCustomContainer(QObject* owner = nullptr);
    ~TCTLCustomContainer() override;

    [[nodiscard]] virtual TCTLContainerType ContainerType() const = 0;

    [[nodiscard]] bool DefaultCompressed() const { return defaultCompressed_; }
    void SetDefaultCompressed(bool v) { defaultCompressed_ = v; }
    [[nodiscard]] TCTLPathPrefix PathPrefix() const { return pathPrefix_; }
    void SetPathPrefix(TCTLPathPrefix v) { pathPrefix_ = v; }
    // Where items come from: 0 memory; bitmap lists also know 1 container
    // file, 2 resources, 3 library file, 4 single bitmap files.
    [[nodiscard]] quint8 SourceKind() const { return sourceKind_; }
    void SetSourceKind(quint8 v) { sourceKind_ = v; }
    [[nodiscard]] const QString& SourceFileName() const { return sourceFileName_; }
    void SetSourceFileName(const QString& v) { sourceFileName_ = v; }

    [[nodiscard]] int ItemCount() const { return static_cast<int>(items_.size()); }
    [[nodiscard]] bool IsEmpty() const { return items_.isEmpty(); }
    // nullptr for an index out of range.
    [[nodiscard]] TCTLListItem* ItemAt(int index) const;
    [[nodiscard]] int IndexOf(const TCTLListItem* item) const
    {
        return static_cast<int>(items_.indexOf(item));
    }

    // Appends the item (a new one of the container's class when nullptr),
    // which the container then owns; returns its index.
    int AddItem(TCTLListItem* item = nullptr);
    void Clear();
    void CopyItems(const TCTLCustomContainer& source);
    // Takes the source's items and settings when the source is of this
    // class or an ancestor of it; false otherwise.
    virtual bool Assign(const TCTLCustomContainer& source);

    // From the count on; damaged data, or more than kMaxContainerItems items,
    // throws ECTLDataError and leaves the container empty.
    virtual void LoadFromStream(QIODevice& dev, bool withOffsets);
    virtual void SaveToStream(QIODevice& dev, bool withOffsets) const;
    // Whole container files: the magic of the container type, then the
    // stream with offsets. A file of another type, or one that is not a
    // regular file of at most ContainerFileMaxBytes, throws ECTLFileError
    // (opened without blocking, nothing read then).
    void SaveToFile(const QString& fileName) const;
    void LoadFromFile(const QString& fileName);

    // The container's OnChange with the given Sender (an item that changed).
    void NotifyChangeFrom(QObject* sender);

protected:
    // A new item of the container's class, owned by the container.
    [[nodiscard]] virtual TCTLListItem* CreateItem() = 0;

private:
    bool defaultCompressed_ = false;
    TCTLPathPrefix pathPrefix_ = ppProgram;
    quint8 sourceKind_ = 0;
    QString sourceFileName_;
    QList<TCTLListItem*> items_; // owned (children)
};

// A container whose items are images, addressed by list index and image index.
class TCTLCustomImageList : public TCTLCustomContainer
{
    Q_OBJECT

public:
    using TCTLCustomContainer::TCTLCustomContainer;

    [[nodiscard]] TCTLSavePixelFormat DefaultPixelFormat() const { return defaultPixelFormat_; }
    void SetDefaultPixelFormat(TCTLSavePixelFormat v) { defaultPixelFormat_ = v; }
    bool Assign(const TCTLCustomContainer& source) override;

    // The bitmap that holds the item's images (nullptr out of range).
    [[nodiscard]] virtual QImage* ImageCanvas(int list) = 0;
    [[nodiscard]] virtual QRect ImageRect(int list, int image) = 0;
    // which 0: width, 1: height; 0 otherwise or out of range.
    [[nodiscard]] virtual int ImageSize(int list, int which) = 0;
    [[nodiscard]] virtual int ImageCount(int list) = 0;
    [[nodiscard]] virtual bool IsValidIndex(int list, int image) = 0;
    virtual void GetImageBitmap(int list, int image, QImage* bitmap) = 0;
    [[nodiscard]] virtual bool IsMasked(int list) = 0;
    [[nodiscard]] virtual QList<QRgb> ImagePalette(int list) = 0;
    [[nodiscard]] virtual platform::gdi::ColorRef TransparentColor(int list, int image) = 0;
    [[nodiscard]] virtual platform::gdi::ColorRef PixelAt(QPoint point, int list, int image) = 0;
    virtual void Draw(platform::gdi::Canvas& canvas, int x, int y, int list, int image) = 0;
    // The image placed in the rectangle by the picture flags (DrawPicture);
    // out receives the placed rectangle.
    virtual void DrawFramed(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect, unsigned flags,
                            int list, int image, platform::gdi::Rect* out) = 0;
    // The image through DrawBitmapClipped, with its clip offset and colour.
    virtual void DrawStretched(platform::gdi::Canvas& canvas, const platform::gdi::Rect& rect, unsigned flags,
                               quint32 clipOffset, platform::gdi::ColorRef colour, int list, int image) = 0;

private:
    TCTLSavePixelFormat defaultPixelFormat_ = spfDefault;
};
