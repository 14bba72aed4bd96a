// The LED label on pixels: digit cells, lit and unlit segments, the checker
// rule, value formatting, auto-size, disabled digits and the LED object.
#include "controls/ctl_led.h"

#include "../controls_gfx/pixel_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>

#include "alloc_probe.h"
#include "test_time.h"

using namespace platform::gdi;
using pixel_probe::at;

namespace
{

// Lit segments, unlit segments and the background are the only three colours a default label
// draws.
constexpr ColorRef kLit = 0x00FF00;   // clLime
constexpr ColorRef kUnlit = 0x008000; // clGreen
constexpr ColorRef kBack = clBlack;

// A probe inside each of the seven bar segments of an 18 x 26 cell, on a
// pixel where x + y is even, so an unlit bar shows its unlit colour there.
struct Probe {
    int segment;
    QPoint at;
};
// The probes are in cell coordinates; cell n is shifted right by n * 18.
const Probe kBarProbes[] = {
    {0, {9, 3}}, {1, {3, 7}}, {2, {15, 7}}, {3, {9, 13}}, {4, {3, 17}}, {5, {15, 17}}, {6, {9, 23}},
};

// A label with the counters' settings: 8 x 6 bars, thickness 2, no bevel.
struct Fixture {
    QWidget parent;
    // The parent owns the label and deletes it along with the fixture.
    TCTLLEDLabel* label = new TCTLLEDLabel(&parent);

    Fixture()
    {
        label->LED()->SetHorzsize(8);
        label->LED()->SetVertsize(6);
        label->SetAutoSize(true);
    }
    void counter(int digits, int value)
    {
        label->SetStyle(TCTLLEDCustomLabel::lsInteger);
        label->SetDigits(digits);
        label->SetValue(value);
    }
    QImage grab() { return label->grab().toImage(); }
};

// Counts the pixels of img that exactly match c.
int countColour(const QImage& img, ColorRef c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += at(img, x, y) == c;
    return n;
}

} // namespace

TEST(LEDLabel, CounterShowsPaddedValueOnTheCheckerRule)
{
    const struct {
        int value;
        const char* shown;
    } cases[] = {{7, "007"}, {1234, "---"}, {-5, "0-5"}, {0, "000"}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.value);
        Fixture f;
        f.counter(3, tc.value);
        EXPECT_EQ(f.label->GetDisplayText(), QString::fromLatin1(tc.shown));
        const QImage img = f.grab();
        ASSERT_EQ(img.size(), QSize(55, 26));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const ColorRef c = at(img, x, y);
                ASSERT_TRUE(c == kLit || c == kUnlit || c == kBack) << x << "," << y;
                // The checker rule: the unlit colour may appear only where x + y is even, while
                // odd pixels of an unlit bar show the background.
                if ((x + y) % 2) {
                    ASSERT_NE(c, kUnlit) << "unlit colour where x + y is odd at " << x << "," << y;
                }
            }
        for (int cell = 0; cell < 3; ++cell) {
            // Bit n of the mask says whether bar segment n is lit, matching Probe::segment.
            const quint16 mask = LEDSegmentMask(QLatin1Char(tc.shown[cell]));
            for (const Probe& p : kBarProbes) {
                const QPoint pt = p.at + QPoint(cell * 18, 0);
                const ColorRef want = (mask >> p.segment) & 1 ? kLit : kUnlit;
                EXPECT_EQ(at(img, pt.x(), pt.y()), want) << "cell " << cell << " segment " << p.segment;
                // Its odd neighbour is the background unless the segment is lit.
                const ColorRef side = at(img, pt.x() + 1, pt.y());
                EXPECT_EQ(side, want == kLit ? kLit : kBack) << "cell " << cell << " segment " << p.segment;
            }
        }
    }
}

TEST(LEDLabel, AutoSizeFollowsDigitsCaptionAndBevel)
{
    Fixture counter;
    counter.counter(3, 12);
    EXPECT_EQ(counter.label->size(), QSize(55, 26));

    Fixture centre;
    centre.label->SetDigits(4);
    centre.label->SetCaption(QStringLiteral("0000"));
    EXPECT_EQ(centre.label->size(), QSize(73, 26));
    EXPECT_EQ(centre.grab().size(), QSize(73, 26));

    // A raised frame of width 2 takes 3 pixels on each side.
    TCTLBevel bevel;
    bevel.SetStyleOuter(TCTLBevelStyle::bvFrameRaised);
    bevel.SetWidthOuter(2);
    counter.label->SetBevel(bevel);
    // The frame adds 3 on each side: 55 + 6 = 61 and 26 + 6 = 32, so the first top-bar probe moves
    // from (9, 3) to (12, 6).
    EXPECT_EQ(counter.label->size(), QSize(61, 32));
    // The digits start inside the frame.
    EXPECT_EQ(at(counter.grab(), 3 + 9, 3 + 3), kLit);
}

