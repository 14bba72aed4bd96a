/*
 * Tests the text and paint helpers of the GDI+ layer: the width correction by point size, the 'i'
 * that stands in for a trailing blank when text is measured, and the packing of colours into ARGB.
 * It also checks that DT_CALCRECT measures without painting, that drawn text and its background
 * stay inside the box that comes back, that an unknown font family falls back to Arial, and that
 * every hatch style uses both colours.
 */
#include "dialogs/gdip_layer.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace dialogs;
using namespace platform::gdi;

TEST(GdipText, WidthCorrectionGrowsAboveEightPoints)
{
    // The table pins the correction at 2 for sizes up to 8 points, then rising: 3 at 9 and 10 at
    // 20.
    const std::pair<qreal, int> cases[] = {{6, 2}, {8, 2}, {9, 3}, {11, 4}, {14, 6}, {20, 10}};
    for (auto [size, want] : cases)
        EXPECT_EQ(WidthCorrection(size), want) << size;
}

TEST(GdipText, TrailingBlankIsMeasuredAsAnI)
{
    // Only a trailing blank after another character becomes 'i': a lone " " stays as it is, "  "
    // becomes " i", and inner blanks are kept.
    const std::pair<const char*, const char*> cases[] = {{"ab ", "abi"}, {" ", " "}, {"  ", " i"},
                                                         {"a", "a"},     {"", ""},   {"a b", "a b"}};
    for (auto [text, want] : cases)
        EXPECT_EQ(MeasuredText(QString::fromLatin1(text)), QString::fromLatin1(want)) << text;
}

TEST(GdipText, ArgbPacking)
{
    setSysColorOverride(COLOR_BTNFACE, 0x102030);
    EXPECT_EQ(MakeARGB(0x11, 0x22, 0x33, 0x44), 0x11223344u);
    EXPECT_EQ(ColorToARGB(0x80, 0x0000FF), 0x80FF0000u); // red in the low byte
    // The colour keeps red in its low byte, so the overridden 0x102030 packs with its bytes
    // reversed, as 0x302010 after the 0x40 alpha.
    EXPECT_EQ(ColorToARGB(0x40, clBtnFace), 0x40302010u);
    EXPECT_EQ(ColorToARGB(0x7F, clNone), 0x7FFFFFFFu); // no colour resolves as white
    EXPECT_EQ(ColorToOpaqueARGB(0x00FF00), 0xFF00FF00u);
    // System colours are restored so that later tests see the real values.
    resetSysColors();
}

TEST(GdipText, MeasuringPaintsNothingAndDrawingPaintsInsideTheBox)
{
    QImage img(200, 40, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QFont font = MakeGPFont(QFont(QStringLiteral("Tahoma"), 14));
    QRect measured(10, 5, 50, 10), asI(10, 5, 50, 10);
    int h = 0;
    {
        QPainter p(&img);
        TGPGraphics g(p);
        h = DrawTextGdip(g, QStringLiteral("Oui "), clNone, DT_CALCRECT, font, clBlack, measured);
        DrawTextGdip(g, QStringLiteral("Ouii"), clNone, DT_CALCRECT, font, clBlack, asI);
    }
    EXPECT_EQ(h, measured.height());
    EXPECT_GT(h, 10);
    EXPECT_EQ(measured.topLeft(), QPoint(10, 5));
    // "Oui " and "Ouii" measure alike because the trailing blank is measured as an 'i'.
    EXPECT_EQ(measured, asI);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(qAlpha(img.pixel(x, y)), 0);

    QRect box(10, 5, 0, 0);
    {
        QPainter p(&img);
        TGPGraphics g(p);
        // In this colour layout 0x00FFFF is yellow, the background, and 0x0000FF is red, the text;
        // box starts at zero size and comes back holding the drawn extent.
        DrawTextGdip(g, QStringLiteral("Oui"), 0x00FFFF, 0, font, 0x0000FF, box);
    }
    int red = 0, yellow = 0, outside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const QRgb c = img.pixel(x, y);
            if (qAlpha(c) == 0)
                continue;
            // Painted pixels are allowed up to 2 pixels past the box on each side.
            if (!box.adjusted(-2, -2, 2, 2).contains(x, y))
                ++outside;
            if (qRed(c) > 200 && qGreen(c) < 100)
                ++red;
            if ((c & 0xFFFFFF) == 0xFFFF00u)
                ++yellow;
        }
    }
    EXPECT_GT(red, 10);
    EXPECT_GT(yellow, box.width() * box.height() / 3); // the background around the glyphs
    EXPECT_EQ(outside, 0);
}

TEST(GdipText, UnknownFamilyFallsBackToArial)
{
    EXPECT_EQ(MakeGPFont(QFont(QStringLiteral("NoSuchFamilyAnywhere"), 9)).family(), QStringLiteral("Arial"));
}

TEST(GdipPaint, EveryHatchStyleShowsForeAndBackColours)
{
    for (int style = HatchStyleHorizontal; style < HatchStyleTotal; ++style) {
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            TGPGraphics g(p);
            GradientPaint gp;
            gp.rect = QRectF(0, 0, 16, 16);
            gp.mode = gtHatch;
            gp.hatch = static_cast<HatchStyle>(style);
            // color, red here, is the hatch's foreground and colorTo, blue, its background, as the
            // fore and back counts show.
            gp.color = 0x0000FF;
            gp.colorTo = 0xFF0000;
            PaintGradient(g, gp);
        }
        int fore = 0, back = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb c = img.pixel(x, y);
                fore += c == qRgb(255, 0, 0) ? 1 : 0;
                back += c == qRgb(0, 0, 255) ? 1 : 0;
            }
        }
        EXPECT_GT(fore, 0) << "style " << style;
        EXPECT_GT(back, 0) << "style " << style;
        // 256 is every pixel of the 16x16 image, so each pixel must be exactly one of the two
        // colours, with no blended pixels.
        EXPECT_EQ(fore + back, 256) << "style " << style;
    }
}
