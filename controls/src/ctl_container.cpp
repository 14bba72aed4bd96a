/*
 * Keeps an ordered list of list items that the container owns. It saves and loads the list as a
 * counted binary stream, optionally preceded by a table of item offsets, and as a file that starts
 * with a type-specific signature. A change to an item reaches the container's OnChange callback
 * through NotifyChangeFrom, unless the item or the container has changes suspended or is loading.
 * Bulk operations (Assign, CopyItems, LoadFromStream) suspend item notification during the
 * per-item work and report the container change at the end. Items are parented to the container
 * and deleted by it in Clear and in the destructor.
 */
#include "controls/ctl_container.h"

#include "platform/safe_file.h"

#include <QBuffer>

using namespace ctl;

TCTLListItem::TCTLListItem(TCTLCustomContainer* owner) : TCTLCustomComponent(owner) {}

void TCTLListItem::SetDescription(const QString& v)
{
    if (v == description_)
        return;
    description_ = v;
    NotifyChange();
}

void TCTLListItem::SetIdent(quint16 v)
{
    if (v == ident_)
        return;
    ident_ = v;
    NotifyChange();
}

void TCTLListItem::SetCompressed(bool v)
{
    if (v == compressed_)
        return;
    compressed_ = v;
    NotifyChange();
}

TCTLCustomContainer* TCTLListItem::Container() const
{
    return qobject_cast<TCTLCustomContainer*>(parent());
}

// Derives the flag byte from the current state, so an empty description and an ident of 0 are
// never written. Example: compressed, description "x" and ident 0 give kCompressedBit |
// kDescriptionBit, and WriteHeader then emits only the flag byte and the text.
quint8 TCTLListItem::HeaderFlags() const
{
    quint8 flags = 0;
    if (compressed_)
        flags |= kCompressedBit;
    if (!description_.isEmpty())
        flags |= kDescriptionBit;
    if (ident_ != 0)
        flags |= kIdentBit;
    return flags;
}

// Copies only the header fields and always reports success. The notification is dropped when the
// item has changes suspended, as it does during CopyItems.
bool TCTLListItem::Assign(const TCTLListItem& source)
{
    CopyHeader(source);
    NotifyChange();
    return true;
}

// Raw field copy with no notification, used by Assign.
void TCTLListItem::CopyHeader(const TCTLListItem& other)
{
    compressed_ = other.compressed_;
    description_ = other.description_;
    ident_ = other.ident_;
}

// Mirrors WriteHeader: each optional field is read only when its flag bit is set. Absent fields
// are reset to empty or 0, so no value from before the read survives. The ident is stored as a
// 32-bit integer and truncated to 16 bits here.
quint8 TCTLListItem::ReadHeader(QIODevice& dev)
{
    const quint8 flags = ReadByte(dev);
    compressed_ = (flags & kCompressedBit) != 0;
    description_ = (flags & kDescriptionBit) ? ReadShortText(dev) : QString();
    ident_ = (flags & kIdentBit) ? static_cast<quint16>(ReadInt32(dev)) : 0;
    return flags;
}

void TCTLListItem::WriteHeader(QIODevice& dev) const
{
    const quint8 flags = HeaderFlags();
    WriteByte(dev, flags);
    if (flags & kDescriptionBit)
        WriteShortText(dev, description_);
    if (flags & kIdentBit)
        WriteInt32(dev, ident_);
}

// Reports the change to the component first, then to the owning container if the parent is one.
// The container may still drop it in NotifyChangeFrom.
void TCTLListItem::NotifyChange()
{
    if (ChangesSuspended())
        return;
    TCTLCustomComponent::NotifyChange();
    if (TCTLCustomContainer* c = Container())
        c->NotifyChangeFrom(this);
}

TCTLCustomContainer::TCTLCustomContainer(QObject* owner) : TCTLBaseController(owner) {}

// The container owns every item, whether it was created here or passed to AddItem.
TCTLCustomContainer::~TCTLCustomContainer()
{
    qDeleteAll(items_);
}

// Out-of-range indexes, negative ones included, yield nullptr.
TCTLListItem* TCTLCustomContainer::ItemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// A null item makes the container create one of its own item type. Returns the new item's index,
// which is the list size minus one.
int TCTLCustomContainer::AddItem(TCTLListItem* item)
{
    if (!item)
        item = CreateItem();
    item->setParent(this);
    items_.append(item);
    NotifyChange();
    return static_cast<int>(items_.size() - 1);
}

void TCTLCustomContainer::Clear()
{
    // items_ is emptied before any item is deleted, so the list never holds pointers to deleted
    // items while deletion runs.
    const QList<TCTLListItem*> old = std::exchange(items_, {});
    qDeleteAll(old);
    NotifyChange();
}

void TCTLCustomContainer::CopyItems(const TCTLCustomContainer& source)
{
    for (const TCTLListItem* from : source.items_) {
        TCTLListItem* item = CreateItem();
        item->setParent(this);
        items_.append(item);
        // Suspending the new item makes its Assign skip its own notification. The container
        // reports once, after the loop.
        item->SuspendChanges();
        item->Assign(*from);
        item->ResumeChanges(false);
    }
    NotifyChange();
}

