// Caption objects, caption measuring and the 3D text layers, checked on
// pixels.
#include "controls/ctl_caption.h"

#include "pixel_probe.h"
#include <QFontMetrics>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using namespace platform::gdi;
using pixel_probe::at;
using pixel_probe::boundsOf;

namespace
{

// Each layer gets its own colour, so boundsOf can find the pixels of one layer apart from the
// others.
constexpr ColorRef kBack = RGB(255, 255, 255);
constexpr ColorRef kText = RGB(0, 0, 200);
constexpr ColorRef kLight = RGB(200, 0, 0);
constexpr ColorRef kShadow = RGB(0, 150, 0);
constexpr ColorRef kGray = RGB(90, 90, 90);
const QString kBlock = QStringLiteral("\u2588"); // a solid glyph: its pixels show each layer

QFont testFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(16);
    return f;
}

// Draws the block glyph at left 10, top 5 on a white 60 × 40 image; the painter is ended before
// returning so every drawn pixel is in the image.
QImage drawCaption(const TCTL3DCaption* cap, unsigned flags)
{
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(toQColor(kBack));
    Canvas c(img);
    c.setFont(testFont());
    c.setTextColor(kText);
    Draw3DText(c, kBlock, cap, {10, 5, 60, 40}, DT_SINGLELINE | DT_NOPREFIX, flags);
    c.painter().end();
    return img;
}

} // namespace

TEST(Caption, SummaryTexts)
{
    using T = TCTLThreeDStyle;
    struct Case {
        T style;
        const char* text;
    } cases[] = {
        {T::tdNone, "{Disabled}"},
        {T::tdSunken, "{sunken}"},
        {T::tdRaised, "{raised}"},
        {T::tdSunkenShadow, "{sunken shadow}"},
        {T::tdRaisedShadow, "{raised shadow}"},
        {T::tdPColorSunken, "{PColor sunken}"},
        {T::tdPColorRaised, "{}"},
        {T::tdShadow, "{shadow}"},
        {T::tdOutline, "{outline}"},
        {T::tdExtrude, "{extrude}"},
        {T::tdExtrudeEnh, "{extrude enh}"},
    };
    for (const auto& k : cases) {
        TCTLFxCaption cap;
        cap.SetStyle(k.style);
        EXPECT_EQ(cap.SummaryText(), QString::fromLatin1(k.text));
    }
    TCTLFxCaption fx;
    fx.SetAngle(90);
    // With no style set, only the angle is shown, after a leading blank.
    EXPECT_EQ(fx.SummaryText(), QStringLiteral("{ rot: 90\u00B0}"));
    fx.SetStyle(TCTLThreeDStyle::tdRaised);
    EXPECT_EQ(fx.SummaryText(), QStringLiteral("{raised, rot: 90\u00B0}"));
    fx.SetAngle(360);
    // Setting the angle to 360 stores 0.
    EXPECT_EQ(fx.Angle(), 0);
}

TEST(Caption, AssignCopiesEverySettingButOrientation)
{
    TCTLFxCaption a, b;
    a.SetDisabledStyle(TCTLDisabledStyle::ds3d);
    a.SetLightDepth(3);
    a.SetShadowDepth(4);
    a.SetLightColor(kLight);
    a.SetShadowColor(kShadow);
    a.SetStyle(TCTLThreeDStyle::tdExtrude);
    a.SetTracing(2);
    a.SetOrientation(TCTLThreeDOrientation::toBottomRight);
    a.SetAngle(45);
    a.SetPosition(7, 8);
    int fired = 0;
    b.OnChange = [&](QObject*) { ++fired; };
    // Assign reports success and fires OnChange once for the whole copy, not once for each
    // setting.
    EXPECT_TRUE(b.Assign(a));
    EXPECT_EQ(fired, 1);
    // b keeps toTopLeft while a was set to toBottomRight, so orientation is not copied.
    EXPECT_EQ(b.Orientation(), TCTLThreeDOrientation::toTopLeft);
    EXPECT_EQ(b.DisabledStyle(), TCTLDisabledStyle::ds3d);
    EXPECT_EQ(b.LightDepth(), 3);
    EXPECT_EQ(b.ShadowDepth(), 4);
    EXPECT_EQ(b.LightColor(), kLight);
    EXPECT_EQ(b.ShadowColor(), kShadow);
    EXPECT_EQ(b.Style(), TCTLThreeDStyle::tdExtrude);
    EXPECT_EQ(b.Tracing(), 2);
    EXPECT_EQ(b.Angle(), 45);
    EXPECT_EQ(b.PosX(), 7);
    EXPECT_EQ(b.PosY(), 8);

    // A plain 3D caption into an effect caption: the 3D part, orientation
    // left as it was.
    TCTL3DCaption plain;
    plain.SetOrientation(TCTLThreeDOrientation::toTopRight);
    plain.SetLightDepth(5);
    b.SetOrientation(TCTLThreeDOrientation::toBottomLeft);
    EXPECT_TRUE(b.Assign(plain));
    EXPECT_EQ(b.Orientation(), TCTLThreeDOrientation::toBottomLeft);
    EXPECT_EQ(b.LightDepth(), 5);
    // Assigning a plain 3D caption changes only the 3D settings; the angle from the earlier copy
    // stays 45.
    EXPECT_EQ(b.Angle(), 45);

    fired = 0;
    b.SetPosition(1, 2); // without notification
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(b.PosX(), 1);
}

