/*
 * Tests a canvas that paints onto a QImage with GDI-style rules: lines omit their end point,
 * rectangles and fills exclude the right and bottom edges, clips nest and restore, edges pick a
 * system colour for each band, and blits combine with AND and OR operations. Helpers fill a known
 * background, read pixels back as packed colour values and collect every pixel that differs from
 * the background, so each case compares exact pixels. The EdgeColours fixture pins the system
 * colours that edges use and restores them after each test.
 */
#include "platform/gdi_draw.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace platform::gdi;

namespace
{

// Any pixel equal to kBack counts as undrawn in inked(), so no drawn colour may equal it.
constexpr ColorRef kBack = RGB(10, 20, 30);
constexpr ColorRef kInk = RGB(200, 0, 0);

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(toQColor(kBack));
    return img;
}

ColorRef at(const QImage& img, int x, int y)
{
    // The pixel goes through QColor so it compares directly with the packed ColorRef values the
    // canvas takes.
    return fromQColor(QColor(img.pixel(x, y)));
}

// The set of pixels that are not the background.
std::set<std::pair<int, int>> inked(const QImage& img)
{
    // An ordered set of (x, y) pairs lets a whole drawing be compared at once with the expected
    // pixels.
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) != kBack)
                s.insert({x, y});
    return s;
}

// Fixed system colours so edge bands can be told apart.
struct EdgeColours : ::testing::Test {
    void SetUp() override
    {
        // Each band gets its own distinct colour, so a probed pixel tells which band painted it.
        setSysColorOverride(COLOR_3DLIGHT, RGB(1, 1, 1));
        setSysColorOverride(COLOR_BTNHIGHLIGHT, RGB(2, 2, 2));
        setSysColorOverride(COLOR_BTNSHADOW, RGB(3, 3, 3));
        setSysColorOverride(COLOR_3DDKSHADOW, RGB(4, 4, 4));
        setSysColorOverride(COLOR_BTNFACE, RGB(5, 5, 5));
    }
    void TearDown() override { resetSysColors(); }
};

} // namespace

TEST(GdiDraw, LinesLeaveOutTheirLastPoint)
{
    using Pixels = std::set<std::pair<int, int>>;
    struct Case {
        QPoint from, to;
        Pixels expected;
    } cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 2}, {1, 2}, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        {{0, 0}, {0, 3}, {{0, 0}, {0, 1}, {0, 2}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{2, 2}, {2, 2}, {}},
    };
    // Each case draws on a fresh image, and the inner scope destroys the Canvas before the pixels
    // are read.
    for (const auto& k : cases) {
        QImage img = blank(8, 8);
        {
            Canvas c(img);
            c.setPen(kInk);
            c.moveTo(k.from.x(), k.from.y());
            c.lineTo(k.to.x(), k.to.y());
            // The pen ends at the target even though that point is left unpainted: (1,1) to (5,1)
            // inks x 1 to 4 only, and the zero-length case inks nothing.
            EXPECT_EQ(c.penPos(), k.to);
        }
        EXPECT_EQ(inked(img), k.expected)
            << k.from.x() << "," << k.from.y() << " -> " << k.to.x() << "," << k.to.y();
    }
}

TEST(GdiDraw, NullPenLinesDrawNothing)
{
    QImage img = blank(4, 4);
    {
        Canvas c(img);
        c.setPen(clNone);
        c.moveTo(0, 0);
        c.lineTo(3, 0);
    }
    EXPECT_TRUE(inked(img).empty());
}

TEST(GdiDraw, RectanglesAreEndExclusive)
{
    struct Case {
        const char* what;
        ColorRef pen;
        // (x, y, expected colour) probes
        std::vector<std::tuple<int, int, ColorRef>> probes;
    } cases[] = {
        {"pen",
         kInk,
         {{1, 1, kInk}, {4, 1, kInk}, {1, 4, kInk}, {4, 4, kInk}, {2, 2, clWhite}, {5, 5, kBack}}},
        {"null pen", clNone, {{1, 1, clWhite}, {3, 3, clWhite}, {4, 4, kBack}, {4, 1, kBack}, {1, 4, kBack}}},
    };
    for (const auto& k : cases) {
        QImage img = blank(7, 7);
        {
            Canvas c(img);
            c.setPen(k.pen);
            c.setBrush(clWhite);
            // Rect {1,1,5,5} is left, top, right, bottom: with a pen the outline covers 1 to 4 and
            // the brush fills inside it; with a null pen the brush alone covers only 1 to 3, and
            // row and column 4 stay background.
            c.rectangle({1, 1, 5, 5});
        }
        for (const auto& [x, y, col] : k.probes)
            EXPECT_EQ(at(img, x, y), col) << k.what << " at " << x << "," << y;
    }
}

