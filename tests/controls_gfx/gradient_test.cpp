// Gradient steps and shapes, and the pixel effects with their byte order.
#include "controls/ctl_gradient.h"

#include "pixel_probe.h"

#include <gtest/gtest.h>

using namespace platform::gdi;
using pixel_probe::at;
using pixel_probe::boundsOf;

namespace
{

// A w x h image whose pixel (x, y) is RGB(10x + 1, 10y + 2, 3).
QImage pattern(int w, int h, QImage::Format fmt)
{
    // The pattern gives every pixel its own colour, so any pixel shows which source position it
    // came from. With the sizes used here (at most 4 by 4) each channel stays below 256; for
    // example, pixel (3, 2) is RGB(31, 22, 3).
    QImage img(w, h, fmt);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(10 * x + 1, 10 * y + 2, 3));
    return img;
}

} // namespace

// A first segment replaces the list, while a later one appends without its start colour, so
// segments chain into one list. The expected midpoints show that rising from 0 to 255 lands on
// 128, while falling from 255 to 0 lands on 127.
TEST(GradientSteps, BlackToWhiteAndSegments)
{
    TCTLColorList list;
    GradientSteps(clBlack, clWhite, 3, &list, true);
    EXPECT_EQ(list, (TCTLColorList{RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255)}));

    // A later segment leaves out its first colour (the previous last).
    GradientSteps(clWhite, RGB(255, 0, 0), 3, &list, false);
    // Three steps in a later segment add only two colours, so the list grows from 3 to 5 and the
    // shared white appears once.
    EXPECT_EQ(list, (TCTLColorList{RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255), RGB(255, 127, 127),
                                   RGB(255, 0, 0)}));

    // Each case starts from the one-colour list RGB(9, 9, 9). The expectation shows whether the
    // call replaced it (a first segment with at least one step), or left it alone (zero steps, or
    // a later one-step segment whose only colour is the left-out start).
    struct Case {
        const char* what;
        int n;
        bool first;
        TCTLColorList expected;
    } cases[] = {
        {"one step, first segment", 1, true, {RGB(10, 20, 30)}},
        {"one step, later segment", 1, false, {RGB(9, 9, 9)}}, // nothing added
        {"no steps", 0, true, {RGB(9, 9, 9)}},                 // untouched
        {"two steps", 2, true, {RGB(10, 20, 30), RGB(110, 120, 130)}},
    };
    for (const auto& k : cases) {
        TCTLColorList l{RGB(9, 9, 9)};
        GradientSteps(RGB(10, 20, 30), RGB(110, 120, 130), k.n, &l, k.first);
        EXPECT_EQ(l, k.expected) << k.what;
    }
    // With a null list the call must simply return; the test passes as long as nothing crashes.
    GradientSteps(clBlack, clWhite, 3, nullptr, true); // no list: nothing
}

// A default TCTLGradient already holds 16 computed steps from 0xFF0000 down to 0, in vertical
// style and two-colour mode. Each setter recomputes the steps and fires OnChange once.
TEST(Gradient, ObjectComputesStepsOnChange)
{
    TCTLGradient g;
    EXPECT_EQ(g.Steps().size(), 16u);
    EXPECT_EQ(g.Steps().front(), 0xFF0000u);
    EXPECT_EQ(g.Steps().back(), 0u);
    EXPECT_EQ(g.SummaryText(), QStringLiteral("vertical, Col: 16, 2 col mode"));

    int fired = 0;
    g.OnChange = [&](QObject*) { ++fired; };
    g.SetColorCount(4);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(g.Steps().size(), 4u);
    // ColorCount is clamped to the range 2 to 236: 1000 becomes 236 and 1 becomes 2.
    g.SetColorCount(1000);
    EXPECT_EQ(g.ColorCount(), 236);
    g.SetColorCount(1);
    EXPECT_EQ(g.ColorCount(), 2);

    // Three colours, 6 steps: two segments of 2 sharing the middle colour.
    g.SetTwoColors(false);
    g.SetColorList({RGB(0, 0, 0), RGB(100, 100, 100), RGB(200, 0, 0)});
    // The expected lists match ColorCount divided by the number of colours for each segment. Here
    // 6 / 3 = 2 steps, so the first segment gives black and grey, and the later segment adds only
    // red.
    g.SetColorCount(6);
    EXPECT_EQ(g.Steps(), (TCTLColorList{RGB(0, 0, 0), RGB(100, 100, 100), RGB(200, 0, 0)}));
    EXPECT_EQ(g.SummaryText(), QStringLiteral("vertical, Col: 6, mult. col mode"));

    // Fewer steps than twice the colours: a one-step first segment takes its
    // first colour.
    g.SetColorCount(5);
    // Here 5 / 3 = 1, so the first segment gives black alone and the one-step later segment adds
    // nothing.
    EXPECT_EQ(g.Steps(), (TCTLColorList{RGB(0, 0, 0)}));

    // With palette realizing on, Palette holds one entry per step.
    g.SetPaletteRealize(true);
    EXPECT_EQ(g.Palette().size(), g.Steps().size());

    TCTLGradient copy;
    int copied = 0;
    copy.OnChange = [&](QObject*) { ++copied; };
    // Assign copies the colour list and the steps and returns true. It notifies the copy once, not
    // once per copied property.
    EXPECT_TRUE(copy.Assign(g));
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(copy.Steps(), g.Steps());
    EXPECT_EQ(copy.ColorList(), g.ColorList());
    // An empty step list gives an empty palette.
    EXPECT_EQ(GradientPalette({}).size(), 0u);
}

