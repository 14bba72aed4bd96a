// skingen: draws the bitmaps of our steel-grey skin into a folder, as 24-bit
// Windows bitmap files. Magenta marks the transparent pixels.
#include "tool_args.h"
#include "tool_output.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QtEndian>

#include <cstdio>
#include <functional>

namespace
{

// Magenta fills every pixel that no drawing covers. strip and stack fill each image with it before
// drawing.
const QColor kKey(255, 0, 255);
// The steel-grey palette used by every bitmap; faceOf and glyphOf derive the per-state colours
// from it.
const QColor kFace(206, 210, 216);
const QColor kLight(244, 246, 248);
const QColor kShadow(132, 138, 148);
const QColor kDark(64, 68, 76);
const QColor kSteel(92, 104, 122);
const QColor kSteelLight(140, 154, 174);
const QColor kAccent(58, 92, 140);
const QColor kGlyph(24, 28, 34);
const QColor kDisabledGlyph(150, 154, 160);

// Visual states of a frame.
enum class State { Normal, Pressed, Hot, Disabled, Focused };

// Pressed is the face darkened by a factor of 1.12, hot is the face lightened by a factor of 1.08,
// disabled is a fixed pale grey, and normal and focused keep the plain face.
QColor faceOf(State s)
{
    switch (s) {
    case State::Pressed:
        return kFace.darker(112);
    case State::Hot:
        return kFace.lighter(108);
    case State::Disabled:
        return QColor(218, 220, 223);
    default:
        return kFace;
    }
}

QColor glyphOf(State s)
{
    return s == State::Disabled ? kDisabledGlyph : kGlyph;
}

// 24-bit bottom-up rows, each padded to four bytes.
QByteArray bmpBytes(const QImage& source)
{
    // After conversion, each pixel is three bytes (red, green, blue) within its scan line, which
    // is the layout the copy loop below reads.
    const QImage img = source.convertToFormat(QImage::Format_RGB888);
    // Rows are padded up to a multiple of four bytes: a width of 17 gives 51 bytes, rounded to 52;
    // a width of 20 gives exactly 60.
    const int stride = (img.width() * 3 + 3) & ~3;
    const int dataSize = stride * img.height();
    // The 54 header bytes are a 14-byte file header followed by a 40-byte info header. Every field
    // not written below stays zero, including compression (uncompressed) and the colour counts,
    // and the row padding stays zero too.
    QByteArray out(54 + dataSize, '\0');
    char* p = out.data();
    auto u16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, p + at); };
    auto u32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, p + at); };
    p[0] = 'B';
    p[1] = 'M';
    // Header fields are written by byte offset: the total file size, the pixel data offset, the
    // info header size, width and height (a positive height means rows are stored bottom-up), one
    // plane, 24 bits per pixel, the pixel data size, and 2835 pixels per metre (about 72 dpi) on
    // both axes.
    u32(2, static_cast<quint32>(out.size()));
    u32(10, 54);
    u32(14, 40);
    u32(18, static_cast<quint32>(img.width()));
    u32(22, static_cast<quint32>(img.height()));
    u16(26, 1);
    u16(28, 24);
    u32(34, static_cast<quint32>(dataSize));
    u32(38, 2835);
    u32(42, 2835);
    // File row y comes from scan line height - 1 - y, because of the bottom-up order, and each
    // pixel's bytes are swapped from RGB to the BGR order the format stores.
    for (int y = 0; y < img.height(); ++y) {
        const uchar* src = img.constScanLine(img.height() - 1 - y);
        char* row = p + 54 + y * stride;
        for (int x = 0; x < img.width(); ++x) {
            row[3 * x] = static_cast<char>(src[3 * x + 2]);
            row[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
            row[3 * x + 2] = static_cast<char>(src[3 * x]);
        }
    }
    return out;
}

