// Bevels, border styles, pictures in a rectangle, the arrow and the geometry
// helpers, checked on pixels.
#include "controls/ctl_draw.h"

#include "pixel_probe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform::gdi;
using pixel_probe::at;
using pixel_probe::boundsOf;

namespace
{

// Background colour of every blank image. It differs from kA and kB, so a probe that still reads
// kBack shows a pixel nothing drew on.
constexpr ColorRef kBack = RGB(10, 20, 30);
constexpr ColorRef kA = RGB(250, 0, 0);
constexpr ColorRef kB = RGB(0, 0, 250);

// Wraps pixel_probe::filled so that each case starts from a w x h image of one colour, which is
// kBack unless another colour is given.
QImage blank(int w, int h, ColorRef c = kBack)
{
    return pixel_probe::filled(w, h, c);
}

// A 16 x 16 picture: a 2-pixel kA border around kB, the bottom-left pixel
// (its transparent colour) kA.
QImage picture16()
{
    QImage p = blank(16, 16, kA);
    Canvas c(p);
    // Rect is left, top, right, bottom, with right and bottom exclusive. So {2, 2, 14, 14} covers
    // pixels 2..13 and leaves two kA columns and two kA rows on each side of the 16 x 16 picture.
    c.fillRect({2, 2, 14, 14}, kB);
    return p;
}

} // namespace

// A raised bevel paints colour 1 on the left and top edges and colour 2 on the right and bottom
// edges. It then shrinks the rectangle by the width on every side.
TEST(BevelFrame, RaisedWidthOneOnTenByTen)
{
    QImage img = blank(12, 12);
    Rect r{0, 0, 10, 10};
    {
        Canvas c(img);
        EXPECT_TRUE(DrawBevelFrame(c, r, TCTLBevelStyle::bvRaised, kA, kB, 1));
    }
    EXPECT_EQ(r, (Rect{1, 1, 9, 9}));
    // Left and top stop at index 8 because the corners (9, 0) and (0, 9) belong to the right and
    // bottom edges. The next loop checks those edges over all ten pixels.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(at(img, 0, i), kA) << "left " << i;
        EXPECT_EQ(at(img, i, 0), kA) << "top " << i;
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(at(img, 9, i), kB) << "right " << i;
        EXPECT_EQ(at(img, i, 9), kB) << "bottom " << i;
    }
    // The centre and the pixels just past the right and bottom edges stay background: the bevel
    // fills nothing inside and draws nothing outside the rectangle.
    EXPECT_EQ(at(img, 5, 5), kBack);
    EXPECT_EQ(at(img, 10, 5), kBack);
    EXPECT_EQ(at(img, 5, 10), kBack);
}

// Each case runs on a fresh 20 x 20 image. Width 3 shrinks 0..20 to 3..17, and lowered swaps the
// two colours. Normal draws black on both sides whatever colours are passed. Lowered with width 1
// shrinks to 1..19 but paints only columns 0 and 19, so both probes stay background. bvNone,
// bvShadow and width 0 return false and leave the rectangle as it was.
TEST(BevelFrame, StylesAndWidths)
{
    struct Case {
        TCTLBevelStyle style;
        int width;
        bool result;
        Rect after;
        ColorRef topLeft, bottomRight; // colours at (1, 5) and (18, 5)
    } cases[] = {
        {TCTLBevelStyle::bvRaised, 3, true, {3, 3, 17, 17}, kA, kB},
        {TCTLBevelStyle::bvLowered, 3, true, {3, 3, 17, 17}, kB, kA},
        {TCTLBevelStyle::bvNormal, 2, true, {2, 2, 18, 18}, clBlack, clBlack},
        {TCTLBevelStyle::bvLowered, 1, true, {1, 1, 19, 19}, kBack, kBack},
        {TCTLBevelStyle::bvNone, 3, false, {0, 0, 20, 20}, kBack, kBack},
        {TCTLBevelStyle::bvShadow, 3, false, {0, 0, 20, 20}, kBack, kBack},
        {TCTLBevelStyle::bvRaised, 0, false, {0, 0, 20, 20}, kBack, kBack},
    };
    for (const auto& k : cases) {
        QImage img = blank(20, 20);
        Rect r{0, 0, 20, 20};
        bool result;
        {
            Canvas c(img);
            result = DrawBevelFrame(c, r, k.style, kA, kB, k.width);
        }
        // The style's integer value labels a failing case.
        const int s = static_cast<int>(k.style);
        EXPECT_EQ(result, k.result) << s;
        EXPECT_EQ(r, k.after) << s;
        EXPECT_EQ(at(img, 1, 5), k.topLeft) << s;
        EXPECT_EQ(at(img, 18, 5), k.bottomRight) << s;
        EXPECT_EQ(at(img, 10, 10), kBack) << s;
    }
}

