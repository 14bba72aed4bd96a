/*
 * Tests the skin image and colour helpers: mirroring, flipping and quarter turns, exact-magenta
 * replacement, blending, saturation, the gradient cache and gradient fills through a QPainter. The
 * turn tests store each pixel's coordinates in its colour with numbered, run the operation in
 * place, then read each result pixel back with origin. That way a result can be compared as the
 * list of places its pixels came from. The blend cases rely on a system colour override that is
 * set first and reset before the saturation cases.
 */
#include "skin/img_util.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace
{

namespace gdi = platform::gdi;
using gdi::RGB;

// A w x h 24-bit image whose pixel (x, y) has red x and green y.
QImage numbered(int w, int h)
{
    // Red and green hold x and y exactly only while both stay below 256; the constant blue 200 is
    // never read back.
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor(x, y, 200));
    return img;
}

// Undoes numbered: the red and green of a pixel in a transformed image give the source coordinates
// it was moved from.
QPoint origin(const QImage& img, int x, int y)
{
    const QColor c = img.pixelColor(x, y);
    return {c.red(), c.green()};
}

// Keeps only the red channel; the ramp tests expect 0x0000FF to carry red 255, so those ramps vary
// in red alone.
QList<int> reds(const QList<skin::ColorRef>& ramp)
{
    QList<int> r;
    for (skin::ColorRef c : ramp)
        r.append(gdi::GetRValue(c));
    return r;
}

} // namespace