TEST(GdiDraw, FillAndFrameStopBeforeRightAndBottom)
{
    QImage img = blank(6, 6);
    {
        Canvas c(img);
        // fillRect {1,1,3,3} covers x and y 1 to 2 only; frameRect {0,0,6,6} draws the one-pixel
        // border along 0 and 5; {4,4,4,5} has zero width and paints nothing.
        c.fillRect({1, 1, 3, 3}, kInk);
        c.frameRect({0, 0, 6, 6}, clWhite);
        c.fillRect({4, 4, 4, 5}, kInk); // empty: nothing
    }
    const std::set<std::pair<int, int>> fill{{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x)
            EXPECT_EQ(at(img, x, y), fill.count({x, y}) ? kInk : kBack) << x << "," << y;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(at(img, i, 0), clWhite);
        EXPECT_EQ(at(img, i, 5), clWhite);
        EXPECT_EQ(at(img, 0, i), clWhite);
        EXPECT_EQ(at(img, 5, i), clWhite);
    }
}

TEST(GdiDraw, ClipNestsAndRestores)
{
    QImage img = blank(6, 1);
    {
        Canvas c(img);
        c.saveClip();
        // The two clips intersect to columns 2 and 3 (right edges 5 and 4 are exclusive), so the
        // full-width fill inks only those; after restoreClip no clip remains and setPixel at
        // column 5 lands.
        c.intersectClip({2, 0, 5, 1});
        c.intersectClip({0, 0, 4, 1});
        c.fillRect({0, 0, 6, 1}, kInk);
        c.restoreClip();
        EXPECT_FALSE(c.clipRect().has_value());
        c.setPixel(5, 0, clWhite);
    }
    EXPECT_EQ(inked(img), (std::set<std::pair<int, int>>{{2, 0}, {3, 0}, {5, 0}}));
}

TEST_F(EdgeColours, EdgeBandsAndAdjust)
{
    const ColorRef light = RGB(1, 1, 1), hi = RGB(2, 2, 2), shadow = RGB(3, 3, 3), dark = RGB(4, 4, 4);
    struct Case {
        const char* what;
        unsigned edge, flags;
        // With BF_ADJUST the rect shrinks by the two bands drawn on each flagged side, so 10x10
        // becomes {2,2,8,8}; with only the top-left flagged, only left and top move in.
        Rect after;
        // outer top-left, outer bottom-right, inner top-left, inner bottom-right
        ColorRef otl, obr, itl, ibr;
    } cases[] = {
        {"raised", EDGE_RAISED, BF_RECT | BF_ADJUST, {2, 2, 8, 8}, light, dark, hi, shadow},
        {"raised soft", EDGE_RAISED, BF_RECT | BF_ADJUST | BF_SOFT, {2, 2, 8, 8}, hi, dark, light, shadow},
        {"sunken", EDGE_SUNKEN, BF_RECT | BF_ADJUST, {2, 2, 8, 8}, shadow, hi, dark, light},
        {"sunken soft", EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_SOFT, {2, 2, 8, 8}, dark, hi, shadow, light},
        {"etched", EDGE_ETCHED, BF_RECT | BF_ADJUST, {2, 2, 8, 8}, shadow, hi, hi, shadow},
        {"not adjusted", EDGE_RAISED, BF_RECT, {0, 0, 10, 10}, light, dark, hi, shadow},
        {"top-left only", EDGE_RAISED, BF_TOPLEFT | BF_ADJUST, {2, 2, 10, 10}, light, kBack, hi, kBack},
        {"bottom-right only", EDGE_SUNKEN, BF_BOTTOMRIGHT | BF_ADJUST, {0, 0, 8, 8}, kBack, hi, kBack, light},
    };
    for (const auto& k : cases) {
        QImage img = blank(10, 10);
        Rect r{0, 0, 10, 10};
        {
            Canvas c(img);
            DrawEdge(c, r, k.edge, k.flags);
        }
        EXPECT_EQ(r, k.after) << k.what;
        // Row 0 and column 0 hold the outer top-left band, row 9 and column 9 the outer
        // bottom-right, rows 1 and 8 the inner bands, and (5,5) the untouched middle.
        EXPECT_EQ(at(img, 4, 0), k.otl) << k.what;
        EXPECT_EQ(at(img, 0, 4), k.otl) << k.what;
        EXPECT_EQ(at(img, 4, 9), k.obr) << k.what;
        EXPECT_EQ(at(img, 9, 4), k.obr) << k.what;
        EXPECT_EQ(at(img, 4, 1), k.itl) << k.what;
        EXPECT_EQ(at(img, 4, 8), k.ibr) << k.what;
        EXPECT_EQ(at(img, 5, 5), kBack) << k.what;
    }
}

