#pragma once
// GDI drawing of the lamp: outline rings, the two-ring bevel and band gradients.
// Rectangles are left/top inclusive, right/bottom exclusive; lines leave out
// their last point.
#include "dialogs/persistent_look.h"
#include "platform/gdi_colour.h"

#include <QPainter>

namespace dialogs
{

using platform::gdi::ColorRef;

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    [[nodiscard]] int Width() const { return Right - Left; }
    [[nodiscard]] int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// A lamp colour as plain RGB: a negative value is a system colour (its low byte
// indexes the table).
[[nodiscard]] ColorRef ResolveLampColor(ColorRef c);

// `count` rings, top-left in one colour and bottom-right in the other; the
// rectangle is left shrunk by `count` on every side (also past empty).
void DrawFrameRings(QPainter& canvas, TRect& rect, ColorRef topLeft, ColorRef bottomRight, int count);

// Bands of colour from `from` to `to` over the rectangle. Styles: 1 top to
// bottom, 2 left to right, 3 and 4 diagonal lines, 5 and 6 to the middle and
// back (down, across). Nothing over an empty rectangle; a band width below 1
// counts as 1.
void DrawBandGradient(QPainter& canvas, const TRect& rect, ColorRef from, ColorRef to, int style,
                      int bandWidth);

enum TLampDrawStyle { dsOwnerDraw, dsNormal };
enum TLampBevelStyle { bsNone, bsLowered, bsRaised };
enum TLampBevelOutlineStyle { osOuter, osInner, osNone };

// Base of the lamp's look objects.
class TLampPersistent : public TPersistentLook
{
};

class TLampBevel : public TLampPersistent
{
public:
    struct Values {
        int BorderWidth = 0;
        ColorRef BorderColor = platform::gdi::clBtnFace;
        ColorRef InnerShadow = platform::gdi::clBtnShadow;
        ColorRef InnerHighlight = platform::gdi::clBtnHighlight;
        int InnerWidth = 1;
        TLampBevelStyle InnerStyle = bsLowered;
        TLampBevelOutlineStyle InnerOutline = osNone;
        int InnerSpace = 1;
        ColorRef InnerColor = platform::gdi::clBtnFace;
        ColorRef OuterShadow = platform::gdi::clBtnShadow;
        ColorRef OuterHighlight = platform::gdi::clBtnHighlight;
        int OuterWidth = 1;
        TLampBevelStyle OuterStyle = bsRaised;
        TLampBevelOutlineStyle OuterOutline = osOuter;
        int OuterSpace = 0;
        ColorRef OuterColor = platform::gdi::clBtnFace;
        bool Visible = true;
        bool operator==(const Values&) const = default;
    };

    DIALOGS_LOOK_PROPERTY(int, BorderWidth, m_v.BorderWidth)
    DIALOGS_LOOK_PROPERTY(ColorRef, BorderColor, m_v.BorderColor)
    DIALOGS_LOOK_PROPERTY(ColorRef, InnerShadow, m_v.InnerShadow)
    DIALOGS_LOOK_PROPERTY(ColorRef, InnerHighlight, m_v.InnerHighlight)
    DIALOGS_LOOK_PROPERTY(int, InnerWidth, m_v.InnerWidth)
    DIALOGS_LOOK_PROPERTY(TLampBevelStyle, InnerStyle, m_v.InnerStyle)
    DIALOGS_LOOK_PROPERTY(TLampBevelOutlineStyle, InnerOutline, m_v.InnerOutline)
    DIALOGS_LOOK_PROPERTY(int, InnerSpace, m_v.InnerSpace)
    DIALOGS_LOOK_PROPERTY(ColorRef, InnerColor, m_v.InnerColor)
    DIALOGS_LOOK_PROPERTY(ColorRef, OuterShadow, m_v.OuterShadow)
    DIALOGS_LOOK_PROPERTY(ColorRef, OuterHighlight, m_v.OuterHighlight)
    DIALOGS_LOOK_PROPERTY(int, OuterWidth, m_v.OuterWidth)
    DIALOGS_LOOK_PROPERTY(TLampBevelStyle, OuterStyle, m_v.OuterStyle)
    DIALOGS_LOOK_PROPERTY(TLampBevelOutlineStyle, OuterOutline, m_v.OuterOutline)
    DIALOGS_LOOK_PROPERTY(int, OuterSpace, m_v.OuterSpace)
    DIALOGS_LOOK_PROPERTY(ColorRef, OuterColor, m_v.OuterColor)
    DIALOGS_LOOK_PROPERTY(bool, Visible, m_v.Visible)

    [[nodiscard]] const Values& values() const { return m_v; }
    // Copies every value with one change notification.
    void Assign(const TLampBevel& other);
    // Draws the bevel and leaves `rect` shrunk to the face inside it.
    void Paint(QPainter& canvas, TRect& rect) const;

private:
    Values m_v;
};

class TLampPaletteEx : public TLampPersistent
{
public:
    DIALOGS_LOOK_PROPERTY(ColorRef, Low1, m_low1)
    DIALOGS_LOOK_PROPERTY(ColorRef, Low2, m_low2)
    DIALOGS_LOOK_PROPERTY(ColorRef, High1, m_high1)
    DIALOGS_LOOK_PROPERTY(ColorRef, High2, m_high2)
    void Assign(const TLampPaletteEx& other);

private:
    ColorRef m_low1 = 0x008000; // clGreen
    ColorRef m_low2 = platform::gdi::clBlack;
    ColorRef m_high1 = 0x00FF00; // clLime
    ColorRef m_high2 = platform::gdi::clBlack;
};

} // namespace dialogs
