/*
 * Draws control chrome and pictures on a Canvas and supplies the small geometry, colour and array
 * helpers that drawing needs. The bevel and border routines take the rectangle by reference and
 * shrink it to the area left inside what they drew, so callers can chain them and paint content
 * into the rest. Picture drawing goes through DrawPicture, which picks a placement from the flags,
 * builds one or two raster-op layers, then blits them once or as tiles. DrawBitmap and
 * DrawBitmapClipped add whole-bitmap sources and an optional saved clip around that call.
 */
#include "controls/ctl_draw.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace platform::gdi;

namespace
{

// Rounding of the drawing code: halves go to the even neighbour.
int roundEven(double v)
{
    // Relies on the default floating-point rounding mode; under another fesetround mode the
    // results of every caller change.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

// --- bevels and borders

bool DrawBevelFrame(Canvas& c, Rect& r, TCTLBevelStyle style, ColorRef c1, ColorRef c2, int width)
{
    // Returns false without drawing or touching r for a zero or negative width and for these two
    // styles; every other path returns true after shrinking r.
    if (width <= 0 || style == TCTLBevelStyle::bvNone || style == TCTLBevelStyle::bvShadow)
        return false;
    // Lowered styles reuse the raised code with the colours swapped, so c1 always lands on the
    // top-left edges and c2 on the bottom-right.
    if (style == TCTLBevelStyle::bvLowered || style == TCTLBevelStyle::bvFrameLowered)
        std::swap(c1, c2);
    // bvNormal ignores both given colours and draws a plain black bevel of the given width.
    if (style == TCTLBevelStyle::bvNormal)
        c1 = c2 = clBlack;
    const int w = width;
    // Frame styles draw w pairs of one-pixel frames: the c2 frame shifted down-right by i+1, then
    // the c1 frame pulled in from the bottom-right by i+1, which covers c2 where they overlap.
    // With r {0,0,20,20} and width 2, r ends as {3,3,17,17}, one pixel per side more than the
    // band.
    if (style == TCTLBevelStyle::bvFrameLowered || style == TCTLBevelStyle::bvFrameRaised) {
        for (int i = 0; i < w; ++i) {
            c.frameRect({r.left + i + 1, r.top + i + 1, r.right, r.bottom}, c2);
            c.frameRect({r.left, r.top, r.right - i - 1, r.bottom - i - 1}, c1);
        }
        r = {r.left + w + 1, r.top + w + 1, r.right - w - 1, r.bottom - w - 1};
        return true;
    }
    // A one-pixel bevel is two pen polylines: c1 up the left and along the top, c2 down the right
    // and back along the bottom, ending one pixel left of r so the bottom line reaches the left
    // corner.
    if (w == 1) {
        c.setPen(c1);
        c.moveTo(r.left, r.bottom - 1);
        c.lineTo(r.left, r.top);
        c.lineTo(r.right - 1, r.top);
        c.setPen(c2);
        c.lineTo(r.right - 1, r.bottom - 1);
        c.lineTo(r.left - 1, r.bottom - 1);
        r = r.inflated(-1, -1);
        return true;
    }
    // Wider bevels fill two six-point polygons between r and the rectangle inset by w, pen off so
    // only the brush paints: the bottom-right one in c2 first, then the top-left one in c1, which
    // covers the shared diagonal corners. With r {0,0,10,10} and width 3 the inner rectangle
    // {3,3,7,7} becomes the new r.
    const Rect in = r.inflated(-w, -w);
    c.setPen(clNone);
    c.setBrush(c2);
    c.polygon(QPolygon({QPoint(r.left, r.bottom), QPoint(r.right, r.bottom), QPoint(r.right, r.top),
                        QPoint(in.right, in.top), QPoint(in.right, in.bottom), QPoint(in.left, in.bottom)}));
    c.setBrush(c1);
    c.polygon(QPolygon({QPoint(r.left, r.bottom), QPoint(r.left, r.top), QPoint(r.right, r.top),
                        QPoint(in.right, in.top), QPoint(in.left, in.top), QPoint(in.left, in.bottom)}));
    r = in;
    return true;
}

bool DrawShadowBevel(Canvas& c, Rect& r, ColorRef border, ColorRef shadow, ColorRef corner, int sw,
                     int frameCount, bool noCorners, int)
{
    // Shadow strips sw wide run down the right and along the bottom, each starting sw in from the
    // top or left. With r {0,0,20,20} and sw 3 they cover {17,3,20,20} and {3,17,20,20}, and r
    // then becomes {0,0,17,17}.
    c.fillRect({r.right - sw, r.top + sw, r.right, r.bottom}, shadow);
    c.fillRect({r.left + sw, r.bottom - sw, r.right, r.bottom}, shadow);
    // The two sw-square gaps at top-right and bottom-left take the corner colour unless noCorners
    // is set, in which case what was there stays.
    if (!noCorners) {
        c.fillRect({r.right - sw, r.top, r.right, r.top + sw}, corner);
        c.fillRect({r.left, r.bottom - sw, r.left + sw, r.bottom}, corner);
    }
    r = {r.left, r.top, r.right - sw, r.bottom - sw};
    // Each of the frameCount one-pixel borders sits inside the previous one, and r ends inside the
    // last.
    for (int i = 0; i < frameCount; ++i) {
        c.frameRect(r, border);
        r = r.inflated(-1, -1);
    }
    return true;
}

// Border thickness in pixels: none is 0, the three single styles are 1, and every other style is
// 2.
int BorderStyleWidth(TCTLBorderStyle style)
{
    switch (style) {
    case TCTLBorderStyle::lsNone:
        return 0;
    case TCTLBorderStyle::lsSingle:
    case TCTLBorderStyle::lsSingleRaised:
    case TCTLBorderStyle::lsSingleLowered:
        return 1;
    default:
        return 2;
    }
}

namespace
{

// One DrawEdge call of a border style.
struct EdgeStep {
    // DrawEdge edge bits for this step.
    unsigned edge;
    // Side flags for this step, combined with the adjust and soft bits in runSteps.
    unsigned sides;
    bool adjust;
    bool soft;
    bool withExtra; // the caller's extra flags are added
};

// Steps run in list order on the same r, so whatever DrawEdge leaves in r after an adjusting step
// is the rectangle the next step draws on.
void runSteps(Canvas& c, Rect& r, unsigned extra, std::initializer_list<EdgeStep> steps)
{
    for (const EdgeStep& s : steps) {
        unsigned flags = s.sides | (s.adjust ? BF_ADJUST : 0u) | (s.soft ? BF_SOFT : 0u);
        if (s.withExtra)
            flags |= extra;
        DrawEdge(c, r, s.edge, flags);
    }
}

} // namespace

// Draws a border style as one or more DrawEdge steps, passing the caller's flags f only to steps
// marked withExtra, and always returns true; lsNone draws nothing and leaves r as given.
bool DrawBorderStyle(Canvas& c, Rect& r, TCTLBorderStyle style, unsigned f)
{
    using S = TCTLBorderStyle;
    switch (style) {
    case S::lsNone:
        break;
    // A soft sunken top-left edge that adjusts r, then a raised bottom-right edge drawn on that
    // adjusted r without adjusting it again.
    case S::lsSingle:
        runSteps(c, r, f,
                 {{BDR_SUNKENOUTER, BF_TOPLEFT, true, true, true},
                  {BDR_RAISEDOUTER, BF_BOTTOMRIGHT, false, false, false}});
        break;
    case S::lsLowered:
        runSteps(c, r, f, {{EDGE_SUNKEN, BF_RECT, true, true, true}});
        break;
    case S::lsRaised:
        runSteps(c, r, f, {{EDGE_RAISED, BF_RECT, true, true, true}});
        break;
    case S::lsRaisedspb:
    case S::lsRaisedExt:
        runSteps(c, r, f,
                 {{BDR_RAISEDOUTER, BF_RECT, true, true, true},
                  {BDR_RAISEDINNER, BF_BOTTOMRIGHT, true, false, false}});
        // The Ext variant also moves the top-left corner in by one pixel beyond what the edges
        // adjusted.
        if (style == S::lsRaisedExt) {
            r.left += 1;
            r.top += 1;
        }
        break;
    case S::lsLoweredspb:
        runSteps(c, r, f,
                 {{BDR_SUNKENOUTER, BF_RECT, true, false, true},
                  {BDR_SUNKENINNER, BF_TOPLEFT, true, false, true}});
        break;
    case S::lsLoweredExt:
        runSteps(c, r, f,
                 {{BDR_SUNKENOUTER, BF_RECT, true, false, true},
                  {BDR_SUNKENINNER, BF_TOPLEFT, true, false, false}});
        // Pulls the bottom-right corner in by one pixel after the edges.
        r.right -= 1;
        r.bottom -= 1;
        break;
    case S::lsFrameInset:
        runSteps(c, r, f, {{EDGE_ETCHED, BF_RECT, true, false, true}});
        break;
    case S::lsFrameOffset:
        runSteps(
            c, r, f,
            {{BDR_RAISEDINNER, BF_RECT, true, false, true}, {BDR_SUNKENOUTER, BF_RECT, true, false, true}});
        break;
    case S::lsWindowBorder:
        // Outer bottom-right edge first, then a manual one-pixel top-left step, then a full inner
        // edge on what is left.
        runSteps(c, r, f, {{BDR_RAISEDOUTER, BF_BOTTOMRIGHT, true, false, true}});
        r.left += 1;
        r.top += 1;
        runSteps(c, r, f, {{BDR_RAISEDINNER, BF_RECT, true, false, true}});
        break;
    case S::lsSingleRaised:
        runSteps(c, r, f, {{BDR_RAISEDINNER, BF_RECT, true, false, true}});
        break;
    case S::lsSingleLowered:
        runSteps(c, r, f, {{BDR_SUNKENOUTER, BF_RECT, true, false, true}});
        break;
    case S::lsDoubleRaised:
        // Both double styles repeat the same adjusting edge, so the second pass draws just inside
        // the first.
        runSteps(
            c, r, f,
            {{BDR_RAISEDINNER, BF_RECT, true, false, true}, {BDR_RAISEDINNER, BF_RECT, true, false, true}});
        break;
    case S::lsDoubleLowered:
        runSteps(
            c, r, f,
            {{BDR_SUNKENOUTER, BF_RECT, true, false, true}, {BDR_SUNKENOUTER, BF_RECT, true, false, true}});
        break;
    }
    return true;
}

// --- pictures

namespace
{

// One placed copy of the source rectangle: copied or stretched as the sizes
// say.
void blit(Canvas& c, const Rect& target, const QImage& src, const Rect& s, quint32 rop)
{
    // Equal sizes take the plain bitBlt path; any difference in width or height is scaled with
    // stretchBlt.
    if (target.width() == s.width() && target.height() == s.height())
        c.bitBlt(target.left, target.top, s.width(), s.height(), src, s.left, s.top, rop);
    else
        c.stretchBlt(target, src, s, rop);
}

// The source rectangle with the given colour replaced by another.
QImage replaceColour(const QImage& src, const Rect& s, ColorRef from, ColorRef to)
{
    // Works on a 32-bit copy of just the rectangle s, so the result starts at 0,0 and callers
    // address it with {0,0,width,height}. Matching masks off the top byte so alpha never affects
    // the comparison; matching pixels take the full value of to.
    QImage img = src.copy(s.toQRect()).convertToFormat(QImage::Format_RGB32);
    const QRgb key = toQColor(from).rgb() & 0xFFFFFF;
    const QRgb with = toQColor(to).rgb();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = with;
    }
    return img;
}

} // namespace

ColorRef BitmapTransparentColor(const QImage& bitmap)
{
    // A null bitmap has no key colour and yields clNone; otherwise the bottom-left pixel is taken
    // as the transparent colour.
    if (bitmap.isNull())
        return clNone;
    return fromQColor(QColor(bitmap.pixel(0, bitmap.height() - 1)));
}

void DrawPicture(Canvas& c, const Rect& d, const QImage* source, const Rect& s, unsigned flags,
                 ColorRef colour, const QImage* mask, Rect* out)
{
    // Cleared first so every early return reports an empty rectangle unless a placement is
    // computed.
    if (out)
        *out = Rect{};
    if (d.isEmpty())
        return;
    const int sw = s.width();
    const int sh = s.height();
    const bool emptySource = !source || source->isNull() || sw <= 0 || sh <= 0;
    // Tiling applies only when neither centring nor stretching is asked for; dpCenter takes
    // precedence over dpStretch, which takes precedence over dpTile.
    const bool tile = !(flags & (dpCenter | dpStretch)) && (flags & dpTile);

    Rect placed;
    if (flags & dpCenter) {
        // Centring may place the picture outside d: with d 100 wide and a 140-pixel source, x is
        // d.left - 20.
        const int x = d.left + (d.width() - sw) / 2;
        const int y = d.top + (d.height() - sh) / 2;
        placed = {x, y, x + sw, y + sh};
    } else if (flags & dpStretch) {
        // With an empty source there is nothing to scale, so placed stays empty. Keep-width
        // example: d 200 wide and s 50x30 give height 200/50*30 = 120, whatever d's height is.
        if (emptySource)
            placed = Rect{};
        else if ((flags & (dpKeepHeight | dpKeepWidth)) == (dpKeepHeight | dpKeepWidth))
            placed = FitRect(s, d);
        else if (flags & dpKeepWidth)
            placed = {d.left, d.top, d.right, d.top + roundEven(double(d.width()) / sw * sh)};
        else if (flags & dpKeepHeight)
            placed = {d.left, d.top, d.left + roundEven(double(d.height()) / sh * sw), d.bottom};
        else
            placed = d;
    } else if (tile) {
        placed = d;
    } else {
        // Without placement flags the source is drawn at its own size from d's top-left corner,
        // even past d's edges.
        placed = {d.left, d.top, d.left + sw, d.top + sh};
    }
    // Reports where the picture went, or d itself when nothing could be placed.
    if (out)
        *out = placed.isEmpty() ? d : placed;
    if (emptySource || placed.isEmpty())
        return;

    // The picture as one or two layers of (image, rectangle, raster op).
    struct Layer {
        QImage image;
        Rect rect;
        quint32 rop;
    };
    std::vector<Layer> layers;
    // The brush takes colour and the bottom-left pixel is the key. With colour clNone the key
    // pixels become transparent through a mask pair; otherwise they are recoloured to colour and
    // the copy is drawn opaque.
    if (flags & dpBitmapBrush) {
        c.setBrush(colour);
        const ColorRef key = BitmapTransparentColor(*source);
        if (colour == clNone) {
            QImage m, img;
            MakeMaskedCopy(*source, s, m, img, key);
            layers = {{m, {0, 0, sw, sh}, SRCAND}, {img, {0, 0, sw, sh}, SRCPAINT}};
        } else {
            layers = {{replaceColour(*source, s, key, colour), {0, 0, sw, sh}, SRCCOPY}};
        }
    } else if ((flags & dpMasked) && mask && !mask->isNull()) {
        // The caller's mask and the source are both addressed by s, unlike the copies made here
        // which start at 0,0; the mask is ANDed on before the image is ORed over it.
        layers = {{*mask, s, SRCAND}, {*source, s, SRCPAINT}};
    } else if (flags & dpTransparent) {
        QImage m, img;
        MakeMaskedCopy(*source, s, m, img, colour);
        layers = {{m, {0, 0, sw, sh}, SRCAND}, {img, {0, 0, sw, sh}, SRCPAINT}};
    } else {
        layers = {{*source, s, SRCCOPY}};
    }

    if (!tile) {
        for (const Layer& l : layers)
            blit(c, placed, l.image, l.rect, l.rop);
        return;
    }
    // Tiles cover the rectangle and run one tile past it on each axis; only
    // a clipping region the caller selects (DrawBitmapClipped) cuts them.
    const int m = d.width() / sw + 1;
    // Worked tiling: d 100 wide and sw 30 give m 4, and the inclusive loop draws columns 0 to 4,
    // five tiles spanning 150 pixels.
    const int k = d.height() / sh + 1;
    for (int row = 0; row <= k; ++row)
        for (int col = 0; col <= m; ++col) {
            const int x = d.left + col * sw;
            const int y = d.top + row * sh;
            for (const Layer& l : layers)
                blit(c, {x, y, x + sw, y + sh}, l.image, l.rect, l.rop);
        }
}

void DrawBitmapClipped(Canvas& c, const Rect& r, const QImage* source, const Rect& s, unsigned flags,
                       quint32 clipOffset, ColorRef colour, const QImage* mask)
{
    // Without dpClip no clip region is set and DrawPicture may paint outside r.
    if (!(flags & dpClip)) {
        DrawPicture(c, r, source, s, flags, colour, mask);
        return;
    }
    // clipOffset packs two signed 16-bit shifts, x in the low half and y in the high half:
    // 0xFFFE0003 gives dx 3 and dy -2. Zero clips to r itself.
    const int dx = static_cast<qint16>(clipOffset & 0xFFFF);
    const int dy = static_cast<qint16>((clipOffset >> 16) & 0xFFFF);
    // Saving before intersecting and restoring after leaves the caller's clip region as it was.
    c.saveClip();
    c.intersectClip(clipOffset ? r.offset(dx, dy) : r);
    DrawPicture(c, r, source, s, flags, colour, mask);
    c.restoreClip();
}

void DrawBitmap(Canvas& c, const Rect& r, const QImage* bitmap, unsigned flags, quint32 clipOffset,
                ColorRef colour)
{
    if (!bitmap || bitmap->isNull())
        return;
    // The whole bitmap is the source rectangle.
    DrawBitmapClipped(c, r, bitmap, {0, 0, bitmap->width(), bitmap->height()}, flags, clipOffset, colour);
}

void DrawBitmapInRect(Canvas& c, const Rect& r, const QImage* bitmap, unsigned flags, ColorRef colour,
                      Rect* out)
{
    // Cleared before the null check so a null bitmap still reports an empty rectangle; no clip is
    // applied on this path.
    if (out)
        *out = Rect{};
    if (!bitmap || bitmap->isNull())
        return;
    DrawPicture(c, r, bitmap, {0, 0, bitmap->width(), bitmap->height()}, flags, colour, nullptr, out);
}

void FillBitmapColor(QImage* bitmap, const Rect& r, ColorRef colour)
{
    if (!bitmap || r.isEmpty())
        return;
    // Replaces the image with a new one of r's size filled with colour; r's position and the old
    // pixels are not used. A 24-bit bitmap gets a 24-bit format, any other depth a 32-bit one.
    const QImage::Format fmt = bitsPerPixel(*bitmap) == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
    *bitmap = QImage(r.width(), r.height(), fmt);
    bitmap->fill(toQColor(colour));
}

void MakeMaskedCopy(const QImage& source, const Rect& r, QImage& mask, QImage& image, ColorRef transparent)
{
    image = source.copy(r.toQRect()).convertToFormat(QImage::Format_RGB32);
    mask = monoMask(image, transparent);
    // Each image pixel loses the colour bits set in its mask pixel and keeps its alpha byte, so
    // where a mask pixel has all RGB bits set the image pixel turns black and adds nothing when
    // ORed.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] &= ~m[x] | 0xFF000000;
    }
}