TEST(LEDLabel, AHugeAutoSizedLabelPaintsOnlyWhatIsShown)
{
    // Sized to its text, a label can be far larger than the window it is
    // shown in: painting it takes memory for what is shown, not for it all.
    const struct {
        const char* name;
        QString caption;
        quint8 bars;
        quint8 thickness;
        QSize size;
    } cases[] = {
        {"100000 characters", QString(100000, QLatin1Char('8')), 8, 2, QSize(1800001, 26)},
        {"10000 lines of huge segments", QStringLiteral("8\r").repeated(10000), 255, 255,
         QSize(1531, QWIDGETSIZE_MAX)},
    };
    // Both teardown orders are run: deleting the label before its window, or letting the window
    // delete it, after which the QPointer reads null.
    for (const bool labelFirst : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto window = std::make_unique<QWidget>();
            window->resize(320, 200);
            QPointer<TCTLLEDLabel> label = new TCTLLEDLabel(window.get());
            label->LED()->SetHorzsize(c.bars);
            label->LED()->SetVertsize(c.bars == 8 ? 6 : c.bars);
            label->LED()->SetThickness(c.thickness);
            label->SetAutoSize(true);
            label->SetCaption(c.caption);
            EXPECT_EQ(label->size(), c.size);
            window->show();
            QEventLoop loop;
            // The work runs from a zero-delay timer inside a running event loop, after the window
            // has been shown.
            QTimer::singleShot(0, &loop, [&] {
                QElapsedTimer clock;
                clock.start();
                const qint64 allocated = BytesAllocatedDuring([&] {
                    label->repaint();
                    window->resize(400, 250);
                    QFont f = label->font();
                    f.setPointSize(f.pointSize() + 4);
                    label->setFont(f);
                    label->repaint();
                    QApplication::processEvents();
                });
                // The memory ceiling of 64 MiB is checked only where allocations can be counted,
                // while the time check always runs.
                if (CanCountAllocations()) {
                    EXPECT_LT(allocated, 64LL * 1024 * 1024);
                }
                EXPECT_LT(clock.elapsed(), 120000); // a ceiling against a hang only
                // The first cell is drawn as ever.
                const QImage shown = window->grab(QRect(0, 0, 40, 40)).toImage();
                EXPECT_EQ(at(shown, 1, 1), kBack);
                // The top-bar probe at (9, 3) holds only for the 8-bar cell.
                if (c.bars == 8) {
                    EXPECT_EQ(at(shown, 9, 3), kLit);
                }
                if (labelFirst) {
                    delete label.data();
                    window->repaint();
                } else {
                    window.reset();
                    EXPECT_FALSE(label);
                }
                loop.quit();
            });
            loop.exec();
        }
    }
}

TEST(LEDLabel, AutoSizeHoldsInALayout)
{
    QWidget form;
    auto* layout = new QHBoxLayout(&form);
    auto* label = new TCTLLEDLabel;
    layout->addWidget(label);
    label->LED()->SetHorzsize(8);
    label->LED()->SetVertsize(6);
    label->SetDigits(4);
    label->SetCaption(QStringLiteral("0000"));
    // AutoSize is switched on after the label is in the layout, and activating the layout in a
    // larger form must still leave it at 73 x 26.
    label->SetAutoSize(true);
    form.resize(300, 120);
    layout->activate();
    EXPECT_EQ(label->size(), QSize(73, 26));
}

TEST(LEDLabel, DisabledDigitsHideTheLitSegments)
{
    for (const bool disabledDigits : {true, false}) {
        SCOPED_TRACE(disabledDigits);
        Fixture f;
        f.counter(3, 888);
        f.label->LED()->SetDisabledDigits(disabledDigits);
        f.label->setEnabled(false);
        const QImage img = f.grab();
        // With DisabledDigits set, a disabled label shows no lit pixel at all, and the middle bar
        // of "8" at (9, 13) takes the unlit colour instead.
        if (disabledDigits) {
            EXPECT_EQ(countColour(img, kLit), 0);
            EXPECT_EQ(at(img, 9, 13), kUnlit);
        } else {
            EXPECT_EQ(at(img, 9, 13), kLit);
        }
    }
}

