/*
 * Checks the colour helpers: MulDiv's rounding and its -1 result for a zero divisor or a quotient
 * that does not fit, the byte order of a packed colour value, and system colours resolved through
 * an override table that resetSysColors clears. The override is set before colours are resolved
 * and cleared at the end, so it does not leak into other tests.
 */
#include "platform/gdi_colour.h"

#include <gtest/gtest.h>

using namespace platform::gdi;

TEST(GdiColour, MulDivRoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {1, 100, 16, 6},    // 6.25
        {2, 100, 16, 13},   // 12.5 -> 13
        {3, 100, 16, 19},   // 18.75
        {-2, 100, 16, -13}, // -12.5 -> -13
        {2, -100, 16, -13},
        {-2, -100, 16, 13},
        {5, 1, 2, 3}, // 2.5
        {5, 1, -2, -3},
        {0, 7, 3, 0},
        {7, 3, 0, -1},          // division by zero
        {0x7FFFFFFF, 4, 1, -1}, // overflow
        {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
    };
    // In the last case the product 0x7FFFFFFF*2 does not fit in 32 bits, yet the quotient does, so
    // the exact 0x7FFFFFFF comes back rather than -1.
    for (const auto& k : cases)
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
}

TEST(GdiColour, ChannelsAndSystemColours)
{
    // Red sits in the lowest byte and blue in the third, so 0x563412 yields red 0x12 and blue
    // 0x56.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(GetRValue(0x563412), 0x12);
    EXPECT_EQ(GetBValue(0x563412), 0x56);
    EXPECT_TRUE(isSystemColor(clBtnFace));
    EXPECT_FALSE(isSystemColor(clNone));

    setSysColorOverride(COLOR_BTNFACE, 0xC8D0D4);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4u);
    // QColor takes red, green, blue in that order, so the packed 0xC8D0D4 becomes QColor(0xD4,
    // 0xD0, 0xC8).
    EXPECT_EQ(toQColor(clBtnFace), QColor(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(ColorToRGB(0x00FF8040), 0xFF8040u);
    EXPECT_EQ(ColorToRGB(sysColorRef(200)), 0u); // unknown index: black
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(toQColor(clNone).alpha(), 0);
    EXPECT_EQ(fromQColor(QColor(1, 2, 3)), RGB(1, 2, 3));
    resetSysColors();
    EXPECT_NE(GetSysColor(COLOR_BTNFACE), 0xC8D0D4u);
}