TEST(BevelFrame, FrameStylesDrawTwoOffsetFrames)
{
    QImage img = blank(10, 10);
    Rect r{0, 0, 10, 10};
    {
        Canvas c(img);
        DrawBevelFrame(c, r, TCTLBevelStyle::bvFrameRaised, kA, kB, 1);
    }
    EXPECT_EQ(r, (Rect{2, 2, 8, 8}));
    EXPECT_EQ(at(img, 0, 0), kA); // outer frame, colour 1
    EXPECT_EQ(at(img, 1, 1), kB); // inner frame, colour 2
    EXPECT_EQ(at(img, 9, 9), kB); // colour 2 reaches the far corner
    EXPECT_EQ(at(img, 8, 8), kA); // colour 1 ends one short
    EXPECT_EQ(at(img, 4, 4), kBack);
}

// The arguments after the three colours are the shadow width of 3 and two frames, as the shrunken
// rectangle below bears out.
TEST(BevelFrame, ShadowBevelStripsCornersAndFrames)
{
    QImage img = blank(20, 20);
    Rect r{0, 0, 20, 20};
    const ColorRef corner = RGB(0, 200, 0);
    {
        Canvas c(img);
        // Right and bottom lose the 3-pixel shadow strips (20 - 3 = 17). Two 1-pixel frames in
        // colour 1 then take one more pixel from each side, which leaves {2, 2, 15, 15}.
        EXPECT_TRUE(DrawShadowBevel(c, r, kA, kB, corner, 3, 2, false));
    }
    EXPECT_EQ(r, (Rect{2, 2, 15, 15}));
    EXPECT_EQ(at(img, 18, 10), kB);    // right strip
    EXPECT_EQ(at(img, 10, 18), kB);    // bottom strip
    EXPECT_EQ(at(img, 18, 1), corner); // top-right square
    EXPECT_EQ(at(img, 1, 18), corner); // bottom-left square
    EXPECT_EQ(at(img, 0, 5), kA);      // first frame
    EXPECT_EQ(at(img, 1, 5), kA);      // second frame
    EXPECT_EQ(at(img, 5, 5), kBack);

    QImage plain = blank(20, 20);
    Rect r2{0, 0, 20, 20};
    {
        Canvas c(plain);
        // With no frames and true as the last argument, the top-right square stays background. The
        // rectangle loses only the shadow strips, 20 - 3 = 17.
        DrawShadowBevel(c, r2, kA, kB, corner, 3, 0, true);
    }
    EXPECT_EQ(at(plain, 18, 1), kBack); // no corners
    EXPECT_EQ(r2, (Rect{0, 0, 17, 17}));
}

