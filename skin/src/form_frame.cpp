/*
 * Computes how a skinned window frame is laid out and how it behaves: the border kind from the
 * window style, border thicknesses from the skin's edge bitmaps, the client rectangle, hit-test
 * codes for points, and the visibility, enabled state, position and hint of each caption button
 * plus the caption text rectangle. Every function is free and keeps no state. Callers take the
 * thicknesses from ReadBorderSizes and pass the same TFrameBorders to ClientRectFor, FrameHitTest,
 * SkinHitTest and CaptionButtonRect, so all of them agree on the frame. Caption button visibility
 * is judged from a TCaptionState snapshot, with an optional callback consulted for values 1000 to
 * 2000.
 */
#include "skin/form_frame.h"

#include <algorithm>
#include <optional>

namespace skin
{

// The checks run in order, so a window without a caption is bkNone even when it is a dialog class,
// and a dialog class wins over sizeable.
int BorderKindOf(const TWindowStyle& style)
{
    if (!style.caption)
        return bkNone;
    if (style.dialogClass)
        return bkDialog;
    if (style.sizeable)
        return bkSizeable;
    return style.dialogFrame ? bkDialog : bkSingle;
}

// Left and right thickness is the bitmap width divided by its Frame count, and top and bottom
// thickness is the height divided by Frame. A Frame below 1 counts as 1. Example: a Left bitmap 40
// wide with Frame 4 gives a left border of 10.
TFrameBorders ReadBorderSizes(const TSkinModel& m, int borderKind)
{
    if (borderKind == bkNone)
        return {};
    const auto across = [](const TSkinItemBorder& e) { return e.Bitmap.width() / std::max(1, e.Frame); };
    const auto down = [](const TSkinItemBorder& e) { return e.Bitmap.height() / std::max(1, e.Frame); };
    return {across(m.Left), down(m.Top), across(m.Right), down(m.Bottom)};
}

// Frame indices are 1-based, and a count of zero or less still yields 1. Example: with count 4,
// index 0 gives 1 and index 7 gives 4.
int ClampFrame(int index, int count)
{
    return std::clamp(index, 1, std::max(1, count));
}

// With keepFrame the whole window rectangle is the client area. Otherwise each border is removed,
// and the menu bar takes the space below the top border.
Rect ClientRectFor(const Rect& w, const TFrameBorders& b, int menuHeight, bool keepFrame)
{
    if (keepFrame)
        return w;
    return {w.left + b.left, w.top + b.top + menuHeight, w.right - b.right, w.bottom - b.bottom};
}

int FrameHitTest(QPoint p, QSize window, const TFrameBorders& b, int menuHeight, bool sizeable)
{
    const int w = window.width();
    const int h = window.height();
    // Points outside the window give HTNOWHERE.
    if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h)
        return HTNOWHERE;
    if (sizeable) {
        // The top edge is as thick as the side borders; the corners reach a
        // caption button's width along the edges.
        const int edge = std::max(1, std::min(b.left, b.top));
        // Corner zones are at least 16 pixels long. Example: with left border 4 and top border 22,
        // edge is 4 and corner is 16, so the point (10, 2) gives HTTOPLEFT.
        const int corner = std::max(edge, 16);
        const bool left = p.x() < b.left;
        const bool right = p.x() >= w - b.right;
        const bool top = p.y() < edge;
        const bool bottom = p.y() >= h - b.bottom;
        // Along the top and bottom edges the corner zone is measured on x. Along the side borders,
        // in the next test, it is measured on y, so a point low on the left border gives
        // HTBOTTOMLEFT.
        if ((top || bottom) && (p.x() < corner || p.x() >= w - corner))
            return top ? (p.x() < corner ? HTTOPLEFT : HTTOPRIGHT)
                       : (p.x() < corner ? HTBOTTOMLEFT : HTBOTTOMRIGHT);
        if ((left || right) && (p.y() < corner || p.y() >= h - corner))
            return left ? (p.y() < corner ? HTTOPLEFT : HTBOTTOMLEFT)
                        : (p.y() < corner ? HTTOPRIGHT : HTBOTTOMRIGHT);
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    // Whatever lies inside the top border but below the resize edge is caption, so on a sizeable
    // window most of the top border still drags the window.
    if (p.y() < b.top)
        return HTCAPTION;
    if (p.x() < b.left || p.x() >= w - b.right || p.y() >= h - b.bottom)
        return HTBORDER;
    // The menu band between the top border and the client area reports HTNOWHERE.
    return p.y() >= b.top + menuHeight ? HTCLIENT : HTNOWHERE;
}

// Refines a hit code computed elsewhere. Any code other than HTNOWHERE or HTCAPTION is kept
// unchanged. Otherwise a point at y 3 or more becomes HTCAPTION, and, when a menu exists, a point
// at or below the top border becomes HTMENU. A point above y 3 keeps the previous code.
int SkinHitTest(int previous, QPoint p, const TFrameBorders& b, int menuHeight)
{
    if (previous != HTNOWHERE && previous != HTCAPTION)
        return previous;
    int hit = previous;
    if (p.y() >= 3)
        hit = HTCAPTION;
    if (menuHeight > 0 && p.y() >= b.top)
        hit = HTMENU;
    return hit;
}

namespace
{

bool hasFlag(const TCaptionState& s, unsigned f)
{
    return (s.flags & f) != 0;
}

bool anyBox(const TCaptionState& s)
{
    return hasFlag(s, cfMinimize) || hasFlag(s, cfMaximize);
}

// The conditions shared by Visibility and Visibility1; nullopt for the others.
std::optional<bool> commonCondition(int value, const TCaptionState& s)
{
    switch (value) {
    case 1:
        return s.maximized;
    case 2:
        return !s.maximized;
    case 3:
        return s.active;
    case 4:
        return !s.active;
    case 7:
        return !hasFlag(s, cfMaximize);
    case 9:
        return !hasFlag(s, cfMinimize);
    default:
        return std::nullopt;
    }
}

// Judges the Visibility field. The shared conditions are tried first. Then 0 and 201 to 999 always
// show, and a few values depend on the state. Values 1000 to 2000 go to the callback with the
// button's action and the context, and show only if it returns a positive number. A null callback
// hides them.
bool firstCondition(int v, const TCaptionState& s, int action, int (*ask)(int, int, void*), void* context)
{
    if (const auto c = commonCondition(v, s))
        return *c;
    if (v == 0 || (v >= 201 && v <= 999))
        return true;
    switch (v) {
    case 6:
    case 8:
        return anyBox(s) && hasFlag(s, cfSysMenu);
    case 10:
        return hasFlag(s, cfHelp) && !anyBox(s);
    case 100:
        return s.mdiChildMaximized && s.hasMenuBar;
    case 200:
        return s.borderKind == bkDialog && !s.dialogClass;
    default:
        break;
    }
    if (v >= 1000 && v <= 2000)
        return ask && ask(v, action, context) > 0;
    return false; // -1 and every value outside the table
}

// Judges Visibility1. Unlike the first table, 100 always passes, values 6, 8 and 10 ignore the
// system-menu and box conditions, and no callback range exists.
bool secondCondition(int v, const TCaptionState& s)
{
    if (const auto c = commonCondition(v, s))
        return *c;
    switch (v) {
    case 0:
    case 100:
        return true;
    case 6:
    case 8:
        return anyBox(s);
    case 10:
        return hasFlag(s, cfHelp);
    default:
        return false;
    }
}

} // namespace

// Both visibility fields must pass. A close button also needs cfSysMenu, and system-menu or icon
// buttons are hidden on bkDialog frames.
bool CaptionButtonVisible(const TSkinItemSysButton& b, const TCaptionState& s, int (*ask)(int, int, void*),
                          void* context)
{
    if (!firstCondition(b.Visibility, s, b.Action, ask, context) || !secondCondition(b.Visibility1, s))
        return false;
    if (b.Action == caClose && !hasFlag(s, cfSysMenu))
        return false;
    if ((b.Action == caSysMenu || b.Action == caIcon || b.Action == caIconMenu) && s.borderKind == bkDialog)
        return false;
    return true;
}

// Only maximize and minimize can be disabled: each needs its own style flag together with
// cfSysMenu.
bool CaptionButtonEnabled(const TSkinItemSysButton& b, const TCaptionState& s)
{
    if (b.Action == caMaximize)
        return hasFlag(s, cfMaximize) && hasFlag(s, cfSysMenu);
    if (b.Action == caMinimize)
        return hasFlag(s, cfMinimize) && hasFlag(s, cfSysMenu);
    return true;
}

// Align picks the anchor for x. Align 1 counts Xcoord back from the window's right edge. Align 2
// and 8 put the button Xcoord pixels left of the caption text, and 3 and 9 put it Xcoord pixels
// right of the text. Align 100 measures from the right inside the border and the menu bar offset,
// and centres the button on the menu band. Any other value uses Xcoord and Ycoord as given.
// Example: Align 1, windowWidth 300, Xcoord 40, Ycoord 5 and size 16x14 give {260, 5, 276, 19}.
Rect CaptionButtonRect(const TSkinItemSysButton& b, QSize size, int windowWidth, const Rect& text,
                       const TFrameBorders& borders, int menuHeight, int menuBarLeft)
{
    const int w = size.width();
    const int h = size.height();
    int x = b.Xcoord;
    int y = b.Ycoord;
    switch (b.Align) {
    case 1:
        x = windowWidth - b.Xcoord;
        break;
    case 2:
    case 8:
        x = text.left - w - b.Xcoord;
        break;
    case 3:
    case 9:
        x = b.Xcoord + text.right;
        break;
    case 100:
        x = windowWidth - b.Xcoord - borders.right - menuBarLeft;
        y = borders.top + (menuHeight - h) / 2;
        break;
    default:
        break;
    }
    return {x, y, x + w, y + h};
}

// The width includes the title's background padding on both sides. For left-to-right text,
// alignment 0 starts at LeftWidth (16 pixels further left with a dialog frame), 1 centres in the
// caption, and 2 ends RightWidth from the right edge. Right-to-left text is measured from the
// right-hand buttons and then shifted 10 pixels right. The vertical position centres the text and
// adds half of TopHeight.
Rect CaptionTextRect(const TSkinItemTitle& t, const TCaptionTextInput& in)
{
    const int width = in.text.width() + t.TXTBackleft + t.TXTBackRight;
    const int shift = t.LeftWidth;
    const int rightClip = t.RightWidth;
    const int w = in.captionWidth;
    int x = shift;
    if (!in.rightToLeft) {
        if (t.TextAlignment == 1)
            x = (w - width) / 2;
        else if (t.TextAlignment == 2)
            x = w - rightClip - width;
        if (in.dialogFrame && t.TextAlignment == 0)
            x -= 16;
    } else {
        if (t.TextAlignment == 0)
            x = w - in.rightButtons - width;
        else if (t.TextAlignment == 1)
            x = (w - in.rightButtons - width) / 2;
        x += 10;
    }
    // A popup caption with more than 5 pixels of right-hand buttons clips 5 pixels before them.
    // Every other caption clips RightWidth from the right edge. Example: captionWidth 200 with
    // rightButtons 40 in a popup gives a clip of 155.
    const int clip = in.popup && in.rightButtons > 5 ? w - in.rightButtons - 5 : w - rightClip;
    // A centred or right-aligned text that the clip would cut moves left
    // to show whole; one wider than its room starts at the shift, not over
    // the left border.
    if (!in.rightToLeft && t.TextAlignment != 0)
        x = std::max(std::min(x, clip - width), shift);
    else if (in.rightToLeft && t.TextAlignment != 2)
        x = std::max(x, shift + 10);
    const int y = (in.captionHeight - in.text.height()) / 2 + t.TopHeight / 2;
    // Example: left-to-right and centred, with captionWidth 200, a width of 100, RightWidth 20 and
    // LeftWidth 8. Then x is 50 and the clip is 180, which leaves x at 50, so the rectangle spans
    // 50 to 150.
    return {x, y, std::min(x + width, clip), y + in.text.height()};
}

// Only close, maximize, minimize and restore actions have a hint. Every other action gets an empty
// string.
QString CaptionButtonHint(int action)
{
    switch (action) {
    case caClose:
    case caMdiClose:
    case caMdiClose2:
        return QStringLiteral("Close");
    case caMaximize:
    case caMaximize2:
        return QStringLiteral("Maximize");
    case caMinimize:
    case caMdiMinimize:
    case caMinimize2:
    case caMdiMinimize2:
        return QStringLiteral("Minimize");
    case caMdiRestore:
    case caMdiRestore2:
        return QStringLiteral("Restore");
    default:
        return {};
    }
}

} // namespace skin