TEST(Caption, MeasureAddsDepthAndMargins)
{
    const QFont f = testFont();
    const QFontMetrics fm(f);
    const int textW = fm.horizontalAdvance(QStringLiteral("Abc"));
    const int lineH = fm.height();
    struct Case {
        const char* what;
        QString text;
        TCTLThreeDStyle style;
        int margin;
        int extra; // beyond the text's own size
        int width;
    } cases[] = {
        {"plain", "Abc", TCTLThreeDStyle::tdNone, 0, 2, textW},
        {"raised", "Abc", TCTLThreeDStyle::tdRaised, 0, 4, textW},
        {"raised shadow", "Abc", TCTLThreeDStyle::tdRaisedShadow, 0, 5, textW},
        {"shadow", "Abc", TCTLThreeDStyle::tdShadow, 0, 3, textW},
        {"margin 2", "Abc", TCTLThreeDStyle::tdNone, 2, 6, textW},
    };
    for (const auto& k : cases) {
        TCTL3DCaption cap;
        cap.SetStyle(k.style);
        cap.SetLightDepth(2);
        cap.SetShadowDepth(1);
        Rect r{3, 4, 200, 100};
        // Measuring keeps the top-left corner of r and sets its width and height.
        MeasureCaption(k.text, &cap, r, f, false, true, k.margin, 0);
        EXPECT_EQ(r.left, 3) << k.what;
        EXPECT_EQ(r.top, 4) << k.what;
        EXPECT_EQ(r.width(), k.width + k.extra) << k.what;
        EXPECT_EQ(r.height(), lineH + k.extra) << k.what;
    }
    // An empty text, or a lone accelerator sign, measures as one blank.
    Rect blank{0, 0, 100, 100}, empty{0, 0, 100, 100}, accel{0, 0, 100, 100};
    MeasureCaption(QStringLiteral(" "), nullptr, blank, f, false, true, 0, 0);
    MeasureCaption(QString(), nullptr, empty, f, false, true, 0, 0);
    MeasureCaption(QStringLiteral("&"), nullptr, accel, f, false, true, 0, 0);
    EXPECT_GT(blank.width(), 2);
    EXPECT_EQ(blank.height(), lineH + 2);
    // The empty text and the lone & come out the same size as a single blank, so an empty caption
    // still takes a line's height.
    EXPECT_EQ(empty, blank);
    EXPECT_EQ(accel, blank);
}

