// The bevel object: extents by mode, the coupled shadow styles, the painted
// frame and the rectangle it leaves.
#include "controls/ctl_bevel.h"

#include "../controls_gfx/pixel_probe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::gdi;
using pixel_probe::at;

namespace
{

// The four colours are distinct, so each probed pixel shows which part of the frame painted it.
constexpr ColorRef kBack = RGB(10, 20, 30);
constexpr ColorRef kLight = RGB(250, 250, 250);
constexpr ColorRef kShadow = RGB(90, 90, 90);
constexpr ColorRef kBorder = RGB(200, 0, 0);

void colours(TCTLBevel& b)
{
    b.SetLightColor(kLight);
    b.SetShadowColor(kShadow);
    b.SetBorderColor(kBorder);
}

} // namespace

// Extent is how far the frame reaches in from the left and top, and FarExtent how far from the
// right and bottom. InnerRect shrinks a rectangle by both, and the shadow case is the only one
// here where they differ.
TEST(Bevel, ExtentByMode)
{
    using B = TCTLBevel;
    const struct {
        const char* name;
        std::function<void(B&)> setUp;
        int extent;
        int farExtent;
    } cases[] = {
        {"default", [](B&) {}, 0, 0},
        {"frame raised 2",
         [](B& b) {
             b.SetStyleOuter(TCTLBevelStyle::bvFrameRaised);
             b.SetWidthOuter(2);
         },
         3, 3},
        {"raised outer 2, lowered inner 1, border 3",
         [](B& b) {
             b.SetStyleOuter(TCTLBevelStyle::bvRaised);
             b.SetWidthOuter(2);
             b.SetStyleInner(TCTLBevelStyle::bvLowered);
             // The expected 6 is the outer width 2, plus the border 3, plus 1 for the lowered
             // inner bevel.
             b.SetBorderWidth(3);
         },
         6, 6},
        {"bands only",
         [](B& b) {
             b.SetBorderWidth(2);
             b.SetBorderInnerWidth(1);
         },
         3, 3},
        {"shadow",
         [](B& b) {
             b.SetStyleOuter(TCTLBevelStyle::bvShadow);
             b.SetWidthInner(2);
             b.SetWidthOuter(4);
             // On the near sides the shadow reserves the inner width 2 plus the inner band 1,
             // giving 3. The far sides add the outer width 4, giving 7.
             b.SetBorderInnerWidth(1);
         },
         3, 7},
        {"standard lsSingleLowered",
         [](B& b) {
             b.SetMode(TCTLBevelMode::bmStandard);
             b.SetBorderInnerWidth(1);
         },
         2, 2},
        {"standard lsRaised",
         [](B& b) {
             b.SetMode(TCTLBevelMode::bmStandard);
             b.SetStandardStyle(TCTLBorderStyle::lsRaised);
         },
         2, 2},
        {"edge, no sides",
         [](B& b) {
             b.SetMode(TCTLBevelMode::bmEdge);
             // With no sides set, only the inner band width of 3 remains.
             b.SetBorderSides(0);
             b.SetBorderInnerWidth(3);
         },
         3, 3},
        {"edge, one side",
         [](B& b) {
             b.SetMode(TCTLBevelMode::bmEdge);
             b.SetBorderSides(fsLeft);
         },
         2, 2},
        {"windows in a group box",
         [](B& b) {
             b.SetMode(TCTLBevelMode::bmWindows);
             b.SetBorderInnerWidth(1);
         },
         3, 3},
        {"windows in a bevel panel",
         [](B& b) {
             b.SetMode(TCTLBevelMode::bmWindows);
             // Window supports turn the windows-mode frame off entirely, so nothing is reserved.
             b.SetWindowSupports(true);
         },
         0, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TCTLBevel b;
        tc.setUp(b);
        EXPECT_EQ(b.Extent(), tc.extent);
        EXPECT_EQ(b.FarExtent(), tc.farExtent);
        // On a 40 by 30 rectangle, the inner left must equal Extent and the inner right must be 40
        // minus FarExtent.
        const Rect inner = b.InnerRect({0, 0, 40, 30});
        EXPECT_EQ(inner.left, tc.extent);
        EXPECT_EQ(inner.right, 40 - tc.farExtent);
    }
}

// The shadow style couples the two bevels. Setting either one to bvShadow makes the other bvShadow
// too, and moving one off bvShadow while both are shadow sets the other to bvNone.
TEST(Bevel, ShadowStylesAreCoupled)
{
    TCTLBevel b;
    b.SetStyleInner(TCTLBevelStyle::bvRaised);
    b.SetStyleOuter(TCTLBevelStyle::bvShadow);
    EXPECT_EQ(b.StyleInner(), TCTLBevelStyle::bvShadow);
    b.SetStyleInner(TCTLBevelStyle::bvLowered);
    EXPECT_EQ(b.StyleOuter(), TCTLBevelStyle::bvNone);
    EXPECT_EQ(b.StyleInner(), TCTLBevelStyle::bvLowered);
    b.SetStyleInner(TCTLBevelStyle::bvShadow);
    EXPECT_EQ(b.StyleOuter(), TCTLBevelStyle::bvShadow);
    b.SetStyleOuter(TCTLBevelStyle::bvRaised);
    EXPECT_EQ(b.StyleInner(), TCTLBevelStyle::bvNone);
}

TEST(Bevel, NotificationsAndAssign)
{
    TCTLBevel b;
    int notified = 0;
    b.OnChange = [&](QObject*) { ++notified; };
    b.SetWidthOuter(1);
    b.SetStandardStyle(TCTLBorderStyle::lsRaised);
    EXPECT_EQ(notified, 0) << "equal value, or standard style outside bmStandard";
    b.SetMode(TCTLBevelMode::bmStandard);
    b.SetStandardStyle(TCTLBorderStyle::lsSingle);
    // The mode change and the later standard style notify once each, for a total of 2.
    EXPECT_EQ(notified, 2);
    // A single-line standard border reserves 1 pixel on each side.
    EXPECT_EQ(b.Extent(), 1);
    EXPECT_EQ(b.SummaryText(), QStringLiteral("{Standard style}"));

    TCTLBevel copy;
    int copied = 0;
    copy.OnChange = [&](QObject*) { ++copied; };
    copy.Assign(b);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(copy.Mode(), TCTLBevelMode::bmStandard);
    EXPECT_EQ(copy.StandardStyle(), TCTLBorderStyle::lsSingle);
    EXPECT_EQ(copy.Extent(), 1);
    // Assigning an object to itself sends no notification.
    copy.Assign(copy);
    EXPECT_EQ(copied, 1);
}

// With every default setting the frame has no extent, so Paint returns the full rectangle and
// leaves each pixel as it was.
TEST(Bevel, DefaultPaintsNothing)
{
    QImage img = pixel_probe::filled(20, 20, kBack);
    const QImage before = img;
    TCTLBevel b;
    Rect inner;
    {
        Canvas c(img);
        inner = b.Paint(c, {0, 0, 20, 20}, false);
    }
    EXPECT_EQ(inner, (Rect{0, 0, 20, 20}));
    EXPECT_EQ(img, before);
}

// From the left, the layout is the outer raised bevel at 0, the border band at 1 and 2, the inner
// lowered bevel at 3, the inner band at 4 and content from 5. The right side mirrors this from 19
// down to 15. When transparent, the bands keep the background instead of the border colour.
TEST(Bevel, CustomFramePaintsBevelsAndBands)
{
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        TCTLBevel b;
        colours(b);
        b.SetStyleOuter(TCTLBevelStyle::bvRaised);
        b.SetBorderWidth(2);
        b.SetStyleInner(TCTLBevelStyle::bvLowered);
        b.SetBorderInnerWidth(1);
        QImage img = pixel_probe::filled(20, 20, kBack);
        Rect inner;
        {
            Canvas c(img);
            inner = b.Paint(c, {0, 0, 20, 20}, transparent);
        }
        EXPECT_EQ(inner, b.InnerRect({0, 0, 20, 20}));
        EXPECT_EQ(inner, (Rect{5, 5, 15, 15}));
        EXPECT_EQ(at(img, 0, 5), kLight);   // outer raised: light left
        EXPECT_EQ(at(img, 19, 5), kShadow); // and dark right
        EXPECT_EQ(at(img, 3, 10), kShadow); // inner lowered: dark left
        EXPECT_EQ(at(img, 16, 10), kLight);
        const ColorRef band = transparent ? kBack : kBorder;
        EXPECT_EQ(at(img, 1, 10), band);
        EXPECT_EQ(at(img, 2, 10), band);
        EXPECT_EQ(at(img, 4, 10), band); // inner band
        EXPECT_EQ(at(img, 10, 10), kBack);
    }
}