TEST_F(EdgeColours, CornersBelongToTheBottomRightColour)
{
    QImage img = blank(6, 6);
    Rect r{0, 0, 6, 6};
    {
        Canvas c(img);
        // BF_MIDDLE fills the inside with the face colour; with a single raised outer band, the
        // top-right and bottom-left corners take the dark bottom-right colour and only (0,0) takes
        // the light one.
        DrawEdge(c, r, BDR_RAISEDOUTER, BF_RECT | BF_MIDDLE);
    }
    EXPECT_EQ(at(img, 0, 0), RGB(1, 1, 1));
    EXPECT_EQ(at(img, 5, 0), RGB(4, 4, 4)); // top-right
    EXPECT_EQ(at(img, 0, 5), RGB(4, 4, 4)); // bottom-left
    EXPECT_EQ(at(img, 3, 3), RGB(5, 5, 5)); // middle
}

TEST(GdiDraw, MaskedDrawingWithAndThenOr)
{
    // A 2x1 picture whose first pixel is the transparent colour.
    QImage pic = blank(2, 1);
    pic.setPixel(0, 0, toQColor(clFuchsia).rgb());
    pic.setPixel(1, 0, toQColor(kInk).rgb());
    // monoMask makes pixels of the transparent colour white and all the others black.
    const QImage mask = monoMask(pic, clFuchsia);
    EXPECT_EQ(at(mask, 0, 0), clWhite);
    EXPECT_EQ(at(mask, 1, 0), clBlack);

    QImage image = pic.convertToFormat(QImage::Format_RGB32);
    {
        // Transparent pixels of the image become black.
        QImage inv = mask;
        // Inverted, the mask is black at transparent pixels, so an AND with it blacks them out in
        // the picture while the other pixels keep their colour.
        inv.invertPixels();
        Canvas c(image);
        c.bitBlt(0, 0, 2, 1, inv, 0, 0, SRCAND);
    }
    EXPECT_EQ(at(image, 0, 0), clBlack);

    QImage dst = blank(2, 1);
    {
        Canvas c(dst);
        // The AND keeps the background where the mask is white and blacks out the opaque pixels;
        // the OR then adds the picture's colours there, while its black transparent pixel leaves
        // the background as it was.
        c.bitBlt(0, 0, 2, 1, mask, 0, 0, SRCAND);
        c.bitBlt(0, 0, 2, 1, image, 0, 0, SRCPAINT);
    }
    EXPECT_EQ(at(dst, 0, 0), kBack);
    EXPECT_EQ(at(dst, 1, 0), kInk);
}

TEST(GdiDraw, StretchIsNearestNeighbour)
{
    QImage src(3, 1, QImage::Format_RGB32);
    const ColorRef cols[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int x = 0; x < 3; ++x)
        src.setPixel(x, 0, toQColor(cols[x]).rgb());
    struct Case {
        Rect srcRect;
        int w;
        std::vector<ColorRef> expected;
    } cases[] = {
        {{0, 0, 3, 1}, 6, {cols[0], cols[0], cols[1], cols[1], cols[2], cols[2]}},
        {{0, 0, 3, 1}, 3, {cols[0], cols[1], cols[2]}},
        {{1, 0, 3, 1}, 4, {cols[1], cols[1], cols[2], cols[2]}},
        {{0, 0, 3, 1}, 1, {cols[1]}},
    };
    // Source pixels are repeated, never blended: 3 to 6 doubles each one, the two-pixel source
    // {1,0,3,1} stretched to 4 doubles green and blue, and a 3-to-1 shrink takes the middle pixel.
    for (const auto& k : cases) {
        QImage dst = blank(k.w, 2);
        {
            Canvas c(dst);
            c.stretchBlt({0, 0, k.w, 2}, src, k.srcRect);
        }
        for (int x = 0; x < k.w; ++x) {
            EXPECT_EQ(at(dst, x, 0), k.expected[static_cast<size_t>(x)]) << k.w << " at " << x;
            EXPECT_EQ(at(dst, x, 1), k.expected[static_cast<size_t>(x)]) << k.w << " at " << x;
        }
    }
}