// The rectangle is filled, then lit on the top and left edges and shadowed on the bottom and right
// edges; `sunk` swaps the two colours. The shadow lines are drawn last, so they own the
// bottom-left and top-right corner pixels.
void bevel(QPainter& p, const QRect& r, const QColor& face, bool sunk)
{
    p.fillRect(r, face);
    const QColor tl = sunk ? kShadow : kLight;
    const QColor br = sunk ? kLight : kShadow;
    p.setPen(tl);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(br);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// The outer outline lines stop one pixel short of each end. The four corner pixels therefore keep
// the key colour and come out transparent, which rounds the corners. The bevelled face sits one
// pixel inside the outline.
void roundedButton(QPainter& p, const QRect& r, State s)
{
    p.fillRect(r, kKey);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    bevel(p, inner, faceOf(s), s == State::Pressed);
    p.setPen(s == State::Focused ? kAccent : kDark);
    p.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
    p.drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
    p.drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
    p.drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
    if (s == State::Focused) {
        p.setPen(kAccent);
        // A stroked Qt rectangle extends one pen width past its right and bottom edges, so
        // shrinking by -2 there puts the focus ring exactly one pixel inside the bevel.
        p.drawRect(inner.adjusted(1, 1, -2, -2));
    }
}

enum class Dir { Left, Right, Up, Down };

// Draws a filled triangle centred on the rectangle, with its tip pointing toward `d`. `size` is
// half the length of the base. For Left with size 3 and centre (8, 8), the tip is at (6, 8) and
// the base runs along x = 9 from y = 5 to y = 11.
void arrow(QPainter& p, const QRect& r, Dir d, const QColor& c, int size = 3)
{
    const QPoint m = r.center();
    QPolygon tri;
    switch (d) {
    case Dir::Left:
        tri << QPoint(m.x() - size / 2 - 1, m.y()) << QPoint(m.x() + size / 2, m.y() - size)
            << QPoint(m.x() + size / 2, m.y() + size);
        break;
    case Dir::Right:
        tri << QPoint(m.x() + size / 2 + 1, m.y()) << QPoint(m.x() - size / 2, m.y() - size)
            << QPoint(m.x() - size / 2, m.y() + size);
        break;
    case Dir::Up:
        tri << QPoint(m.x(), m.y() - size / 2 - 1) << QPoint(m.x() - size, m.y() + size / 2)
            << QPoint(m.x() + size, m.y() + size / 2);
        break;
    case Dir::Down:
        tri << QPoint(m.x(), m.y() + size / 2 + 1) << QPoint(m.x() - size, m.y() - size / 2)
            << QPoint(m.x() + size, m.y() - size / 2);
        break;
    }
    p.setPen(c);
    p.setBrush(c);
    p.drawPolygon(tri);
    // The brush is reset so that later outlines drawn with this painter are not filled.
    p.setBrush(Qt::NoBrush);
}

// A strip of `frames` frames of w x h side by side; draw(painter, rect, index from 0).
QImage strip(int frames, int w, int h, const std::function<void(QPainter&, const QRect&, int)>& draw)
{
    // Frame f occupies x from f * w to f * w + w - 1. The key fill first makes any pixel the
    // callback leaves untouched transparent.
    QImage img(frames * w, h, QImage::Format_RGB888);
    img.fill(kKey);
    QPainter p(&img);
    for (int f = 0; f < frames; ++f)
        draw(p, QRect(f * w, 0, w, h), f);
    return img;
}

// Frames stacked top to bottom.
QImage stack(int frames, int w, int h, const std::function<void(QPainter&, const QRect&, int)>& draw)
{
    // Works like strip, but frame f starts at y = f * h, so the frames stack into one column.
    QImage img(w, frames * h, QImage::Format_RGB888);
    img.fill(kKey);
    QPainter p(&img);
    for (int f = 0; f < frames; ++f)
        draw(p, QRect(0, f * h, w, h), f);
    return img;
}

// Four states in the order normal, pressed, disabled, hot.
constexpr State kFourStates[] = {State::Normal, State::Pressed, State::Disabled, State::Hot};
// Five states in the order normal, pressed, disabled, hot, focused.
constexpr State kFiveStates[] = {State::Normal, State::Pressed, State::Disabled, State::Hot, State::Focused};
// Caption buttons: normal, pressed, hot, disabled.
constexpr State kCaptionStates[] = {State::Normal, State::Pressed, State::Hot, State::Disabled};
// Grips and thumbs: normal, pressed, hot, then disabled.
constexpr State kThumbStates[] = {State::Normal, State::Pressed, State::Hot, State::Disabled};

// Draws a check mark three pixels thick by repeating the same two strokes one row lower each time.
// In a frame at the origin, the first pass goes from (3, 6) down to (5, 8) and then up to (9, 4).
void checkMark(QPainter& p, const QRect& r, const QColor& c)
{
    p.setPen(c);
    const int x = r.left() + 3;
    const int y = r.top() + 6;
    for (int i = 0; i < 3; ++i) {
        p.drawLine(x, y + i, x + 2, y + 2 + i);
        p.drawLine(x + 2, y + 2 + i, x + 6, y - 2 + i);
    }
}

// Check boxes (square: unchecked, checked, mixed) and radio buttons (round:
// unchecked, checked); each normal, hot, pressed, disabled.
QImage toggles(int groups, bool round)
{
    // Each frame is 13 x 13. The state is f % 4, in the order normal, hot, pressed, disabled, and
    // the group is f / 4: 0 is empty, 1 is checked, 2 is mixed. For example, check-box frame 6 is
    // group 1 in the pressed state, a check mark on the face colour. Radio buttons have two
    // groups, so their group never reaches 2.
    return strip(4 * groups, 13, 13, [round](QPainter& p, const QRect& r, int f) {
        const State states[] = {State::Normal, State::Hot, State::Pressed, State::Disabled};
        const State s = states[f % 4];
        auto outline = [&](const QRect& box) {
            if (round)
                p.drawEllipse(box);
            else
                p.drawRect(box);
        };
        p.fillRect(r, kKey);
        p.setPen(s == State::Disabled ? kShadow : kDark);
        p.setBrush(s == State::Pressed ? kFace : (s == State::Disabled ? faceOf(s) : Qt::white));
        // The box shrinks by one pixel on the right and bottom because a stroked shape grows by
        // the pen width.
        outline(r.adjusted(0, 0, -1, -1));
        p.setBrush(Qt::NoBrush);
        if (s == State::Hot) {
            p.setPen(kAccent);
            outline(r.adjusted(1, 1, -2, -2));
        }
        const QColor mark = glyphOf(s);
        if (f / 4 == 1 && round) {
            p.setPen(mark);
            p.setBrush(mark);
            p.drawEllipse(r.adjusted(4, 4, -5, -5));
            p.setBrush(Qt::NoBrush);
        } else if (f / 4 == 1) {
            checkMark(p, r, mark);
        } else if (f / 4 == 2) {
            p.fillRect(r.adjusted(3, 3, -3, -3), s == State::Disabled ? kDisabledGlyph : kSteel);
        }
    });
}

// In a 21 x 21 frame the glyph area runs from 6 to 13 on each axis. 'x' draws each diagonal twice,
// one pixel apart, to make it two pixels thick. 'M' thickens the top edge. 'R' draws the back
// window, blanks the area of the front window with the normal face colour, then outlines the front
// window over it. '_' is a two-pixel bar along the bottom.
void captionGlyph(QPainter& p, const QRect& r, char kind, const QColor& c)
{
    p.setPen(c);
    const QRect g = r.adjusted(6, 6, -7, -7);
    switch (kind) {
    case 'x':
        for (int i = 0; i < 2; ++i) {
            p.drawLine(g.left() + i, g.top(), g.right() - 1 + i, g.bottom());
            p.drawLine(g.right() - 1 + i, g.top(), g.left() + i, g.bottom());
        }
        break;
    case 'M':
        p.drawRect(g);
        p.drawLine(g.left(), g.top() + 1, g.right(), g.top() + 1);
        break;
    case 'R':
        p.drawRect(g.adjusted(3, 0, 0, -3));
        p.fillRect(QRect(g.left(), g.top() + 3, g.width() - 3, g.height() - 3), faceOf(State::Normal));
        p.drawRect(g.adjusted(0, 3, -3, 0));
        break;
    case '_':
        p.drawLine(g.left(), g.bottom(), g.right(), g.bottom());
        p.drawLine(g.left(), g.bottom() - 1, g.right(), g.bottom() - 1);
        break;
    }
}

// Draws four 21 x 21 frames in caption order (normal, pressed, hot, disabled). The hot close
// button is filled red with a white cross; all the others use the state's face and glyph colours.
QImage captionButton(char kind)
{
    return strip(4, 21, 21, [kind](QPainter& p, const QRect& r, int f) {
        const State s = kCaptionStates[f];
        p.fillRect(r, kKey);
        QRect b = r.adjusted(1, 1, -2, -2);
        p.setPen(kDark);
        p.setBrush(kind == 'x' && s == State::Hot ? QColor(196, 64, 56) : faceOf(s));
        p.drawRoundedRect(b, 3, 3);
        p.setBrush(Qt::NoBrush);
        captionGlyph(p, r, kind, kind == 'x' && s == State::Hot ? Qt::white : glyphOf(s));
    });
}

// The glyph is chosen by f / 4 (0 is a minimize bar, 1 is two restore boxes, 2 is a cross) and the
// state by f % 4 in caption order. For example, frame 9 is the close cross in the pressed state.
QImage mdiButtons()
{
    // Minimize, restore and close, four frames each, 13 x 13.
    return strip(12, 13, 13, [](QPainter& p, const QRect& r, int f) {
        const State s = kCaptionStates[f % 4];
        bevel(p, r, faceOf(s), s == State::Pressed);
        p.setPen(glyphOf(s));
        const QRect g = r.adjusted(3, 3, -4, -4);
        switch (f / 4) {
        case 0:
            p.drawLine(g.left(), g.bottom(), g.right(), g.bottom());
            break;
        case 1:
            p.drawRect(g.adjusted(2, 0, 0, -2));
            p.drawRect(g.adjusted(0, 2, -2, 0));
            break;
        default:
            p.drawLine(g.topLeft(), g.bottomRight());
            p.drawLine(g.topRight(), g.bottomLeft());
        }
    });
}

// Frames 0 to 15 are arrow buttons: f / 4 picks the direction in the same order as Dir, and f % 4
// picks the state. Frames 16 to 18 are the horizontal grip and 19 to 21 the vertical grip, each
// with state (f - 16) % 3, so frame 20 is a pressed vertical grip drawn in the light colour. Frame
// 22 stays fully keyed.
QImage scrollArrows()
{
    // Arrows left, right, up, down (normal, pressed, disabled, hot), then the
    // horizontal and vertical grips (normal, pressed, hot), then one spare.
    return strip(23, 17, 17, [](QPainter& p, const QRect& r, int f) {
        if (f < 16) {
            const State s = kFourStates[f % 4];
            roundedButton(p, r, s);
            arrow(p, r, static_cast<Dir>(f / 4), glyphOf(s));
        } else if (f < 22) {
            const State s = kThumbStates[(f - 16) % 3];
            const QColor c = s == State::Pressed ? kLight : (s == State::Hot ? kAccent : kShadow);
            p.setPen(c);
            // Three grip lines are drawn two pixels apart around the centre, each stopping five
            // pixels short of the frame's ends.
            for (int i = -2; i <= 2; i += 2) {
                if (f < 19)
                    p.drawLine(r.center().x() + i, r.top() + 5, r.center().x() + i, r.bottom() - 5);
                else
                    p.drawLine(r.left() + 5, r.center().y() + i, r.right() - 5, r.center().y() + i);
            }
        }
    });
}

// Frame 2 is the palest track, frame 1 the darkest and the others share a middle grey. The two
// edge lines run along the track's length: vertical edges for a vertical track, horizontal edges
// for a horizontal one.
QImage scrollTrack(bool vertical)
{
    // Enabled, pressed, disabled, hot.
    return strip(4, 17, 17, [vertical](QPainter& p, const QRect& r, int f) {
        const QColor base =
            f == 2 ? QColor(222, 224, 227) : (f == 1 ? QColor(176, 182, 190) : QColor(190, 194, 200));
        p.fillRect(r, base);
        p.setPen(base.darker(110));
        if (vertical) {
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.drawLine(r.topRight(), r.bottomRight());
        } else {
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    });
}

// Four frames of rounded thumb buttons of the requested size, in the thumb state order.
QImage scrollThumb(int w, int h)
{
    return strip(4, w, h, [](QPainter& p, const QRect& r, int f) { roundedButton(p, r, kThumbStates[f]); });
}

// Two 4 x 100 frames, steel and light steel, each with a dark line in the first column and a light
// line in the second. frameleft.bmp and frameright.bmp are both written from this same drawing.
QImage frameSide()
{
    // Active and inactive, side by side.
    return strip(2, 4, 100, [](QPainter& p, const QRect& r, int f) {
        const QColor c = f == 0 ? kSteel : kSteelLight;
        p.fillRect(r, c);
        p.setPen(c.darker(140));
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(c.lighter(130));
        p.drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom());
    });
}

// Each row blends the top colour into the bottom colour channel by channel, with t = y / 27 for
// the 28-pixel frames. Row 0 is therefore exactly the top colour and row 27 exactly the bottom
// colour. A darker outline covers the top, left and right edges, but not the bottom.
QImage frameTop()
{
    // Active and inactive, stacked.
    return stack(2, 120, 28, [](QPainter& p, const QRect& r, int f) {
        const QColor top = f == 0 ? kSteelLight : QColor(158, 166, 178);
        const QColor bottom = f == 0 ? kSteel : QColor(128, 136, 150);
        for (int y = 0; y < r.height(); ++y) {
            const double t = static_cast<double>(y) / (r.height() - 1);
            p.setPen(QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * t,
                                      top.greenF() + (bottom.greenF() - top.greenF()) * t,
                                      top.blueF() + (bottom.blueF() - top.blueF()) * t));
            p.drawLine(r.left(), r.top() + y, r.right(), r.top() + y);
        }
        p.setPen(bottom.darker(140));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.drawLine(r.topRight(), r.bottomRight());
    });
}