TEST(Caption, RotatedMeasureTurnsTheBoundsAndSetsTheOrigin)
{
    TCTLFxCaption cap;
    cap.SetAngle(90);
    const QFont f = testFont();
    const QFontMetrics fm(f);
    Rect r{0, 0, 0, 0};
    MeasureCaption(QStringLiteral("Abcdef"), &cap, r, f, false, false, 0, 0);
    const int w = fm.horizontalAdvance(QStringLiteral("Abcdef"));
    // At 90 degrees the width and height swap: the width comes from the line height and the height
    // from the text advance, each plus 2, within one pixel for rounding.
    EXPECT_NEAR(r.width(), fm.height() + 2, 1);
    EXPECT_NEAR(r.height(), w + 2, 1);
    // Turned a quarter left, the text starts at the bottom-left.
    EXPECT_LE(cap.PosX(), 1);
    EXPECT_NEAR(cap.PosY(), w, 2);

    cap.SetAngle(0);
    MeasureCaption(QStringLiteral("Abc"), &cap, r, f, false, false, 0, 0);
    // At angle 0 measuring sets the stored position back to 0, 0, clearing the origin left by the
    // rotated measure.
    EXPECT_EQ(cap.PosX(), 0);
    EXPECT_EQ(cap.PosY(), 0);
}

TEST(Caption, AlignRectPlacesInNineWays)
{
    const Rect outer{0, 0, 10, 20};
    const Rect inner{0, 0, 4, 6};
    using A = TCTLAlignment;
    // Outer 10 × 20, inner 4 × 6: centring gives x = (10 − 4) / 2 = 3 and y = (20 − 6) / 2 = 7;
    // right and bottom give 6 and 14.
    const std::pair<A, QPoint> cases[] = {
        {A::agTopLeft, {0, 0}},     {A::agTopCenter, {3, 0}},     {A::agTopRight, {6, 0}},
        {A::agCenterLeft, {0, 7}},  {A::agCenter, {3, 7}},        {A::agCenterRight, {6, 7}},
        {A::agBottomLeft, {0, 14}}, {A::agBottomCenter, {3, 14}}, {A::agBottomRight, {6, 14}},
    };
    for (const auto& [a, p] : cases) {
        const Rect r = AlignRect(a, inner, outer);
        EXPECT_EQ(QPoint(r.left, r.top), p) << static_cast<int>(a);
        // Only the position changes; the inner size is kept.
        EXPECT_EQ(RectSize(r), QSize(4, 6));
    }
}

TEST(Caption, RaisedLayersSitTheLightDepthApart)
{
    TCTL3DCaption cap;
    cap.SetStyle(TCTLThreeDStyle::tdRaised);
    cap.SetLightDepth(2);
    cap.SetLightColor(kLight);
    const QImage img = drawCaption(&cap, tfEnabled);
    const Rect light = boundsOf(img, kLight);
    const Rect text = boundsOf(img, kText);
    ASSERT_FALSE(light.isEmpty());
    ASSERT_FALSE(text.isEmpty());
    // The raised text sits LightDepth pixels right of and below its light layer.
    EXPECT_EQ(text.left - light.left, 2);
    EXPECT_EQ(text.top - light.top, 2);

    // Without a caption object the text is drawn once, at the same place as
    // the raised caption's light layer.
    const QImage plain = drawCaption(nullptr, tfEnabled);
    // The plain text lands where the raised light layer was, so raising moves the text by the
    // depth and leaves the light layer at the origin.
    EXPECT_EQ(boundsOf(plain, kText), light);
}

TEST(Caption, LayersOfTheStyles)
{
    using T = TCTLThreeDStyle;
    struct Case {
        T style;
        // Negative offsets mean the layer sits below and right of the text, positive ones above
        // and left; 2 is the light depth and 1 the shadow depth.
        QPoint textFromLight;  // text layer minus light layer (top-left)
        QPoint textFromShadow; // text layer minus shadow layer
        bool hasLight, hasShadow;
    } cases[] = {
        {T::tdSunken, {-2, -2}, {}, true, false},
        {T::tdSunkenShadow, {-2, -2}, {1, 1}, true, true},
        {T::tdRaisedShadow, {2, 2}, {-1, -1}, true, true},
        {T::tdShadow, {}, {-1, -1}, false, true},
    };
    for (const auto& k : cases) {
        TCTL3DCaption cap;
        cap.SetStyle(k.style);
        cap.SetLightDepth(2);
        cap.SetShadowDepth(1);
        cap.SetLightColor(kLight);
        cap.SetShadowColor(kShadow);
        const QImage img = drawCaption(&cap, tfEnabled);
        const Rect text = boundsOf(img, kText);
        const int s = static_cast<int>(k.style);
        ASSERT_FALSE(text.isEmpty()) << s;
        if (k.hasLight) {
            const Rect light = boundsOf(img, kLight);
            ASSERT_FALSE(light.isEmpty()) << s;
            // The light layer may be partly hidden: compare the far corner
            // where it shows.
            if (k.textFromLight.x() < 0)
                EXPECT_EQ(QPoint(text.right - light.right, text.bottom - light.bottom), k.textFromLight) << s;
            else
                EXPECT_EQ(QPoint(text.left - light.left, text.top - light.top), k.textFromLight) << s;
        }
        if (k.hasShadow) {
            const Rect shadow = boundsOf(img, kShadow);
            ASSERT_FALSE(shadow.isEmpty()) << s;
            if (k.textFromShadow.x() < 0)
                EXPECT_EQ(QPoint(text.right - shadow.right, text.bottom - shadow.bottom), k.textFromShadow)
                    << s;
            else
                EXPECT_EQ(QPoint(text.left - shadow.left, text.top - shadow.top), k.textFromShadow) << s;
        }
    }
}