void DrawArrowGlyph(Canvas& c, int x, int y, int size, ColorRef colour, bool down, bool enabled)
{
    // Sizes outside 2 to 15 draw nothing.
    if (size < 2 || size > 15)
        return;
    auto draw = [&](int x0, int y0, ColorRef col) {
        c.setPen(col);
        // The down arrow is size-1 rows narrowing by one pixel per side, then a two-point tip row;
        // size 4 gives rows from x0 to x0+7, x0+1 to x0+6, x0+2 to x0+5, then x0+3 to x0+4.
        if (down) {
            for (int r = 0; r <= size - 2; ++r) {
                c.moveTo(x0 + r, y0 + r);
                c.lineTo(x0 + 2 * size - r - 1, y0 + r);
            }
            c.moveTo(x0 + size - 1, y0 + size - 1);
            c.lineTo(x0 + size, y0 + size - 1);
        } else {
            // The up arrow has size rows, widening by one pixel per side from a tip at x0 +
            // size/2.
            for (int r = 0; r <= size - 1; ++r) {
                c.moveTo(x0 + size / 2 - r, y0 + r);
                c.lineTo(x0 + size / 2 + r + 1, y0 + r);
            }
        }
    };
    if (enabled) {
        draw(x, y, colour);
        return;
    }
    // A disabled arrow draws a highlight copy one pixel down-right first and the gray arrow over
    // it, leaving a raised edge.
    draw(x + 1, y + 1, clHighlightText);
    draw(x, y, clGrayText);
}