TEST(LEDLabel, DigitsIsAByteAndZeroIsIgnored)
{
    const struct {
        int set;
        int digits;
    } cases[] = {{0, 3}, {-4, 3}, {255, 255}, {256, 255}, {10'000'000, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        Fixture f;
        f.counter(3, 5);
        f.label->SetDigits(c.set);
        ASSERT_EQ(f.label->Digits(), c.digits);
        EXPECT_EQ(f.label->GetDisplayText(), QString(c.digits - 1, QLatin1Char('0')) + "5");
        EXPECT_EQ(f.label->width(), c.digits * 18 + 1);
        EXPECT_EQ(f.grab().width(), c.digits * 18 + 1);
    }
}

TEST(LEDLabel, ValueInStringStyleChangesNothingOnScreen)
{
    Fixture f;
    f.label->SetCaption(QStringLiteral("AB"));
    const QImage before = f.grab();
    // In string style the value is stored but the image stays identical.
    f.label->SetValue(42);
    EXPECT_EQ(f.label->Value(), 42);
    EXPECT_EQ(f.grab(), before);
}

TEST(LEDLabel, ColourChangesRecolourBackgroundAndSegments)
{
    Fixture f;
    f.counter(4, 0);
    const ColorRef blue = RGB(0, 0, 255);
    const ColorRef face = RGB(212, 208, 200);
    f.label->LED()->SetColor(TCTLLED::ciActive, blue);
    f.label->LED()->SetColor(TCTLLED::ciInActive, face);
    // Setting the label's colour also sets the LED background, which shows at the odd neighbour
    // (10, 13) of the unlit middle bar and at the corner.
    f.label->SetColor(RGB(40, 40, 40));
    EXPECT_EQ(f.label->LED()->BackgroundColor(), RGB(40, 40, 40));
    const QImage img = f.grab();
    EXPECT_EQ(at(img, 9, 3), blue);  // top bar of "0"
    EXPECT_EQ(at(img, 9, 13), face); // unlit middle bar
    EXPECT_EQ(at(img, 10, 13), RGB(40, 40, 40));
    EXPECT_EQ(at(img, 0, 0), RGB(40, 40, 40));
}

TEST(LEDLabel, TransparentLabelLeavesItsBackgroundUnpainted)
{
    Fixture f;
    f.counter(2, 11);
    f.label->SetTransparent(true);
    // A transparent label leaves alpha 0 beside the bars, while its lit segments stay opaque.
    QImage img = f.label->Render();
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(7, 8)), 0); // beside the bars of "1"
    EXPECT_EQ(fromQColor(QColor(img.pixel(9, 8))), kLit) << "upper centre bar of 1";
}

TEST(LEDLabel, IntegerValueRepaintsAtOnce)
{
    struct Counting : TCTLLEDLabel {
        using TCTLLEDLabel::TCTLLEDLabel;
        int paints = 0;
        void Paint(Canvas& c) override
        {
            ++paints;
            TCTLLEDLabel::Paint(c);
        }
    };
    QWidget parent;
    auto* l = new Counting(&parent);
    l->SetStyle(TCTLLEDCustomLabel::lsInteger);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QCoreApplication::processEvents();
    const int before = l->paints;
    // The paint count rises inside SetValue itself, and setting an equal value again paints
    // nothing.
    l->SetValue(3);
    EXPECT_GT(l->paints, before) << "painted before any event is processed";
    const int after = l->paints;
    l->SetValue(3);
    EXPECT_EQ(l->paints, after) << "an equal value does nothing";
}

TEST(LEDLabel, DoubleClickIsSignalled)
{
    Fixture f;
    QSignalSpy spy(f.label, &TCTLLEDCustomLabel::doubleClicked);
    // One double click at (5, 5) must emit doubleClicked exactly once.
    QTest::mouseDClick(f.label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 1);
}

TEST(LEDText, MeasuresLinesAndColumns)
{
    const struct {
        QString text;
        int columns;
        int lines;
    } cases[] = {
        {QString(), 1, 1},
        {QStringLiteral("12\r345"), 3, 2},
        {QStringLiteral("A\nB"), 2, 1},
        {QStringLiteral("\t\n"), 1, 1},
        // Counters past 255 characters do not wrap.
        {QString(300, QLatin1Char('8')), 300, 1},
        {QString(300, QLatin1Char('\r')), 1, 301},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text.left(8).toStdString());
        TCTLLED led;
        const Rect r = led.MeasureText(tc.text, 2);
        EXPECT_EQ(led.Columns(), tc.columns);
        EXPECT_EQ(led.Lines(), tc.lines);
        // With thickness 2 the measured rect is the cell grid plus 5 in width and 4 in height, for
        // example 3 * CellWidth + 5 by 2 * CellHeight + 4 for "12\r345".
        EXPECT_EQ(r, (Rect{0, 0, tc.columns * led.CellWidth() + 5, tc.lines * led.CellHeight() + 4}));
    }
}

