/*
 * Paints TLampUserLed and its look objects into images and checks pixels, and also tests the
 * DrawFrameRings and DrawBandGradient helpers, the lamp's signals and the registration of the hand
 * cursor at start-up. The LampTest fixture pins three button system colours before each test and
 * resets them afterwards, so the ring colours that rgbOf resolves are known. render paints a lamp
 * over a magenta image of the lamp's own size, which makes unpainted pixels stand out. ColorRef
 * keeps red in its low byte, so kRed is 0x0000FF.
 */
#include "dialogs/lamp_user_led.h"
#include "dialogs/unit_startup.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace dialogs;
using namespace platform::gdi;

namespace
{

constexpr ColorRef kLime = 0x00FF00;
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kGreen = 0x008000;

// A table of known button colours so ring pixels can be told apart.
class LampTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setSysColorOverride(COLOR_BTNFACE, 0xF0F0F0);
        setSysColorOverride(COLOR_BTNSHADOW, 0xA0A0A0);
        setSysColorOverride(COLOR_BTNHIGHLIGHT, 0xFFFFFF);
    }
    // Without the reset, the overrides would carry into later tests.
    void TearDown() override { resetSysColors(); }
};

QImage render(TLampUserLed& lamp, QColor background = Qt::magenta)
{
    QImage img(lamp.size(), QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    lamp.Paint(p);
    return img;
}

QRgb rgbOf(ColorRef c)
{
    // Maps a lamp colour, including system names such as clBtnFace, to plain RGB in ColorRef
    // order, then reorders the channels for QRgb.
    const ColorRef rgb = ResolveLampColor(c);
    return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

} // namespace

TEST_F(LampTest, ConsoleLampsMatchTheirFaceRowsAndRings)
{
    struct Case {
        const char* name;
        ColorRef colour;
        int channelShift; // 8 = green, 16 = red in QRgb
    };
    for (const Case& c : {Case{"Read", kLime, 8}, Case{"Write", kRed, 16}}) {
        SCOPED_TRACE(c.name);
        TLampUserLed lamp;
        // The ring pattern below assumes the default size of 20 by 10.
        ASSERT_EQ(lamp.size(), QSize(20, 10));
        SetPlayListLampLook(lamp, c.colour);
        const QImage img = render(lamp);
        // The face covers rows 3 to 6; its channel falls row by row, from 255 at the top to 64 at
        // the bottom.
        const int faceRows[4] = {255, 192, 128, 64};
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                // The distance to the nearest edge picks the ring: (5, 2) gives 2, and the face
                // pixel (10, 4) gives min(10, 4, 9, 5) = 4.
                const int ring = std::min({x, y, 19 - x, 9 - y});
                QRgb want;
                if (ring == 0) {
                    want = qRgb(0, 0, 0);
                } else if (ring == 1) {
                    // Ring 1 is highlight along its top and left edges and shadow elsewhere, so
                    // its bottom-left pixel (1, 8) and top-right pixel (18, 1) are shadow.
                    const bool topLeft = (x == 1 && y < 8) || (y == 1 && x < 18);
                    want = topLeft ? rgbOf(clBtnHighlight) : rgbOf(clBtnShadow);
                } else if (ring == 2) {
                    want = rgbOf(clBtnFace);
                } else {
                    // Only the lamp's own channel is set, so a Write face pixel in row 4 is
                    // 0xC00000.
                    want = qRgb(0, 0, 0) | (static_cast<QRgb>(faceRows[y - 3]) << c.channelShift);
                }
                // Alpha is masked off on both sides.
                ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(LampTest, ActiveLampShowsTheHighColours)
{
    TLampUserLed lamp;
    SetPlayListLampLook(lamp, kLime);
    lamp.PaletteEx().SetHigh1(kRed);
    // (10, 3) lies in the full-strength top face row: lime while inactive, the High1 red once
    // active.
    EXPECT_EQ(render(lamp).pixel(10, 3) & 0xFFFFFF, 0x00FF00u);
    lamp.SetActive(true);
    EXPECT_EQ(render(lamp).pixel(10, 3) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(LampTest, OnChangeOnlyWhenActiveChanges)
{
    TLampUserLed lamp;
    QSignalSpy spy(&lamp, &TLampUserLed::OnChange);
    // Setting the value the lamp already holds emits nothing.
    lamp.SetActive(false);
    EXPECT_EQ(spy.count(), 0);
    lamp.SetActive(true);
    EXPECT_EQ(spy.count(), 1);
    lamp.SetActive(true);
    EXPECT_EQ(spy.count(), 1);
    lamp.SetActive(false);
    EXPECT_EQ(spy.count(), 2);
    // As a window layout sets it.
    EXPECT_TRUE(lamp.setProperty("Active", true));
    EXPECT_TRUE(lamp.Active());
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(LampTest, LookObjectsNotifyOnceAndOnlyOnRealChanges)
{
    TLampBevel bevel;
    int notes = 0;
    bevel.OnChange = [&] { ++notes; };
    bevel.SetOuterSpace(0); // already 0
    EXPECT_EQ(notes, 0);
    bevel.SetOuterSpace(2);
    EXPECT_EQ(notes, 1);

    TLampBevel other;
    other.SetBorderWidth(3);
    other.SetInnerColor(kRed);
    other.SetVisible(false);
    // Assign copies three changed values yet sends a single note.
    bevel.Assign(other);
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(bevel.values(), other.values());

    TLampPaletteEx pal, from;
    int palNotes = 0;
    pal.OnChange = [&] { ++palNotes; };
    from.SetLow1(kRed);
    from.SetHigh2(kLime);
    pal.Assign(from);
    EXPECT_EQ(palNotes, 1);
    EXPECT_EQ(pal.Low1(), kRed);
    EXPECT_EQ(pal.High2(), kLime);

    // Changes made between BeginUpdate and EndUpdate are held back; EndUpdate sends one note for
    // them.
    pal.BeginUpdate();
    pal.SetLow2(kGreen);
    EXPECT_EQ(palNotes, 1);
    pal.EndUpdate();
    EXPECT_EQ(palNotes, 2);
}

TEST_F(LampTest, HiddenBevelDrawsNothingAndKeepsTheRectangle)
{
    TLampBevel bevel;
    bevel.SetVisible(false);
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    TRect r{0, 0, 8, 8};
    // A hidden bevel neither paints nor shrinks the rectangle passed to it.
    bevel.Paint(p, r);
    p.end();
    EXPECT_EQ(r, (TRect{0, 0, 8, 8}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(img.pixel(x, y), QColor(Qt::magenta).rgb());
}

TEST_F(LampTest, RingsShrinkPastEmptyAndTheFaceThenPaintsNothing)
{
    TLampUserLed lamp;
    lamp.resize(4, 3);
    // On a 4 by 3 lamp, three outline rings cover every pixel, and with the bevel hidden the
    // emptied face adds nothing.
    lamp.SetOutlineWidth(3);
    lamp.SetOutlineColor(kRed);
    lamp.Bevel().SetVisible(false);
    const QImage img = render(lamp);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFF0000u) << x << "," << y;

    TRect r{0, 0, 4, 3};
    QImage scratch(4, 3, QImage::Format_RGB32);
    QPainter p(&scratch);
    // Each ring moves every edge in by one, even past empty: left and top go from 0 to 3, right
    // from 4 to 1, bottom from 3 to 0.
    DrawFrameRings(p, r, kRed, kRed, 3);
    EXPECT_EQ(r, (TRect{3, 3, 1, 0}));
}

TEST_F(LampTest, BandGradientRowsAndColumns)
{
    struct Case {
        int style, w, h, band;
        std::vector<int> red; // along the gradient's direction
    };
    // The expected values fit the band's first index times 255 over the length: 4 rows of band 1
    // give 0, 63, 127, 191, and 5 rows of band 2 give 0, 0, 102, 102, 204. Styles 5 and 6 rise to
    // the middle and fall back.
    const Case cases[] = {
        {1, 3, 4, 1, {0, 63, 127, 191}},
        {1, 3, 5, 2, {0, 0, 102, 102, 204}},
        {2, 3, 2, 1, {0, 85, 170}},
        {5, 2, 4, 1, {0, 127, 255, 127}},
        {6, 5, 2, 1, {0, 127, 255, 127, 0}},
        {5, 2, 1, 1, {0}},
        {6, 1, 2, 1, {0}},          // half of 1 is 0: no division
        {1, 2, 3, 0, {0, 85, 170}}, // band width 0 counts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "style " << c.style << " " << c.w << "x" << c.h << " band " << c.band);
        // A two-pixel blue margin surrounds the rectangle; the gradient runs from black to red, so
        // zero blue marks a painted pixel.
        QImage img(c.w + 4, c.h + 4, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QPainter p(&img);
        DrawBandGradient(p, TRect{2, 2, 2 + c.w, 2 + c.h}, clBlack, 0x0000FF, c.style, c.band);
        p.end();
        const bool rows = c.style == 1 || c.style == 5;
        for (size_t i = 0; i < c.red.size(); ++i) {
            const int x = 2 + (rows ? 0 : static_cast<int>(i));
            const int y = 2 + (rows ? static_cast<int>(i) : 0);
            EXPECT_EQ(qRed(img.pixel(x, y)), c.red[i]) << "band " << i;
            EXPECT_EQ(qBlue(img.pixel(x, y)), 0);
        }
        // Nothing outside the rectangle.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (x < 2 || y < 2 || x >= 2 + c.w || y >= 2 + c.h) {
                    ASSERT_EQ(img.pixel(x, y), QColor(Qt::blue).rgb()) << x << "," << y;
                }
    }
}

TEST_F(LampTest, BandGradientOverEmptyRectanglesPaintsNothing)
{
    // Zero width, zero height, inverted on both axes, and inverted by one pixel: no style may
    // touch the image.
    const TRect rects[] = {{5, 5, 5, 9}, {5, 5, 9, 5}, {9, 9, 5, 5}, {5, 5, 4, 4}};
    for (const TRect& r : rects) {
        for (int style = 1; style <= 6; ++style) {
            QImage img(12, 12, QImage::Format_RGB32);
            img.fill(Qt::blue);
            QPainter p(&img);
            DrawBandGradient(p, r, clBlack, 0x0000FF, style, 1);
            p.end();
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ(img.pixel(x, y), QColor(Qt::blue).rgb()) << "style " << style;
        }
    }
}

TEST_F(LampTest, DiagonalBandsStayInsideAnOffsetRectangle)
{
    for (int style : {3, 4}) {
        SCOPED_TRACE(style);
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QPainter p(&img);
        const TRect r{10, 12, 30, 28};
        DrawBandGradient(p, r, clBlack, 0x0000FF, style, 2);
        p.end();
        int painted = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                if (!inside) {
                    ASSERT_EQ(img.pixel(x, y), QColor(Qt::blue).rgb()) << x << "," << y;
                } else if (qBlue(img.pixel(x, y)) == 0) {
                    ++painted;
                }
            }
        }
        // The rectangle is 20 by 16, 320 pixels, and more than 288 of them, nine tenths, must be
        // painted.
        EXPECT_GT(painted, 20 * 16 * 9 / 10);
        // Style 3 starts dark at the top-left, style 4 at the bottom-left.
        const int darkY = style == 3 ? r.Top + 1 : r.Bottom - 2;
        const int brightY = style == 3 ? r.Bottom - 2 : r.Top + 1;
        EXPECT_LT(qRed(img.pixel(r.Left + 1, darkY)), 40);
        EXPECT_GT(qRed(img.pixel(r.Right - 2, brightY)), 200);
    }
}

TEST_F(LampTest, OwnerDrawClearsToColourAndHandsOverTheClientRectangle)
{
    TLampUserLed lamp;
    // The lamp is filled with its colour and then handed to OnDraw with the client rectangle; the
    // white pixel the handler draws must remain over the green.
    lamp.SetDrawStyle(dsOwnerDraw);
    lamp.SetColor(kGreen);
    TRect given;
    lamp.OnDraw = [&](TLampUserLed* sender, QPainter& canvas, const TRect& r) {
        EXPECT_EQ(sender, &lamp);
        given = r;
        canvas.fillRect(QRect(0, 0, 1, 1), Qt::white);
    };
    const QImage img = render(lamp);
    EXPECT_EQ(given, (TRect{0, 0, 20, 10}));
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(10, 5) & 0xFFFFFF, 0x008000u);
}

TEST_F(LampTest, MouseEventsReachTheirHandlers)
{
    TLampUserLed lamp;
    lamp.show();
    QSignalSpy clicks(&lamp, &TLampUserLed::OnClick);
    QSignalSpy downs(&lamp, &TLampUserLed::OnMouseDown);

    // A left click gives one click and one press; the press signal's third argument must be 5, a
    // coordinate of the press point (5, 5).
    QTest::mouseClick(&lamp, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(downs.at(0).at(2).toInt(), 5);

    // A right click reports a press but no click.
    QTest::mouseClick(&lamp, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(downs.count(), 2);
    EXPECT_EQ(downs.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);

    // Released outside the lamp: no click.
    QTest::mousePress(&lamp, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // (40, 40) lies outside the 20 by 10 lamp.
    QTest::mouseRelease(&lamp, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(clicks.count(), 1);

    // A double click is two presses, not a double-click event.
    QTest::mouseDClick(&lamp, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The two earlier presses plus at least two from the double click.
    EXPECT_GE(downs.count(), 4);
}

TEST(DialogUnits, StartUpRegistersTheHandPointCursor)
{
    // The id after crLampHandPoint stays unregistered; calling the start-up twice must still leave
    // the hand cursor registered.
    EXPECT_FALSE(ScreenCursor(crLampHandPoint + 1).has_value());
    InitializeDialogUnits();
    InitializeDialogUnits();
    const auto cursor = ScreenCursor(crLampHandPoint);
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->shape(), Qt::PointingHandCursor);
}
