// Outside bytes as one image-list item: what reads must draw, write and read
// back to the same strips.
#include "controls/ctl_draw.h"
#include "controls/ctl_image_list.h"
#include "platform/gdi_draw.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    in.open(QIODevice::ReadOnly);
    TCTLImageListItem item;
    try {
        item.ReadItem(in);
    } catch (const ECTLDataError&) {
        // A refused item must stay empty, so a failed read leaves nothing half-read behind.
        if (!item.IsEmptyItem())
            std::abort();
        return 0;
    }
    if (item.UsedWidth() > TCTLImageListItem::kMaxStripWidth || item.Width() <= 0 || item.Height() <= 0)
        std::abort();
    // The strip and its mask decode within one read's budget.
    const qint64 pixels = qint64(item.Strip().width()) * item.Strip().height() +
                          (item.Masked() ? qint64(item.MaskStrip().width()) * item.MaskStrip().height() : 0);
    if (pixels > ctl::kMaxDecodedPixels)
        std::abort();

    // Every drawing call runs in each of four drawing styles on a 32 by 32 bitmap; style 1 also
    // uses clNone as the background colour.
    QImage target = platform::gdi::makeBitmap(32, 32);
    {
        platform::gdi::Canvas canvas(target);
        for (quint8 style = 0; style < 4; ++style) {
            item.SetDrawingStyle(style);
            item.SetBkColor(style == 1 ? platform::gdi::clNone : platform::gdi::RGB(1, 2, 3));
            item.SetBlendColor(platform::gdi::RGB(4, 5, 6));
            // Indexes run from -1 up to the smaller of the image count and three, so out-of-range
            // indexes reach the drawing calls too: with two images, -1, 0, 1 and 2 are drawn, and
            // -1 and 2 lie outside.
            for (int i = -1; i <= std::min(item.ImageCount(), 3); ++i) {
                item.DrawImage(canvas, 0, 0, i);
                platform::gdi::Rect out;
                item.DrawImageFramed(canvas, {1, 1, 30, 30}, dpCenter | dpTransparent, i, &out);
                item.DrawImageStretched(canvas, {0, 0, 32, 20}, dpStretch | dpClip, 0x00030003, 0, i);
            }
        }
    }

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    item.WriteItem(out);
    QBuffer again;
    again.setData(out.data());
    again.open(QIODevice::ReadOnly);
    TCTLImageListItem back;
    // The written item is read back outside any try, so a throw on reading its own output ends the
    // run; the image count and strip size must match.
    back.ReadItem(again);
    if (back.ImageCount() != item.ImageCount() || back.Strip().size() != item.Strip().size())
        std::abort();
    return 0;
}
