// Outside bytes as a container file of the control library: the header and
// offsets, every list type's stream, and single items by index.
#include "controls/ctl_global_container.h"

#include <QBuffer>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

// Pixels an image or bitmap list holds once loaded.
qint64 decodedPixels(const TCTLImageList& list)
{
    // Adds width times height of each item's strip, plus its mask strip when the item is masked,
    // in 64 bits so large strips cannot overflow int.
    qint64 n = 0;
    for (int i = 0; i < list.ItemCount(); ++i) {
        const TCTLImageListItem* item = list.Item(i);
        n += qint64(item->Strip().width()) * item->Strip().height();
        if (item->Masked())
            n += qint64(item->MaskStrip().width()) * item->MaskStrip().height();
    }
    return n;
}

qint64 decodedPixels(const TCTLBitmapList& list)
{
    qint64 n = 0;
    for (int i = 0; i < list.ItemCount(); ++i) {
        const QImage& b = list.Item(i)->LoadedBitmap();
        n += qint64(b.width()) * b.height();
    }
    return n;
}

// String and wave lists hold no pixels, so they count as zero and never trip the pixel bound.
template <typename List> qint64 decodedPixels(const List&)
{
    return 0;
}

template <typename List> void loadAs(const QByteArray& bytes, bool withOffsets)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    // The list stream starts nine bytes in, or at the end of a shorter input.
    if (!in.seek(std::min<qsizetype>(9, bytes.size())))
        return;
    List list;
    try {
        list.LoadFromStream(in, withOffsets);
        // One file decodes to a bounded number of pixels.
        if (decodedPixels(list) > ctl::kMaxDecodedPixels)
            std::abort();
        // What loads saves again.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // A throw from saving reaches the same catch, where a list that had loaded items aborts.
        list.SaveToStream(out, true);
    } catch (const ECTLDataError&) {
        // Nothing half-loaded.
        if (list.ItemCount() != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Each list type is tried with and without offsets on the same bytes, eight loads per input.
    for (bool withOffsets : {true, false}) {
        loadAs<TCTLStringList>(bytes, withOffsets);
        loadAs<TCTLWaveList>(bytes, withOffsets);
        loadAs<TCTLBitmapList>(bytes, withOffsets);
        loadAs<TCTLImageList>(bytes, withOffsets);
    }

    // The same bytes as a file, read item by item.
    static const int fd = memfd_create("container", 0);
    // The memfd is created once and reused; truncating to zero before each write drops bytes left
    // over from a longer earlier input.
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    // The path through /proc/self/fd lets the readers that take a file name open the in-memory
    // file.
    const QString name = QStringLiteral("/proc/self/fd/%1").arg(fd);
    try {
        QList<qint32> offsets;
        qint32 count = 0;
        const TCTLContainerType type = ctl::ReadContainerHeader(name, &offsets, count);
        // At most eight items are loaded, each in its own try, so one refused item does not stop
        // the rest.
        for (int i = 0; i < std::min<qsizetype>(offsets.size(), 8); ++i) {
            try {
                if (type == ctStringList) {
                    TCTLStringListItem item;
                    (void)ctl::LoadContainerItem(name, type, &offsets, i, item);
                } else if (type == ctWaveList) {
                    // Wave items are loaded without the offsets list.
                    TCTLWaveListItem item;
                    (void)ctl::LoadContainerItem(name, type, nullptr, i, item);
                } else if (type == ctImageList) {
                    TCTLImageListItem item;
                    (void)ctl::LoadContainerItem(name, type, &offsets, i, item);
                } else {
                    // Any other type, known or not, is loaded as a bitmap item.
                    TCTLBitmapListItem item;
                    (void)ctl::LoadContainerItem(name, type, &offsets, i, item);
                }
            } catch (const ECTLDataError&) {
            }
        }
    } catch (const ECTLDataError&) {
    }
    return 0;
}