// The loop casts 0 to 9 straight to TCTLGradientStyle, so it relies on the enum values following
// the order of the names array. Every style keeps the default 16 colours.
TEST(Gradient, SummaryNamesEveryStyle)
{
    const char* names[] = {"horizontal", "vertical",    "square",       "elliptic",      "top left",
                           "top right",  "bottom left", "bottom right", "top left diag", "top right diag"};
    for (int s = 0; s < 10; ++s) {
        TCTLGradient g;
        g.SetStyle(static_cast<TCTLGradientStyle>(s));
        EXPECT_TRUE(g.SummaryText().startsWith(QLatin1String(names[s]) + QLatin1String(", Col: 16")))
            << names[s];
    }
}

// Sixteen red steps, each 16 brighter than the last, are drawn across a 100-pixel-wide strip, and
// the test records where the colour changes.
TEST(DrawGradient, HorizontalBandEdges)
{
    TCTLColorList steps;
    for (int i = 0; i < 16; ++i)
        steps.push_back(RGB(i * 16, 0, 0));
    // The buffered and the direct path must put the bands at the same pixels.
    for (unsigned flags : {0u, unsigned(gfBuffered)}) {
        QImage img(100, 4, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The canvas lives in its own block so that drawing ends before the pixels are read
            // back.
            Canvas c(img);
            DrawGradientSteps(c, {0, 0, 100, 4}, TCTLGradientStyle::gstHorizontal, steps, {}, flags);
        }
        // Edge 0 is entered by hand because the scan only records changes from x = 1 on.
        std::vector<int> edges{0};
        for (int x = 1; x < 100; ++x)
            if (at(img, x, 2) != at(img, x - 1, 2))
                edges.push_back(x);
        // Bands are 100 / 16 = 6.25 pixels wide, and the expected edges are i * 6.25 rounded to
        // the nearest pixel, with halves rounded up: 6.25 gives 6, 12.5 gives 13, 37.5 gives 38
        // and 93.75 gives 94.
        const std::vector<int> expected{0, 6, 13, 19, 25, 31, 38, 44, 50, 56, 63, 69, 75, 81, 88, 94};
        EXPECT_EQ(edges, expected) << flags;
        // The last column carries the last step, 15 * 16 = 240 red, so no pixels on the right are
        // left unpainted.
        EXPECT_EQ(at(img, 99, 3), RGB(240, 0, 0)) << flags;
        EXPECT_EQ(at(img, 0, 0), RGB(0, 0, 0)) << flags;
    }
}

// Each style has a start where step 0 shows and an end where the last step shows. Corner styles
// run from their named corner to the opposite one, square and elliptic run from the centre (20,
// 20) out to a corner, and vertical runs from top to bottom.
TEST(DrawGradient, ShapesPutStepZeroWhereTheyStart)
{
    using G = TCTLGradientStyle;
    const TCTLColorList steps{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0)};
    struct Case {
        G style;
        QPoint first; // where step 0 shows
        QPoint last;  // where the last step shows
    } cases[] = {
        {G::gstVertical, {20, 0}, {20, 39}},        {G::gstSquare, {20, 20}, {0, 0}},
        {G::gstElliptic, {20, 20}, {0, 0}},         {G::gstTopLeft, {0, 0}, {39, 39}},
        {G::gstTopRight, {39, 0}, {0, 39}},         {G::gstBottomLeft, {0, 39}, {39, 0}},
        {G::gstBottomRight, {39, 39}, {0, 0}},      {G::gstTopLeftDiagonal, {0, 0}, {39, 39}},
        {G::gstTopRightDiagonal, {39, 0}, {0, 39}},
    };
    for (const auto& k : cases) {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            Canvas c(img);
            DrawGradientSteps(c, {0, 0, 40, 40}, k.style, steps, {}, 0);
        }
        // The style number labels a failing case.
        const int s = static_cast<int>(k.style);
        EXPECT_EQ(at(img, k.first.x(), k.first.y()), steps.front()) << s;
        EXPECT_EQ(at(img, k.last.x(), k.last.y()), steps.back()) << s;
    }
}

