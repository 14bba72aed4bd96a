/*
 * Pixel helpers for skin bitmaps: transforms that first convert the image to packed 24-bit RGB and
 * then write the result back into the caller's QImage, colour blending and saturation measures,
 * and a ring cache of colour ramps for painting gradients. The cache is a single process-wide
 * instance reached through gradientCache(). The free FindGradient, BuildGradient and GetGradient
 * functions forward to it, and FillGradient reads its ramps from it. A slot index therefore names
 * the same ramp only until kSlots later builds reuse that slot.
 */
#include "skin/img_util.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace skin
{
namespace gdi = platform::gdi;

namespace
{

// Every pixel loop here assumes 3 bytes per pixel, and this conversion ensures it.
void to24Bits(QImage& bitmap)
{
    if (bitmap.format() != QImage::Format_RGB888)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
}

// Builds a 24-bit image of the given size from pixel (x, y) -> source pixel.
template <typename Map> void remap(QImage& bitmap, int width, int height, Map source)
{
    to24Bits(bitmap);
    QImage out(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The lambda maps each output pixel to an input pixel. Because the input was converted
            // first, 3 * x is that pixel's byte offset within the row.
            const QPoint s = source(x, y);
            const uchar* p = bitmap.constScanLine(s.y()) + 3 * s.x();
            std::copy(p, p + 3, row + 3 * x);
        }
    }
    // The new image replaces the caller's image, which is how rotations swap width and height.
    bitmap = out;
}

// A system colour becomes the current system colour whose index sits in its low byte. A plain RGB
// value passes through unchanged.
ColorRef resolved(ColorRef c)
{
    return gdi::isSystemColor(c) ? gdi::GetSysColor(static_cast<int>(c & 0xFF)) : c;
}

} // namespace

// Only exact magenta (255, 0, 255) pixels take the colour's components. All other pixels stay as
// they are.
void ReplaceMagenta(QImage& bitmap, ColorRef colour)
{
    to24Bits(bitmap);
    const uchar r = static_cast<uchar>(gdi::GetRValue(colour));
    const uchar g = static_cast<uchar>(gdi::GetGValue(colour));
    const uchar b = static_cast<uchar>(gdi::GetBValue(colour));
    for (int y = 0; y < bitmap.height(); ++y) {
        uchar* p = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x, p += 3)
            if (p[0] == 255 && p[1] == 0 && p[2] == 255) {
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    }
}

void MirrorBitmap(QImage& bitmap)
{
    const int w = bitmap.width();
    remap(bitmap, w, bitmap.height(), [w](int x, int y) { return QPoint(w - 1 - x, y); });
}

void FlipBitmap(QImage& bitmap)
{
    const int h = bitmap.height();
    remap(bitmap, bitmap.width(), h, [h](int x, int y) { return QPoint(x, h - 1 - y); });
}

// The output is height pixels wide and width pixels tall. Output pixel (x, y) reads input column w
// - 1 - y of row x.
void RotateBitmapLeft(QImage& bitmap)
{
    const int w = bitmap.width();
    remap(bitmap, bitmap.height(), w, [w](int x, int y) { return QPoint(w - 1 - y, x); });
}

void RotateBitmapRight(QImage& bitmap)
{
    const int h = bitmap.height();
    remap(bitmap, h, bitmap.width(), [h](int x, int y) { return QPoint(y, h - 1 - x); });
}

// weight is out of 100 when it is below 100, and out of 1000 otherwise, and each channel rounds to
// nearest. Example: weight 150 with red channels 128 and 255 gives (128*150 + 255*850 + 500) /
// 1000 = 236.
ColorRef BlendColors(ColorRef c1, ColorRef c2, int weight)
{
    c1 = resolved(c1);
    c2 = resolved(c2);
    const int base = weight < 100 ? 100 : 1000;
    auto mix = [&](int a, int b) { return (a * weight + b * (base - weight) + base / 2) / base; };
    return gdi::RGB(mix(gdi::GetRValue(c1), gdi::GetRValue(c2)), mix(gdi::GetGValue(c1), gdi::GetGValue(c2)),
                    mix(gdi::GetBValue(c1), gdi::GetBValue(c2)));
}

