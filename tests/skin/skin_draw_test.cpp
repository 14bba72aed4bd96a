/*
 * Pixel-level tests for the skin drawing routines: nine-slice composition, frame selection from
 * strips, centred frames, key-colour transparency, bars, stretched bars, regions and painting a
 * control into a painter. coordinateBitmap stores each pixel's own x in red and y in green.
 * Reading a destination pixel therefore shows which source pixel was copied there, while at turns
 * it into a ColorRef for comparison. The coordinates only stay distinct below 256, and every
 * bitmap here is smaller.
 */
#include "skin/skin_draw.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using platform::gdi::Canvas;
using platform::gdi::ColorRef;
using platform::gdi::Rect;
using platform::gdi::RGB;

namespace
{

// A bitmap whose pixel at (x, y) is RGB(x, y, blue): every source pixel tells
// where it came from.
QImage coordinateBitmap(int w, int h, int blue = 0)
{
    // Every bitmap here stays under 256 pixels on each side, so x and y fit in one channel each.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x, y, blue));
    return image;
}

ColorRef at(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

QImage whiteCanvasImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(SkinElementDrawing, NineSliceDropsMarginsThatDoNotFit)
{
    // One 20 x 30 frame, margins 8, 9, 8, 9.
    const QImage bmp = coordinateBitmap(20, 30);
    const Rect margins{8, 9, 8, 9};
    struct Case {
        int w, h;
        int dx, dy; // destination pixel
        int sx, sy; // expected source pixel
        const char* what;
    };
    const Case cases[] = {
        // 10 < 16: no left or right margin, the top strip spans the width.
        {10, 30, 0, 0, 1, 0, "top strip stretched across"},
        {10, 30, 9, 29, 19, 29, "bottom strip keeps its rows"},
        {10, 30, 0, 9, 1, 9, "centre starts below the top margin"},
        // 10 < 18: no top or bottom margin, the left strip spans the height.
        {30, 10, 0, 0, 0, 1, "left strip stretched down"},
        {30, 10, 29, 9, 19, 28, "right strip keeps its columns"},
        // Both fit: corners are copied at their size.
        {40, 40, 0, 0, 0, 0, "top-left corner"},
        {40, 40, 7, 8, 7, 8, "inside the top-left corner"},
        {40, 40, 39, 39, 19, 29, "bottom-right corner"},
        {40, 40, 32, 0, 12, 0, "top-right corner starts"},
        {40, 40, 0, 31, 0, 21, "bottom-left corner starts"},
    };
    for (const Case& c : cases) {
        // A single frame is used, with tiling and vertical strips both off.
        const QImage out = skin::ComposeSkinElement({0, 0, c.w, c.h}, bmp, margins, 1, 1, false, false);
        ASSERT_EQ(out.size(), QSize(c.w, c.h)) << c.what;
        EXPECT_EQ(at(out, c.dx, c.dy), RGB(c.sx, c.sy, 0)) << c.what;
    }
}

// In the huge cases every margin is INT_MAX and each is dropped like any margin that does not fit.
TEST(SkinElementDrawing, MarginsThatLeaveTheFrameNoCentreAreDropped)
{
    constexpr int kHuge = std::numeric_limits<int>::max();
    // A 16 x 4 frame with margins 3 all round: the vertical ones leave no
    // centre row, the horizontal ones still fit.
    const QImage bmp = coordinateBitmap(16, 4);
    struct Case {
        platform::gdi::Rect margins;
        int dx, dy;
        int sx, sy;
        const char* what;
    };
    // Horizontal margins 3 + 3 are under the width of 16 and stay, so destination x 39 maps to
    // source x 15. Vertical margins 3 + 3 exceed the height of 4 and are dropped, so the 4 rows
    // stretch over 10. Margins of 8 + 8 exactly fill 16 and are dropped too.
    const Case cases[] = {
        {{3, 3, 3, 3}, 0, 0, 0, 0, "left column keeps its width"},
        {{3, 3, 3, 3}, 1, 9, 1, 3, "rows stretch over the whole frame height"},
        {{3, 3, 3, 3}, 39, 5, 15, 2, "right column"},
        {{8, 1, 8, 1}, 0, 5, 0, 2, "left and right filling the frame are dropped"},
        {{8, 1, 8, 1}, 0, 0, 0, 0, "top kept"},
        {{-4, -2, 3, 1}, 0, 0, 0, 0, "negative margins count as 0"},
        {{-4, -2, 3, 1}, 39, 9, 15, 3, "with the others kept"},
        {{kHuge, kHuge, kHuge, kHuge}, 39, 9, 15, 3, "huge margins are dropped"},
        {{kHuge, kHuge, kHuge, kHuge}, 0, 0, 0, 0, "huge margins are dropped"},
    };
    for (const Case& c : cases) {
        const QImage out = skin::ComposeSkinElement({0, 0, 40, 10}, bmp, c.margins, 1, 1, false, false);
        EXPECT_EQ(at(out, c.dx, c.dy), RGB(c.sx, c.sy, 0)) << c.what;
    }
}

TEST(SkinElementDrawing, TiledCentreRepeatsAndTheRightEdgeCoversTheSpill)
{
    // Frame 9 wide: margins 2 left and right, centre 5 wide. Destination 16
    // wide gives a 12-wide centre: tiles at 0, 5 and 10.
    const QImage bmp = coordinateBitmap(9, 4);
    // The centre covers source columns 2 to 6. The third tile, at destination 12, would run past
    // 13, but the right edge drawn at 14 and 15 covers the spill.
    const QImage tiled = skin::ComposeSkinElement({0, 0, 16, 4}, bmp, {2, 0, 2, 0}, 1, 1, true, false);
    const int expectedSource[16] = {0, 1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 2, 3, 7, 8};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(at(tiled, x, 1), RGB(expectedSource[x], 1, 0)) << "x " << x;
    // Stretched, the centre is spread instead.
    const QImage stretched = skin::ComposeSkinElement({0, 0, 16, 4}, bmp, {2, 0, 2, 0}, 1, 1, false, false);
    EXPECT_NE(at(stretched, 7, 1), at(tiled, 7, 1));
}

TEST(SkinElementDrawing, FramesAreNumberedFromOne)
{
    const QImage strip = coordinateBitmap(10, 58);
    // The 58-row strip holds 2 frames of 29 rows, so frame 2 spans rows 29 to 58. The 40-wide
    // strip holds 4 frames of 10, so frame 3 spans 20 to 30.
    EXPECT_EQ(skin::SkinFrameRect(strip, 2, 2, true), (Rect{0, 29, 10, 58}));
    EXPECT_EQ(skin::SkinFrameRect(strip, 1, 2, true), (Rect{0, 0, 10, 29}));
    const QImage side = coordinateBitmap(40, 5);
    EXPECT_EQ(skin::SkinFrameRect(side, 3, 4, false), (Rect{20, 0, 30, 5}));
    // A count below 1 counts as one frame instead of dividing by zero.
    EXPECT_EQ(skin::SkinFrameRect(side, 1, 0, false), (Rect{0, 0, 40, 5}));
    EXPECT_EQ(skin::SkinFrameRect(side, 1, -3, true), (Rect{0, 0, 40, 5}));

    // With frame 2 selected, destination row 0 reads source row 29.
    const QImage bottom = skin::ComposeSkinElement({0, 0, 10, 29}, strip, {0, 0, 0, 0}, 2, 2, false, true);
    EXPECT_EQ(at(bottom, 0, 0), RGB(0, 29, 0));
    EXPECT_EQ(at(bottom, 9, 28), RGB(9, 57, 0));
}

TEST(SkinElementDrawing, CentredFrameKeepsItsSize)
{
    // Two 17-pixel frames; frame 2 centred in a 20-pixel rectangle starts at 1.
    const QImage bmp = coordinateBitmap(34, 6);
    QImage dst = whiteCanvasImage(20, 6);
    {
        Canvas c(dst);
        // (20 - 17) / 2 = 1, so the frame covers x 1 to 17, leaving x 0, 18 and 19 white.
        skin::DrawSkinFrameCentered(c, {0, 0, 20, 6}, bmp, 2, 2, false);
    }
    EXPECT_EQ(at(dst, 0, 0), platform::gdi::clWhite);
    EXPECT_EQ(at(dst, 1, 0), RGB(17, 0, 0));
    EXPECT_EQ(at(dst, 17, 5), RGB(33, 5, 0));
    EXPECT_EQ(at(dst, 18, 0), platform::gdi::clWhite);
}

TEST(SkinElementDrawing, MagentaStaysTransparent)
{
    // Blue 7 marks copied pixels; column 0 is then set to the magenta key.
    QImage bmp = coordinateBitmap(8, 8, 7);
    for (int y = 0; y < 8; ++y)
        bmp.setPixel(0, y, qRgb(255, 0, 255));
    struct Case {
        const char* what;
        std::function<void(Canvas&)> draw;
    };
    const Case cases[] = {
        {"element",
         [&](Canvas& c) {
             skin::DrawSkinElement(c, {0, 0, 8, 8}, bmp, {0, 0, 0, 0}, 1, 1, true, false, false);
         }},
        {"frame",
         [&](Canvas& c) {
             skin::DrawSkinFrame(c, {0, 0, 8, 8}, bmp, 1, 1, true);
         }},
        {"bar",
         [&](Canvas& c) {
             skin::DrawSkinBar(c, {0, 0, 8, 8}, bmp, {2, 0, 2, 0}, 1, 1, true, false);
         }},
        {"plain",
         [&](Canvas& c) {
             skin::DrawTransparent(c, {0, 0, 8, 8}, bmp, skin::kSkinTransparent);
         }},
    };
    for (const Case& k : cases) {
        QImage dst = whiteCanvasImage(8, 8);
        {
            Canvas c(dst);
            k.draw(c);
        }
        EXPECT_EQ(at(dst, 0, 3), platform::gdi::clWhite) << k.what;
        EXPECT_EQ(at(dst, 1, 3), RGB(1, 3, 7)) << k.what;
    }
    QImage opaque = whiteCanvasImage(8, 8);
    {
        Canvas c(opaque);
        skin::DrawSkinElement(c, {0, 0, 8, 8}, bmp, {0, 0, 0, 0}, 1, 1, false, false, false);
    }
    // With transparency off, the key colour is copied like any other.
    EXPECT_EQ(at(opaque, 0, 3), platform::gdi::clFuchsia);
}

TEST(SkinElementDrawing, InvertedOrEmptyDestinationsDrawNothing)
{
    const QImage bmp = coordinateBitmap(8, 8);
    // Left past right, top past bottom, and a zero-size rectangle.
    const Rect bad[] = {{5, 0, 2, 8}, {0, 5, 8, 2}, {3, 3, 3, 3}};
    for (const Rect& r : bad) {
        QImage dst = whiteCanvasImage(8, 8);
        {
            Canvas c(dst);
            skin::DrawSkinElement(c, r, bmp, {1, 1, 1, 1}, 1, 1, false, false, false);
            skin::DrawSkinBar(c, r, bmp, {1, 1, 1, 1}, 1, 1, false, false);
            skin::StretchSkinBar(c, r, bmp, {1, 1, 1, 1}, 1, 1, false);
            skin::DrawSkinFrame(c, r, bmp, 1, 1, false);
            skin::TileBitmap(c, r, bmp, {0, 0, 2, 2});
        }
        QImage white = whiteCanvasImage(8, 8);
        EXPECT_EQ(dst, white) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // A source area without width or height tiles nothing.
    QImage dst = whiteCanvasImage(8, 8);
    {
        Canvas c(dst);
        // The source area has zero width (left 2, right 2), so the tile loop has nothing to
        // repeat.
        skin::TileBitmap(c, {0, 0, 8, 8}, bmp, {2, 2, 2, 6});
    }
    EXPECT_EQ(dst, whiteCanvasImage(8, 8));
}

TEST(SkinElementDrawing, BarRepeatsItsMiddleBetweenTheCaps)
{
    // Frame 6 wide: caps of 1, middle 4. Destination 12 wide: middles at 1, 5, 9.
    const QImage bmp = coordinateBitmap(6, 3);
    QImage dst = whiteCanvasImage(12, 3);
    {
        Canvas c(dst);
        skin::DrawSkinBar(c, {0, 0, 12, 3}, bmp, {1, 0, 1, 0}, 1, 1, false, false);
    }
    // The middle (source columns 1 to 4) starts at 1, 5 and 9. The tile at 9 is cut off after two
    // columns by the right cap, source 5, at x 11.
    const int expected[12] = {0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 5};
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(at(dst, x, 1), RGB(expected[x], 1, 0)) << "x " << x;
}

TEST(SkinElementDrawing, BarWithoutMiddleOrWithWideMarginsDrawsItsCaps)
{
    const QImage bmp = coordinateBitmap(8, 3);
    struct Case {
        Rect margins;
        int x;
        int sourceX; // -1: left white
        const char* what;
    };
    // A left margin of 50 is clamped to the frame width of 8, so the whole frame is drawn as the
    // left cap over x 0 to 7 and x 9 stays unfilled.
    const Case cases[] = {
        {{4, 0, 4, 0}, 0, 0, "no middle: left cap"},
        {{4, 0, 4, 0}, 19, 7, "no middle: right cap"},
        {{4, 0, 4, 0}, 10, -1, "no middle: the gap stays"},
        {{5, 0, 5, 0}, 4, 4, "negative middle: left cap"},
        {{50, 0, 0, 0}, 7, 7, "margin wider than the frame is clamped"},
        {{50, 0, 0, 0}, 9, -1, "clamped margin ends at the frame width"},
        {{-3, 0, 2, 0}, 0, 0, "negative margin counts as 0"},
    };
    for (const Case& c : cases) {
        QImage dst = whiteCanvasImage(20, 3);
        {
            Canvas canvas(dst);
            canvas.fillRect({0, 0, 20, 3}, platform::gdi::clWhite);
            skin::DrawSkinBar(canvas, {0, 0, 20, 3}, bmp, c.margins, 1, 1, true, false);
        }
        const ColorRef want = c.sourceX < 0 ? ColorRef(0) : RGB(c.sourceX, 1, 0);
        if (c.sourceX < 0)
            EXPECT_EQ(at(dst, c.x, 1) & 0xFFFFFF, 0u) << c.what; // the bar's own unfilled black
        else
            EXPECT_EQ(at(dst, c.x, 1), want) << c.what;
    }
}

TEST(SkinElementDrawing, StretchBarStretchesItsMiddle)
{
    const QImage bmp = coordinateBitmap(6, 3);
    QImage wide = whiteCanvasImage(14, 3);
    {
        Canvas c(wide);
        skin::StretchSkinBar(c, {0, 0, 14, 3}, bmp, {1, 0, 1, 0}, 1, 1, false);
    }
    EXPECT_EQ(at(wide, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(at(wide, 1, 0), RGB(1, 0, 0));
    // Caps of 1 around a 4-column middle stretched over 12, so destination x 12 is the last middle
    // column, source 4.
    EXPECT_EQ(at(wide, 12, 0), RGB(4, 0, 0));
    EXPECT_EQ(at(wide, 13, 0), RGB(5, 0, 0));
    // Narrower than the frame: the whole frame is squeezed in.
    QImage narrow = whiteCanvasImage(3, 3);
    {
        Canvas c(narrow);
        skin::StretchSkinBar(c, {0, 0, 3, 3}, bmp, {1, 0, 1, 0}, 1, 1, false);
    }
    EXPECT_EQ(at(narrow, 0, 0), RGB(1, 0, 0));
    EXPECT_EQ(at(narrow, 2, 0), RGB(5, 0, 0));
    // Margins are clamped to the frame: a negative left cap is none, a huge
    // right cap is the whole frame.
    QImage clamped = whiteCanvasImage(14, 3);
    {
        Canvas c(clamped);
        // The left cap clamps to 0 and the right cap to all 6 columns. The frame is then drawn at
        // x 8 to 13 and nothing covers x 0 to 7.
        skin::StretchSkinBar(c, {0, 0, 14, 3}, bmp, {-2, 0, std::numeric_limits<int>::max(), 0}, 1, 1, false);
    }
    EXPECT_EQ(at(clamped, 0, 0), platform::gdi::clWhite);
    EXPECT_EQ(at(clamped, 8, 0), RGB(0, 0, 0));
    EXPECT_EQ(at(clamped, 13, 0), RGB(5, 0, 0));
}

TEST(SkinElementDrawing, RegionLeavesOutTheKeyColour)
{
    QImage bmp = coordinateBitmap(6, 4, 0);
    for (int y = 0; y < 4; ++y)
        bmp.setPixel(0, y, qRgb(255, 0, 255));
    const auto same = [](const QRegion& a, const QRegion& b) { return a.xored(b).isEmpty(); };
    EXPECT_TRUE(
        same(skin::RegionFromBitmap(bmp, 0, 0, skin::kSkinTransparent, 0, 0, 0), QRegion(1, 0, 5, 4)));
    EXPECT_TRUE(
        same(skin::RegionFromBitmap(bmp, 10, 20, skin::kSkinTransparent, 0, 0, 0), QRegion(11, 20, 5, 4)));

    // Tolerance widens the key upwards: near-magenta counts as the key.
    bmp.setPixel(3, 2, qRgb(255, 3, 255));
    struct Tol {
        int green;
        bool inRegion;
    };
    // Tolerances 0 and 2 keep the pixel in the region; at 3 it is treated as the key.
    for (const Tol t : {Tol{0, true}, Tol{2, true}, Tol{3, false}, Tol{250, false}})
        EXPECT_EQ(
            skin::RegionFromBitmap(bmp, 0, 0, skin::kSkinTransparent, 0, t.green, 0).contains(QPoint(3, 2)),
            t.inRegion)
            << "green tolerance " << t.green;

    QImage all(5, 5, QImage::Format_RGB32);
    all.fill(QColor(255, 0, 255));
    // A bitmap that is all key colour gives an empty region.
    EXPECT_TRUE(skin::RegionFromBitmap(all, 0, 0, skin::kSkinTransparent, 0, 0, 0).isEmpty());

    // More runs than one flush holds.
    QImage stripes(100, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 0, 255) : qRgb(0, 0, 0));
    const QRegion r = skin::RegionFromBitmap(stripes, 0, 0, skin::kSkinTransparent, 0, 0, 0);
    EXPECT_TRUE(r.contains(QPoint(98, 49)));
    EXPECT_FALSE(r.contains(QPoint(99, 49)));
    EXPECT_FALSE(r.contains(QPoint(1, 0)));
}

TEST(SkinElementDrawing, ControlPaintsItselfAtItsPosition)
{
    QWidget parent;
    parent.resize(40, 40);
    QWidget child(&parent);
    // The child covers x 10 to 17 and y 12 to 17, so (17, 17) is filled and (18, 18) is not.
    child.setGeometry(10, 12, 8, 6);
    child.setAutoFillBackground(true);
    QPalette pal = child.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    child.setPalette(pal);
    QImage image = whiteCanvasImage(40, 40);
    {
        QPainter p(&image);
        skin::PaintControlTo(&child, p);
        // This widget has no parent, so nothing is drawn and the child's pixels stay as they were.
        skin::PaintControlTo(&parent, p); // no parent: nothing
    }
    EXPECT_EQ(image.pixel(10, 12), qRgb(10, 200, 30));
    EXPECT_EQ(image.pixel(17, 17), qRgb(10, 200, 30));
    EXPECT_EQ(image.pixel(9, 12), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(18, 18), qRgb(255, 255, 255));
}
