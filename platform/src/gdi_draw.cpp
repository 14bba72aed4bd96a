/*
 * Draws into a QImage through one QPainter, using integer rectangles whose right and bottom edges
 * lie just outside the area they cover. Canvas holds the pen, brush and text colours, a clip with
 * a save stack, and a current position, and reads these fields on each drawing call. Antialiasing
 * is off, and one-pixel lines and frames are set as single pixels, so every shape covers whole
 * pixels. Free functions add raster-op blits, nearest-pixel scaling, colour-key masks, edge bands
 * and byte layouts for 24- and 32-bit images.
 */
#include "platform/gdi_draw.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>

namespace platform::gdi
{

Rect intersect(const Rect& a, const Rect& b)
{
    // Any result without area becomes the default Rect: a={0,0,5,5} and b={5,0,9,5} give left 5
    // and right 5, so the default Rect is returned.
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.isEmpty() ? Rect{} : r;
}

Rect unite(const Rect& a, const Rect& b)
{
    // An empty rectangle adds nothing, so uniting with a default Rect returns the other one
    // instead of stretching it out to the origin.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Canvas::Canvas(QImage& image) : image_(image)
{
    // Every draw below goes through this one painter. Antialiasing and smooth scaling are off so
    // shapes, text and blits cover whole pixels only.
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

Canvas::~Canvas()
{
    // The painter is not active when begin failed, for example on a null image; end is called only
    // on an active one.
    if (painter_.isActive())
        painter_.end();
}

void Canvas::setPen(ColorRef colour, int width, Qt::PenStyle style)
{
    penColor_ = colour;
    // A zero or negative width still gives a one-pixel stroke.
    penWidth_ = std::max(1, width);
    penStyle_ = style;
}

void Canvas::saveClip()
{
    // The current clip is pushed even when there is none, so restoreClip can bring back "no clip".
    // Saves and restores must pair up.
    clipStack_.push_back(clip_);
}

void Canvas::restoreClip()
{
    // A restore without a matching save is ignored.
    if (clipStack_.empty())
        return;
    clip_ = clipStack_.back();
    clipStack_.pop_back();
    applyClip();
}

void Canvas::intersectClip(const Rect& r)
{
    // Clips only narrow. A disjoint r gives the empty default Rect from intersect, and that empty
    // clip is still set on the painter.
    clip_ = clip_ ? intersect(*clip_, r) : r;
    applyClip();
}

void Canvas::clearClip()
{
    clip_.reset();
    applyClip();
}

void Canvas::applyClip()
{
    if (clip_)
        painter_.setClipRect(clip_->toQRect());
    else
        painter_.setClipping(false);
}

void Canvas::lineTo(int x, int y)
{
    // The position moves to the end point even when nothing is drawn, because the next lineTo
    // starts from it.
    const QPoint from = pos_;
    pos_ = QPoint(x, y);
    if (!hasPen())
        return;
    const QColor col = toQColor(penColor_);
    // Wide or styled lines go to QPainter with flat caps; at width one the pen is cosmetic so it
    // stays one pixel. Only solid one-pixel lines take the pixel loop below.
    if (penWidth_ > 1 || penStyle_ != Qt::SolidLine) {
        QPen pen(col, penWidth_, penStyle_, Qt::FlatCap);
        if (penWidth_ == 1)
            pen.setCosmetic(true);
        painter_.setPen(pen);
        painter_.drawLine(from, pos_);
        return;
    }
    // Bresenham, the last point left out.
    int x0 = from.x();
    int y0 = from.y();
    const int dx = std::abs(x - x0);
    const int dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    // From (0,0) to (3,1): dx=3, dy=-1, err=2. The loop plots (0,0), (1,0) and (2,1), then stops
    // on reaching (3,1), so a following segment does not plot the shared point twice.
    while (x0 != x || y0 != y) {
        painter_.fillRect(x0, y0, 1, 1, col);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::setPixel(int x, int y, ColorRef c)
{
    painter_.fillRect(x, y, 1, 1, toQColor(c));
}

ColorRef Canvas::pixel(int x, int y) const
{
    // Outside the image the answer is clNone, not a colour.
    if (!image_.valid(x, y))
        return clNone;
    return fromQColor(QColor(image_.pixel(x, y)));
}

void Canvas::fillRect(const Rect& r, ColorRef c)
{
    // clNone means no paint, so rectangle can pass a brush of clNone and get only its border.
    if (r.isEmpty() || c == clNone)
        return;
    painter_.fillRect(r.toQRect(), toQColor(c));
}

void Canvas::frameRect(const Rect& r, ColorRef c)
{
    if (r.isEmpty() || c == clNone)
        return;
    // The frame is four one-pixel strips inside r. Top and bottom rows span the full width; the
    // side columns run only between them, so no corner is painted twice. For r={0,0,4,3}: rows y=0
    // and y=2 over x=0..3, and columns x=0 and x=3 at y=1.
    fillRect({r.left, r.top, r.right, r.top + 1}, c);
    fillRect({r.left, r.bottom - 1, r.right, r.bottom}, c);
    fillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1}, c);
    fillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1}, c);
}

void Canvas::rectangle(const Rect& r)
{
    if (!hasPen()) {
        // Without a pen, the fill leaves out the last column and row of r.
        fillRect({r.left, r.top, r.right - 1, r.bottom - 1}, brushColor_);
        return;
    }
    const int w = penWidth_;
    // The brush goes down first and the border is painted over it afterwards.
    fillRect(r.inflated(-w, -w), brushColor_);
    if (penStyle_ == Qt::SolidLine) {
        // A solid border of width w is drawn as w one-pixel frames, one inflation step further in
        // on each pass.
        for (int i = 0; i < w; ++i)
            frameRect(r.inflated(-i, -i), penColor_);
        return;
    }
    // Styled borders are one cosmetic pixel wide whatever the pen width. drawRect outlines from x
    // to x+width, so width()-1 and height()-1 keep the outline on r's last column and row.
    QPen pen(toQColor(penColor_), 1, penStyle_, Qt::FlatCap);
    pen.setCosmetic(true);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

void Canvas::polygon(const QPolygon& points)
{
    // Fewer than two points draw nothing.
    if (points.size() < 2)
        return;
    // Qt treats a pen width of 0 as a one-pixel cosmetic pen; that is used here for width one.
    painter_.setPen(hasPen() ? QPen(toQColor(penColor_), penWidth_ > 1 ? penWidth_ : 0) : QPen(Qt::NoPen));
    painter_.setBrush(brushColor_ == clNone ? QBrush(Qt::NoBrush) : QBrush(toQColor(brushColor_)));
    painter_.drawPolygon(points);
}

void Canvas::ellipse(const Rect& r)
{
    if (r.isEmpty())
        return;
    painter_.setBrush(brushColor_ == clNone ? QBrush(Qt::NoBrush) : QBrush(toQColor(brushColor_)));
    if (hasPen()) {
        painter_.setPen(QPen(toQColor(penColor_), penWidth_ > 1 ? penWidth_ : 0));
        // As in rectangle, one is taken off the width and height so the outline stays within r.
        painter_.drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
    } else {
        painter_.setPen(Qt::NoPen);
        painter_.drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
    }
}

namespace
{

QPainter::CompositionMode compositionOf(quint32 rop)
{
    // Only these three codes become Qt raster ops. Any other code copies the source over the
    // destination.
    switch (rop) {
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    default:
        return QPainter::CompositionMode_Source;
    }
}

QImage asRgb32(const QImage& src)
{
    // RGB32 images are returned as they are and others are converted, so the raster ops and
    // scanline loops see a single 32-bit layout.
    return src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void Canvas::bitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, quint32 rop)
{
    if (w <= 0 || h <= 0 || src.isNull())
        return;
    // Only the w by h piece at (sx, sy) is taken, and it is drawn at (x, y).
    const QImage part = asRgb32(src.copy(sx, sy, w, h));
    // save and restore keep the composition mode from leaking into later draws.
    painter_.save();
    painter_.setCompositionMode(compositionOf(rop));
    painter_.drawImage(QPoint(x, y), part);
    painter_.restore();
}

void Canvas::stretchBlt(const Rect& dst, const QImage& src, const Rect& srcRect, quint32 rop)
{
    if (dst.isEmpty() || srcRect.isEmpty() || src.isNull())
        return;
    // The source rectangle is scaled to the exact destination size first, so the blit copies it
    // one to one from its origin.
    const QImage scaled = stretchNearest(src, srcRect, dst.width(), dst.height());
    bitBlt(dst.left, dst.top, dst.width(), dst.height(), scaled, 0, 0, rop);
}

QFont Canvas::effectiveFont() const
{
    QFont f = font_;
    // charExtra_ adds that many pixels between characters; zero leaves the font as set.
    if (charExtra_ != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, charExtra_);
    return f;
}

namespace
{

int qtFlags(unsigned format)
{
    int f = 0;
    // Centre wins over right, and vertical centre over bottom, when both are given. With neither,
    // text sits at the left and top.
    if (format & DT_CENTER)
        f |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        f |= Qt::AlignRight;
    else
        f |= Qt::AlignLeft;
    if (format & DT_VCENTER)
        f |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM)
        f |= Qt::AlignBottom;
    else
        f |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
        f |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE)
        f |= Qt::TextSingleLine;
    if (format & DT_EXPANDTABS)
        f |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP)
        f |= Qt::TextDontClip;
    // Without DT_NOPREFIX, an ampersand marks the next character as a mnemonic instead of being
    // drawn.
    f |= (format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    return f;
}

} // namespace

int Canvas::drawText(const QString& text, Rect& r, unsigned format)
{
    const QFont f = effectiveFont();
    const QFontMetrics fm(f);
    const int flags = qtFlags(format);
    if (format & DT_CALCRECT) {
        // Measuring wraps only with DT_WORDBREAK and a positive width. Otherwise the limit is
        // 1<<20 pixels, wide enough that lines never wrap.
        const int limit = (format & DT_WORDBREAK) && r.width() > 0 ? r.width() : 1 << 20;
        // Alignment bits are removed so the box starts at the origin, and its width and height are
        // the text's size.
        const QRect b = fm.boundingRect(QRect(0, 0, limit, 1 << 20),
                                        flags & ~Qt::AlignVertical_Mask & ~Qt::AlignHorizontal_Mask, text);
        // r keeps its left and top and takes the measured size: text 50 by 13 pixels with r at
        // (10,20) gives r={10,20,60,33} and a return of 13.
        r.right = r.left + b.width();
        r.bottom = r.top + b.height();
        return b.height();
    }
    painter_.setFont(f);
    painter_.setPen(toQColor(textColor_));
    QRect bounding;
    // Drawing returns the height of the box the text actually covered.
    painter_.drawText(r.toQRect(), flags, text, &bounding);
    return bounding.height();
}

void Canvas::textOut(int x, int y, const QString& text)
{
    const QFont f = effectiveFont();
    painter_.setFont(f);
    painter_.setPen(toQColor(textColor_));
    // y is the top of the text; the baseline lies one ascent below it.
    painter_.drawText(QPoint(x, y + QFontMetrics(f).ascent()), text);
}

void Canvas::strokeText(int x, int y, const QString& text, ColorRef c, int width)
{
    const QFont f = effectiveFont();
    QPainterPath path;
    path.addText(QPointF(x, y + QFontMetrics(f).ascent()), f, text);
    // Only the glyph outlines are stroked, at least one pixel wide; the insides stay unfilled.
    painter_.strokePath(path, QPen(toQColor(c), std::max(1, width)));
}

QSize Canvas::textExtent(const QString& text) const
{
    const QFontMetrics fm(effectiveFont());
    // The width is the advance of the whole string; the height is one line of the font.
    return QSize(fm.horizontalAdvance(text), fm.height());
}

namespace
{

struct BandColours {
    ColorRef topLeft;
    ColorRef bottomRight;
};

// Colours of one band: outer or inner, raised or sunken. Soft edges swap
// the two top-left colours of the raised and of the sunken bands.
BandColours bandColours(bool outer, bool raised, bool soft)
{
    // outer != soft is true for an outer band without BF_SOFT and for an inner band with it, and
    // in both cases picks the first top-left colour of the pair.
    const bool lighterOuter = outer != soft;
    if (raised)
        return {lighterOuter ? cl3DLight : clBtnHighlight, outer ? cl3DDkShadow : clBtnShadow};
    return {lighterOuter ? clBtnShadow : cl3DDkShadow, outer ? clBtnHighlight : cl3DLight};
}

// One band on the sides named: the top and left in one colour up to the
// last column and row, the bottom and right over the whole length.
void drawBand(Canvas& c, const Rect& r, unsigned sides, const BandColours& col)
{
    if (r.isEmpty())
        return;
    if (sides & BF_TOP)
        c.fillRect({r.left, r.top, r.right - 1, r.top + 1}, col.topLeft);
    if (sides & BF_LEFT)
        c.fillRect({r.left, r.top, r.left + 1, r.bottom - 1}, col.topLeft);
    if (sides & BF_BOTTOM)
        c.fillRect({r.left, r.bottom - 1, r.right, r.bottom}, col.bottomRight);
    if (sides & BF_RIGHT)
        c.fillRect({r.right - 1, r.top, r.right, r.bottom}, col.bottomRight);
}

Rect shrinkSides(const Rect& r, unsigned sides)
{
    // Each named side moves in by one pixel and the others stay, so the next band sits just inside
    // the one drawn before.
    return {r.left + ((sides & BF_LEFT) ? 1 : 0), r.top + ((sides & BF_TOP) ? 1 : 0),
            r.right - ((sides & BF_RIGHT) ? 1 : 0), r.bottom - ((sides & BF_BOTTOM) ? 1 : 0)};
}

} // namespace

void DrawEdge(Canvas& c, Rect& r, unsigned edge, unsigned flags)
{
    const unsigned sides = flags & BF_RECT;
    const bool soft = flags & BF_SOFT;
    Rect inner = r;
    const unsigned outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    const unsigned innerKind = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    if (outer) {
        // When both the raised and sunken outer bits are set, the raised colours are used.
        drawBand(c, inner, sides, bandColours(true, outer & BDR_RAISEDOUTER, soft));
        inner = shrinkSides(inner, sides);
    }
    if (innerKind) {
        drawBand(c, inner, sides, bandColours(false, innerKind & BDR_RAISEDINNER, soft));
        inner = shrinkSides(inner, sides);
    }
    // With both bands on all four sides, r={0,0,20,10} leaves inner={2,2,18,8} for the face fill
    // and for BF_ADJUST.
    if (flags & BF_MIDDLE)
        c.fillRect(inner, clBtnFace);
    if (flags & BF_ADJUST)
        r = inner;
}

QImage stretchNearest(const QImage& src, const Rect& s, int w, int h)
{
    // Negative sizes are clamped to zero.
    QImage out(std::max(0, w), std::max(0, h), QImage::Format_RGB32);
    if (w <= 0 || h <= 0 || s.isEmpty())
        return out;
    const QImage in = asRgb32(src);
    for (int y = 0; y < h; ++y) {
        // Source of the destination pixel's centre.
        const int sy = s.top + static_cast<int>((2LL * y + 1) * s.height() / (2LL * h));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Rows or columns of s that fall outside src come out black.
        const bool rowOk = sy >= 0 && sy < in.height();
        const auto* srcLine = rowOk ? reinterpret_cast<const QRgb*>(in.constScanLine(sy)) : nullptr;
        for (int x = 0; x < w; ++x) {
            // Columns use the centre rule with 64-bit products: a source width of 4 scaled to w=2
            // picks s.left+1 for x=0 and s.left+3 for x=1.
            const int sx = s.left + static_cast<int>((2LL * x + 1) * s.width() / (2LL * w));
            line[x] = (srcLine && sx >= 0 && sx < in.width()) ? srcLine[sx] : qRgb(0, 0, 0);
        }
    }
    return out;
}

QImage monoMask(const QImage& src, ColorRef transparent)
{
    const QImage in = asRgb32(src);
    QImage out(in.size(), QImage::Format_RGB32);
    // Alpha is masked off on both sides, so only RGB decides: matching pixels become white and all
    // others black.
    const QRgb key = toQColor(transparent).rgb() & 0xFFFFFF;
    for (int y = 0; y < in.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x)
            d[x] = (s[x] & 0xFFFFFF) == key ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return out;
}

std::optional<ChannelLayout> channelLayout(QImage::Format format)
{
    switch (format) {
    case QImage::Format_BGR888:
        // The first value is bytes per pixel. The other three follow each format's byte order, so
        // the two 24-bit formats carry the same offsets reversed.
        return ChannelLayout{3, 0, 1, 2};
    case QImage::Format_RGB888:
        return ChannelLayout{3, 2, 1, 0};
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // 0xAARRGGBB as a native 32-bit word.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            return ChannelLayout{4, 0, 1, 2};
        else
            return ChannelLayout{4, 3, 2, 1};
    default:
        return std::nullopt;
    }
}

int bitsPerPixel(const QImage& image)
{
    const auto l = channelLayout(image.format());
    // Formats without a layout report 0 bits.
    return l ? l->bytesPerPixel * 8 : 0;
}

QImage makeBitmap(int w, int h, int bits)
{
    // 24 bits gives BGR888 and any other count RGB32. Negative sizes become 0, and every new pixel
    // starts white.
    QImage img(std::max(0, w), std::max(0, h), bits == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

} // namespace platform::gdi