TEST(Caption, DisabledCaptionsUseGrayText)
{
    // GRAYTEXT is set to a colour that no layer uses, so the disabled text can be told apart;
    // resetSysColors puts the default back at the end.
    setSysColorOverride(COLOR_GRAYTEXT, kGray);
    struct Case {
        TCTLDisabledStyle disabled;
        unsigned flags;
        // ds3d, and dsAuto when tfDisabled3D is passed, draw a sunken light layer in place of the
        // style's shadow; dsNone keeps the normal text colour.
        bool sunken; // light layer right-below the text
        ColorRef textColour;
    } cases[] = {
        {TCTLDisabledStyle::dsStandard, 0, false, kGray},       {TCTLDisabledStyle::ds3d, 0, true, kGray},
        {TCTLDisabledStyle::dsAuto, tfDisabled3D, true, kGray}, {TCTLDisabledStyle::dsAuto, 0, false, kGray},
        {TCTLDisabledStyle::dsNone, 0, false, kText},
    };
    for (const auto& k : cases) {
        TCTL3DCaption cap;
        cap.SetStyle(TCTLThreeDStyle::tdShadow);
        cap.SetShadowColor(kShadow);
        cap.SetLightColor(kLight);
        cap.SetLightDepth(1);
        cap.SetDisabledStyle(k.disabled);
        // The flags leave out tfEnabled, so every case draws the disabled caption.
        const QImage img = drawCaption(&cap, k.flags);
        const int s = static_cast<int>(k.disabled);
        EXPECT_FALSE(boundsOf(img, k.textColour).isEmpty()) << s;
        // In its own style the shadow layer shows; sunken has light instead.
        EXPECT_EQ(boundsOf(img, kShadow).isEmpty(), k.sunken) << s;
        EXPECT_EQ(boundsOf(img, kLight).isEmpty(), !k.sunken) << s;
    }
    resetSysColors();
}

TEST(Caption, ClipFlagKeepsTextInsideTheClip)
{
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(toQColor(kBack));
    TCTL3DCaption cap;
    {
        Canvas c(img);
        c.setFont(testFont());
        c.setTextColor(kText);
        const Rect clip{0, 0, 14, 40};
        // Two blocks start at x 10 and the clip ends at 14, so only part of the first block may
        // show.
        Draw3DText(c, kBlock + kBlock, &cap, {10, 5, 60, 40}, DT_SINGLELINE, tfEnabled | tfClip, &clip);
        // Draw3DText takes its clip off again, so the canvas is left with no clip afterwards.
        EXPECT_FALSE(c.clipRect().has_value());
    }
    const Rect text = boundsOf(img, kText);
    EXPECT_GE(text.left, 10);
    EXPECT_EQ(text.right, 14); // the second block is cut off at the clip
}

