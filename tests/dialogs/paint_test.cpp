/*
 * Checks the drawing primitives behind the dialog by painting into transparent ARGB images and
 * sampling pixels. It covers the gradient fill with its border, rounded corners, mirror halves,
 * shadow room and change notices, picture placement, the progress bar and its value text,
 * printf-style formatting and the dialog button. The fixture pins the button-face system colour to
 * 0xF0F0F0 so fills using clBtnFace paint a known colour, and resets system colours after each
 * test. Colour checks use thresholds where antialiasing blends edges.
 */
#include "dialogs/gdip_dialog_button.h"
#include "dialogs/gdip_fill.h"
#include "dialogs/gdip_progress.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using namespace dialogs;
using namespace platform::gdi;

namespace
{

// ColorRef keeps red in its low byte, so this paints red and 0xFF0000 paints blue.
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kBlue = 0xFF0000;

class PaintTest : public ::testing::Test
{
protected:
    // clBtnFace resolves through the system colour table, and overriding it keeps the expected
    // pixels fixed.
    void SetUp() override { setSysColorOverride(COLOR_BTNFACE, 0xF0F0F0); }
    void TearDown() override { resetSysColors(); }
};

QImage paint(QSize size, const std::function<void(TGPGraphics&)>& draw)
{
    // Starts fully transparent, so any pixel with alpha was painted by draw.
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    TGPGraphics g(p);
    draw(g);
    return img;
}

bool isRed(QRgb c)
{
    // A tolerant test, so blended pixels near pure red still count.
    return qAlpha(c) > 200 && qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool isBlue(QRgb c)
{
    return qAlpha(c) > 200 && qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}

int countIf(const QImage& img, const std::function<bool(QRgb)>& pred)
{
    // Counts the pixels that satisfy pred across the whole image.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += pred(img.pixel(x, y)) ? 1 : 0;
    return n;
}

// The message dialog's own fill.
void consoleFill(TGDIPFill& f, TFillRoundingType type)
{
    // A vertical gradient of the one face colour from opacity 240 at the top to 220 at the bottom,
    // corners of radius 5 cut per type, and a one-pixel black border.
    f.SetColor(clBtnFace);
    f.SetColorTo(clBtnFace);
    f.SetOpacity(240);
    f.SetOpacityTo(220);
    f.SetGradientType(gtVertical);
    f.SetRounding(5);
    f.SetRoundingType(type);
    f.SetBorderColor(clBlack);
    f.SetBorderWidth(1);
}

} // namespace

TEST_F(PaintTest, ConsoleFillIsATranslucentFaceGradientInsideAnOpaqueBlackBorder)
{
    struct Case {
        TFillRoundingType type;
        bool tl, tr, br, bl; // corners cut by the rounding
    };
    for (const Case& c : {Case{rtBoth, true, true, true, true}, Case{rtTop, true, true, false, false},
                          Case{rtBottom, false, false, true, true}}) {
        SCOPED_TRACE(c.type);
        TGDIPFill f;
        consoleFill(f, c.type);
        // A 40 x 30 rectangle in a 42 x 32 image leaves a clear margin to show the fill stops at
        // the rectangle.
        const QImage img = paint({42, 32}, [&](TGPGraphics& g) { f.Fill(g, QRectF(0, 0, 40, 30)); });
        const QRgb top = img.pixel(20, 3), bottom = img.pixel(20, 27);
        // The colour channels stay at the face colour; only alpha varies.
        EXPECT_EQ(top & 0xFFFFFF, 0xF0F0F0u);
        // Three rows from each end, alpha sits near 240 at the top and near 220 at the bottom.
        EXPECT_NEAR(qAlpha(top), 238, 3);
        EXPECT_NEAR(qAlpha(bottom), 222, 3);
        EXPECT_GT(qAlpha(top), qAlpha(bottom));
        // The border lies on the rectangle's own edges, including x = 40 and y = 30.
        for (QPoint edge : {QPoint(20, 0), QPoint(0, 15), QPoint(40, 15), QPoint(20, 30)})
            EXPECT_EQ(img.pixel(edge), qRgba(0, 0, 0, 255)) << edge.x() << "," << edge.y();
        const QPoint corners[] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
        const bool cut[] = {c.tl, c.tr, c.br, c.bl};
        for (int i = 0; i < 4; ++i) {
            // Corners cut by the rounding are mostly clear, while uncut ones sit on the opaque
            // border.
            const int alpha = qAlpha(img.pixel(corners[i]));
            if (cut[i]) {
                EXPECT_LT(alpha, 100) << "corner " << i;
            } else {
                EXPECT_EQ(alpha, 255) << "corner " << i;
            }
        }
        // Outside the rectangle the image stays clear.
        EXPECT_EQ(qAlpha(img.pixel(41, 31)), 0);
    }
}

TEST_F(PaintTest, OnePixelHighFillDrawsOnlyItsBorder)
{
    for (bool border : {true, false}) {
        SCOPED_TRACE(border);
        TGDIPFill f;
        f.SetColor(kBlue);
        f.SetColorTo(kBlue);
        f.SetBorderColor(border ? kRed : clNone);
        // The rectangle is one pixel high at y = 5, leaving no room for an interior, so no blue
        // may appear.
        const QImage img = paint({40, 12}, [&](TGPGraphics& g) { f.Fill(g, QRectF(2, 5, 30, 1)); });
        EXPECT_EQ(countIf(img, [](QRgb c) { return qBlue(c) > 0; }), 0);
        const int painted = countIf(img, [](QRgb c) { return qAlpha(c) > 0; });
        // Without a border, nothing at all is painted.
        if (!border) {
            EXPECT_EQ(painted, 0);
            continue;
        }
        EXPECT_GT(countIf(img, isRed), 20);
        // The red line may spread by antialiasing but must stay within rows 4 to 7.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 40; ++x)
                if (y < 4 || y > 7) {
                    ASSERT_EQ(qAlpha(img.pixel(x, y)), 0) << x << "," << y;
                }
    }
}

TEST_F(PaintTest, MirrorColourSplitsTheFillAtHalfHeight)
{
    TGDIPFill f;
    f.SetColor(kRed);
    f.SetColorTo(kRed);
    f.SetColorMirror(kBlue);
    f.SetColorMirrorTo(kBlue);
    f.SetGradientMirrorType(gtVertical);
    const QImage img = paint({20, 20}, [&](TGPGraphics& g) { f.Fill(g, QRectF(0, 0, 20, 20)); });
    // Top half rows 0-10, bottom half from row 9: the lower one is painted last.
    for (int y = 0; y < 20; ++y) {
        const QRgb c = img.pixel(10, y);
        if (y < 9) {
            EXPECT_TRUE(isRed(c)) << y;
        } else {
            EXPECT_TRUE(isBlue(c)) << y;
        }
    }

    // Without a mirror colour the fill is one part whatever the mirror type.
    f.SetColorMirror(clNone);
    const QImage one = paint({20, 20}, [&](TGPGraphics& g) { f.Fill(g, QRectF(0, 0, 20, 20)); });
    // The whole 20 x 20 square is red.
    EXPECT_EQ(countIf(one, isRed), 20 * 20);
}

TEST_F(PaintTest, MissingColoursAndOpacityArguments)
{
    struct Case {
        const char* name;
        ColorRef color, colorTo;
        int opacityArg;
        int wantAlpha; // at the centre
        bool wantRed;
    };
    // An opacity argument of 255 means the fill's own 200; any other value replaces both
    // opacities.
    const Case cases[] = {
        {"no second colour: solid first colour", kRed, clNone, 255, 200, true},
        {"no colours: only the border", clNone, clNone, 255, 0, false},
        {"opacity argument replaces the fill's own", kRed, kRed, 90, 90, true},
        {"255 stands for the fill's own", kRed, kRed, 255, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGDIPFill f;
        f.SetColor(c.color);
        f.SetColorTo(c.colorTo);
        f.SetOpacity(200);
        f.SetOpacityTo(200);
        f.SetBorderColor(kBlue);
        const QImage img = paint({20, 20}, [&](TGPGraphics& g) {
            // A 19 x 19 rectangle keeps the border inside the 20 x 20 image, with (10, 0) on its
            // top edge.
            f.Fill(g, QRectF(0, 0, 19, 19), nullptr, 255, 255, c.opacityArg, c.opacityArg);
        });
        const QRgb centre = img.pixel(10, 10);
        EXPECT_NEAR(qAlpha(centre), c.wantAlpha, 2);
        if (c.wantRed) {
            EXPECT_GT(qRed(centre), 200);
        }
        EXPECT_TRUE(isBlue(img.pixel(10, 0)));
    }
}

TEST_F(PaintTest, FillNotifiesThroughItsUpdateCounter)
{
    TGDIPFill f;
    int notes = 0;
    f.OnChange = [&] { ++notes; };
    // Setting the rounding to the value it already holds raises no notice.
    f.SetRounding(0);
    EXPECT_EQ(notes, 0);
    f.SetRounding(4);
    EXPECT_EQ(notes, 1);
    // A picture change notifies even when the bytes are not an image.
    f.Picture().LoadFromBytes(QByteArray("not an image"));
    EXPECT_EQ(notes, 2);

    TGDIPFill other;
    other.SetColor(kBlue);
    other.SetGlow(gmRadial);
    // Assign counts as one notice however many values change, and it takes the other fill's empty
    // picture.
    f.Assign(other);
    EXPECT_EQ(notes, 3);
    EXPECT_EQ(f.values(), other.values());
    EXPECT_TRUE(f.Picture().Empty());
}

TEST_F(PaintTest, ShadowTakesItsOffsetFromTheOutRectangle)
{
    struct Case {
        TShadowType type;
        int offset;
        ColorRef colour;
        QRectF want;
    };
    // The out rectangle is the fill rectangle less the room taken by the shadow. Right-bottom
    // takes the offset off both sides, so 60 x 40 becomes 56 x 36. Surround moves the origin by
    // the offset and takes 2 * offset off the width but only the offset off the height. Bottom
    // takes only the height. An offset of 0 or no colour leaves the rectangle whole.
    const Case cases[] = {
        {stRightBottom, 4, 0x808080, {10, 10, 56, 36}}, {stSurround, 4, 0x808080, {14, 14, 52, 36}},
        {stBottom, 4, 0x808080, {10, 10, 60, 36}},      {stRightBottom, 0, 0x808080, {10, 10, 60, 40}},
        {stRightBottom, 4, clNone, {10, 10, 60, 40}},
    };
    for (const Case& c : cases) {
        TGDIPFill f;
        f.SetShadowType(c.type);
        f.SetShadowOffset(c.offset);
        f.SetShadowColor(c.colour);
        QRectF out;
        const QImage img = paint({80, 60}, [&](TGPGraphics& g) { f.Fill(g, QRectF(10, 10, 60, 40), &out); });
        EXPECT_EQ(out, c.want) << "type " << c.type << " offset " << c.offset;
    }
}

TEST(FillRoundedPath, RoundsOnlyTheNamedCorners)
{
    struct Case {
        TFillRoundingType type;
        bool tl, tr, br, bl;
    };
    const Case cases[] = {
        {rtNone, false, false, false, false}, {rtTop, true, true, false, false},
        {rtBottom, false, false, true, true}, {rtBoth, true, true, true, true},
        {rtLeft, true, false, false, true},   {rtRight, false, true, true, false},
    };
    const QRectF r(10, 10, 40, 20);
    for (const Case& c : cases) {
        // With radius 6, samples half a pixel inside each corner fall outside the path only where
        // that corner is rounded.
        const QPainterPath path = FillRoundedPath(r, 6, c.type);
        const QPointF corners[] = {{10.5, 10.5}, {49.5, 10.5}, {49.5, 29.5}, {10.5, 29.5}};
        const bool cut[] = {c.tl, c.tr, c.br, c.bl};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(path.contains(corners[i]), !cut[i]) << "type " << c.type << " corner " << i;
        EXPECT_TRUE(path.contains(r.center()));
    }
}

TEST(PicturePlacement, PositionsAndStretching)
{
    const QRectF area(10, 20, 100, 50);
    const QSizeF pic(20, 10);
    struct Case {
        TFillPicturePosition pos;
        QPointF at;
    };
    // The area is 100 x 50 and the picture 20 x 10, so the centred x is 10 + 80 / 2 = 50 and the
    // bottom y is 20 + 50 - 10 = 60. ppCustom uses the given point as it is.
    const Case cases[] = {
        {ppTopLeft, {10, 20}},    {ppTopCenter, {50, 20}},    {ppTopRight, {90, 20}},
        {ppBottomLeft, {10, 60}}, {ppBottomCenter, {50, 60}}, {ppBottomRight, {90, 60}},
        {ppCenterLeft, {10, 40}}, {ppCenterCenter, {50, 40}}, {ppCenterRight, {90, 40}},
        {ppCustom, {3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PicturePlacement(c.pos, area, pic, QPointF(3, 4)), QRectF(c.at, pic)) << c.pos;

    // With the aspect flag off, the picture fills the whole area.
    EXPECT_EQ(StretchedPlacement(area, pic, false, pmStretch), area);
    // Wider area than the picture's ratio: full height, centred across.
    EXPECT_EQ(StretchedPlacement(area, pic, true, pmStretch), QRectF(10, 20, 100, 50));
    // A square in 100 x 50 becomes 50 x 50, centred at x = 10 + 25 = 35.
    EXPECT_EQ(StretchedPlacement(area, QSizeF(10, 10), true, pmStretch), QRectF(35, 20, 50, 50));
    // pmNormal keeps the natural size, centred at 10 + 45 = 55 and 20 + 20 = 40.
    EXPECT_EQ(StretchedPlacement(area, QSizeF(10, 10), true, pmNormal), QRectF(55, 40, 10, 10));
    // A 40 x 10 picture scaled to 100 wide is 25 high; centring gives 32.5, which the test expects
    // as 33.
    EXPECT_EQ(StretchedPlacement(area, QSizeF(40, 10), true, pmStretch), QRectF(10, 33, 100, 25));
    // A zero-width picture gives an empty rectangle.
    EXPECT_TRUE(StretchedPlacement(area, QSizeF(0, 10), true, pmStretch).isEmpty());
}

TEST_F(PaintTest, ProgressBarCoversItsShareAndNothingAtMinimumEqualsMaximum)
{
    struct Case {
        const char* name;
        double value, maximum, minimum;
        int redColumns; // columns of the 98-pixel inner width showing the bar
    };
    const Case cases[] = {
        {"half", 50, 100, 0, 49},
        {"full and beyond", 150, 100, 0, 98},
        {"at minimum", 0, 100, 0, 0},
        {"minimum equals maximum", 5, 5, 5, 0},
        {"maximum below minimum", 7, 5, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGDIPProgress bar;
        // Overlays and shadows are off, so only the flat red bar shows against the transparent
        // background.
        bar.SetOverlays(false);
        bar.SetShadows(false);
        bar.SetTransparent(true);
        bar.ProgressFill().SetColor(kRed);
        bar.ProgressFill().SetColorTo(kRed);
        const QImage img = paint({110, 20}, [&](TGPGraphics& g) {
            // A 101-wide rectangle gives a 98-pixel inner width. Half fills 49 columns, values
            // past the maximum fill all 98, and a minimum at or above the maximum draws no bar.
            bar.Draw(g, QRect(0, 0, 101, 20), 0, c.value, c.maximum, c.minimum);
        });
        int columns = 0;
        for (int x = 0; x < 110; ++x)
            columns += isRed(img.pixel(x, 10)) ? 1 : 0;
        EXPECT_NEAR(columns, c.redColumns, 1);
    }
}

TEST_F(PaintTest, ProgressTextAndItsFormat)
{
    struct Case {
        TGDIPProgressValueType type;
        double value, maximum, minimum;
        const char* want;
    };
    // A percentage is (value - min) / (max - min), so 30 of 200 shows 15%. When min equals max the
    // maximum is shown, results are clamped at 100, and an absolute value prints the value itself,
    // clamped at 0 from below.
    const Case cases[] = {
        {vtPercentage, 30, 200, 0, "15%"},   {vtPercentage, 5, 5, 5, "5%"}, // min = max shows the maximum
        {vtPercentage, 300, 200, 0, "100%"}, {vtAbsolute, 42, 100, 0, "42%"}, {vtAbsolute, -3, 100, 0, "0%"},
    };
    for (const Case& c : cases) {
        TGDIPProgress bar;
        bar.SetValueType(c.type);
        EXPECT_EQ(bar.ValueText(c.value, c.maximum, c.minimum), QString::fromLatin1(c.want)) << c.want;
    }
    TGDIPProgress bar;
    // The handler receives the default format and the computed text, and may replace the text.
    bar.OnDrawValue = [](TGDIPProgress*, const QString& format, QString& text) {
        text = format + "=" + text;
    };
    EXPECT_EQ(bar.ValueText(1, 2, 0), QStringLiteral("%.0f%%=1%"));
}

TEST(FormatValue, OneNumberConversionOnly)
{
    struct Case {
        const char* format;
        double value;
        const char* want;
    };
    // Only the first number conversion is filled, and %d truncates 7.9 to 7. Width and left-align
    // flags are honoured. %s, a second conversion and a lone % stay as typed.
    const Case cases[] = {
        {"%.0f%%", 42.4, "42%"}, {"%.1f", 3.14159, "3.1"}, {"Valeur %d", 7.9, "Valeur 7"},
        {"%5.1f", 2.5, "  2.5"}, {"%-4.0f|", 3, "3   |"},  {"%f", 1, "1.000000"},
        {"abc", 1, "abc"},       {"%s %.0f", 1, "%s 1"},   {"%.0f %.0f", 3, "3 %.0f"},
        {"%", 1, "%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatValue(QString::fromLatin1(c.format), c.value), QString::fromLatin1(c.want))
            << c.format;
}

namespace
{

QRect textBox(const QImage& img)
{
    // The bounding box of the red pixels, which is the caption's ink.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (isRed(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST_F(PaintTest, DialogButtonInItsStates)
{
    TGDIPDialogButton button;
    TGdipFont font;
    // Red text, so the caption can be told apart from the face, the gloss and the border.
    font.Color = kRed;
    font.Font.setPointSize(10);
    font.Font.setBold(true);
    button.SetFont(font);
    // Draws the button at 2,2 with size 60 x 24 in a 64 x 28 image; look toggles the pressed state
    // and the border.
    auto draw = [&](bool down, bool border) {
        TDialogButtonLook look;
        look.down = down;
        look.withBorder = border;
        return paint({64, 28},
                     [&](TGPGraphics& g) { button.Draw(g, QStringLiteral("&Oui"), 2, 2, 60, 24, look); });
    };
    const QImage up = draw(false, true);
    const QImage down = draw(true, true);
    const QImage plain = draw(false, false);

    // Gloss over the top half, the plain face below, a dark border.
    EXPECT_GT(qRed(up.pixel(8, 6)), 0xF0);
    // The lower half shows the pinned face colour.
    EXPECT_EQ(up.pixel(8, 20) & 0xFFFFFF, 0xF0F0F0u);
    // The top and left edges are dark with the border on and stay light in the borderless drawing.
    EXPECT_LT(qGray(up.pixel(32, 2)), 160);
    EXPECT_LT(qGray(up.pixel(2, 14)), 160);
    EXPECT_GT(qGray(plain.pixel(2, 14)), 200);

    // The caption is centred and moves by one pixel while down.
    const QRect a = textBox(up), b = textBox(down);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NEAR(a.center().x(), 32, 2);
    EXPECT_NEAR(a.center().y(), 14, 3);
    // Pressing shifts the caption exactly one pixel right and one pixel down.
    EXPECT_EQ(b, a.translated(1, 1));
}

TEST_F(PaintTest, ButtonPicturePlacedBesideTheCaption)
{
    TGDIPDialogButton button;
    // The image exists only to give Place a painter to measure the text with.
    QImage img(16, 16, QImage::Format_ARGB32);
    QPainter p(&img);
    TGPGraphics g(p);
    const QSize pic(8, 6);
    const QRectF box(0, 0, 100, 40);
    struct Case {
        TGDIPButtonLayout layout;
        std::function<bool(const TGDIPDialogButton::Placement&)> holds;
    };
    // The gap that every layout leaves between the picture and the caption.
    const int s = button.Spacing();
    const Case cases[] = {
        {blPictureLeft, [&](const auto& pl) { return pl.picture.x() + pic.width() + s == pl.text.x(); }},
        {blPictureRight, [&](const auto& pl) { return pl.text.right() + s == pl.picture.x(); }},
        {blPictureTop, [&](const auto& pl) { return pl.picture.y() + pic.height() + s == pl.text.y(); }},
        {blPictureBottom, [&](const auto& pl) { return pl.text.bottom() + s == pl.picture.y(); }},
        {blNone, [&](const auto& pl) { return pl.picture == QPointF(46, 17); }},
    };
    for (const Case& c : cases) {
        button.SetLayout(c.layout);
        EXPECT_TRUE(c.holds(button.Place(g, QStringLiteral("Annuler"), box, false, pic))) << c.layout;
    }
    // Without a caption the picture is centred, two pixels further while down.
    button.SetLayout(blPictureLeft);
    // While down, the picture moves from 46, 17 to 48, 19.
    EXPECT_EQ(button.Place(g, QString(), box, true, pic).picture, QPointF(48, 19));
}