// DrawBorderStyle returns true for every style, lsNone included. The shrink need not match
// BorderStyleWidth. lsSingle takes one pixel from left and top only. lsRaisedspb takes two from
// right and bottom but one from left and top, and lsLoweredspb does the reverse. lsWindowBorder
// shrinks by two yet leaves column 0 untouched.
TEST(BorderStyle, ShrinksByWhatItDraws)
{
    using S = TCTLBorderStyle;
    struct Case {
        S style;
        Rect after;
        int width;
    } cases[] = {
        {S::lsNone, {0, 0, 20, 20}, 0},          {S::lsSingle, {1, 1, 20, 20}, 1},
        {S::lsLowered, {2, 2, 18, 18}, 2},       {S::lsRaised, {2, 2, 18, 18}, 2},
        {S::lsRaisedspb, {1, 1, 18, 18}, 2},     {S::lsLoweredspb, {2, 2, 19, 19}, 2},
        {S::lsRaisedExt, {2, 2, 18, 18}, 2},     {S::lsLoweredExt, {2, 2, 18, 18}, 2},
        {S::lsFrameInset, {2, 2, 18, 18}, 2},    {S::lsFrameOffset, {2, 2, 18, 18}, 2},
        {S::lsWindowBorder, {2, 2, 18, 18}, 2},  {S::lsSingleRaised, {1, 1, 19, 19}, 1},
        {S::lsSingleLowered, {1, 1, 19, 19}, 1}, {S::lsDoubleRaised, {2, 2, 18, 18}, 2},
        {S::lsDoubleLowered, {2, 2, 18, 18}, 2},
    };
    for (const auto& k : cases) {
        QImage img = blank(20, 20);
        Rect r{0, 0, 20, 20};
        {
            Canvas c(img);
            EXPECT_TRUE(DrawBorderStyle(c, r, k.style));
        }
        const int s = static_cast<int>(k.style);
        EXPECT_EQ(r, k.after) << s;
        EXPECT_EQ(BorderStyleWidth(k.style), k.width) << s;
        // Column 0 at row 10 is painted for every style except lsNone and lsWindowBorder.
        EXPECT_EQ(at(img, 0, 10) != kBack, k.style != S::lsNone && k.style != S::lsWindowBorder) << s;
    }
}

// Both borders go onto one canvas, and only the resulting rectangles are compared. Left and top
// are 2 against 1; right and bottom are 28 for both.
TEST(BorderStyle, RaisedExtIsOneMoreAtLeftAndTopThanRaisedSpb)
{
    Rect spb{0, 0, 30, 30}, ext{0, 0, 30, 30};
    QImage img = blank(30, 30);
    Canvas c(img);
    DrawBorderStyle(c, spb, TCTLBorderStyle::lsRaisedspb);
    DrawBorderStyle(c, ext, TCTLBorderStyle::lsRaisedExt);
    EXPECT_EQ(ext.left, spb.left + 1);
    EXPECT_EQ(ext.top, spb.top + 1);
    EXPECT_EQ(ext.right, spb.right);
    EXPECT_EQ(ext.bottom, spb.bottom);
}

// Centring the 16 x 16 picture in 20 x 30 gives left (20 - 16) / 2 = 2 and top (30 - 16) / 2 = 7.
// Fit scales by the smaller of 40/16 and 20/16, giving 20 x 20 at the top-left. Keep width scales
// both sides to 40, so the picture runs 20 pixels below the destination. Flags 0 draw at natural
// size at the destination's corner. Centring in 10 x 10 gives (10 - 16) / 2 = -3.
TEST(Picture, PlacementOfSixteenBySixteen)
{
    const QImage pic = picture16();
    struct Case {
        const char* what;
        Rect dest;
        unsigned flags;
        Rect placed;
    } cases[] = {
        {"centred", {0, 0, 20, 30}, dpCenter, {2, 7, 18, 23}},
        {"fit", {0, 0, 40, 20}, dpStretch | dpKeepWidth | dpKeepHeight, {0, 0, 20, 20}},
        {"stretched", {0, 0, 40, 20}, dpStretch, {0, 0, 40, 20}},
        {"keep width", {0, 0, 40, 20}, dpStretch | dpKeepWidth, {0, 0, 40, 40}},
        {"keep height", {0, 0, 40, 20}, dpStretch | dpKeepHeight, {0, 0, 20, 20}},
        {"own size", {4, 4, 40, 20}, 0, {4, 4, 20, 20}},
        {"centred larger than dest", {0, 0, 10, 10}, dpCenter, {-3, -3, 13, 13}},
    };
    for (const auto& k : cases) {
        QImage img = blank(48, 48);
        Rect out;
        {
            Canvas c(img);
            // The colour is clNone and there is no mask. The last argument receives the rectangle
            // the picture was placed in.
            DrawPicture(c, k.dest, &pic, {0, 0, 16, 16}, k.flags, clNone, nullptr, &out);
        }
        EXPECT_EQ(out, k.placed) << k.what;
        // The placed rectangle is cut to the 48 x 48 image because the last case starts at -3. The
        // inked pixels must cover exactly that visible part, even where it lies outside the
        // destination.
        const Rect visible = intersect(k.placed, {0, 0, 48, 48});
        EXPECT_EQ(unite(boundsOf(img, kA), boundsOf(img, kB)), visible) << k.what;
    }
}