TEST(Caption, LineHeightAddsTheStyleDepth)
{
    const QFont f = testFont();
    const int h = QFontMetrics(f).height();
    using T = TCTLThreeDStyle;
    // Line height adds the light depth for sunken and raised, light plus shadow for the shadowed
    // and PColor styles (2 + 3 = 5), the shadow depth for shadow, and nothing for none, outline or
    // extrude.
    const std::pair<T, int> cases[] = {{T::tdNone, 0},         {T::tdSunken, 2},       {T::tdRaised, 2},
                                       {T::tdSunkenShadow, 5}, {T::tdPColorRaised, 5}, {T::tdShadow, 3},
                                       {T::tdOutline, 0},      {T::tdExtrude, 0}};
    for (const auto& [style, extra] : cases) {
        TCTL3DCaption cap;
        cap.SetStyle(style);
        cap.SetLightDepth(2);
        cap.SetShadowDepth(3);
        EXPECT_EQ(CaptionLineHeight(&cap, f), h + extra) << static_cast<int>(style);
    }
}

TEST(GlyphAndText, ArrangementsPlaceTextAndGlyph)
{
    QImage glyph(10, 10, QImage::Format_RGB32);
    glyph.fill(toQColor(kLight));
    using A = TCTLTextArrange;
    struct Case {
        A arrange;
        // taRight puts the glyph left of the text and taBottom puts it above; taLeft and taTop put
        // it after the text in each direction.
        bool glyphLeftOfText, glyphAboveText, horizontal;
    } cases[] = {
        {A::taRight, true, false, true},
        {A::taLeft, false, false, true},
        {A::taBottom, false, true, false},
        {A::taTop, false, false, false},
    };
    for (const auto& k : cases) {
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(toQColor(kBack));
        TCTLGlyphTextLayout layout;
        layout.SetAlignText2Glyph(k.arrange);
        layout.SetSpacing(4);
        TCTLGlyphTextRects rects;
        Rect glyphRect{0, 0, 10, 10};
        {
            Canvas c(img);
            c.setFont(testFont());
            c.setTextColor(kText);
            // tfFocusBoth makes glyphRect come back as the focus rectangle, which is the whole
            // block widened by one pixel on each side.
            DrawGlyphAndText(c, QStringLiteral("Ab"), nullptr, {0, 0, 120, 80}, &glyph, glyphRect, nullptr,
                             clNone, layout, false, false, false, tfEnabled | tfFocusBoth, 0, &rects);
        }
        const int s = static_cast<int>(k.arrange);
        // The glyph is drawn exactly at the rectangle reported for it.
        EXPECT_EQ(boundsOf(img, kLight), rects.glyph) << s;
        EXPECT_EQ(unite(rects.text, rects.glyph), rects.bounds) << s;
        EXPECT_EQ(glyphRect, rects.bounds.inflated(1, 1)) << s; // the focus rectangle
        if (k.horizontal) {
            EXPECT_EQ(k.glyphLeftOfText ? rects.text.left - rects.glyph.right
                                        : rects.glyph.left - rects.text.right,
                      4)
                << s;
            // The smaller glyph is centred across.
            EXPECT_EQ(rects.glyph.top - rects.bounds.top, (rects.text.height() - 10) / 2) << s;
        } else {
            EXPECT_EQ(k.glyphAboveText ? rects.text.top - rects.glyph.bottom
                                       : rects.glyph.top - rects.text.bottom,
                      4)
                << s;
        }
        EXPECT_FALSE(boundsOf(img, kText).isEmpty()) << s;
    }
}

TEST(GlyphAndText, MeasureOnlyDrawsNothingAndAlignsTheBlock)
{
    QImage img(100, 60, QImage::Format_RGB32);
    img.fill(toQColor(kBack));
    TCTLGlyphTextLayout layout;
    layout.SetAlignment(TCTLAlignment::agBottomRight);
    layout.SetOffsetX(-3);
    Rect glyphRect{0, 0, 8, 8};
    TCTLGlyphTextRects rects;
    {
        Canvas c(img);
        c.setFont(testFont());
        // tfMeasureOnly with tfGlyphNoImage works out the rectangles for an 8 × 8 glyph with no
        // image and no text, and paints nothing.
        DrawGlyphAndText(c, QString(), nullptr, {0, 0, 100, 60}, nullptr, glyphRect, nullptr, clNone, layout,
                         false, false, false, tfMeasureOnly | tfGlyphNoImage, 0, &rects);
    }
    EXPECT_EQ(boundsOf(img, kBack), (Rect{0, 0, 100, 60}));
    // Bottom-right in a 100 × 60 area: left = 100 − 8 − 3 = 89 after the −3 offset, top = 60 − 8 =
    // 52.
    EXPECT_EQ(rects.glyph, (Rect{89, 52, 97, 60}));
    EXPECT_TRUE(rects.text.isEmpty());
    EXPECT_EQ(glyphRect, rects.glyph.inflated(1, 1));
}

