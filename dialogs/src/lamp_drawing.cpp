/*
 * Paints lamp-style frames and stepped colour gradients with a QPainter. Colours arrive as
 * ColorRef values, which ResolveLampColor turns into plain RGB, looking up a system colour when
 * the top bit is set. DrawFrameRings draws nested one-pixel rings and shrinks the caller's TRect
 * past them. TLampBevel::Paint therefore stacks the border, bevels, outlines and spacing rings
 * from the outside in, and leaves the inner rectangle for DrawBandGradient to fill.
 */
#include "dialogs/lamp_drawing.h"

#include <algorithm>

namespace dialogs
{
namespace
{

QColor rgbColor(ColorRef c)
{
    const ColorRef rgb = ResolveLampColor(c);
    return QColor(platform::gdi::GetRValue(rgb), platform::gdi::GetGValue(rgb),
                  platform::gdi::GetBValue(rgb));
}

// One axis-aligned line segment with a 1-pixel pen; the end point is left out.
void segment(QPainter& p, int x0, int y0, int x1, int y1, const QColor& c)
{
    if (y0 == y1 && x0 != x1) {
        const int step = x1 > x0 ? 1 : -1;
        const int last = x1 - step;
        // Covers x0 up to but not including x1, in either direction: from 5 to 2 it fills x 3 to
        // 5.
        p.fillRect(QRect(std::min(x0, last), y0, std::abs(x1 - x0), 1), c);
    } else if (x0 == x1 && y0 != y1) {
        const int step = y1 > y0 ? 1 : -1;
        const int last = y1 - step;
        p.fillRect(QRect(x0, std::min(y0, last), 1, std::abs(y1 - y0)), c);
    }
}

// Channel value of band `i` of `n`: from + i * (to - from) / n, truncated.
int channel(int from, int to, int i, int n)
{
    if (n == 0)
        return from;
    // From 0 to 255, band 5 of 10 gives 127.
    return from + i * (to - from) / n;
}

QColor bandColor(ColorRef from, ColorRef to, int i, int n)
{
    using namespace platform::gdi;
    return QColor(channel(GetRValue(from), GetRValue(to), i, n),
                  channel(GetGValue(from), GetGValue(to), i, n),
                  channel(GetBValue(from), GetBValue(to), i, n));
}

} // namespace

ColorRef ResolveLampColor(ColorRef c)
{
    // With the top bit set, the low byte is taken as a system-colour index; otherwise the top byte
    // is dropped and the low 24 bits are used as RGB.
    if (c & 0x80000000u)
        return platform::gdi::GetSysColor(static_cast<int>(c & 0xFF));
    return c & 0xFFFFFF;
}

void DrawFrameRings(QPainter& canvas, TRect& rect, ColorRef topLeft, ColorRef bottomRight, int count)
{
    const QColor tl = rgbColor(topLeft);
    const QColor br = rgbColor(bottomRight);
    // Right and Bottom are treated as one past the last pixel, so they are pulled in by one here
    // and restored after the loop; the net effect is rect shrunk by count on every side.
    rect.Right -= 1;
    rect.Bottom -= 1;
    for (int i = 0; i < count; ++i) {
        // The top-left colour goes on the left and top edges and the bottom-right colour on the
        // right and bottom; the bottom edge runs to Left - 1, so its excluded end still covers the
        // bottom-left corner.
        segment(canvas, rect.Left, rect.Bottom, rect.Left, rect.Top, tl);
        segment(canvas, rect.Left, rect.Top, rect.Right, rect.Top, tl);
        segment(canvas, rect.Right, rect.Top, rect.Right, rect.Bottom, br);
        segment(canvas, rect.Right, rect.Bottom, rect.Left - 1, rect.Bottom, br);
        rect.Left += 1;
        rect.Top += 1;
        rect.Right -= 1;
        rect.Bottom -= 1;
    }
    rect.Right += 1;
    rect.Bottom += 1;
}

void DrawBandGradient(QPainter& canvas, const TRect& rect, ColorRef from, ColorRef to, int style,
                      int bandWidth)
{
    const int W = rect.Width();
    const int H = rect.Height();
    if (W <= 0 || H <= 0)
        return;
    // A band width below 1 is treated as 1, so the loops always move forward.
    const int bw = std::max(bandWidth, 1);
    from = ResolveLampColor(from);
    to = ResolveLampColor(to);
    const QRect area(rect.Left, rect.Top, W, H);
    // Each band is clipped to the rectangle, so the last band can be narrower than bw.
    auto band = [&](const QRect& r, const QColor& c) { canvas.fillRect(r.intersected(area), c); };

    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    switch (style) {
    // Style 1 stacks horizontal bands from top to bottom and style 2 places vertical bands from
    // left to right; each band's colour index is its pixel offset out of the full height or width.
    case 1:
        for (int i = 0; i < H; i += bw)
            band(QRect(rect.Left, rect.Top + i, W, bw), bandColor(from, to, i, H));
        break;
    case 2:
        for (int i = 0; i < W; i += bw)
            band(QRect(rect.Left + i, rect.Top, bw, H), bandColor(from, to, i, W));
        break;
    case 3:
    case 4: {
        canvas.setClipRect(area);
        QPen pen;
        pen.setWidth(bw);
        pen.setCapStyle(Qt::FlatCap);
        // The 45-degree lines sweep from 0 to W + H so they reach the far corner, and the clip set
        // above trims them to the rectangle. Style 3 starts in the top-left corner and style 4 in
        // the bottom-left.
        for (int x = 0; x <= W + H; x += bw) {
            pen.setColor(bandColor(from, to, x, W + H));
            canvas.setPen(pen);
            if (style == 3)
                canvas.drawLine(rect.Left + x, rect.Top, rect.Left - 1, rect.Top + x);
            else
                canvas.drawLine(rect.Left, rect.Top + H - x, rect.Left + x, rect.Top + H);
        }
        break;
    }
    case 5: {
        const int n = H / 2;
        for (int y = 0; y < H; y += bw) {
            // Mirrored gradient: the colour runs from `from` to `to` over the first half and back
            // again. With H of 10, n is 5 and row 7 uses offset 3.
            const int offset = y < n ? y : std::max(2 * n - y, 0);
            band(QRect(rect.Left, rect.Top + y, W, bw), bandColor(from, to, offset, n));
        }
        break;
    }
    case 6: {
        const int n = W / 2;
        for (int x = 0; x < W; x += bw) {
            const int offset = x < n ? x : std::max(2 * n - x, 0);
            band(QRect(rect.Left + x, rect.Top, bw, H), bandColor(from, to, offset, n));
        }
        break;
    }
    // Unknown styles paint nothing.
    default:
        break;
    }
    canvas.restore();
}

void TLampBevel::Assign(const TLampBevel& other)
{
    BeginUpdate();
    m_v = other.m_v;
    EndUpdate();
}

void TLampBevel::Paint(QPainter& canvas, TRect& rect) const
{
    if (!m_v.Visible)
        return;
    // Each ring call shrinks rect, so the calls below lay the parts from the outside in and leave
    // the interior in rect for the caller.
    const auto ring = [&](ColorRef c, int count) { DrawFrameRings(canvas, rect, c, c, count); };
    // Raised puts the highlight on the top-left and lowered swaps the two colours; any other style
    // draws nothing and takes no space.
    const auto bevel = [&](TLampBevelStyle style, ColorRef highlight, ColorRef shadow, int width) {
        if (style == bsRaised)
            DrawFrameRings(canvas, rect, highlight, shadow, width);
        else if (style == bsLowered)
            DrawFrameRings(canvas, rect, shadow, highlight, width);
    };
    ring(m_v.BorderColor, m_v.BorderWidth);
    if (m_v.OuterOutline == osOuter)
        ring(platform::gdi::clBlack, 1);
    bevel(m_v.OuterStyle, m_v.OuterHighlight, m_v.OuterShadow, m_v.OuterWidth);
    if (m_v.OuterOutline == osInner)
        ring(platform::gdi::clBlack, 1);
    ring(m_v.OuterColor, m_v.OuterSpace);
    if (m_v.InnerOutline == osOuter)
        ring(platform::gdi::clBlack, 1);
    bevel(m_v.InnerStyle, m_v.InnerHighlight, m_v.InnerShadow, m_v.InnerWidth);
    if (m_v.InnerOutline == osInner)
        ring(platform::gdi::clBlack, 1);
    ring(m_v.InnerColor, m_v.InnerSpace);
}

void TLampPaletteEx::Assign(const TLampPaletteEx& other)
{
    BeginUpdate();
    SetLow1(other.m_low1);
    SetHigh1(other.m_high1);
    SetLow2(other.m_low2);
    SetHigh2(other.m_high2);
    EndUpdate();
}

} // namespace dialogs