QImage frameBottom()
{
    // Two 120 x 4 frames stacked vertically, each a flat fill with a dark bottom line.
    return stack(2, 120, 4, [](QPainter& p, const QRect& r, int f) {
        const QColor c = f == 0 ? kSteel : kSteelLight;
        p.fillRect(r, c);
        p.setPen(c.darker(140));
        p.drawLine(r.bottomLeft(), r.bottomRight());
    });
}

QImage spin(bool vertical)
{
    // Up or left then down or right, each normal, pressed, disabled, hot.
    return strip(8, 15, 16, [vertical](QPainter& p, const QRect& r, int f) {
        // All eight 15 x 16 frames are plain rounded buttons, two runs of the four-state order;
        // the arrows come from the separate glyph bitmaps.
        roundedButton(p, r, kFourStates[f % 4]);
        (void)vertical;
    });
}

QImage spinGlyphs(bool vertical)
{
    // Vertical glyphs are 7 wide and 6 high, horizontal glyphs the reverse. The first four frames
    // point up or left and the last four down or right, each run in four-state order.
    const int w = vertical ? 7 : 6;
    const int h = vertical ? 6 : 7;
    return strip(8, w, h, [vertical](QPainter& p, const QRect& r, int f) {
        const Dir d = vertical ? (f < 4 ? Dir::Up : Dir::Down) : (f < 4 ? Dir::Left : Dir::Right);
        arrow(p, r, d, glyphOf(kFourStates[f % 4]), 2);
    });
}