TEST(GlyphAndText, GlyphAcrossTheTextByArrangement)
{
    using A = TCTLTextArrange;
    struct Case {
        A arrange;
        int glyphFromTop; // glyph top minus block top
        bool centred;
    } cases[] = {
        {A::taRight, -1, true},
        {A::taRightTop, 1, false},
        {A::taLeftTop, 0, false},
    };
    for (const auto& k : cases) {
        QImage img(120, 60, QImage::Format_RGB32);
        TCTLGlyphTextLayout layout;
        layout.SetAlignText2Glyph(k.arrange);
        Rect glyphRect{0, 0, 6, 6};
        TCTLGlyphTextRects rects;
        {
            Canvas c(img);
            c.setFont(testFont());
            DrawGlyphAndText(c, QStringLiteral("Ab"), nullptr, {0, 0, 120, 60}, nullptr, glyphRect, nullptr,
                             clNone, layout, false, false, false, tfMeasureOnly | tfGlyphNoImage, 0, &rects);
        }
        const int expected = k.centred ? (rects.text.height() - 6) / 2 : k.glyphFromTop;
        EXPECT_EQ(rects.glyph.top - rects.bounds.top, expected) << static_cast<int>(k.arrange);
    }
}

TEST(GlyphAndText, WordWrapKeepsTheTextBesideTheGlyph)
{
    QImage img(100, 120, QImage::Format_RGB32);
    TCTLGlyphTextLayout layout;
    Rect glyphRect{0, 0, 12, 12};
    TCTLGlyphTextRects wrapped, single;
    Canvas c(img);
    c.setFont(testFont());
    const QString text = QStringLiteral("several words that do not fit on one line");
    // The same text is measured once with word wrap and once without; wrapping is the argument
    // after layout.
    DrawGlyphAndText(c, text, nullptr, {0, 0, 100, 120}, nullptr, glyphRect, nullptr, clNone, layout, true,
                     false, false, tfMeasureOnly | tfGlyphNoImage, 0, &wrapped);
    // The first call replaced glyphRect with the focus rectangle, so the glyph size is set again
    // before the second call.
    glyphRect = {0, 0, 12, 12};
    DrawGlyphAndText(c, text, nullptr, {0, 0, 100, 120}, nullptr, glyphRect, nullptr, clNone, layout, false,
                     false, false, tfMeasureOnly | tfGlyphNoImage, 0, &single);
    EXPECT_GT(wrapped.text.height(), single.text.height());
    EXPECT_LE(wrapped.text.right, 100);
    EXPECT_GT(single.text.right, 100);
    // The wrapped lines start one glyph width plus the spacing from the left, beside the glyph and
    // not below it.
    EXPECT_EQ(wrapped.text.left, 12 + layout.Spacing());
}

namespace
{

// Bounds of the colour's pixels inside r, in image coordinates.
Rect colourBoundsIn(const QImage& img, ColorRef colour, const Rect& r)
{
    // Looks only inside r and moves the result back to image coordinates; an empty result is
    // returned as it is.
    const Rect b = boundsOf(img.copy(r.left, r.top, r.width(), r.height()), colour);
    return b.isEmpty() ? b : b.offset(r.left, r.top);
}

} // namespace

