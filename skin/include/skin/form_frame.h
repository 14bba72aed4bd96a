#pragma once
// The rules of a skinned window's frame, free of any window: border sizes,
// the client rectangle, hit testing, the caption text's place and the
// caption buttons' visibility, state and place. All positions are in window
// coordinates (0, 0 at the window's top-left corner).
#include "skin/skin_model.h"

#include <QPoint>
#include <QSize>
#include <QString>

namespace skin
{

using platform::gdi::Rect;

// Hit-test answers.
enum THitCode : int {
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTMENU = 5,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
    HTBORDER = 18,
};

// Border kinds.
enum TBorderKind : int { bkSizeable = 0, bkSingle = 1, bkNone = 2, bkDialog = 3 };

// Caption-button flags.
enum TCaptionFlag : unsigned { cfMaximize = 1, cfMinimize = 2, cfHelp = 4, cfSysMenu = 8 };

// Show states.
enum TShowState : int { ssNormal = 0, ssMaximized = 1, ssMinimized = 2 };

// Caption-button actions with a meaning of their own.
enum TCaptionAction : int {
    caClose = 0,
    caMaximize = 1,
    caMinimize = 2,
    caSysMenu = 3,
    caHelp = 4,
    caMdiMinimize = 7,
    caMdiRestore = 8,
    caMdiClose = 9,
    caIcon = 11,
    caIconMenu = 12,
    caMaximize2 = 22,
    caMinimize2 = 23,
    caMdiMinimize2 = 60,
    caMdiRestore2 = 61,
    caMdiClose2 = 62,
};

// What the window style says of the frame.
struct TWindowStyle {
    bool caption = true;      // both caption bits
    bool sizeable = false;    // thick frame
    bool dialogFrame = false; // modal dialog frame
    bool dialogClass = false; // a message or dialog box
};

[[nodiscard]] int BorderKindOf(const TWindowStyle& style);

struct TFrameBorders {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    constexpr bool operator==(const TFrameBorders&) const = default;
};

// Each border is its bitmap's width (sides) or height (top and bottom)
// divided by its frame count; all 0 for border kind 2 or an empty bitmap.
[[nodiscard]] TFrameBorders ReadBorderSizes(const TSkinModel& model, int borderKind);

// A state's frame index brought into [1, count] (a count below 1 counts as 1).
[[nodiscard]] int ClampFrame(int index, int count);

// The client rectangle for a window rectangle: inside the borders and below
// the menu bar; the window rectangle itself when the frame is kept (border
// kind 2, a maximized or minimized MDI child).
[[nodiscard]] Rect ClientRectFor(const Rect& window, const TFrameBorders& b, int menuHeight, bool keepFrame);

// What the frame under a point would answer without the skin: the resize
// edges of a sizeable window (HTBORDER for a fixed one), the caption strip,
// the client; HTNOWHERE for the menu bar and outside the window.
[[nodiscard]] int FrameHitTest(QPoint p, QSize window, const TFrameBorders& b, int menuHeight, bool sizeable);

// The skin's correction of a frame answer: HTNOWHERE and HTCAPTION become
// HTCAPTION from y = 3 down, and HTMENU below the top border when there is a
// menu bar.
[[nodiscard]] int SkinHitTest(int previous, QPoint p, const TFrameBorders& b, int menuHeight);

// The window's state as the caption buttons see it.
struct TCaptionState {
    unsigned flags = cfSysMenu | cfMaximize | cfMinimize; // TCaptionFlag
    int borderKind = bkSizeable;
    bool maximized = false;
    bool active = true;
    bool dialogClass = false;
    bool mdiChildMaximized = false; // an MDI frame whose active child is maximized
    bool hasMenuBar = false;
};

// Visibility and Visibility1 together with the Action's own rule. `ask` is
// consulted for Visibility 1000 to 2000 and returns the window's answer.
// A Visibility outside the table (-1 among them) hides the button.
[[nodiscard]] bool CaptionButtonVisible(const TSkinItemSysButton& button, const TCaptionState& s,
                                        int (*ask)(int visibility, int action, void* context) = nullptr,
                                        void* context = nullptr);
[[nodiscard]] bool CaptionButtonEnabled(const TSkinItemSysButton& button, const TCaptionState& s);

// Where a caption button of the given size (one frame of its bitmap) lies,
// placed by its Align. `text` is the caption text rectangle, `menuBarLeft`
// the menu-bar element's left margin (0 without one).
[[nodiscard]] Rect CaptionButtonRect(const TSkinItemSysButton& button, QSize size, int windowWidth,
                                     const Rect& text, const TFrameBorders& b, int menuHeight,
                                     int menuBarLeft);

// The caption text's rectangle (back margins included) for a text of the
// measured size.
struct TCaptionTextInput {
    int captionWidth = 0;  // the window width
    int captionHeight = 0; // the top border
    QSize text;            // measured caption text
    int rightButtons = 0;  // width taken by the right-hand caption buttons
    bool rightToLeft = false;
    bool popup = false;       // a popup (owned) window
    bool dialogFrame = false; // border kind 3
};
[[nodiscard]] Rect CaptionTextRect(const TSkinItemTitle& title, const TCaptionTextInput& in);

// The hint shown over a caption button, empty for none.
[[nodiscard]] QString CaptionButtonHint(int action);

} // namespace skin