TEST(GdiDraw, ChannelBytesSitWhereTheLayoutSays)
{
    for (auto fmt :
         {QImage::Format_BGR888, QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32}) {
        QImage img(2, 1, fmt);
        img.setPixel(1, 0, qRgb(0x11, 0x22, 0x33));
        // The layout gives each channel's byte offset inside one pixel and the pixel's size in
        // bytes; adding bytesPerPixel skips to the second pixel, the one that was set.
        const auto layout = channelLayout(fmt);
        ASSERT_TRUE(layout.has_value()) << fmt;
        const uchar* px = img.constScanLine(0) + layout->bytesPerPixel;
        EXPECT_EQ(px[layout->red], 0x11) << fmt;
        EXPECT_EQ(px[layout->green], 0x22) << fmt;
        EXPECT_EQ(px[layout->blue], 0x33) << fmt;
    }
    // Indexed formats have no channel layout, and bitsPerPixel reports 0 for a mono image.
    EXPECT_FALSE(channelLayout(QImage::Format_Indexed8).has_value());
    EXPECT_EQ(bitsPerPixel(makeBitmap(1, 1, 24)), 24);
    EXPECT_EQ(bitsPerPixel(makeBitmap(1, 1)), 32);
    EXPECT_EQ(bitsPerPixel(QImage(1, 1, QImage::Format_Mono)), 0);
}

TEST(GdiDraw, RectangleArithmetic)
{
    EXPECT_EQ(intersect({0, 0, 5, 5}, {3, 2, 8, 8}), (Rect{3, 2, 5, 5}));
    // Disjoint rectangles intersect to the empty Rect, and uniting with an empty Rect returns the
    // other one unchanged.
    EXPECT_EQ(intersect({0, 0, 2, 2}, {3, 3, 8, 8}), Rect{});
    EXPECT_EQ(unite({0, 0, 2, 2}, {3, 3, 8, 8}), (Rect{0, 0, 8, 8}));
    EXPECT_EQ(unite({}, {3, 3, 8, 8}), (Rect{3, 3, 8, 8}));
    // QRect's width and height become exclusive right and bottom: (1,2,3,4) gives right 1+3=4 and
    // bottom 2+4=6.
    EXPECT_EQ(Rect::fromQRect(QRect(1, 2, 3, 4)), (Rect{1, 2, 4, 6}));
    EXPECT_EQ((Rect{1, 2, 4, 6}).toQRect(), QRect(1, 2, 3, 4));
}

TEST(GdiDraw, TextMeasuresAndDraws)
{
    QImage img = blank(80, 30);
    Canvas c(img);
    QFont f("DejaVu Sans");
    f.setPixelSize(12);
    c.setFont(f);
    Rect calc{5, 5, 5, 5};
    // With DT_CALCRECT the text is measured, not drawn: calc keeps its left edge but grows to fit,
    // and its height equals the returned height.
    const int h = c.drawText("Wide", calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.left, 5);
    EXPECT_GT(calc.width(), 10);
    EXPECT_EQ(calc.height(), h);
    c.setCharExtra(3);
    Rect wider{5, 5, 5, 5};
    c.drawText("Wide", wider, DT_CALCRECT | DT_SINGLELINE);
    // Three extra pixels for each gap between the four letters make the width grow by at least
    // 3*3=9.
    EXPECT_GE(wider.width(), calc.width() + 3 * 3);
    c.setCharExtra(0);
    c.setTextColor(kInk);
    Rect r{0, 0, 80, 30};
    c.drawText("Wide", r, DT_SINGLELINE);
    // The Canvas lives to the end of the test, so its painter is ended by hand before the pixels
    // are read.
    c.painter().end();
    bool anyInk = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            anyInk = anyInk || at(img, x, y) == kInk;
    EXPECT_TRUE(anyInk);
}