// --- geometry

Rect FitRect(const Rect& source, const Rect& dest)
{
    const int sw = source.width();
    const int sh = source.height();
    // An empty source gives a zero-size rectangle at dest's top-left corner.
    if (sw <= 0 || sh <= 0)
        return {dest.left, dest.top, dest.left, dest.top};
    // The smaller axis ratio keeps the whole source inside dest, anchored at its top-left: 40x20
    // into 100x100 gives ratio 2.5 and a 100x50 result.
    const double ratio = std::min(double(dest.width()) / sw, double(dest.height()) / sh);
    return {dest.left, dest.top, dest.left + roundEven(sw * ratio), dest.top + roundEven(sh * ratio)};
}

QSize RectSize(const Rect& r)
{
    return QSize(r.width(), r.height());
}

bool RectContainsRect(const Rect& a, const Rect& b)
{
    // Both corners of a are tested half-open against b, so a.right must be strictly less than
    // b.right; a rectangle equal to b gives false.
    auto inside = [&](int x, int y) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; };
    return inside(a.left, a.top) && inside(a.right, a.bottom);
}

void RotatedBounds(Rect& r, double angle)
{
    // A zero angle leaves r as it is, position included; any other angle returns a size-only
    // rectangle at 0,0.
    if (angle == 0)
        return;
    const int hw = r.width() / 2;
    const int hh = r.height() / 2;
    const int cx = r.left + hw;
    const int cy = r.top + hh;
    const double rad = angle * M_PI / 180.0;
    const double co = std::cos(rad);
    const double si = std::sin(rad);
    // Rotated corner offsets from the centre, using integer half sizes. A 10x4 rectangle at 90
    // degrees gives f -2, g 2, h 5, l 5, so the xs spread 4 and the ys spread 10, and r becomes
    // {0,0,4,10}.
    const int f = roundEven(co * hw - si * hh);
    const int g = roundEven(co * hw + si * hh);
    const int h = roundEven(si * hw - co * hh);
    const int l = roundEven(si * hw + co * hh);
    const int xs[] = {cx - f, cx + f, cx - g, cx + g};
    const int ys[] = {cy + h, cy - h, cy + l, cy - l};
    const auto [x0, x1] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [y0, y1] = std::minmax_element(std::begin(ys), std::end(ys));
    r = {0, 0, *x1 - *x0, *y1 - *y0};
}