// After the clipped draw, the next two calls check that an empty step list and a zero-width
// rectangle draw nothing over the result.
TEST(DrawGradient, ClipAndEmptyInput)
{
    const TCTLColorList steps{RGB(255, 0, 0), RGB(0, 0, 255)};
    QImage img(30, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        Canvas c(img);
        // The rectangle from 5 to 25 splits into two 10-pixel bands, so without the clip offset
        // pixels 5 to 14 would turn red.
        DrawGradientSteps(c, {5, 0, 25, 10}, TCTLGradientStyle::gstHorizontal, steps, {}, gfClip, 0x0000000A);
        DrawGradientSteps(c, {0, 0, 30, 10}, TCTLGradientStyle::gstHorizontal, {}, {}, 0);
        DrawGradientSteps(c, {0, 0, 0, 10}, TCTLGradientStyle::gstHorizontal, steps, {}, 0);
        // Drawing with gfClip must leave the canvas without a clip, or later drawing on it would
        // be cut.
        EXPECT_FALSE(c.clipRect().has_value());
    }
    // Clip moved 10 right: the part from 15 to 25 shows.
    EXPECT_EQ(at(img, 14, 5), clWhite);
    EXPECT_EQ(at(img, 15, 5), RGB(0, 0, 255)); // step 1 (band 15..25)
    EXPECT_EQ(at(img, 24, 5), RGB(0, 0, 255));
    EXPECT_EQ(at(img, 25, 5), clWhite);
    // Pixel 5 lies in the step 0 band but outside the moved clip, so it stays white.
    EXPECT_EQ(at(img, 5, 5), clWhite);
}

// Each effect must handle 24-bit BGR888 and 32-bit RGB32 and keep the source format. Brightness
// adds the amount to each channel and clamps to 0 to 255: 200 + 100 gives 255 and 10 - 100 gives
// 0. Invert takes 255 minus each channel.
TEST(PixelEffects, ChannelArithmetic)
{
    using Fn = std::function<void(const QImage&, const Rect&, QImage&, const Rect&)>;
    struct Case {
        const char* what;
        Fn effect;
        QRgb in, out;
    } cases[] = {
        {"grey", EffectGrayscale, qRgb(100, 200, 50), qRgb(154, 154, 154)}, // 30 + 118 + 6
        {"invert", EffectInvert, qRgb(0, 100, 255), qRgb(255, 155, 0)},
        {"brighter", [](auto& s, auto& sr, auto& t, auto& tr) { EffectBrightness(s, sr, t, tr, 100); },
         qRgb(10, 200, 250), qRgb(110, 255, 255)},
        {"darker", [](auto& s, auto& sr, auto& t, auto& tr) { EffectBrightness(s, sr, t, tr, -100); },
         qRgb(10, 200, 250), qRgb(0, 100, 150)},
    };
    for (auto fmt : {QImage::Format_BGR888, QImage::Format_RGB32}) {
        for (const auto& k : cases) {
            QImage src(2, 1, fmt);
            src.fill(QColor(k.in));
            // The target starts as a null image, so the effect has to size and format it itself.
            QImage target;
            k.effect(src, {0, 0, 2, 1}, target, {0, 0, 2, 1});
            EXPECT_EQ(target.format(), fmt) << k.what;
            // Only the colour bits are compared; alpha is masked off on both sides.
            EXPECT_EQ(target.pixel(1, 0) & 0xFFFFFF, k.out & 0xFFFFFF) << k.what << " " << fmt;
        }
    }
}

// Flip and mirror move pixels without changing them. Each pixel of the distinct-colour pattern
// must therefore land at its reflected position: row y goes to 2 - y and column x goes to 3 - x.
TEST(PixelEffects, FlipAndMirrorAreExact)
{
    for (auto fmt : {QImage::Format_BGR888, QImage::Format_RGB32}) {
        const QImage src = pattern(4, 3, fmt);
        QImage flipped, mirrored;
        EffectFlipVertical(src, {0, 0, 4, 3}, flipped, {0, 0, 4, 3});
        EffectMirror(src, {0, 0, 4, 3}, mirrored, {0, 0, 4, 3});
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(flipped.pixel(x, y), src.pixel(x, 2 - y)) << x << "," << y;
                EXPECT_EQ(mirrored.pixel(x, y), src.pixel(3 - x, y)) << x << "," << y;
            }
        // In place, on a part of the image.
        QImage self = src;
        // Source and target are the same image, and the rectangle covers only columns 1 to 3.
        // Those columns reverse around column 2, and column 0 keeps its pixels.
        EffectMirror(self, {1, 0, 4, 3}, self, {1, 0, 4, 3});
        EXPECT_EQ(self.pixel(0, 1), src.pixel(0, 1));
        EXPECT_EQ(self.pixel(1, 1), src.pixel(3, 1));
        EXPECT_EQ(self.pixel(3, 1), src.pixel(1, 1));
    }
}