TEST(GlyphAndText, DropDownArrowFollowsTextOrGlyph)
{
    using P = TCTLArrowPosition;
    constexpr ColorRef kHiText = RGB(255, 255, 0);
    setSysColorOverride(COLOR_HIGHLIGHTTEXT, kHiText);
    setSysColorOverride(COLOR_GRAYTEXT, kGray);
    QImage glyph(10, 10, QImage::Format_RGB32);
    glyph.fill(toQColor(kLight));
    struct Case {
        P position;
        bool withText, enabled;
        // Marks whether the arrow should follow the glyph or the text; with no text the arrow
        // follows the glyph even for apAfterText.
        bool afterGlyph; // where the arrow lands
    } cases[] = {
        {P::apAfterText, true, true, false}, {P::apAfterText, true, false, false},
        {P::apAfterGlyph, true, true, true}, {P::apAfterGlyph, true, false, true},
        {P::apAfterText, false, true, true}, // no text: it follows the glyph
    };
    for (const auto& k : cases) {
        const std::string what = std::to_string(static_cast<int>(k.position)) + (k.withText ? " text" : "") +
                                 (k.enabled ? " enabled" : " disabled");
        QImage img = pixel_probe::filled(160, 60, kBack);
        TCTLGlyphTextLayout layout;
        layout.SetAlignText2Glyph(TCTLTextArrange::taRight); // glyph, then text
        layout.SetAlignment(TCTLAlignment::agCenter);
        layout.SetSpacing(4);
        layout.SetArrowPosition(k.position);
        layout.SetArrowSize(5);
        TCTLGlyphTextRects rects;
        Rect glyphRect{0, 0, 10, 10};
        {
            Canvas c(img);
            c.setFont(testFont());
            c.setTextColor(kText);
            DrawGlyphAndText(c, k.withText ? QStringLiteral("Ab") : QString(), nullptr, {0, 0, 160, 60},
                             &glyph, glyphRect, nullptr, clNone, layout, false, false, false,
                             (k.enabled ? tfEnabled : 0u) | tfFocusBoth, 0, &rects);
        }
        const Rect anchor = k.afterGlyph ? rects.glyph : rects.text;
        ASSERT_FALSE(rects.arrow.isEmpty()) << what;
        // The arrow starts 2 pixels after the right edge of the text or glyph it follows, and its
        // vertical centre is within one pixel of that part's centre.
        EXPECT_EQ(rects.arrow.left, anchor.right + 2) << what;
        EXPECT_LE(std::abs((rects.arrow.top + rects.arrow.bottom) - (anchor.top + anchor.bottom)), 1) << what;
        if (k.afterGlyph && k.withText) {
            // With the arrow after the glyph, the text moves right, so the spacing is counted from
            // the arrow, not from the glyph.
            EXPECT_EQ(rects.text.left, rects.arrow.right + 4) << what; // the spacing follows the arrow
        }
        EXPECT_EQ(rects.bounds, unite(unite(rects.text, rects.glyph), rects.arrow)) << what;
        EXPECT_EQ(glyphRect, rects.bounds.inflated(1, 1)) << what; // the focus rectangle holds it
        EXPECT_TRUE(intersect(rects.arrow, rects.text).isEmpty()) << what;
        EXPECT_TRUE(intersect(rects.arrow, rects.glyph).isEmpty()) << what;
        EXPECT_EQ(boundsOf(img, kLight), rects.glyph) << what;
        // A down arrow of size 5: 9 pixels wide, 5 rows.
        const Rect shape{rects.arrow.left, rects.arrow.top, rects.arrow.left + 9, rects.arrow.top + 5};
        // An enabled arrow is a filled down triangle in the text colour whose tip is the middle
        // column (left + 4) of the bottom row.
        if (k.enabled) {
            EXPECT_EQ(colourBoundsIn(img, kText, rects.arrow), shape) << what;
            EXPECT_EQ(at(img, shape.left + 4, shape.bottom - 1), kText) << what; // the tip
            EXPECT_TRUE(colourBoundsIn(img, kGray, rects.arrow).isEmpty()) << what;
        } else {
            EXPECT_TRUE(colourBoundsIn(img, kText, rects.arrow).isEmpty()) << what;
            EXPECT_EQ(colourBoundsIn(img, kGray, rects.arrow), shape) << what;
            // A disabled arrow is gray, with a copy in the highlight text colour showing one pixel
            // right and one pixel down of the gray shape.
            EXPECT_EQ(at(img, shape.right, shape.top + 1), kHiText) << what; // the offset copy
        }
    }
    resetSysColors();
}