ColorRef BlendColor(ColorRef a, ColorRef b, int step, int steps)
{
    a = ColorToRGB(a);
    b = ColorToRGB(b);
    // A steps of 0 returns a, after conversion, instead of dividing by zero.
    if (steps == 0)
        return a;
    auto ch = [&](int ca, int cb) {
        // Each channel moves step/steps of the way from a to b and is clamped to 0..255: 0 to 255
        // at step 1 of 2 is 127.5, which rounds to 128.
        return std::clamp(roundEven(ca + double(cb - ca) * step / steps), 0, 255);
    };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
               ch(GetBValue(a), GetBValue(b)));
}

void ShiftPoints(std::vector<QPoint>& points, int highIndex, int dx, int dy)
{
    // Shifts indices 0 to highIndex, stopping at the vector's end; a negative highIndex shifts
    // nothing.
    for (int i = 0; i <= highIndex && i < static_cast<int>(points.size()); ++i)
        points[static_cast<size_t>(i)] += QPoint(dx, dy);
}

int MaxOfInts(const std::vector<int>& values, int highIndex)
{
    // Considers the first highIndex+1 values, clamped to the vector size; an empty range returns
    // 0.
    const auto end = values.begin() + std::clamp(highIndex + 1, 0, static_cast<int>(values.size()));
    return values.begin() == end ? 0 : *std::max_element(values.begin(), end);
}