TEST(LEDText, CellSizeFollowsBarsAndThickness)
{
    TCTLLED led;
    // The defaults give 19 x 28 cells, and 8 by 6 bars give 18 x 26, the size the cell image also
    // takes.
    EXPECT_EQ(QSize(led.CellWidth(), led.CellHeight()), QSize(19, 28));
    led.SetHorzsize(8);
    led.SetVertsize(6);
    EXPECT_EQ(QSize(led.CellWidth(), led.CellHeight()), QSize(18, 26));
    EXPECT_EQ(led.CellImage().size(), QSize(18, 26));
}

namespace
{

// Draws the text with the LED on a black image and counts lit pixels.
int litPixels(TCTLLED& led, const QString& text, bool enabled = true)
{
    // At least one cell is allocated, so empty text still gets a 1-cell image; the result counts
    // only pixels in the LED's active colour.
    QImage img(led.CellWidth() * std::max<int>(1, text.size()), led.CellHeight(), QImage::Format_RGB32);
    img.fill(Qt::black);
    Canvas c(img);
    led.DrawLedText(c, {0, 0, img.width(), img.height()}, true, enabled, text);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += fromQColor(QColor(c.image().pixel(x, y))) == led.ActiveColor();
    return n;
}

} // namespace

TEST(LEDText, ShortBarsLightOnlyTheSevenSegments)
{
    const struct {
        quint8 horz, vert;
        bool dotsLight;
    } cases[] = {{8, 6, true}, {8, 3, false}, {3, 6, false}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << int(tc.horz) << "x" << int(tc.vert));
        TCTLLED led;
        led.SetHorzsize(tc.horz);
        led.SetVertsize(tc.vert);
        EXPECT_EQ(litPixels(led, QStringLiteral(":.")) > 0, tc.dotsLight);
        EXPECT_GT(litPixels(led, QStringLiteral("8")), 0);
    }
}

// With Horzsize 4 or 5 and thickness 2 the diagonals have no horizontal
// extent: they keep the points they had, all zero before the first build.
TEST(LEDText, DiagonalsWithoutExtentKeepTheirPoints)
{
    for (const quint8 horz : {4, 5}) {
        SCOPED_TRACE(int(horz));
        TCTLLED fresh;
        fresh.SetHorzsize(horz);
        // A fresh LED with no extent leaves diagonals 9 to 12 as six zero points each, so "X"
        // lights nothing while "8" still does.
        for (int j = 9; j <= 12; ++j)
            EXPECT_EQ(fresh.Segment(j), QPolygon(6)) << j;
        EXPECT_EQ(litPixels(fresh, QStringLiteral("X")), 0);
        EXPECT_GT(litPixels(fresh, QStringLiteral("8")), 0);

        TCTLLED led;
        led.SetHorzsize(8);
        std::array<QPolygon, 4> before;
        for (int j = 9; j <= 12; ++j)
            before[static_cast<size_t>(j - 9)] = led.Segment(j);
        const int litBefore = litPixels(led, QStringLiteral("X"));
        ASSERT_GT(litBefore, 0);
        // Shrinking keeps the outlines built at size 8 unchanged, and size 12 builds them again.
        led.SetHorzsize(horz);
        for (int j = 9; j <= 12; ++j)
            EXPECT_EQ(led.Segment(j), before[static_cast<size_t>(j - 9)]) << j;
        // The kept outlines still light "X", within the narrower cell.
        EXPECT_EQ(litPixels(led, QStringLiteral("X")), litBefore);
        // A size with extent builds them again.
        led.SetHorzsize(12);
        EXPECT_NE(led.Segment(10), before[1]);
    }

    // A shown label: "X" still lit on the screen once its bars shrink to 4.
    QWidget parent;
    auto* label = new TCTLLEDLabel(&parent);
    label->SetAutoSize(true);
    label->LED()->SetHorzsize(8);
    label->SetCaption(QStringLiteral("X"));
    parent.resize(60, 40);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Going from 8 to 4 bars narrows the one-character auto-sized label by 4 pixels; the test
    // waits for that width and for lit pixels in a real screen grab.
    const int wide = label->width();
    label->LED()->SetHorzsize(4);
    const ColorRef lit = label->LED()->ActiveColor();
    const auto litOnScreen = [&] {
        const QImage shown = parent.screen()->grabWindow(parent.winId()).toImage().copy(label->geometry());
        return countColour(shown, lit);
    };
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return label->width() == wide - 4 && litOnScreen() > 0; }, TestMs(5000)));
}

