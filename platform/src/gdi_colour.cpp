/*
 * Answers Windows-style system colour queries from Qt's palette. A static table is filled from the
 * palette on the first read after start or reset, and per-index overrides take precedence over it;
 * resetSysColors drops the overrides and forces a refill, so palette changes are seen only after
 * it. ColorToRGB and toQColor resolve system colour values through that table, and MulDiv scales
 * an integer with rounding.
 */
#include "platform/gdi_colour.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <cstdlib>
#include <limits>
#include <optional>

namespace platform::gdi
{
namespace
{

struct Table {
    bool filled = false;
    std::array<ColorRef, kSysColorCount> fromPalette{};
    std::array<std::optional<ColorRef>, kSysColorCount> overrides{};
};

Table& table()
{
    static Table t;
    return t;
}

void fillFromPalette(Table& t)
{
    // Without a QGuiApplication the palette is one Qt derives from a light grey, so the table is
    // still filled.
    const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                             ? QGuiApplication::palette()
                             : QPalette(QColor(0xF0, 0xF0, 0xF0));
    auto set = [&](int idx, QPalette::ColorGroup g, QPalette::ColorRole role) {
        t.fromPalette[static_cast<size_t>(idx)] = fromQColor(pal.color(g, role));
    };
    const auto A = QPalette::Active;
    const auto I = QPalette::Inactive;
    const auto D = QPalette::Disabled;
    set(COLOR_SCROLLBAR, A, QPalette::Button);
    set(COLOR_BACKGROUND, A, QPalette::Dark);
    set(COLOR_ACTIVECAPTION, A, QPalette::Highlight);
    set(COLOR_INACTIVECAPTION, I, QPalette::Mid);
    set(COLOR_MENU, A, QPalette::Window);
    set(COLOR_WINDOW, A, QPalette::Base);
    set(COLOR_WINDOWFRAME, A, QPalette::Shadow);
    set(COLOR_MENUTEXT, A, QPalette::WindowText);
    set(COLOR_WINDOWTEXT, A, QPalette::Text);
    set(COLOR_CAPTIONTEXT, A, QPalette::HighlightedText);
    set(COLOR_ACTIVEBORDER, A, QPalette::Window);
    set(COLOR_INACTIVEBORDER, I, QPalette::Window);
    set(COLOR_APPWORKSPACE, A, QPalette::Mid);
    set(COLOR_HIGHLIGHT, A, QPalette::Highlight);
    set(COLOR_HIGHLIGHTTEXT, A, QPalette::HighlightedText);
    set(COLOR_BTNFACE, A, QPalette::Button);
    set(COLOR_BTNSHADOW, A, QPalette::Dark);
    set(COLOR_GRAYTEXT, D, QPalette::Text);
    set(COLOR_BTNTEXT, A, QPalette::ButtonText);
    set(COLOR_INACTIVECAPTIONTEXT, I, QPalette::WindowText);
    set(COLOR_BTNHIGHLIGHT, A, QPalette::Light);
    set(COLOR_3DDKSHADOW, A, QPalette::Shadow);
    set(COLOR_3DLIGHT, A, QPalette::Midlight);
    set(COLOR_INFOTEXT, A, QPalette::ToolTipText);
    set(COLOR_INFOBK, A, QPalette::ToolTipBase);
    t.fromPalette[25] = 0;
    set(COLOR_HOTLIGHT, A, QPalette::Link);
    set(COLOR_GRADIENTACTIVECAPTION, A, QPalette::Highlight);
    set(COLOR_GRADIENTINACTIVECAPTION, I, QPalette::Mid);
    set(COLOR_MENUHILIGHT, A, QPalette::Highlight);
    set(COLOR_MENUBAR, A, QPalette::Window);
    t.filled = true;
}

} // namespace

ColorRef GetSysColor(int index)
{
    if (index < 0 || index >= kSysColorCount)
        return 0;
    Table& t = table();
    const auto i = static_cast<size_t>(index);
    // Overrides are checked first, so reading an overridden index never fills the table; indexes
    // outside 0..kSysColorCount-1 give 0.
    if (t.overrides[i])
        return *t.overrides[i];
    if (!t.filled)
        fillFromPalette(t);
    return t.fromPalette[i];
}

void setSysColorOverride(int index, ColorRef rgb)
{
    if (index < 0 || index >= kSysColorCount)
        return;
    // Only the low 24 bits are kept, so a value carrying a flag in its top byte is stored as plain
    // colour bits.
    table().overrides[static_cast<size_t>(index)] = rgb & 0xFFFFFF;
}

void resetSysColors()
{
    Table& t = table();
    t.overrides.fill(std::nullopt);
    t.filled = false;
}

ColorRef ColorToRGB(ColorRef c)
{
    if (c == clNone)
        return c;
    // The low 24 bits are the index; one out of range gives 0.
    if (isSystemColor(c))
        return GetSysColor(static_cast<int>(c & 0xFFFFFF));
    return c & 0xFFFFFF;
}

QColor toQColor(ColorRef c)
{
    if (c == clNone)
        return QColor(Qt::transparent);
    const ColorRef rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

ColorRef fromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

int MulDiv(int a, int b, int c)
{
    // A zero divisor and a result outside int both give -1.
    if (c == 0)
        return -1;
    // The product is taken in long long so it cannot overflow int before the division.
    const long long num = static_cast<long long>(a) * b;
    long long q = num / c;
    const long long r = num % c;
    // Round half away from zero: compare twice the remainder with the divisor.
    if (std::llabs(r) * 2 >= std::llabs(static_cast<long long>(c)))
        q += ((num < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(q);
}

} // namespace platform::gdi