QImage trackThumb(bool pointDown)
{
    // Five 11 x 21 frames in five-state order. When pointing down, the outline runs straight down
    // the sides until five pixels above the bottom, then closes to a point at the bottom centre;
    // otherwise the outline is a plain rectangle. A highlight under the top edge uses the accent
    // colour for hot and focused.
    return strip(5, 11, 21, [pointDown](QPainter& p, const QRect& r, int f) {
        const State s = kFiveStates[f];
        QPolygon shape;
        if (pointDown)
            shape << r.topLeft() << r.topRight() << QPoint(r.right(), r.bottom() - 5)
                  << QPoint(r.center().x(), r.bottom()) << QPoint(r.left(), r.bottom() - 5);
        else
            shape << r.topLeft() << r.topRight() << r.bottomRight() << r.bottomLeft();
        p.setPen(kDark);
        p.setBrush(faceOf(s));
        p.drawPolygon(shape);
        p.setBrush(Qt::NoBrush);
        p.setPen(s == State::Hot || s == State::Focused ? kAccent : kLight);
        p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    });
}

// Pairs an output file name with the function that draws its bitmap; nothing is drawn until main
// calls it.
struct Entry {
    const char* name;
    std::function<QImage()> draw;
};

// main writes the files in the order listed here.
QList<Entry> entries()
{
    return {
        {"buttons.bmp",
         [] {
             // Five 20 x 22 rounded buttons in the five-state order.
             return strip(5, 20, 22,
                          [](QPainter& p, const QRect& r, int f) { roundedButton(p, r, kFiveStates[f]); });
         }},
        {"checkbox.bmp", [] { return toggles(3, false); }},
        {"radiobutton.bmp", [] { return toggles(2, true); }},
        {"progress.bmp",
         [] {
             // Frame 0 is a sunk pale track; frame 1 is a raised bar in a lighter accent.
             return strip(2, 10, 18, [](QPainter& p, const QRect& r, int f) {
                 bevel(p, r, f == 0 ? QColor(232, 234, 237) : kAccent.lighter(125), f == 0);
             });
         }},
        {"progresschunk.bmp",
         [] {
             // A single accent chunk with a light line one pixel below its top.
             return strip(1, 10, 12, [](QPainter& p, const QRect& r, int) {
                 p.fillRect(r, kAccent);
                 p.setPen(kAccent.lighter(140));
                 p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
             });
         }},
        {"tab.bmp",
         [] {
             // Every tab except the pressed one starts two pixels lower, so the pressed tab stands
             // two pixels taller and uses the hot face. The bottom edge is left open; the pressed
             // and focused tabs get an accent line along the top.
             return strip(5, 18, 20, [](QPainter& p, const QRect& r, int f) {
                 const State s = kFiveStates[f];
                 p.fillRect(r, kKey);
                 const QRect t = r.adjusted(0, s == State::Pressed ? 0 : 2, -1, 0);
                 p.fillRect(t, faceOf(s == State::Pressed ? State::Hot : s));
                 p.setPen(kShadow);
                 p.drawLine(t.topLeft(), t.bottomLeft());
                 p.drawLine(t.topLeft(), t.topRight());
                 p.drawLine(t.topRight(), t.bottomRight());
                 if (s == State::Pressed || s == State::Focused) {
                     p.setPen(kAccent);
                     p.drawLine(t.left() + 1, t.top() + 1, t.right() - 1, t.top() + 1);
                 }
             });
         }},
        {"tabsheet.bmp",
         [] {
             // A single 48 x 48 raised bevel in the plain face colour.
             return strip(1, 48, 48, [](QPainter& p, const QRect& r, int) { bevel(p, r, kFace, false); });
         }},
        {"comboboxbtn.bmp",
         [] {
             // Four 15 x 16 rounded buttons in four-state order, each with a down arrow.
             return strip(4, 15, 16, [](QPainter& p, const QRect& r, int f) {
                 roundedButton(p, r, kFourStates[f]);
                 arrow(p, r, Dir::Down, glyphOf(kFourStates[f]));
             });
         }},
        {"statusbar.bmp",
         [] {
             // Simple bar, raised panel, flat panel.
             return strip(3, 68, 21, [](QPainter& p, const QRect& r, int f) {
                 // Frame 0 is bevelled sunk, frame 1 raised and frame 2 is a flat face fill.
                 if (f == 2)
                     p.fillRect(r, kFace);
                 else
                     bevel(p, r, kFace, f == 0);
             });
         }},
        {"header.bmp",
         [] {
             // Four 18 x 18 bevels in caption state order; only the pressed one is sunk.
             return strip(4, 18, 18, [](QPainter& p, const QRect& r, int f) {
                 bevel(p, r, faceOf(kCaptionStates[f]), kCaptionStates[f] == State::Pressed);
             });
         }},
        {"scrollbararrow.bmp", scrollArrows},
        {"scrollbarhthumb.bmp", [] { return scrollThumb(22, 15); }},
        {"scrollbarvthumb.bmp", [] { return scrollThumb(15, 22); }},
        {"scrollbarhbar.bmp", [] { return scrollTrack(false); }},
        {"scrollbarvbar.bmp", [] { return scrollTrack(true); }},
        {"menubackground.bmp",
         [] {
             // One 20 x 20 pale fill with a shadow border on all four sides.
             return strip(1, 20, 20, [](QPainter& p, const QRect& r, int) {
                 p.fillRect(r, QColor(236, 238, 241));
                 p.setPen(kShadow);
                 p.drawRect(r.adjusted(0, 0, -1, -1));
             });
         }},
        {"menuitem.bmp",
         [] {
             // Normal, separator, disabled, selected, bar item down. The
             // separator's line sits in the lowest rows a short item takes.
             return strip(5, 20, 18, [](QPainter& p, const QRect& r, int f) {
                 // Frames 0 and 2 stay fully keyed. Frame 1 is a two-tone line at rows 13 and 14.
                 // Frames 3 and 4 are rounded bars, accent for frame 3 and steel for frame 4.
                 p.fillRect(r, kKey);
                 if (f == 1) {
                     p.setPen(kShadow);
                     p.drawLine(r.left() + 3, r.top() + 13, r.right() - 3, r.top() + 13);
                     p.setPen(kLight);
                     p.drawLine(r.left() + 3, r.top() + 14, r.right() - 3, r.top() + 14);
                 } else if (f >= 3) {
                     p.setPen(kAccent.darker(130));
                     p.setBrush(f == 3 ? kAccent : kSteel);
                     p.drawRoundedRect(r.adjusted(1, 0, -2, -1), 2, 2);
                 }
             });
         }},
        {"extraimages.bmp",
         [] {
             // Combo arrows (normal, pressed, disabled, hot) and the size grip.
             return strip(5, 16, 17, [](QPainter& p, const QRect& r, int f) {
                 // The four arrow frames are drawn with no button behind them, only on the key
                 // colour. Frame 4 draws three pairs of shadow and light diagonals in the
                 // lower-right corner, each pair four pixels further out than the one before.
                 if (f < 4) {
                     arrow(p, r, Dir::Down, glyphOf(kFourStates[f]));
                     return;
                 }
                 for (int i = 0; i < 3; ++i) {
                     p.setPen(kShadow);
                     p.drawLine(r.right() - 3 - 4 * i, r.bottom() - 1, r.right() - 1, r.bottom() - 3 - 4 * i);
                     p.setPen(kLight);
                     p.drawLine(r.right() - 4 - 4 * i, r.bottom() - 1, r.right() - 1, r.bottom() - 4 - 4 * i);
                 }
             });
         }},
        {"trackthumbh.bmp", [] { return trackThumb(false); }},
        {"trackbot.bmp", [] { return trackThumb(true); }},
        {"mdibutton.bmp", mdiButtons},
        {"spin.bmp", [] { return spin(true); }},
        {"spinarrow.bmp", [] { return spinGlyphs(true); }},
        {"spinh.bmp", [] { return spin(false); }},
        {"spinharrow.bmp", [] { return spinGlyphs(false); }},
        {"closebutton.bmp", [] { return captionButton('x'); }},
        {"maxbutton.bmp", [] { return captionButton('M'); }},
        {"minbutton.bmp", [] { return captionButton('_'); }},
        {"restrorebutton.bmp", [] { return captionButton('R'); }},
        {"frameleft.bmp", frameSide},
        {"frameright.bmp", frameSide},
        {"frametop.bmp", frameTop},
        {"framebottom.bmp", frameBottom},
        {"mincaption.bmp",
         [] { return strip(1, 60, 28, [](QPainter& p, const QRect& r, int) { p.fillRect(r, kSteel); }); }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    // When the folder argument is missing, the explicit check below prints the usage line and
    // exits with 2.
    QCoreApplication app(argc, argv);
    CheckToolArguments(argc, argv, 1, "skingen <output folder>");
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen <output folder>\n");
        return 2;
    }
    // The folder argument is kept as raw bytes and is never converted to a QString.
    const QByteArray folder(argv[1]); // the bytes given, whatever their encoding
    if (!MakeFolders(folder)) {
        std::fprintf(stderr, "skingen: cannot make %s\n", argv[1]);
        return 1;
    }
    // Each entry is drawn, encoded as a BMP and saved in turn. The first failed write stops the
    // run with status 1, and files already written stay in the folder.
    for (const Entry& e : entries()) {
        const platform::FileWrite saved =
            platform::SaveLocalFileSafely(JoinedPath(folder, e.name), bmpBytes(e.draw()));
        if (!saved) {
            std::fprintf(stderr, "skingen: cannot write %s: %s\n", e.name, qPrintable(saved.error));
            return 1;
        }
    }
    return 0;
}