TEST(LEDText, BlinkingLightsEveryOtherDrawing)
{
    TCTLLED led;
    // After BlinkOn the drawings alternate between dark and lit, starting with dark; BlinkOff
    // notifies once and every later drawing is lit.
    led.BlinkOn();
    EXPECT_EQ(litPixels(led, QStringLiteral("8")), 0);
    EXPECT_GT(litPixels(led, QStringLiteral("8")), 0);
    EXPECT_EQ(litPixels(led, QStringLiteral("8")), 0);
    int notified = 0;
    led.OnChange = [&](QObject*) { ++notified; };
    led.BlinkOff();
    EXPECT_EQ(notified, 1);
    EXPECT_GT(litPixels(led, QStringLiteral("8")), 0);
    EXPECT_GT(litPixels(led, QStringLiteral("8")), 0);
}

TEST(LEDText, SegmentMasks)
{
    // Lower-case letters share the masks of their capitals, and "1" shares the mask of "I".
    for (char c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ(LEDSegmentMask(QLatin1Char(c)), LEDSegmentMask(QLatin1Char(char(c - 'a' + 'A')))) << c;
    EXPECT_EQ(LEDSegmentMask(QLatin1Char('1')), LEDSegmentMask(QLatin1Char('I')));
    // 0x007F sets the low seven bits, one for each bar segment the probes check.
    EXPECT_EQ(LEDSegmentMask(QLatin1Char('8')), 0x007F);
    EXPECT_EQ(LEDSegmentMask(QLatin1Char('?')), 0);
    EXPECT_EQ(LEDSegmentMask(QChar(0x00E9)), 0);
    // Every one of the 65536 UTF-16 code units is checked, and none may set bit 0x4000.
    for (int u = 0; u < 0x10000; ++u)
        ASSERT_EQ(LEDSegmentMask(QChar(char16_t(u))) & 0x4000, 0) << "the top dot lights for " << u;
}

TEST(LEDText, CheckerBitmapFollowsItsColourPair)
{
    const std::pair<ColorRef, ColorRef> pairs[] = {{clBlack, kUnlit}, {RGB(1, 2, 3), RGB(200, 100, 50)}};
    for (const auto& [bg, in] : pairs) {
        // The checker bitmap is 8 x 8: odd x + y takes the background and even x + y takes the
        // unlit colour, for any colour pair.
        const QImage& b = CheckerBrushBitmap(bg, in);
        ASSERT_EQ(b.size(), QSize(8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(at(b, x, y), (x + y) % 2 ? bg : in) << x << "," << y;
    }
}

TEST(LEDObject, SettersNotifyOnlyOnChangeAndAssignCopiesTheLook)
{
    TCTLLED led;
    int notified = 0;
    led.OnChange = [&](QObject*) { ++notified; };
    // Setting a value equal to the current one raises no notification, and DisabledDigits
    // evidently starts true, since setting true notifies nothing.
    led.SetColor(TCTLLED::ciActive, led.ActiveColor());
    led.SetHorzsize(led.Horzsize());
    led.SetDisabledDigits(true);
    EXPECT_EQ(notified, 0);
    led.SetColor(TCTLLED::ciBackground, RGB(9, 9, 9));
    led.SetThickness(3);
    led.SetDisabledDigits(false);
    // The three real changes notify once each, and the new background shows at the cell image's
    // corner.
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(led.CellImage().pixel(0, 0), toQColor(RGB(9, 9, 9)).rgb());

    TCTLLED other;
    // Assign copies thickness and DisabledDigits but not the background, which reads 0.
    other.Assign(led);
    EXPECT_EQ(other.Thickness(), 3);
    EXPECT_FALSE(other.DisabledDigits());
    EXPECT_EQ(other.BackgroundColor(), 0u) << "the background stays the owner's";
    notified = 0;
    // Assigning an object to itself notifies nothing.
    led.Assign(led);
    EXPECT_EQ(notified, 0);
}
