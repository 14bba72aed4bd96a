#pragma once
// Colour values of the drawing code shared by the control library, the message
// dialog and the skin engine: 32-bit values with red in the low byte
// (0x00BBGGRR), or a system colour as 0xFF000000 + its index. 0x1FFFFFFF is
// "no colour". System colours resolve through one table filled from the
// application palette; tests may override entries.
#include <QColor>
#include <QtGlobal>

namespace platform::gdi
{

using ColorRef = quint32;

constexpr ColorRef clNone = 0x1FFFFFFF;
constexpr ColorRef kSystemColorBase = 0xFF000000;

// Indexes of the system colour table.
enum SysColor : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29,
    COLOR_MENUBAR = 30,
    kSysColorCount = 31
};

constexpr ColorRef sysColorRef(int index)
{
    return kSystemColorBase + static_cast<ColorRef>(index);
}

// Named values used by the drawing code.
constexpr ColorRef clBlack = 0x000000;
constexpr ColorRef clWhite = 0xFFFFFF;
constexpr ColorRef clFuchsia = 0xFF00FF;
constexpr ColorRef clLime = 0x00FF00;
constexpr ColorRef clRed = 0x0000FF;
constexpr ColorRef clBtnFace = sysColorRef(COLOR_BTNFACE);
constexpr ColorRef clBtnShadow = sysColorRef(COLOR_BTNSHADOW);
constexpr ColorRef clBtnHighlight = sysColorRef(COLOR_BTNHIGHLIGHT);
constexpr ColorRef clBtnText = sysColorRef(COLOR_BTNTEXT);
constexpr ColorRef cl3DDkShadow = sysColorRef(COLOR_3DDKSHADOW);
constexpr ColorRef cl3DLight = sysColorRef(COLOR_3DLIGHT);
constexpr ColorRef clWindow = sysColorRef(COLOR_WINDOW);
constexpr ColorRef clWindowText = sysColorRef(COLOR_WINDOWTEXT);
constexpr ColorRef clHighlight = sysColorRef(COLOR_HIGHLIGHT);
constexpr ColorRef clHighlightText = sysColorRef(COLOR_HIGHLIGHTTEXT);
constexpr ColorRef clGrayText = sysColorRef(COLOR_GRAYTEXT);

constexpr ColorRef RGB(int r, int g, int b)
{
    return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
           (static_cast<ColorRef>(b & 0xFF) << 16);
}
constexpr int GetRValue(ColorRef c)
{
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(ColorRef c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(ColorRef c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr bool isSystemColor(ColorRef c)
{
    return (c & 0xFF000000) == kSystemColorBase;
}

// The system colour table. Entries come from the application palette the
// first time one is asked for; an override set by a test wins until reset.
[[nodiscard]] ColorRef GetSysColor(int index);
void setSysColorOverride(int index, ColorRef rgb);
void resetSysColors(); // drops overrides and re-reads the palette

// A colour value as plain RGB (0x00BBGGRR); system colours go through the
// table, an unknown system index gives black. clNone is returned unchanged.
[[nodiscard]] ColorRef ColorToRGB(ColorRef c);
// Opaque QColor of a colour value (clNone gives transparent).
[[nodiscard]] QColor toQColor(ColorRef c);
[[nodiscard]] ColorRef fromQColor(const QColor& c);

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit in an int.
[[nodiscard]] int MulDiv(int a, int b, int c);

} // namespace platform::gdi