TEST(SkinImages, MirrorFlipAndTurnsMovePixels)
{
    // For each pixel of the result: where it came from in a 3 x 2 image.
    const struct {
        const char* name;
        void (*op)(QImage&);
        QSize size;
        // Worked example for "left": the 3 x 2 image becomes 2 x 3, and its top row comes from (2,
        // 0) and (2, 1), the source's right column.
        QList<QPoint> sources; // row by row
    } cases[] = {
        {"mirror", skin::MirrorBitmap, {3, 2}, {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}}},
        {"flip", skin::FlipBitmap, {3, 2}, {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}},
        {"left", skin::RotateBitmapLeft, {2, 3}, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        {"right", skin::RotateBitmapRight, {2, 3}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
    };
    for (const auto& c : cases) {
        QImage img = numbered(3, 2);
        c.op(img);
        // ASSERT ends the whole test on a size mismatch, so the loop below never reads outside a
        // wrongly sized image.
        ASSERT_EQ(img.size(), c.size) << c.name;
        EXPECT_EQ(img.format(), QImage::Format_RGB888) << c.name;
        QList<QPoint> got;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                got.append(origin(img, x, y));
        EXPECT_EQ(got, c.sources) << c.name;
    }
}

TEST(SkinImages, OtherFormatsAreTurnedToo)
{
    QImage img = numbered(3, 2).convertToFormat(QImage::Format_ARGB32);
    skin::RotateBitmapLeft(img);
    EXPECT_EQ(img.format(), QImage::Format_RGB888);
    EXPECT_EQ(origin(img, 0, 0), QPoint(2, 0));
}

TEST(SkinImages, ReplaceMagentaTouchesExactMagentaOnly)
{
    // Starting from ARGB32, the expected RGB888 result shows the image is converted; pixels 1 and
    // 2 are one step off magenta in red or green and must stay as they are.
    QImage img(4, 1, QImage::Format_ARGB32);
    img.setPixelColor(0, 0, QColor(255, 0, 255));
    img.setPixelColor(1, 0, QColor(254, 0, 255));
    img.setPixelColor(2, 0, QColor(255, 1, 255));
    img.setPixelColor(3, 0, QColor(255, 0, 255));
    skin::ReplaceMagenta(img, RGB(10, 20, 30));
    EXPECT_EQ(img.format(), QImage::Format_RGB888);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(img.pixelColor(1, 0), QColor(254, 0, 255));
    EXPECT_EQ(img.pixelColor(2, 0), QColor(255, 1, 255));
    EXPECT_EQ(img.pixelColor(3, 0), QColor(10, 20, 30));
}

TEST(SkinColours, BlendAndSaturation)
{
    // With this override clBtnFace resolves to (100, 0, 200), so half of it blended with black
    // gives (50, 0, 100).
    gdi::setSysColorOverride(gdi::COLOR_BTNFACE, RGB(100, 0, 200));
    const struct {
        skin::ColorRef c1, c2;
        int weight;
        skin::ColorRef expected;
    } blends[] = {
        {0x808080, gdi::clWhite, 150, RGB(236, 236, 236)}, // tenths of a percent
        {0x808080, gdi::clWhite, 50, RGB(192, 192, 192)},  // percent
        {RGB(200, 0, 0), RGB(0, 0, 100), 100, RGB(20, 0, 90)},
        {gdi::clBtnFace, gdi::clBlack, 50, RGB(50, 0, 100)}, // system colour resolved
        {RGB(1, 2, 3), RGB(9, 9, 9), 0, RGB(9, 9, 9)},
    };
    // The weight is c1's share: 150 gives 15.0 percent, 128 * 0.15 + 255 * 0.85 = 235.95, giving
    // 236; 100 gives 10.0 percent, (20, 0, 90); 50 gives half, 191.5 giving 192; 0 returns c2.
    for (const auto& b : blends)
        EXPECT_EQ(skin::BlendColors(b.c1, b.c2, b.weight), b.expected) << b.weight;
    // A failed EXPECT does not leave the test, so the override is still removed before the
    // saturation cases.
    gdi::resetSysColors();

    const struct {
        skin::ColorRef colour;
        int expected;
    } saturations[] = {
        {RGB(200, 100, 100), 128}, {RGB(150, 100, 100), 200}, {RGB(255, 255, 255), 0},
        {RGB(0, 0, 160), 255},     {gdi::clBlack, 200},       {RGB(159, 0, 0), 200},
    };
    for (const auto& s : saturations)
        EXPECT_EQ(skin::ColorSaturation(s.colour), s.expected) << std::hex << s.colour;
}

TEST(SkinColours, RampsAreComputedAndCached)
{
    skin::GradientCache cache;
    const int five = cache.BuildGradient(5, gdi::clBlack, 0x0000FF);
    EXPECT_EQ(five, 0);
    // Five steps from 0 to 255 fall at 63.75, 127.5 and 191.25, expected as 64, 128 and 191,
    // ending exactly on 255.
    EXPECT_EQ(reds(cache.ramp(five)), QList<int>({0, 64, 128, 191, 255}));
    EXPECT_EQ(cache.FindGradient(5, gdi::clBlack, 0x0000FF), five);
    EXPECT_EQ(cache.GetGradient(5, gdi::clBlack, 0x0000FF), five);

    // A falling channel stops short of its end, so the ramp is never found again.
    const int down = cache.GetGradient(11, 0x0000FF, gdi::clBlack);
    EXPECT_EQ(reds(cache.ramp(down)).last(), 1);
    EXPECT_EQ(cache.FindGradient(11, 0x0000FF, gdi::clBlack), -1);
    EXPECT_NE(cache.GetGradient(11, 0x0000FF, gdi::clBlack), down);

    // A ramp of one holds the midpoint: (10 + 20) / 2 = 15, (200 + 100) / 2 = 150, and (0 + 255) /
    // 2 = 127.5 expected as 127.
    const int one = cache.BuildGradient(1, RGB(10, 200, 0), RGB(20, 100, 255));
    EXPECT_EQ(cache.ramp(one), QList<skin::ColorRef>({RGB(15, 150, 127)}));

    // Slots 0 to 3 hold the five-step ramp, two falling ramps and the one-step ramp; these twelve
    // fill slots 4 to 15, so the next build wraps to slot 0 and evicts the five-step ramp.
    for (int n = 0; n < 12; ++n)
        cache.BuildGradient(100 + n, gdi::clBlack, gdi::clWhite);
    EXPECT_EQ(cache.BuildGradient(2, gdi::clWhite, gdi::clBlack), 0) << "the 17th ramp takes slot 0";
    EXPECT_EQ(cache.FindGradient(5, gdi::clBlack, 0x0000FF), -1);

    for (int bad : {0, -3}) {
        // Lengths of zero or below throw from both lookup and build; the cast discards the unused
        // result.
        EXPECT_THROW((void)cache.FindGradient(bad, 0, 0), skin::SkinAssertion);
        EXPECT_THROW(cache.BuildGradient(bad, 0, 0), skin::SkinAssertion);
    }
    try {
        cache.BuildGradient(0, 0, 0);
    } catch (const skin::SkinAssertion& e) {
        EXPECT_STREQ(e.what(), "Echec de l'assert");
    }
}

TEST(SkinColours, FillGradientPaintsLinesInsideTheClip)
{
    // Every ramp entry has red 0, so none can equal the marker and any unpainted pixel shows as
    // the marker.
    const QColor marker(1, 2, 3);
    const skin::ColorRef from = RGB(0, 0, 0);
    const skin::ColorRef to = RGB(0, 0, 117);
    const struct {
        const char* name;
        QRect rect;
        bool vertical;
        QRect clip; // empty: no clip
    } cases[] = {
        {"rows", {2, 5, 6, 30}, true, {}},
        {"columns", {0, 0, 40, 3}, false, {}},
        {"rows clipped", {2, 5, 6, 30}, true, {0, 12, 10, 8}},
        {"columns clipped", {0, 0, 40, 3}, false, {30, 0, 20, 40}},
    };
    for (const auto& c : cases) {
        QImage img(40, 40, QImage::Format_RGB888);
        img.fill(marker);
        {
            QPainter p(&img);
            if (!c.clip.isEmpty())
                p.setClipRect(c.clip);
            skin::FillGradient(p, c.rect, from, to, c.vertical);
        }
        const int length = c.vertical ? c.rect.height() : c.rect.width();
        // The test expects FillGradient to leave a ramp of the rectangle's length in the shared
        // cache, and takes the expected colours from it.
        const QList<skin::ColorRef> ramp = skin::gradientCache().ramp(skin::FindGradient(length, from, to));
        const QRect painted = c.clip.isEmpty() ? c.rect : c.rect & c.clip;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // The ramp index counts from the rectangle's start; it is used only inside the
                // painted area, where it stays within the ramp.
                const int line = c.vertical ? y - c.rect.top() : x - c.rect.left();
                const QColor want = painted.contains(x, y) ? gdi::toQColor(ramp[line]) : marker;
                ASSERT_EQ(img.pixelColor(x, y), want) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(SkinColours, FillGradientSkipsEmptyAndHiddenRectangles)
{
    // A zero width, a rectangle wholly outside the 20 x 20 image and a zero height must each leave
    // every pixel white.
    for (const QRect r : {QRect(5, 5, 0, 10), QRect(50, 50, 10, 10), QRect(5, 5, 10, 0)}) {
        QImage img(20, 20, QImage::Format_RGB888);
        img.fill(Qt::white);
        QPainter p(&img);
        skin::FillGradient(p, r, gdi::clBlack, gdi::clBlack, true);
        p.end();
        QImage white(20, 20, QImage::Format_RGB888);
        white.fill(Qt::white);
        EXPECT_EQ(img, white) << r.x() << "," << r.width() << "x" << r.height();
    }
}
