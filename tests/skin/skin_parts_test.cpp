#include "skin/skin_parts.h"

#include <gtest/gtest.h>

#include <climits>

using namespace skin;

namespace
{

// A 100-pixel bar, 17-pixel arrows, thumb from 40 to 60.
TEST(ScrollParts, HitTestAlongTheAxis)
{
    struct Case {
        int pos;
        int part;
    } cases[] = {{0, spFirstArrow},   {16, spFirstArrow}, {17, spPageBefore}, {39, spPageBefore},
                 {40, spThumb},       {59, spThumb},      {60, spPageAfter},  {82, spPageAfter},
                 {83, spSecondArrow}, {99, spSecondArrow}};
    for (const Case& c : cases)
        EXPECT_EQ(ScrollHitPart(c.pos, 17, 40, 60, 100), c.part) << c.pos;
}

TEST(ScrollParts, ArrowsShareAShortBar)
{
    EXPECT_EQ(ScrollArrowLength(20, 17), 10);
    EXPECT_EQ(ScrollArrowLength(34, 17), 17);
    EXPECT_EQ(ScrollArrowLength(200, 17), 17);
}

TEST(ScrollParts, ControlThumbGeometry)
{
    // At its minimum the thumb starts right after the first arrow.
    EXPECT_EQ(ControlThumb(134, 17, 0, 100, 10, 0).start, 17);
    EXPECT_EQ(ControlThumb(134, 17, 5, 100, 0, 5).start, 17);
    // Page 11 of 100 over a 100-pixel track: 10 pixels long; position 50 halfway.
    EXPECT_EQ(ControlThumb(134, 17, 0, 100, 11, 50), (TThumbSpan{67, 77}));
    // A tiny page still gives an 8-pixel thumb, placed over the track minus 8.
    EXPECT_EQ(ControlThumb(134, 17, 0, 100, 2, 100), (TThumbSpan{17 + 92, 17 + 100}));
    // Without a page the thumb is an arrow long.
    EXPECT_EQ(ControlThumb(134, 17, 0, 100, 0, 100), (TThumbSpan{17 + 83, 17 + 100}));
    // An empty range does not divide by zero.
    EXPECT_EQ(ControlThumb(134, 17, 3, 3, 0, 3).start, 17);
}

TEST(ScrollParts, DraggedThumbStaysBetweenTheArrows)
{
    EXPECT_EQ(DragThumbStart(40, 10, 17, 100, 20), 50);
    EXPECT_EQ(DragThumbStart(40, -100, 17, 100, 20), 17);
    EXPECT_EQ(DragThumbStart(40, 100, 17, 100, 20), 63);
}

TEST(ScrollParts, ArrowAndGripFrames)
{
    EXPECT_EQ(ScrollArrowFrame(false, false, true, false, false), 1);
    EXPECT_EQ(ScrollArrowFrame(false, true, true, false, true), 6);
    EXPECT_EQ(ScrollArrowFrame(true, false, true, true, false), 12);
    EXPECT_EQ(ScrollArrowFrame(true, true, false, true, true), 15);
    EXPECT_EQ(ScrollGripFrame(false, false, false), 17);
    EXPECT_EQ(ScrollGripFrame(true, true, false), 22);
    EXPECT_EQ(ScrollGripFrame(true, true, true), 21);
}

TEST(ButtonFrames, StateCodes)
{
    struct Case {
        bool enabled, pressed, hot, focused;
        int state;
    } cases[] = {
        {true, false, false, false, bsNormal},
        {true, true, true, true, bsPressed},
        {true, false, true, true, bsHot},
        {true, false, false, true, bsFocused},
        // Disabled wins even under the mouse.
        {false, false, true, false, bsDisabled},
        {false, true, true, true, bsDisabled},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ButtonStateCode(c.enabled, c.pressed, c.hot, c.focused), c.state);
}

TEST(ButtonFrames, CheckBoxFrames)
{
    struct Case {
        TCheckMark mark;
        bool enabled;
        int frames;
        int frame;
    } cases[] = {
        {cmUnchecked, true, 4, 1},
        {cmChecked, true, 4, 2},
        {cmUnchecked, false, 4, 3},
        {cmChecked, false, 4, 4},
        {cmIndeterminate, true, 4, 4},
        {cmIndeterminate, false, 4, 4},
        // The 12-frame strip is remapped.
        {cmChecked, true, 12, 5},
        {cmUnchecked, false, 12, 4},
        {cmChecked, false, 12, 8},
        {cmIndeterminate, false, 12, 12},
        {cmIndeterminate, true, 12, 9},
        // Short strips never pass their end.
        {cmChecked, false, 2, 2},
        {cmIndeterminate, true, 3, 3},
        {cmChecked, true, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckBoxFrame(c.mark, c.enabled, c.frames), c.frame)
            << c.mark << " " << c.enabled << " " << c.frames;
}

TEST(ButtonFrames, RadioButtonFrames)
{
    EXPECT_EQ(RadioButtonFrame(true, false, 8), 8);
    EXPECT_EQ(RadioButtonFrame(true, true, 8), 5);
    EXPECT_EQ(RadioButtonFrame(false, false, 8), 4);
    EXPECT_EQ(RadioButtonFrame(true, false, 4), 4);
    EXPECT_EQ(RadioButtonFrame(true, false, 2), 2);
}

TEST(ButtonFrames, CaptionBreaks)
{
    EXPECT_EQ(CaptionLines(QStringLiteral("A||B")), QStringLiteral("A\nB"));
    EXPECT_EQ(CaptionLines(QStringLiteral("A|B")), QStringLiteral("A|B"));
}

TEST(RangeFill, ClampedShareOfTheLength)
{
    struct Case {
        int low, high, pos, fill;
    } cases[] = {
        {0, 100, 0, 0},
        {0, 100, 50, 100},
        {0, 100, 100, 200},
        {0, 100, 150, 200}, // past the end: full, not more
        {10, 20, 15, 100},  // low counts
        {10, 20, 5, 0},
        {5, 5, 5, 0}, // no range: nothing, no division
        {20, 10, 15, 0},
        // The whole int span.
        {INT_MIN, INT_MAX, 0, 100},
        {INT_MIN, INT_MAX, INT_MAX, 200},
        {INT_MIN, INT_MAX, INT_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeFill(200, c.low, c.high, c.pos), c.fill) << c.low << " " << c.high << " " << c.pos;
}

TEST(ComboThumb, DragMapsTheOffset)
{
    // Track 100, thumb 20, range 0..100 with page 10.
    EXPECT_EQ(ComboThumbPosition(0, 100, 20, 0, 100, 10), 0);
    EXPECT_EQ(ComboThumbPosition(40, 100, 20, 0, 100, 10), 45);
    // Dragged to the end: up to max - page + 1.
    EXPECT_EQ(ComboThumbPosition(500, 100, 20, 0, 100, 10), 91);
    EXPECT_EQ(ComboThumbPosition(-5, 100, 20, 0, 100, 10), 0);
    // Without a page.
    EXPECT_EQ(ComboThumbPosition(50, 100, 20, 0, 100, 0), 50);
    // No room for the thumb: the minimum, not a division by zero.
    EXPECT_EQ(ComboThumbPosition(30, 20, 20, 7, 100, 10), 7);
    EXPECT_EQ(ComboThumbPosition(30, 0, 0, 7, 100, 0), 7);
    // The whole int span.
    EXPECT_EQ(ComboThumbPosition(500, 100, 20, INT_MIN, INT_MAX, 10), INT_MAX - 9);
    EXPECT_EQ(ComboThumbPosition(-5, 100, 20, INT_MIN, INT_MAX, 0), INT_MIN);
}

TEST(Tabs, OrientationCrossAndUpDown)
{
    EXPECT_EQ(TabOrientation(false, false), 0);
    EXPECT_EQ(TabOrientation(true, false), 1);
    EXPECT_EQ(TabOrientation(false, true), 2);
    EXPECT_EQ(TabOrientation(true, true), 3);
    EXPECT_EQ(CloseCrossRect(QRect(10, 0, 60, 20)), QRect(62, 2, 6, 6));
    EXPECT_EQ(UpDownFrame(2, false), 2);
    EXPECT_EQ(UpDownFrame(4, true), 8);
}

} // namespace