TEST(GlyphAndText, DropDownArrowIsMeasuredButNotDrawnInMeasureOnly)
{
    TCTLGlyphTextLayout layout;
    layout.SetAlignment(TCTLAlignment::agBottomRight);
    layout.SetArrowSize(6);
    const QString text = QStringLiteral("several words that do not fit on one line");
    struct Case {
        TCTLArrowPosition position;
        bool wordWrap;
    } cases[] = {
        {TCTLArrowPosition::apNone, false},
        {TCTLArrowPosition::apAfterText, false},
        {TCTLArrowPosition::apNone, true},
        {TCTLArrowPosition::apAfterText, true},
    };
    // Bounds are stored by word wrap and by whether an arrow is shown, so the blocks with and
    // without the arrow can be compared afterwards.
    Rect blocks[2][2]; // [wrap][arrow]
    for (const auto& k : cases) {
        const bool arrow = k.position != TCTLArrowPosition::apNone;
        layout.SetArrowPosition(k.position);
        QImage img = pixel_probe::filled(300, 120, kBack);
        Rect glyphRect{0, 0, 12, 12};
        TCTLGlyphTextRects rects;
        {
            Canvas c(img);
            c.setFont(testFont());
            c.setTextColor(kText);
            // The wrapped case uses a 150-pixel area so the long text has to wrap; the one-line
            // case uses a short text in 300 pixels.
            DrawGlyphAndText(c, k.wordWrap ? text : QStringLiteral("Ab"), nullptr,
                             {0, 0, k.wordWrap ? 150 : 300, 120}, nullptr, glyphRect, nullptr, clNone, layout,
                             k.wordWrap, false, false, tfEnabled | tfMeasureOnly | tfGlyphNoImage, 0, &rects);
        }
        // Nothing is painted in measure-only mode, arrow included.
        EXPECT_EQ(boundsOf(img, kBack), (Rect{0, 0, 300, 120})) << arrow << k.wordWrap;
        EXPECT_EQ(rects.arrow.isEmpty(), !arrow);
        EXPECT_EQ(glyphRect, rects.bounds.inflated(1, 1)); // measure only implies the whole focus rectangle
        blocks[k.wordWrap][arrow] = rects.bounds;
        if (arrow) {
            // Aligned bottom-right: the arrow ends the block at the area's edge.
            EXPECT_EQ(rects.arrow.right, k.wordWrap ? 150 : 300);
            // The text ends at least the 2-pixel gap before the arrow, so the two never overlap.
            EXPECT_LE(rects.text.right + 2, rects.arrow.left);
        }
    }
    // The block grows by the gap and the arrow (2 + 12) on one line.
    EXPECT_EQ(blocks[0][1].width(), blocks[0][0].width() + 14);
    EXPECT_EQ(blocks[0][1].height(), blocks[0][0].height());
    // A wrapped text leaves the arrow room inside the area.
    EXPECT_LE(blocks[1][1].right, 150);
    EXPECT_GE(blocks[1][1].left, 0);
}

TEST(Caption, RotatedTextIsDrawnTurned)
{
    TCTLFxCaption fx;
    fx.SetAngle(90);
    const QFont f = testFont();
    Rect r{0, 0, 0, 0};
    const QString text = QStringLiteral("Wide text");
    MeasureCaption(text, &fx, r, f, false, false, 0, 0);
    // The image is made 4 pixels larger than the measured bounds, so ink spilling a little past
    // them can still be seen.
    QImage img(r.width() + 4, r.height() + 4, QImage::Format_RGB32);
    img.fill(toQColor(kBack));
    {
        Canvas c(img);
        c.setFont(f);
        c.setTextColor(kText);
        // The measured rectangle is passed unchanged, and the caption's stored position is the one
        // set by the 90-degree measure.
        Draw3DText(c, text, &fx, r, 0, tfEnabled);
    }
    const Rect ink = boundsOf(img, kText);
    ASSERT_FALSE(ink.isEmpty());
    // The text runs up the image after the turn, so its ink is more than twice as tall as it is
    // wide.
    EXPECT_GT(ink.height(), 2 * ink.width()); // runs up the image
    // The ink is checked against the measured bounds widened by one pixel to the right and bottom.
    EXPECT_TRUE(RectContainsRect(ink, {0, 0, r.right + 1, r.bottom + 1}));
}