bool TCTLCustomContainer::Assign(const TCTLCustomContainer& source)
{
    if (&source == this)
        return true;
    // Accepts only a source whose class this object's class inherits, meaning the same class or a
    // base of it. Otherwise it returns false and leaves this container unchanged.
    if (!metaObject()->inherits(source.metaObject()))
        return false;
    // Suspension keeps Clear and CopyItems from each reporting a change; ResumeChanges(true)
    // closes the bracket.
    SuspendChanges();
    Clear();
    defaultCompressed_ = source.defaultCompressed_;
    CopyItems(source);
    ResumeChanges(true);
    return true;
}

void TCTLCustomContainer::LoadFromStream(QIODevice& dev, bool withOffsets)
{
    SuspendChanges();
    Clear();
    const DecodeBudget budget;
    try {
        const qint32 count = ReadInt32(dev);
        // Every item takes at least its header byte (and an offset).
        const qint64 perItem = withOffsets ? 5 : 1;
        // Rejects a count that cannot fit in the remaining bytes before any item is created.
        // Example: with offsets, a count of 100 needs at least 500 bytes left after the count.
        if (count < 0 || count > kMaxContainerItems || qint64(count) * perItem > BytesLeft(dev))
            throw ECTLStreamError(QStringLiteral("Nombre d'éléments incorrect"));
        // The offset table is skipped; the items are read in sequence after it.
        if (withOffsets)
            (void)ReadBytes(dev, qint64(count) * 4);
        for (qint32 i = 0; i < count; ++i) {
            TCTLListItem* item = CreateItem();
            AddItem(item);
            item->SuspendChanges();
            item->ReadItem(dev);
            item->ResumeChanges(false);
        }
    } catch (...) {
        // A failed read leaves the container empty rather than half-filled, and still ends the
        // suspension before rethrowing.
        Clear();
        ResumeChanges(true);
        throw;
    }
    ResumeChanges(true);
}

void TCTLCustomContainer::SaveToStream(QIODevice& dev, bool withOffsets) const
{
    WriteInt32(dev, static_cast<qint32>(items_.size()));
    if (!withOffsets) {
        for (const TCTLListItem* item : items_)
            item->WriteItem(dev);
        return;
    }
    // Layout with offsets is: the count, then a placeholder table with one int32 per item, then
    // the items. Each table entry is later filled with the absolute device position where its item
    // starts, so the device must be seekable.
    const qint64 table = dev.pos();
    WriteBytes(dev, QByteArray(items_.size() * 4, '\0'));
    QList<qint32> offsets;
    for (const TCTLListItem* item : items_) {
        // Each position must fit in an int32 table entry.
        if (dev.pos() > INT32_MAX)
            throw ECTLStreamError(QStringLiteral("Fichier trop long"));
        offsets.append(static_cast<qint32>(dev.pos()));
        item->WriteItem(dev);
    }
    const qint64 end = dev.pos();
    // Seek back, fill the table, then return to the end so that later writes append.
    dev.seek(table);
    for (qint32 at : offsets)
        WriteInt32(dev, at);
    dev.seek(end);
}

void TCTLCustomContainer::SaveToFile(const QString& fileName) const
{
    // The whole file is built in memory and written in one SaveFileSafely call, so an exception
    // from SaveToStream leaves nothing written by this method.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    WriteByte(file, 8);
    WriteBytes(file, ContainerMagic(ContainerType()));
    SaveToStream(file, true);
    const platform::FileWrite saved = platform::SaveFileSafely(fileName, file.data());
    if (!saved)
        throw ECTLFileError(CannotSaveText(fileName, saved.error));
}

void TCTLCustomContainer::LoadFromFile(const QString& fileName)
{
    QBuffer file;
    file.setData(ReadBoundedFile(fileName, ContainerFileMaxBytes(ContainerType())));
    file.open(QIODevice::ReadOnly);
    // The nine-byte prefix must equal the byte 8 followed by the type's magic, which is what
    // SaveToFile writes.
    const QByteArray magic = file.read(9);
    if (magic != char(8) + ContainerMagic(ContainerType()))
        throw ECTLFileError(CannotOpenText(fileName));
    LoadFromStream(file, true);
}

void TCTLCustomContainer::NotifyChangeFrom(QObject* sender)
{
    // OnChange fires only when the container is neither suspended nor loading and a callback is
    // set. The sender is the item that changed.
    if (!ChangesSuspended() && !IsLoading() && OnChange)
        OnChange(sender);
}

bool TCTLCustomImageList::Assign(const TCTLCustomContainer& source)
{
    if (!TCTLCustomContainer::Assign(source))
        return false;
    // The pixel format is copied only when the source is exactly this class. A source of a base
    // class still has its items copied.
    if (source.metaObject() == metaObject())
        defaultPixelFormat_ = static_cast<const TCTLCustomImageList&>(source).DefaultPixelFormat();
    return true;
}