// A colour whose brightest channel is below 160 reports 200. Otherwise the result is (max - min) /
// max scaled to 0 to 255 and rounded. Example: (200, 100, 100) gives 127.5, which rounds to 128.
int ColorSaturation(ColorRef colour)
{
    const int r = gdi::GetRValue(colour);
    const int g = gdi::GetGValue(colour);
    const int b = gdi::GetBValue(colour);
    const int hi = std::max({r, g, b});
    const int lo = std::min({r, g, b});
    if (hi < 160)
        return 200;
    const double s = static_cast<double>(hi - lo) / hi;
    return static_cast<int>(std::nearbyint(s * 255));
}

// Searches from the highest slot down and returns the first ramp with the same length and end
// colours, or -1 if none matches. A length of zero or less throws SkinAssertion.
int GradientCache::FindGradient(int length, ColorRef from, ColorRef to) const
{
    if (length <= 0)
        throw SkinAssertion();
    for (int slot = kSlots - 1; slot >= 0; --slot) {
        const QList<ColorRef>& r = slots_[static_cast<size_t>(slot)];
        if (r.size() == length && r.first() == from && r.last() == to)
            return slot;
    }
    return -1;
}

// Overwrites the next slot in round-robin order and returns its index. A one-entry ramp holds the
// midpoint colour. Longer ramps step evenly with rounding, so their ends equal from and to.
// Example: length 3 with red going from 0 to 100 gives c = 2 and entries 0, 50 and 100.
int GradientCache::BuildGradient(int length, ColorRef from, ColorRef to)
{
    if (length <= 0)
        throw SkinAssertion();
    const int slot = next_;
    next_ = (next_ + 1) % kSlots;
    const int r0 = gdi::GetRValue(from);
    const int g0 = gdi::GetGValue(from);
    const int b0 = gdi::GetBValue(from);
    const int dr = gdi::GetRValue(to) - r0;
    const int dg = gdi::GetGValue(to) - g0;
    const int db = gdi::GetBValue(to) - b0;
    QList<ColorRef> ramp(length);
    if (length == 1) {
        ramp[0] = gdi::RGB(r0 + dr / 2, g0 + dg / 2, b0 + db / 2);
    } else {
        const int c = length - 1;
        for (int i = 0; i < length; ++i)
            ramp[i] =
                gdi::RGB(r0 + (c / 2 + i * dr) / c, g0 + (c / 2 + i * dg) / c, b0 + (c / 2 + i * db) / c);
    }
    slots_[static_cast<size_t>(slot)] = ramp;
    return slot;
}

int GradientCache::GetGradient(int length, ColorRef from, ColorRef to)
{
    const int slot = FindGradient(length, from, to);
    return slot >= 0 ? slot : BuildGradient(length, from, to);
}

GradientCache& gradientCache()
{
    static GradientCache cache;
    return cache;
}

int FindGradient(int length, ColorRef from, ColorRef to)
{
    return gradientCache().FindGradient(length, from, to);
}

int BuildGradient(int length, ColorRef from, ColorRef to)
{
    return gradientCache().BuildGradient(length, from, to);
}

int GetGradient(int length, ColorRef from, ColorRef to)
{
    return gradientCache().GetGradient(length, from, to);
}

// Paints the ramp as one-pixel bands, but only the bands inside the painter's clip bounds, or
// inside the whole device when nothing is clipped. Colours are converted to RGB before the lookup,
// so cache entries compare real colours.
void FillGradient(QPainter& painter, const QRect& rect, ColorRef from, ColorRef to, bool vertical)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return;
    const QRect clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect()
                                             : QRect(0, 0, device->width(), device->height());
    if (!rect.intersects(clip))
        return;
    from = gdi::ColorToRGB(from);
    to = gdi::ColorToRGB(to);
    const int length = vertical ? rect.height() : rect.width();
    if (length <= 0)
        return;
    const int start = vertical ? rect.top() : rect.left();
    const int clipStart = vertical ? clip.top() : clip.left();
    const int clipEnd = clipStart + (vertical ? clip.height() : clip.width());
    // first and last are the ramp indices of the visible bands. Example: a rect with top 10 and
    // height 50, and a clip with top 30 and height 20, give first 20 and last 39.
    const int first = std::max(0, clipStart - start);
    const int last = std::min(length, clipEnd - start) - 1;
    const QList<ColorRef>& ramp = gradientCache().ramp(GetGradient(length, from, to));
    for (int line = first; line <= last; ++line) {
        const QRect band = vertical ? QRect(rect.left(), start + line, rect.width(), 1)
                                    : QRect(start + line, rect.top(), 1, rect.height());
        painter.fillRect(band, gdi::toQColor(ramp[line]));
    }
}

} // namespace skin
