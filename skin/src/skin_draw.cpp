/*
 * Draws skin bitmaps onto a Canvas. A frame is picked out of a strip of equal frames, then
 * stretched, tiled, cut into nine or three slices, or centred at its own size. Most routines
 * compose into an off-screen image first and then hand it to putBitmap, which copies it opaque or
 * drops the pixels of the skin's transparent key colour. RegionFromBitmap turns the non-key pixels
 * of a bitmap into a QRegion, and PaintControlTo renders a child widget into its parent's painter.
 */
#include "skin/skin_draw.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace skin
{

using platform::gdi::SRCCOPY;

namespace
{

// A rectangle whose right or bottom lies before its left or top; every drawing routine here
// returns early on one.
bool inverted(const Rect& r)
{
    return r.right < r.left || r.bottom < r.top;
}

// Negative sizes become 0. The fill means any area no piece covers stays black rather than holding
// uninitialised pixels.
QImage newBitmap(int w, int h)
{
    QImage image(std::max(0, w), std::max(0, h), QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// The composed bitmap placed at the destination, keyed or opaque.
void putBitmap(Canvas& canvas, const Rect& dst, const QImage& image, bool transparent)
{
    if (transparent)
        DrawTransparent(canvas, dst, image, kSkinTransparent);
    else
        canvas.bitBlt(dst.left, dst.top, dst.width(), dst.height(), image, 0, 0, SRCCOPY);
}

} // namespace

// index is 1-based and is not checked against count; a count below 1 counts as 1. Integer division
// drops leftover pixels: a strip 122 wide with count 4 and index 2 gives frames 30 wide and the
// rect {30, 0, 60, height}.
Rect SkinFrameRect(const QImage& bitmap, int index, int count, bool vertical)
{
    count = std::max(1, count);
    if (vertical) {
        const int fh = bitmap.height() / count;
        const int y = (index - 1) * fh;
        return {0, y, bitmap.width(), y + fh};
    }
    const int fw = bitmap.width() / count;
    const int x = (index - 1) * fw;
    return {x, 0, x + fw, bitmap.height()};
}

// Nine-slice composition: corners are copied at their size, edges stretched along one axis, and
// the centre is stretched or tiled. A null image comes back for an empty or inverted destination.
QImage ComposeSkinElement(const Rect& dst, const QImage& bitmap, const Rect& margins, int index, int count,
                          bool tile, bool vertical)
{
    if (inverted(dst) || dst.isEmpty())
        return {};
    const Rect f = SkinFrameRect(bitmap, index, count, vertical);
    const int W = dst.width();
    const int H = dst.height();
    const int fw = std::max(0, f.width());
    const int fh = std::max(0, f.height());
    // Example: a frame 20 wide with left and right margins of 8 keeps both, since 16 < 20. For a
    // destination 12 wide, 12 < 16, so both become 0 and the whole frame width is stretched to 12.
    int l = std::clamp(margins.left, 0, fw);
    int t = std::clamp(margins.top, 0, fh);
    int r = std::clamp(margins.right, 0, fw);
    int b = std::clamp(margins.bottom, 0, fh);
    // Margins that leave the frame no centre, or do not fit the destination,
    // are dropped.
    if (W < l + r || fw <= l + r)
        l = r = 0;
    if (H < t + b || fh <= t + b)
        t = b = 0;

    QImage out = newBitmap(W, H);
    Canvas c(out);
    const auto piece = [&](const Rect& to, const Rect& from) { c.stretchBlt(to, bitmap, from, SRCCOPY); };
    // A corner needs both of its margins; the margins are never negative, so the product is zero
    // exactly when one side is.
    if (l * t > 0)
        piece({0, 0, l, t}, {f.left, f.top, f.left + l, f.top + t});
    if (l * b > 0)
        piece({0, H - b, l, H}, {f.left, f.bottom - b, f.left + l, f.bottom});
    if (r * t > 0)
        piece({W - r, 0, W, t}, {f.right - r, f.top, f.right, f.top + t});
    if (l > 0)
        piece({0, t, l, H - b}, {f.left, f.top + t, f.left + l, f.bottom - b});
    if (t > 0)
        piece({l, 0, W - r, t}, {f.left + l, f.top, f.right - r, f.top + t});
    const Rect centreDst{l, t, W - r, H - b};
    const Rect centreSrc{f.left + l, f.top + t, f.right - r, f.bottom - b};
    if (tile)
        TileBitmap(c, centreDst, bitmap, centreSrc);
    else
        piece(centreDst, centreSrc);
    // This corner and the right and bottom edges are drawn after the centre. A tiled centre steps
    // in whole source tiles and can run past W - r and H - b, and these pieces cover that overrun.
    if (r * b > 0)
        piece({W - r, H - b, W, H}, {f.right - r, f.bottom - b, f.right, f.bottom});
    if (r > 0)
        piece({W - r, t, W, H - b}, {f.right - r, f.top + t, f.right, f.bottom - b});
    if (b > 0)
        piece({l, H - b, W - r, H}, {f.left + l, f.bottom - b, f.right - r, f.bottom});
    return out;
}

void DrawSkinElement(Canvas& canvas, const Rect& dst, const QImage& bitmap, const Rect& margins, int index,
                     int count, bool transparent, bool tile, bool vertical)
{
    const QImage image = ComposeSkinElement(dst, bitmap, margins, index, count, tile, vertical);
    if (!image.isNull())
        putBitmap(canvas, dst, image, transparent);
}

// Three-slice bar. The caps are stretched to the full height, and the middle slice is repeated
// across at its own width. Unlike ComposeSkinElement, margins that are wider than the destination
// are not dropped.
void DrawSkinBar(Canvas& canvas, const Rect& dst, const QImage& bitmap, const Rect& margins, int index,
                 int count, bool transparent, bool vertical)
{
    if (inverted(dst) || dst.isEmpty())
        return;
    const Rect f = SkinFrameRect(bitmap, index, count, vertical);
    const int fw = f.width();
    const int W = dst.width();
    const int H = dst.height();
    const int l = std::clamp(margins.left, 0, std::max(0, fw));
    const int r = std::clamp(margins.right, 0, std::max(0, fw));
    const int m = fw - l - r;

    QImage out = newBitmap(W, H);
    {
        Canvas c(out);
        c.stretchBlt({0, 0, l, H}, bitmap, {f.left, f.top, f.left + l, f.bottom}, SRCCOPY);
        // m is 0 or less when the caps fill the whole frame. Only the caps are drawn then, and a
        // step of 0 would never end the loop.
        if (m > 0) {
            for (int x = l; x < W - r; x += m)
                c.stretchBlt({x, 0, x + m, H}, bitmap, {f.left + l, f.top, f.left + l + m, f.bottom},
                             SRCCOPY);
        }
        // Drawn last so it covers the overrun of the final repeat. Example: frame 30, caps 5, W
        // 52: repeats at x = 5, 25 and 45 reach 65, and this cap repaints 47 to 52.
        c.stretchBlt({W - r, 0, W, H}, bitmap, {f.right - r, f.top, f.right, f.bottom}, SRCCOPY);
    }
    putBitmap(canvas, dst, out, transparent);
}

// Draws directly to the canvas, with no off-screen image and no colour key. When the frame is
// wider than the destination, the whole frame is squeezed into it.
void StretchSkinBar(Canvas& canvas, const Rect& dst, const QImage& bitmap, const Rect& margins, int index,
                    int count, bool vertical)
{
    if (inverted(dst) || dst.isEmpty())
        return;
    const Rect f = SkinFrameRect(bitmap, index, count, vertical);
    const int W = dst.width();
    if (f.width() > W) {
        canvas.stretchBlt(dst, bitmap, f, SRCCOPY);
        return;
    }
    const int l = std::clamp(margins.left, 0, f.width());
    const int r = std::clamp(margins.right, 0, f.width());
    canvas.stretchBlt({dst.left, dst.top, dst.left + l, dst.bottom}, bitmap,
                      {f.left, f.top, f.left + l, f.bottom});
    canvas.stretchBlt({dst.left + l, dst.top, dst.right - r, dst.bottom}, bitmap,
                      {f.left + l, f.top, f.right - r, f.bottom});
    canvas.stretchBlt({dst.right - r, dst.top, dst.right, dst.bottom}, bitmap,
                      {f.right - r, f.top, f.right, f.bottom});
}

// The whole frame is taken from a horizontal strip and stretched to fill the destination.
void DrawSkinFrame(Canvas& canvas, const Rect& dst, const QImage& bitmap, int index, int count,
                   bool transparent)
{
    if (inverted(dst) || dst.isEmpty())
        return;
    QImage out = newBitmap(dst.width(), dst.height());
    {
        Canvas c(out);
        c.stretchBlt({0, 0, dst.width(), dst.height()}, bitmap, SkinFrameRect(bitmap, index, count, false));
    }
    putBitmap(canvas, dst, out, transparent);
}

// The frame keeps its own size and is centred. An empty destination is allowed, and a larger frame
// gets a negative offset: dst 40 wide and frame 16 wide gives x = left + 12.
void DrawSkinFrameCentered(Canvas& canvas, const Rect& dst, const QImage& bitmap, int index, int count,
                           bool transparent)
{
    if (inverted(dst))
        return;
    const Rect f = SkinFrameRect(bitmap, index, count, false);
    if (f.isEmpty())
        return;
    const QImage frame = bitmap.copy(f.toQRect());
    const int x = dst.left + (dst.width() - f.width()) / 2;
    const int y = dst.top + (dst.height() - f.height()) / 2;
    putBitmap(canvas, {x, y, x + f.width(), y + f.height()}, frame, transparent);
}

// No scaling is done: the top-left area of the bitmap, at the destination's size, is copied.
// Key-coloured pixels become fully transparent and all others fully opaque, so SourceOver leaves
// the key areas showing what is beneath. save/restore keeps the caller's composition mode.
void DrawTransparent(Canvas& canvas, const Rect& dst, const QImage& bitmap, ColorRef key)
{
    if (inverted(dst) || dst.isEmpty() || bitmap.isNull())
        return;
    const QRgb keyRgb = platform::gdi::toQColor(key).rgb() & 0xFFFFFF;
    QImage part = bitmap.copy(0, 0, dst.width(), dst.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < part.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == keyRgb ? 0 : (line[x] | 0xFF000000);
    }
    QPainter& p = canvas.painter();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QPoint(dst.left, dst.top), part);
    p.restore();
}

void TileBitmap(Canvas& canvas, const Rect& dst, const QImage& bitmap, const Rect& source)
{
    if (inverted(dst) || source.width() <= 0 || source.height() <= 0)
        return;
    for (int y = dst.top; y < dst.bottom; y += source.height()) {
        for (int x = dst.left; x < dst.right; x += source.width())
            canvas.stretchBlt({x, y, x + source.width(), y + source.height()}, bitmap, source, SRCCOPY);
    }
}

// The region covers the pixels that do not match the key. Each channel matches from the key value
// up to the key value plus its tolerance, capped at 255; for example, red 250 with tolerance 10
// matches 250 to 255.
QRegion RegionFromBitmap(const QImage& bitmap, int dx, int dy, ColorRef key, int redTolerance,
                         int greenTolerance, int blueTolerance)
{
    using namespace platform::gdi;
    constexpr size_t kFlushAt = 2000;
    const int r0 = GetRValue(key), g0 = GetGValue(key), b0 = GetBValue(key);
    const int r1 = std::min(255, r0 + redTolerance);
    const int g1 = std::min(255, g0 + greenTolerance);
    const int b1 = std::min(255, b0 + blueTolerance);
    const QImage in = bitmap.convertToFormat(QImage::Format_RGB32);
    QRegion result;
    std::vector<QRect> rects;
    rects.reserve(500);
    const auto flush = [&] {
        QRegion part;
        part.setRects(rects.data(), static_cast<int>(rects.size()));
        result = result.united(part);
        rects.clear();
    };
    for (int y = 0; y < in.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        int x = 0;
        while (x < in.width()) {
            const auto matches = [&](QRgb p) {
                const int r = qRed(p), g = qGreen(p), b = qBlue(p);
                return r >= r0 && r <= r1 && g >= g0 && g <= g1 && b >= b0 && b <= b1;
            };
            // Each run of non-matching pixels becomes one rect, 1 pixel high and moved by dx, dy.
            // In the row key, key, A, B, key, that rect starts at x 2 and is 2 wide.
            if (matches(line[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < in.width() && !matches(line[x]))
                ++x;
            rects.emplace_back(start + dx, y + dy, x - start, 1);
            // Rects are merged into the result every 2000 so the vector stays small.
            if (rects.size() == kFlushAt)
                flush();
        }
    }
    if (!rects.empty())
        flush();
    return result;
}

// The painter is assumed to use parent coordinates. The control is drawn at its position there and
// clipped to its geometry, with its background and children. A control without a parent is
// skipped.
void PaintControlTo(QWidget* control, QPainter& painter)
{
    if (!control || !control->parentWidget())
        return;
    painter.save();
    painter.setClipRect(control->geometry());
    control->render(&painter, control->pos(), QRegion(control->rect()),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.restore();
}

} // namespace skin