// Tiles run one whole tile past the destination on each axis: 4 columns by
// 3 rows into (0, 0, 40, 20), the last from (48, 32); only a clipping
// region (flag 1 of DrawBitmapClipped) cuts them at the destination.
TEST(Picture, TilesRunPastTheDestinationUnlessClipped)
{
    const QImage pic = picture16();
    const struct {
        const char* what;
        bool clipped;
        Rect drawn;
    } cases[] = {
        {"tiled", false, {0, 0, 64, 48}},
        {"tiled through the clip", true, {0, 0, 40, 20}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QImage img = blank(80, 60);
        Rect out;
        {
            Canvas c(img);
            if (k.clipped)
                DrawBitmapClipped(c, {0, 0, 40, 20}, &pic, {0, 0, 16, 16}, dpTile | dpClip, 0, clNone);
            else
                DrawPicture(c, {0, 0, 40, 20}, &pic, {0, 0, 16, 16}, dpTile, clNone, nullptr, &out);
        }
        // Only DrawPicture reports a placement, and for tiles it reports the destination itself,
        // not the 64 x 48 area the tiles cover.
        if (!k.clipped) {
            EXPECT_EQ(out, (Rect{0, 0, 40, 20}));
        }
        // Tiles start at 0, 16, 32 and 48 across and at 0, 16 and 32 down, so they end at 64 and
        // 48. With the clip, the inked area is exactly the destination.
        EXPECT_EQ(unite(boundsOf(img, kA), boundsOf(img, kB)), k.drawn);
        // Tile (2, 1) starts at (32, 16): its border shows inside the destination.
        EXPECT_EQ(at(img, 32, 16), kA);
        EXPECT_EQ(at(img, 35, 18), kB);
        EXPECT_EQ(at(img, 20, 4), kB); // tile (1, 0)
        // The last tile, (3, 2), from (48, 32): drawn whole unless clipped.
        EXPECT_EQ(at(img, 48, 32), k.clipped ? kBack : kA);
        EXPECT_EQ(at(img, 55, 40), k.clipped ? kBack : kB);
        EXPECT_EQ(at(img, 63, 47), k.clipped ? kBack : kA);
        // Column 40 lies in the interior (34..45) of tile (2, 0), and row 20 lies in the interior
        // (18..29) of tile (0, 1). Both are outside the destination, so only the clip leaves them
        // background.
        EXPECT_EQ(at(img, 40, 5), k.clipped ? kBack : kB);
        EXPECT_EQ(at(img, 5, 20), k.clipped ? kBack : kB);
        EXPECT_EQ(at(img, 64, 10), kBack); // nothing past the last column
        EXPECT_EQ(at(img, 10, 48), kBack); // nor below the last row
    }
}

// Each case must leave the 24 x 24 image background, checked by comparing the bounds of kBack
// pixels with the image. The cases cover zero-width or zero-height sources and a destination whose
// left equals its right.
TEST(Picture, EmptySourceOrDestinationDrawsNothing)
{
    const QImage pic = picture16();
    struct Case {
        const char* what;
        Rect dest, src;
        unsigned flags;
    } cases[] = {
        {"tile, empty source", {0, 0, 20, 20}, {0, 0, 0, 16}, dpTile},
        {"fit, empty source", {0, 0, 20, 20}, {0, 0, 16, 0}, dpStretch | dpKeepWidth | dpKeepHeight},
        {"keep width, empty source", {0, 0, 20, 20}, {0, 0, 0, 0}, dpStretch | dpKeepWidth},
        {"keep height, empty source", {0, 0, 20, 20}, {0, 0, 0, 0}, dpStretch | dpKeepHeight},
        {"empty destination", {5, 5, 5, 20}, {0, 0, 16, 16}, 0},
    };
    for (const auto& k : cases) {
        QImage img = blank(24, 24);
        {
            Canvas c(img);
            DrawPicture(c, k.dest, &pic, k.src, k.flags, clNone);
        }
        EXPECT_EQ(boundsOf(img, kBack), (Rect{0, 0, 24, 24})) << k.what;
    }
    // A zero-width source fits to an empty rectangle at the destination's top-left corner, {3, 4,
    // 3, 4}.
    EXPECT_EQ(FitRect({0, 0, 0, 10}, {3, 4, 50, 50}), (Rect{3, 4, 3, 4}));
}

TEST(Picture, TransparentColourMaskAndBrushModes)
{
    const QImage pic = picture16(); // kA border, transparent colour kA
    QImage mask = blank(16, 16, clBlack);
    {
        Canvas c(mask);
        c.fillRect({0, 0, 16, 2}, clWhite); // top rows transparent
    }
    QImage black = picture16();
    {
        Canvas c(black);
        c.fillRect({0, 0, 16, 2}, clBlack);
    }
    const ColorRef brush = RGB(0, 160, 0);
    // Probe (1, 8) lies in the kA border, (8, 0) in the top two rows, and (8, 8) in the kB
    // interior that every mode draws. Transparent colour kA lets the background show through the
    // border. The masked source has black top rows where the mask is white: those rows show
    // background, while the border under the black mask is drawn. In brush mode the kA pixels take
    // the brush colour, or stay background with clNone.
    struct Case {
        const char* what;
        unsigned flags;
        const QImage* source;
        const QImage* mask;
        ColorRef colour;
        ColorRef border, top; // at (1, 8) and (8, 0)
    } cases[] = {
        {"plain", 0, &pic, nullptr, clNone, kA, kA},
        {"transparent colour", dpTransparent, &pic, nullptr, kA, kBack, kBack},
        {"masked", dpMasked, &black, &mask, clNone, kA, kBack},
        {"bitmap brush", dpBitmapBrush, &pic, nullptr, brush, brush, brush},
        {"bitmap, no brush", dpBitmapBrush, &pic, nullptr, clNone, kBack, kBack},
    };
    for (const auto& k : cases) {
        QImage img = blank(16, 16);
        {
            Canvas c(img);
            DrawPicture(c, {0, 0, 16, 16}, k.source, {0, 0, 16, 16}, k.flags, k.colour, k.mask);
        }
        EXPECT_EQ(at(img, 1, 8), k.border) << k.what;
        EXPECT_EQ(at(img, 8, 0), k.top) << k.what;
        EXPECT_EQ(at(img, 8, 8), kB) << k.what;
    }
}

TEST(Picture, ClippedDrawingHonoursTheMovedClip)
{
    const QImage pic = picture16();
    QImage img = blank(20, 20);
    {
        Canvas c(img);
        // Clip moved 8 right and 8 down: only the overlap (8..16) is drawn.
        DrawBitmapClipped(c, {0, 0, 16, 16}, &pic, {0, 0, 16, 16}, dpClip, 0x00080008, clNone);
        // DrawBitmapClipped removes its clip region before returning, so the canvas is left with
        // no clip rectangle.
        EXPECT_FALSE(c.clipRect().has_value()); // restored
    }
    EXPECT_EQ(unite(boundsOf(img, kA), boundsOf(img, kB)), (Rect{8, 8, 16, 16}));

    QImage whole = blank(20, 20);
    Rect out;
    {
        Canvas c(whole);
        // Centring 16 x 16 in the 18 x 18 rectangle from (2, 2) offsets by (18 - 16) / 2 = 1,
        // giving {3, 3, 19, 19}.
        DrawBitmapInRect(c, {2, 2, 20, 20}, &pic, dpCenter, clNone, &out);
        DrawBitmap(c, {0, 0, 4, 4}, nullptr, 0, 0, clNone); // no bitmap: nothing
    }
    EXPECT_EQ(out, (Rect{3, 3, 19, 19}));
}

TEST(Picture, FillAndMaskedCopy)
{
    // FillBitmapColor resizes a null image to the rectangle's 3 x 2 and fills it. An empty
    // rectangle leaves size and colour alone, and a null pointer is accepted.
    QImage bmp;
    FillBitmapColor(&bmp, {0, 0, 3, 2}, kA);
    EXPECT_EQ(bmp.size(), QSize(3, 2));
    EXPECT_EQ(at(bmp, 2, 1), kA);
    FillBitmapColor(&bmp, {0, 0, 0, 2}, kB); // empty: unchanged
    EXPECT_EQ(bmp.size(), QSize(3, 2));
    FillBitmapColor(nullptr, {0, 0, 3, 2}, kB);

    const QImage pic = picture16();
    QImage mask, image;
    // MakeMaskedCopy takes the 4 x 4 top-left corner of the picture. Pixels of the transparent
    // colour kA turn white in the mask and black in the image; the rest turn black in the mask and
    // stay unchanged in the image. The border pixel (0, 0) and the interior pixel (3, 3) show both
    // outcomes.
    MakeMaskedCopy(pic, {0, 0, 4, 4}, mask, image, kA);
    EXPECT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(at(mask, 0, 0), clWhite);
    EXPECT_EQ(at(mask, 3, 3), clBlack);
    EXPECT_EQ(at(image, 0, 0), clBlack);
    EXPECT_EQ(at(image, 3, 3), kB);
}

// Columns are measured from the glyph origin x = 2, rows from y = 2. For size 3 the down arrow's
// rows are 5, 3 and 1 pixels wide from the top. The up arrow mirrors this, and its widest row
// starts one column left of the origin.
TEST(Arrow, RowsOfTheGlyph)
{
    struct Case {
        bool down;
        int size;
        std::vector<std::pair<int, int>> rows; // first and last inked column per row
    } cases[] = {
        {true, 3, {{0, 4}, {1, 3}, {2, 2}}},
        {false, 3, {{1, 1}, {0, 2}, {-1, 3}}},
    };
    for (const auto& k : cases) {
        QImage img = blank(12, 12);
        {
            Canvas c(img);
            DrawArrowGlyph(c, 2, 2, k.size, kA, k.down, true);
        }
        for (size_t r = 0; r < k.rows.size(); ++r) {
            // -99 marks a row with no kA pixel at all.
            int first = -99, last = -99;
            for (int x = 0; x < 12; ++x)
                if (at(img, x, 2 + static_cast<int>(r)) == kA) {
                    if (first == -99)
                        first = x - 2;
                    last = x - 2;
                }
            EXPECT_EQ(first, k.rows[r].first) << k.down << " row " << r;
            EXPECT_EQ(last, k.rows[r].second) << k.down << " row " << r;
        }
    }
    // Sizes 1 and 16 draw nothing, so the kA bounds stay empty.
    for (int size : {1, 16}) {
        QImage img = blank(40, 40);
        {
            Canvas c(img);
            DrawArrowGlyph(c, 2, 2, size, kA, true, true);
        }
        EXPECT_EQ(boundsOf(img, kA), Rect{}) << size;
    }
}

// A disabled arrow draws no colour 1 at all. The glyph appears in COLOR_GRAYTEXT at the origin,
// with a COLOR_HIGHLIGHTTEXT copy one pixel right and down. That copy shows past the glyph's end,
// at (7, 3) beside the first row's last pixel (6, 2).
TEST(Arrow, DisabledIsEmbossedInSystemColours)
{
    setSysColorOverride(COLOR_HIGHLIGHTTEXT, RGB(255, 255, 0));
    setSysColorOverride(COLOR_GRAYTEXT, RGB(90, 90, 90));
    QImage img = blank(12, 12);
    {
        Canvas c(img);
        DrawArrowGlyph(c, 2, 2, 3, kA, true, false);
    }
    // Colours are reset before the assertions, so a failing expectation cannot leave the overrides
    // in place for later tests.
    resetSysColors();
    EXPECT_EQ(boundsOf(img, kA), Rect{});
    EXPECT_EQ(at(img, 2, 2), RGB(90, 90, 90));
    EXPECT_EQ(at(img, 7, 3), RGB(255, 255, 0)); // the offset copy shows at the far end
}

// Rotating a 100 x 20 rectangle by 90 gives 20 x 100 at the origin, while 0 degrees also keeps the
// position. 45 degrees turns 10 x 10 into a larger square.
TEST(Geometry, HelpersOfTheDrawingCode)
{
    Rect r{10, 10, 110, 30};
    RotatedBounds(r, 90);
    EXPECT_EQ(r, (Rect{0, 0, 20, 100}));
    Rect same{5, 5, 25, 15};
    RotatedBounds(same, 0);
    EXPECT_EQ(same, (Rect{5, 5, 25, 15}));
    Rect diag{0, 0, 10, 10};
    RotatedBounds(diag, 45);
    EXPECT_EQ(diag.width(), diag.height());
    EXPECT_GT(diag.width(), 10);

    // IntPower works in 32 unsigned bits: 2^31 is the top bit and 2^32 wraps to 0. A negative
    // exponent gives 1, and (-3)^3 gives the bit pattern of -27.
    EXPECT_EQ(IntPower(2, 31), 0x80000000u);
    EXPECT_EQ(IntPower(2, 0), 1u);
    EXPECT_EQ(IntPower(2, -3), 1u);
    EXPECT_EQ(IntPower(2, 32), 0u);
    EXPECT_EQ(IntPower(-3, 3), static_cast<quint32>(-27));

    // FitRect keeps the source's aspect. 16 x 16 into 40 x 20 scales by 20/16 to 20 x 20. 30 x 10
    // into 15 x 45 at (5, 5) scales by 15/30 to 15 x 5, giving {5, 5, 20, 10}.
    EXPECT_EQ(FitRect({0, 0, 16, 16}, {0, 0, 40, 20}), (Rect{0, 0, 20, 20}));
    EXPECT_EQ(FitRect({0, 0, 30, 10}, {5, 5, 20, 50}), (Rect{5, 5, 20, 10}));
    EXPECT_EQ(RectSize({1, 2, 4, 8}), QSize(3, 6));
    // The first rectangle must lie inside the second, and touching the second's exclusive right
    // edge does not count.
    EXPECT_TRUE(RectContainsRect({2, 2, 5, 5}, {0, 0, 10, 10}));
    EXPECT_FALSE(RectContainsRect({2, 2, 10, 10}, {0, 0, 10, 10})); // right edge excluded
    EXPECT_FALSE(RectContainsRect({-1, 2, 5, 5}, {0, 0, 10, 10}));

    // BlendColor(a, b, n, d) moves each channel from a towards b by n/d. Half of 255 rounds to
    // 128, and half of 100 and 10 gives 50 and 5. n = 0 gives a, n = d gives b, and d = 0 returns
    // a.
    EXPECT_EQ(BlendColor(RGB(0, 0, 0), RGB(255, 100, 10), 1, 2), RGB(128, 50, 5));
    EXPECT_EQ(BlendColor(RGB(0, 0, 0), RGB(255, 100, 10), 0, 2), RGB(0, 0, 0));
    EXPECT_EQ(BlendColor(RGB(0, 0, 0), RGB(255, 100, 10), 2, 2), RGB(255, 100, 10));
    EXPECT_EQ(BlendColor(RGB(7, 7, 7), RGB(255, 100, 10), 1, 0), RGB(7, 7, 7));

    // For ShiftPoints the number is the last index moved, so 1 shifts points 0 and 1. For the Min
    // and Max helpers it counts the leading values looked at. So the maximum of the first two is
    // 9, not 12, and the float minimum of the first two is -1, not -7.
    std::vector<QPoint> pts{{0, 0}, {1, 1}, {2, 2}};
    ShiftPoints(pts, 1, 10, 20);
    EXPECT_EQ(pts, (std::vector<QPoint>{{10, 20}, {11, 21}, {2, 2}}));
    EXPECT_EQ(MaxOfInts({3, 9, 1, 12}, 2), 9);
    EXPECT_EQ(MinOfInts({3, 9, 1, 12}, 1), 3);
    EXPECT_EQ(MinOfFloats({2.5L, -1.0L, -7.0L}, 2), -1.0L);
    int v = 4;
    // IncAndGet increments through the reference and returns the new value.
    EXPECT_EQ(IncAndGet(v), 5);
    EXPECT_EQ(v, 5);
    // CheckBoxDrawCode doubles from 64 for inputs 1..3 and gives 0 for 0 and 4.
    for (auto [in, out] : {std::pair{1, 64}, {2, 128}, {3, 256}, {0, 0}, {4, 0}})
        EXPECT_EQ(CheckBoxDrawCode(in), out) << in;
}