int MinOfInts(const std::vector<int>& values, int highIndex)
{
    const auto end = values.begin() + std::clamp(highIndex + 1, 0, static_cast<int>(values.size()));
    return values.begin() == end ? 0 : *std::min_element(values.begin(), end);
}

long double MinOfFloats(const std::vector<long double>& values, int count)
{
    // Takes a count of values rather than a last index; an empty range returns 0.
    const auto end = values.begin() + std::clamp(count, 0, static_cast<int>(values.size()));
    return values.begin() == end ? 0 : *std::min_element(values.begin(), end);
}

quint32 IntPower(int base, int exponent)
{
    quint64 v = 1;
    // Multiplies in 64-bit unsigned arithmetic, where a negative base is sign-extended and wraps,
    // then keeps the low 32 bits: base -2, exponent 3 gives 0xFFFFFFF8. A zero or negative
    // exponent returns 1.
    for (int i = 0; i < exponent; ++i)
        v *= static_cast<quint64>(static_cast<qint64>(base));
    return static_cast<quint32>(v & 0xFFFFFFFFu);
}

int IncAndGet(int& value)
{
    return ++value;
}

int CheckBoxDrawCode(int value)
{
    // Maps 1, 2 and 3 to 64, 128 and 256; any other value gives 0.
    switch (value) {
    case 1:
        return 64;
    case 2:
        return 128;
    case 3:
        return 256;
    default:
        return 0;
    }
}
