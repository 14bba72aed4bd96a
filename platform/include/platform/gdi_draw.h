#pragma once
// Drawing on QImage with the pixel rules of the Windows drawing code the
// control library, the message dialog and the skin engine were written for:
// rectangles are end-exclusive (right and bottom not drawn), lines leave out
// their last point, a rectangle drawn without pen fills one pixel less to the
// right and bottom, edges are drawn in two bands of system colours, bitmaps
// combine with AND/OR raster operations and stretch by nearest neighbour.
//
// A Canvas paints through one QPainter kept open on its image. Use images of
// Format_RGB32 (or ARGB32_Premultiplied): raster operations combine all four
// bytes of a pixel.
#include "platform/gdi_colour.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace platform::gdi
{

// A rectangle as the drawing code keeps it: right and bottom are the first
// column and row outside.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    [[nodiscard]] constexpr int width() const { return right - left; }
    [[nodiscard]] constexpr int height() const { return bottom - top; }
    [[nodiscard]] constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    [[nodiscard]] QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    [[nodiscard]] static Rect fromQRect(const QRect& r)
    {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    [[nodiscard]] constexpr Rect offset(int dx, int dy) const
    {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    [[nodiscard]] constexpr Rect inflated(int dx, int dy) const
    {
        return {left - dx, top - dy, right + dx, bottom + dy};
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Intersection; an empty rectangle (all zero) when they do not overlap.
[[nodiscard]] Rect intersect(const Rect& a, const Rect& b);
// Smallest rectangle holding both; an empty one does not count.
[[nodiscard]] Rect unite(const Rect& a, const Rect& b);

// Edge kinds: an outer and an inner band, each raised or sunken.
enum EdgeKind : unsigned {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
};

// Edge flags: the sides drawn and how.
enum EdgeFlag : unsigned {
    BF_LEFT = 0x1,
    BF_TOP = 0x2,
    BF_RIGHT = 0x4,
    BF_BOTTOM = 0x8,
    BF_TOPLEFT = BF_TOP | BF_LEFT,
    BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
    BF_RECT = 0xF,
    BF_MIDDLE = 0x800,  // fill the inside with the button face
    BF_SOFT = 0x1000,   // lighter outer band at the top and left
    BF_ADJUST = 0x2000, // the rectangle shrinks by what was drawn
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000,
};

// Raster operations of bitBlt and stretchBlt.
enum RasterOp : quint32 {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086, // source OR destination
    SRCAND = 0x008800C6,   // source AND destination
    SRCINVERT = 0x00660046 // source XOR destination
};

// Text format flags of drawText.
enum DrawTextFlag : unsigned {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
};

class Canvas
{
public:
    // The image must outlive the canvas and must not be painted by anyone
    // else meanwhile.
    explicit Canvas(QImage& image);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    [[nodiscard]] QImage& image() { return image_; }
    [[nodiscard]] const QImage& image() const { return image_; }
    [[nodiscard]] QPainter& painter() { return painter_; }
    [[nodiscard]] int width() const { return image_.width(); }
    [[nodiscard]] int height() const { return image_.height(); }

    // Pen: clNone (or Qt::NoPen) is the null pen.
    void setPen(ColorRef colour, int width = 1, Qt::PenStyle style = Qt::SolidLine);
    [[nodiscard]] ColorRef penColor() const { return penColor_; }
    [[nodiscard]] int penWidth() const { return penWidth_; }
    [[nodiscard]] bool hasPen() const { return penStyle_ != Qt::NoPen && penColor_ != clNone; }
    // Brush: clNone is the clear brush.
    void setBrush(ColorRef colour) { brushColor_ = colour; }
    [[nodiscard]] ColorRef brushColor() const { return brushColor_; }

    void setFont(const QFont& f) { font_ = f; }
    [[nodiscard]] const QFont& font() const { return font_; }
    void setTextColor(ColorRef c) { textColor_ = c; }
    [[nodiscard]] ColorRef textColor() const { return textColor_; }
    // Extra pixels after each character of text.
    void setCharExtra(int px) { charExtra_ = px; }
    [[nodiscard]] int charExtra() const { return charExtra_; }

    // Clipping: the current clip is intersected with the rectangle; save and
    // restore nest.
    void saveClip();
    void restoreClip();
    void intersectClip(const Rect& r);
    void clearClip();
    [[nodiscard]] std::optional<Rect> clipRect() const { return clip_; }

    void moveTo(int x, int y) { pos_ = QPoint(x, y); }
    // A line from the pen position to (x, y) without that last point.
    void lineTo(int x, int y);
    [[nodiscard]] QPoint penPos() const { return pos_; }

    void setPixel(int x, int y, ColorRef c);
    // Plain RGB of a pixel; clNone outside the image.
    [[nodiscard]] ColorRef pixel(int x, int y) const;

    void fillRect(const Rect& r, ColorRef c);
    // A 1-pixel frame on the rectangle's outer pixels.
    void frameRect(const Rect& r, ColorRef c);
    // Outline with the pen (inside the rectangle), inside with the brush;
    // with the null pen the fill stops one pixel short at the right and bottom.
    void rectangle(const Rect& r);
    // Filled with the brush, outlined with the pen.
    void polygon(const QPolygon& points);
    // The ellipse inside the rectangle; like rectangle() for the null pen.
    void ellipse(const Rect& r);

    // Copies w x h pixels of src at (sx, sy) to (x, y) with a raster operation.
    void bitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, quint32 rop = SRCCOPY);
    // Nearest-neighbour stretch of src's rectangle into dst.
    void stretchBlt(const Rect& dst, const QImage& src, const Rect& srcRect, quint32 rop = SRCCOPY);

    // Text in a rectangle with the DT_ flags and the text colour; DT_CALCRECT
    // measures only and sets the rectangle's right and bottom. Returns the
    // text height.
    int drawText(const QString& text, Rect& r, unsigned format);
    // Single-line text with its top-left at (x, y).
    void textOut(int x, int y, const QString& text);
    // Stroke of the text's outline, top-left at (x, y).
    void strokeText(int x, int y, const QString& text, ColorRef c, int width);
    [[nodiscard]] QSize textExtent(const QString& text) const;
    // The font with the character spacing applied.
    [[nodiscard]] QFont effectiveFont() const;

private:
    void applyClip();

    QImage& image_;
    QPainter painter_;
    ColorRef penColor_ = clBlack;
    int penWidth_ = 1;
    Qt::PenStyle penStyle_ = Qt::SolidLine;
    ColorRef brushColor_ = clWhite;
    ColorRef textColor_ = clBlack;
    int charExtra_ = 0;
    QFont font_;
    QPoint pos_;
    std::optional<Rect> clip_;
    std::vector<std::optional<Rect>> clipStack_;
};

// Two bands (outer, inner) of system colours on the sides named in flags.
// With BF_ADJUST the rectangle shrinks by the bands drawn on those sides.
void DrawEdge(Canvas& c, Rect& r, unsigned edge, unsigned flags);

// Nearest-neighbour resample of src's rectangle to w x h (Format_RGB32).
[[nodiscard]] QImage stretchNearest(const QImage& src, const Rect& srcRect, int w, int h);
// A black-and-white mask of src: white where the pixel equals the colour,
// black elsewhere (Format_RGB32).
[[nodiscard]] QImage monoMask(const QImage& src, ColorRef transparent);

// Byte order of the pixels of a 24- or 32-bit image: how many bytes one pixel
// takes and where blue, green and red sit within them. None for other formats.
struct ChannelLayout {
    int bytesPerPixel;
    int blue;
    int green;
    int red;
};
[[nodiscard]] std::optional<ChannelLayout> channelLayout(QImage::Format format);
// 24 for Format_BGR888, 32 for the 32-bit RGB formats, 0 otherwise.
[[nodiscard]] int bitsPerPixel(const QImage& image);
// A new image of the bitmap sizes the drawing code uses.
[[nodiscard]] QImage makeBitmap(int w, int h, int bits = 32);

} // namespace platform::gdi
