// Fill, alpha and bitmap-effect objects: fills on pixels, and the effect
// settings that stay off.
#include "controls/ctl_fill.h"

#include "../controls_gfx/pixel_probe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::gdi;
using pixel_probe::at;

namespace
{

// Three distinct colours, so each probed pixel shows whether it kept the background, got the fill
// colour, or shows the picture or brush.
constexpr ColorRef kBack = RGB(10, 20, 30);
constexpr ColorRef kColour = RGB(0, 200, 0);
constexpr ColorRef kPic = RGB(200, 0, 200);

// Builds a solid w x h image of kPic to serve as the bitmap a fill places.
QImage picture(int w, int h)
{
    return pixel_probe::filled(w, h, kPic);
}

// Each fill starts on a fresh 20 x 20 image painted kBack, so a pixel that is still kBack was left
// untouched by the fill.
struct Filled {
    QImage img = pixel_probe::filled(20, 20, kBack);
    bool result = false;
};

// Runs Fill over the whole image with kColour as the colour argument and keeps both the image and
// Fill's return value.
Filled fill(const TCTLFillObject& f)
{
    Filled out;
    Canvas c(out.img);
    out.result = f.Fill(c, {0, 0, 20, 20}, kColour);
    return out;
}

} // namespace

TEST(BitmapEffect, EffectSettingsStayOff)
{
    using E = TCTLBitmapEffectObject;
    // Every case builds a fresh object inside the loop, so one setter's effect cannot carry into
    // the next case.
    const std::pair<const char*, std::function<void(E&)>> setters[] = {
        {"FlipVertical", [](E& e) { e.SetFlipVertical(true); }},
        {"FlipHorizontal", [](E& e) { e.SetFlipHorizontal(true); }},
        {"GrayScale", [](E& e) { e.SetGrayScale(true); }},
        {"Invert", [](E& e) { e.SetInvert(true); }},
        {"Monochrome", [](E& e) { e.SetMonochrome(true); }},
        {"Buffered", [](E& e) { e.SetBuffered(true); }},
        {"Brightness", [](E& e) { e.SetBrightness(40); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        E e;
        int notified = 0;
        // Counting notifications shows that a setter which stores nothing also raises no change.
        e.OnChange = [&](QObject*) { ++notified; };
        set(e);
        EXPECT_EQ(notified, 0);
        EXPECT_FALSE(e.FlipVertical() || e.FlipHorizontal() || e.GrayScale() || e.Invert() ||
                     e.Monochrome() || e.Buffered());
        EXPECT_EQ(e.Brightness(), 0);
        EXPECT_EQ(e.SummaryText(), QStringLiteral("{Disabled}"));
    }
    // The static check sits outside the loop, since it does not depend on any object's settings.
    EXPECT_FALSE(TCTLBitmapEffectObject::EffectsAvailable());
}

TEST(BitmapEffect, ApplyCopiesTheSourceUnaltered)
{
    // The source is 10 x 10 kBack with a single kPic pixel at (3, 4).
    QImage src = pixel_probe::filled(10, 10, kBack);
    src.setPixel(3, 4, toQColor(kPic).rgb());
    TCTLBitmapEffectObject e;
    e.SetGrayScale(true);
    QImage out;
    // The rect reads as left, top, right, bottom: {2, 2, 8, 8} gives a 6 x 6 copy, and source
    // pixel (3, 4) lands at (3 - 2, 4 - 2) = (1, 2), unchanged even though grey scale was set.
    e.Apply(src, {2, 2, 8, 8}, out);
    ASSERT_EQ(out.size(), QSize(6, 6));
    EXPECT_EQ(at(out, 1, 2), kPic);
    EXPECT_EQ(at(out, 0, 0), kBack);
}

TEST(BitmapEffect, AlphaSummaryFollowsItsFill)
{
    TCTLBitmapEffectObject e;
    int notified = 0;
    e.OnChange = [&](QObject*) { ++notified; };
    // The change is made on the fill nested inside the alpha object, yet it is counted on the
    // effect, so notifications pass up through both owners.
    e.AlphaBlend()->FillObject()->SetStyle(TCTLFillStyle::sfGradient);
    EXPECT_EQ(notified, 1) << "a change of the alpha's fill reaches the effect's owner";
    EXPECT_EQ(e.SummaryText(), QStringLiteral("{alpha}"));
    EXPECT_EQ(e.AlphaBlend()->SummaryText(), QStringLiteral("{Enabled (grad), strength: 0.600}"));
    e.AlphaBlend()->FillObject()->SetStyle(TCTLFillStyle::sfBitmapList);
    EXPECT_EQ(e.AlphaBlend()->SummaryText(), QStringLiteral("{Enabled (bmp), strength: 0.600}"));
}

TEST(AlphaObject, SettersStoreTheOffValues)
{
    TCTLAlphaObject a;
    int notified = 0;
    a.OnChange = [&](QObject*) { ++notified; };
    // Strength reads 0.6 before any set, and StrengthStored is false at that point.
    EXPECT_EQ(a.Strength(), 0.6);
    EXPECT_FALSE(a.StrengthStored());
    // Any strength that is set is kept as 0.0: 0.9 reads back 0.0, becomes stored and notifies
    // once, while 0.3 then equals the stored 0.0 and notifies nothing.
    a.SetStrength(0.9);
    EXPECT_EQ(a.Strength(), 0.0);
    EXPECT_TRUE(a.StrengthStored());
    EXPECT_EQ(notified, 1);
    a.SetStrength(0.3);
    EXPECT_EQ(notified, 1) << "already 0.0";
    // The index setters leave both indices at 0, and no image list or list bitmap appears.
    a.SetImageIndex(4);
    a.SetListIndex(2);
    EXPECT_EQ(a.ImageIndex(), 0);
    EXPECT_EQ(a.ListIndex(), 0);
    EXPECT_EQ(a.ImageList(), nullptr);
    EXPECT_TRUE(a.FillObject()->ListBitmap().isNull());
    EXPECT_EQ(a.SummaryText(), QStringLiteral("{Disabled}"));
}

TEST(FillObject, StartsDisabledWithoutNotifying)
{
    TCTLFillObject f;
    EXPECT_EQ(f.Style(), TCTLFillStyle::sfNone);
    EXPECT_EQ(f.SummaryText(), QStringLiteral("{Disabled}"));
    // With the default sfNone style, Fill returns false and leaves every pixel kBack.
    const Filled out = fill(f);
    EXPECT_FALSE(out.result);
    EXPECT_EQ(at(out.img, 10, 10), kBack);
    TCTLShapeFill shape;
    // TCTLShapeFill starts from a different default style, sfBrush.
    EXPECT_EQ(shape.Style(), TCTLFillStyle::sfBrush);
}

TEST(FillObject, EmptyPictureFillsWithTheColourWhenAsked)
{
    for (const bool inner : {true, false}) {
        SCOPED_TRACE(inner);
        TCTLFillObject f;
        f.SetStyle(TCTLFillStyle::sfBitmap);
        // With no bitmap set, foFillInner decides whether the area gets the colour; Fill reports
        // false in both cases.
        f.SetOptions(inner ? TCTLFillOptions(foFillInner) : TCTLFillOptions(0));
        const Filled out = fill(f);
        EXPECT_FALSE(out.result);
        EXPECT_EQ(at(out.img, 10, 10), inner ? kColour : kBack);
    }
}

TEST(FillObject, PicturePlacement)
{
    // picAt must show kPic and colourAt must show kColour; a negative colourAt skips the colour
    // check for modes whose picture covers the whole area.
    const struct {
        const char* name;
        TCTLTileMode mode;
        TCTLAlignment align;
        int offsetX;
        QPoint picAt;
        QPoint colourAt;
    } cases[] = {
        {"top-left", TCTLTileMode::tmNone, TCTLAlignment::agTopLeft, 0, {0, 0}, {5, 5}},
        {"centred by alignment", TCTLTileMode::tmNone, TCTLAlignment::agCenter, 0, {10, 10}, {0, 0}},
        {"bottom-right, moved left",
         TCTLTileMode::tmNone,
         TCTLAlignment::agBottomRight,
         -3,
         {14, 19},
         {19, 19}},
        {"centre mode", TCTLTileMode::tmCenter, TCTLAlignment::agTopLeft, 0, {10, 10}, {0, 0}},
        {"stretched", TCTLTileMode::tmStretch, TCTLAlignment::agTopLeft, 0, {19, 19}, {-1, -1}},
        {"tiled", TCTLTileMode::tmTile, TCTLAlignment::agTopLeft, 0, {19, 19}, {-1, -1}},
    };
    // Worked case: a centred 4 x 4 picture in 20 x 20 starts at (20 - 4) / 2 = 8, so (10, 10) is
    // picture and (0, 0) is colour; bottom-right puts it at x 16..19, and an offset of -3 moves it
    // to 13..16, so (14, 19) is picture and (19, 19) is colour.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TCTLFillObject f;
        f.SetStyle(TCTLFillStyle::sfBitmap);
        f.SetTileMode(tc.mode);
        f.SetBitmap(picture(4, 4));
        f.SetAlignment(tc.align);
        f.SetOffsetX(tc.offsetX);
        const Filled out = fill(f);
        EXPECT_TRUE(out.result);
        EXPECT_EQ(at(out.img, tc.picAt.x(), tc.picAt.y()), kPic);
        if (tc.colourAt.x() >= 0) {
            EXPECT_EQ(at(out.img, tc.colourAt.x(), tc.colourAt.y()), kColour);
        }
    }
}

TEST(FillObject, PlacementNotifiesOnlyWhenItShows)
{
    TCTLFillObject f;
    int notified = 0;
    f.OnChange = [&](QObject*) { ++notified; };
    // Notifications are reset after each style or mode change, so only the placement setters are
    // counted.
    f.SetStyle(TCTLFillStyle::sfBitmap);
    notified = 0;
    // The offset is stored but raises no change while the fill tiles.
    f.SetOffsetX(5);
    EXPECT_EQ(f.OffsetX(), 5);
    EXPECT_EQ(notified, 0) << "a tiled fill";
    // Once the mode is tmNone the position shows, so the offset and alignment setters each notify
    // once, giving 2.
    f.SetTileMode(TCTLTileMode::tmNone);
    notified = 0;
    f.SetOffsetY(2);
    f.SetAlignment(TCTLAlignment::agCenter);
    EXPECT_EQ(notified, 2);
}

TEST(FillObject, BrushAndGradient)
{
    TCTLFillObject f;
    f.SetStyle(TCTLFillStyle::sfBrush);
    f.SetBrush({kPic, Qt::SolidPattern});
    Filled out = fill(f);
    EXPECT_TRUE(out.result);
    EXPECT_EQ(at(out.img, 19, 19), kPic);

    // A hatch brush: scanning column x = 5 over all 20 rows must find both brush-colour pixels and
    // kColour pixels between the hatch lines.
    f.SetBrush({kPic, Qt::HorPattern});
    out = fill(f);
    int pic = 0, colour = 0;
    for (int y = 0; y < 20; ++y) {
        pic += at(out.img, 5, y) == kPic;
        colour += at(out.img, 5, y) == kColour;
    }
    EXPECT_GT(pic, 0);
    EXPECT_GT(colour, 0) << "hatch drawn on the colour";

    f.SetStyle(TCTLFillStyle::sfGradient);
    f.Gradient()->SetColor(RGB(255, 0, 0));
    f.Gradient()->SetEndColor(RGB(0, 0, 255));
    f.Gradient()->SetStyle(TCTLGradientStyle::gstHorizontal);
    out = fill(f);
    EXPECT_TRUE(out.result);
    // A horizontal red-to-blue gradient must differ between the left and right edges of the same
    // row.
    EXPECT_NE(at(out.img, 0, 10), at(out.img, 19, 10));
}

TEST(FillObject, AssignCopiesWithOneNotification)
{
    TCTLFillObject src;
    src.SetStyle(TCTLFillStyle::sfBitmap);
    src.SetTileMode(TCTLTileMode::tmStretch);
    src.SetBrush({kPic, Qt::CrossPattern});
    src.SetOptions(foQuickDraw);
    src.SetBitmap(picture(3, 3));
    TCTLFillObject dst;
    int notified = 0;
    dst.OnChange = [&](QObject*) { ++notified; };
    // Five properties differ between src and dst, yet Assign raises a single notification.
    dst.Assign(src);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(dst.Style(), TCTLFillStyle::sfBitmap);
    EXPECT_EQ(dst.TileMode(), TCTLTileMode::tmStretch);
    EXPECT_EQ(dst.Brush(), src.Brush());
    EXPECT_EQ(dst.Options(), TCTLFillOptions(foQuickDraw));
    EXPECT_EQ(dst.Bitmap().size(), QSize(3, 3));
}