// Each effect must clip the source rectangle to the 4 by 4 source and the target rectangle to the
// 3 by 3 target instead of writing past either. It must also leave the size of an existing target
// alone.
TEST(PixelEffects, EveryEffectClipsToBothBitmaps)
{
    using Fn = std::function<void(const QImage&, const Rect&, QImage&, const Rect&)>;
    const std::pair<const char*, Fn> effects[] = {
        {"grey", EffectGrayscale},
        {"invert", EffectInvert},
        {"flip", EffectFlipVertical},
        {"mirror", EffectMirror},
        {"brightness", [](auto& s, auto& sr, auto& t, auto& tr) { EffectBrightness(s, sr, t, tr, 5); }},
    };
    for (const auto& [what, effect] : effects) {
        const QImage src = pattern(4, 4, QImage::Format_RGB32);
        QImage target(3, 3, QImage::Format_RGB32);
        target.fill(Qt::white);
        // Rectangles that reach past both bitmaps.
        effect(src, {2, 2, 12, 12}, target, {1, 1, 11, 11});
        EXPECT_EQ(target.size(), QSize(3, 3)) << what;
        EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255)) << what; // outside the target rectangle
    }
}

// A one-bit image is not a format the effects process, so the target receives an exact copy in the
// same format.
TEST(PixelEffects, OtherFormatsAreCopiedUnchanged)
{
    QImage mono(8, 8, QImage::Format_Mono);
    mono.fill(1);
    QImage target;
    EffectInvert(mono, {0, 0, 8, 8}, target, {0, 0, 8, 8});
    EXPECT_EQ(target.format(), QImage::Format_Mono);
    EXPECT_EQ(target, mono);
}

// Blend mixes a 32-bit and a 24-bit source into a 32-bit target. Each channel is the second source
// plus the factor times the difference, clamped: at 0.5, red is 100 + 0.5 * (200 - 100) = 150 and
// green is 100 + 0.5 * (0 - 100) = 50.
TEST(PixelEffects, BlendMixesAndClamps)
{
    QImage a(2, 1, QImage::Format_RGB32), b(2, 1, QImage::Format_BGR888), t(2, 1, QImage::Format_RGB32);
    a.fill(QColor(200, 0, 100));
    b.fill(QColor(100, 100, 100));
    struct Case {
        double factor;
        QRgb expected;
    } cases[] = {
        {0.5, qRgb(150, 50, 100)},
        {0.0, qRgb(100, 100, 100)},
        {1.0, qRgb(200, 0, 100)},
        {2.0, qRgb(255, 0, 100)}, // 100 + 200 and 100 - 200 kept in range
    };
    for (const auto& k : cases) {
        // The same target is reused across cases, since every case overwrites both of its pixels.
        EffectBlend(a, b, {0, 0, 2, 1}, {0, 0, 2, 1}, t, k.factor, {0, 0, 2, 1});
        EXPECT_EQ(t.pixel(1, 0) & 0xFFFFFF, k.expected & 0xFFFFFF) << k.factor;
    }
}

// Each of the three images is checked in its own role. A bad one raises ECTLWrongPixelFormat with
// a message naming that role, and an 8-bit indexed image counts as wrong.
TEST(PixelEffects, BlendRefusesOtherFormatsByRole)
{
    const QImage good(2, 2, QImage::Format_RGB32);
    const QImage bad(2, 2, QImage::Format_Indexed8);
    struct Case {
        const QImage *s1, *s2, *t;
        const char* message;
    } cases[] = {
        {&bad, &good, &good, "Wrong PixelFormat in Source 1 bitmap!"},
        {&good, &bad, &good, "Wrong PixelFormat in Source 2 bitmap!"},
        {&good, &good, &bad, "Wrong PixelFormat in Target bitmap!"},
    };
    for (const auto& k : cases) {
        // Each case gets a fresh copy, since EffectBlend takes the target as a non-const
        // reference.
        QImage target = *k.t;
        try {
            EffectBlend(*k.s1, *k.s2, {0, 0, 2, 2}, {0, 0, 2, 2}, target, 0.5, {0, 0, 2, 2});
            // This line is reached only if EffectBlend returned without throwing.
            ADD_FAILURE() << "no exception for " << k.message;
        } catch (const ECTLWrongPixelFormat& e) {
            EXPECT_STREQ(e.what(), k.message);
        }
    }
}