// Edge mode with the left and top sides moves the inner rectangle in by 2 on those sides only.
// Without transparency, the right column and a low row take the brush set on the canvas before
// Paint. With transparency they keep the background, and the middle stays background either way.
TEST(Bevel, EdgeModeMovesInOnlyOnItsSides)
{
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        TCTLBevel b;
        b.SetMode(TCTLBevelMode::bmEdge);
        b.SetBorderSides(fsLeft | fsTop);
        QImage img = pixel_probe::filled(20, 20, kBack);
        Rect inner;
        {
            Canvas c(img);
            c.setBrush(kBorder);
            inner = b.Paint(c, {0, 0, 20, 20}, transparent);
        }
        EXPECT_EQ(inner, (Rect{2, 2, 20, 20}));
        EXPECT_NE(at(img, 0, 10), kBack);
        EXPECT_EQ(at(img, 19, 10), transparent ? kBack : kBorder);
        EXPECT_EQ(at(img, 10, 18), transparent ? kBack : kBorder);
        EXPECT_EQ(at(img, 10, 10), kBack);
    }
}

// The shadow frame leaves 1 pixel on the left and top for the inner width. It leaves 4 on the
// right and bottom, the outer width 3 plus the inner 1. The shadow colour fills the right side and
// the light colour shows at the top right corner.
TEST(Bevel, ShadowFrame)
{
    TCTLBevel b;
    colours(b);
    b.SetStyleOuter(TCTLBevelStyle::bvShadow);
    b.SetWidthOuter(3);
    b.SetWidthInner(1);
    QImage img = pixel_probe::filled(20, 20, kBack);
    Rect inner;
    {
        Canvas c(img);
        inner = b.Paint(c, {0, 0, 20, 20}, false);
    }
    EXPECT_EQ(inner, b.InnerRect({0, 0, 20, 20}));
    EXPECT_EQ(inner, (Rect{1, 1, 16, 16}));
    EXPECT_EQ(at(img, 18, 10), kShadow);
    EXPECT_EQ(at(img, 0, 10), kBorder);
    EXPECT_EQ(at(img, 18, 0), kLight) << "corner";
}
