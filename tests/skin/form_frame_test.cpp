/*
 * Tests the skin's frame geometry helpers as plain functions, with no window created. The helpers
 * cover border sizes taken from bitmaps, the border kind chosen from a window style, frame-index
 * clamping and the client rectangle. Hit testing runs in two steps: FrameHitTest gives a first
 * answer and SkinHitTest refines it, so the hit-test case feeds one into the other. Caption text
 * and button rectangles are computed from a 400-pixel-wide caption and the shared kBorders. Button
 * visibility, enabling and hints are checked against small TCaptionState variants that differ from
 * a default state in one field each.
 */
#include "skin/form_frame.h"

#include <gtest/gtest.h>

using namespace skin;

namespace
{

// Only the size of the image matters to the border tests; the grey fill just makes it a valid
// image.
QImage strip(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

// Every field not passed stays 0, so a call with two arguments makes a button with no second
// visibility condition, align 0 and its origin at 0,0.
TSkinItemSysButton button(int action, int visibility, int visibility1 = 0, int align = 0, int x = 0,
                          int y = 0)
{
    TSkinItemSysButton b;
    b.Action = action;
    b.Visibility = visibility;
    b.Visibility1 = visibility1;
    b.Align = align;
    b.Xcoord = x;
    b.Ycoord = y;
    return b;
}

// The order is left, top, right, bottom, as the first test shows, so the caption band is 28 rows
// and each side border is 4 pixels.
const TFrameBorders kBorders{4, 28, 4, 4};

} // namespace

// Left and right sizes are the bitmap width divided by the frame count, and top and bottom sizes
// are the height divided by it: 10/2=5, 61/2=30 (integer division), 9/3=3, and 8/1=8 because the
// count of 0 is raised to 1.
TEST(FormFrame, BorderSizeIsTheBitmapSizeDividedByTheFrameCount)
{
    TSkinModel m;
    m.Left.Bitmap = strip(10, 50);
    m.Left.Frame = 2;
    m.Right.Bitmap = strip(9, 50);
    m.Right.Frame = 3;
    m.Top.Bitmap = strip(100, 61);
    m.Top.Frame = 2; // stacked: 30 rows each, the odd row dropped
    m.Bottom.Bitmap = strip(100, 8);
    m.Bottom.Frame = 0; // a count below 1 counts as 1
    EXPECT_EQ(ReadBorderSizes(m, bkSizeable), (TFrameBorders{5, 30, 3, 8}));
    EXPECT_EQ(ReadBorderSizes(m, bkDialog), (TFrameBorders{5, 30, 3, 8}));
    // With no caption the border kind is bkNone, and every border size is then zero whatever the
    // bitmaps hold.
    EXPECT_EQ(ReadBorderSizes(m, bkNone), TFrameBorders{}) << "no caption keeps the system frame";
    m.Left.Bitmap = QImage();
    EXPECT_EQ(ReadBorderSizes(m, bkSizeable).left, 0) << "an empty border bitmap";
}

TEST(FormFrame, BorderKindFollowsTheStyle)
{
    struct Case {
        TWindowStyle style;
        int kind;
    };
    // The style fields are, in order, caption, sizeable, dialogFrame and dialogClass. With no
    // caption the kind is always none. dialogClass wins over sizeable, as the fifth case shows,
    // and a caption with none of the other three gives bkSingle.
    const Case cases[] = {
        {{false, true, false, false}, bkNone},   {{true, true, false, false}, bkSizeable},
        {{true, false, false, false}, bkSingle}, {{true, false, true, false}, bkDialog},
        {{true, true, false, true}, bkDialog},   {{false, false, false, true}, bkNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BorderKindOf(c.style), c.kind)
            << c.style.caption << c.style.sizeable << c.style.dialogFrame << c.style.dialogClass;
}

TEST(FormFrame, FrameIndexIsClampedToTheFrameCount)
{
    // Each case is index, count, expected. A count below 1 counts as 1 and the index is held
    // within 1..count, so {5,4} gives 4, {-1,4} gives 1 and {3,0} gives 1.
    const int cases[][3] = {{1, 4, 1}, {4, 4, 4}, {5, 4, 4}, {0, 4, 1}, {-1, 4, 1}, {2, 1, 1}, {3, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampFrame(c[0], c[1]), c[2]) << c[0] << " of " << c[1];
}

TEST(FormFrame, ClientRectangleLiesInsideTheBordersAndBelowTheMenuBar)
{
    // Rects are left, top, right, bottom. Client left is 10+4=14 and right is 210-4=206. Top is 20
    // plus 28 of caption plus 20 of menu bar, which is 68, or 48 without a menu bar. Bottom is
    // 170-4=166. When the frame is kept, the window rectangle comes back unchanged.
    const Rect window{10, 20, 210, 170};
    EXPECT_EQ(ClientRectFor(window, kBorders, 20, false), (Rect{14, 68, 206, 166}));
    EXPECT_EQ(ClientRectFor(window, kBorders, 0, false), (Rect{14, 48, 206, 166}));
    EXPECT_EQ(ClientRectFor(window, kBorders, 20, true), window) << "the kept frame's proposal stays";
}

TEST(FormFrame, HitTestOfTheFrame)
{
    struct Case {
        QPoint p;
        int menu;
        bool sizeable;
        int expected;
    };
    const QSize window(200, 150);
    // In a 200x150 window the caption spans rows 0 to 27 and the menu band rows 28 to 47. The top
    // edge only counts as HTTOP when sizeable. Without sizing, a side gives HTBORDER instead of
    // HTLEFT. Corner zones reach past the 4-pixel border: (2,140) is bottom-left, while (5,140) is
    // already client.
    const Case cases[] = {
        {{100, 10}, 20, true, HTCAPTION},      {{100, 1}, 20, true, HTTOP},
        {{100, 1}, 20, false, HTCAPTION},      {{100, 35}, 20, true, HTMENU},
        {{100, 35}, 0, true, HTCLIENT},        {{100, 100}, 20, true, HTCLIENT},
        {{1, 100}, 20, true, HTLEFT},          {{198, 100}, 20, true, HTRIGHT},
        {{100, 148}, 20, true, HTBOTTOM},      {{1, 100}, 20, false, HTBORDER},
        {{198, 148}, 20, true, HTBOTTOMRIGHT}, {{1, 1}, 20, true, HTTOPLEFT},
        {{199, 10}, 20, true, HTTOPRIGHT},     {{2, 140}, 20, true, HTBOTTOMLEFT},
        {{5, 140}, 20, true, HTCLIENT},
    };
    for (const Case& c : cases) {
        // The first answer from FrameHitTest is what SkinHitTest receives, just as it would
        // receive the answer of the default frame handling.
        const int previous = FrameHitTest(c.p, window, kBorders, c.menu, c.sizeable);
        EXPECT_EQ(SkinHitTest(previous, c.p, kBorders, c.menu), c.expected)
            << c.p.x() << "," << c.p.y() << " menu " << c.menu << " sizeable " << c.sizeable;
    }
}

TEST(FormFrame, SkinCorrectsOnlyNowhereAndCaptionAnswers)
{
    struct Case {
        int previous;
        int y;
        int menu;
        int expected;
    };
    // Only HTNOWHERE and HTCAPTION are changed. HTNOWHERE stays put at y 2 but becomes caption
    // from y 3. A caption answer at y 28, the first row past the 28-row caption, becomes HTMENU
    // when a 20-row menu exists. Without a menu it becomes caption. Any other answer, such as
    // HTLEFT or HTBORDER, passes through as given.
    const Case cases[] = {
        {HTNOWHERE, 2, 20, HTNOWHERE}, {HTNOWHERE, 3, 20, HTCAPTION}, {HTCAPTION, 27, 20, HTCAPTION},
        {HTCAPTION, 28, 20, HTMENU},   {HTNOWHERE, 28, 0, HTCAPTION}, {HTCLIENT, 30, 20, HTCLIENT},
        {HTLEFT, 30, 20, HTLEFT},      {HTBORDER, 2, 20, HTBORDER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkinHitTest(c.previous, {50, c.y}, kBorders, c.menu), c.expected)
            << c.previous << " at y " << c.y << " menu " << c.menu;
}

// For left alignment the rect starts at the 26-pixel shift and is the text width plus 4+4 of
// backing wide: 26..134. Vertically, (28-14)/2=7 gives 7..21. The right clip is 400-80=320, so
// centred text is 200-54=146..254 and right-aligned text is 320-108=212..320. A shift of 7 is
// halved to 3, giving 10..24.
TEST(FormFrame, CaptionTextPositions)
{
    TSkinItemTitle t;
    t.LeftWidth = 26;  // TextShift
    t.RightWidth = 80; // TextRightClip
    t.TXTBackleft = 4;
    t.TXTBackRight = 4;
    struct Case {
        const char* name;
        int alignment;
        int textWidth;
        int shiftVert;
        bool rtl;
        bool popup;
        bool dialog;
        Rect expected;
    };
    const Case cases[] = {
        {"left", 0, 100, 0, false, false, false, {26, 7, 134, 21}},
        {"centred", 1, 100, 0, false, false, false, {146, 7, 254, 21}},
        {"right", 2, 100, 0, false, false, false, {212, 7, 320, 21}},
        {"clipped before the right clip", 0, 400, 0, false, false, false, {26, 7, 320, 21}},
        {"popup clipped before the buttons", 0, 400, 0, false, true, false, {26, 7, 324, 21}},
        {"vertical shift halved", 0, 100, 7, false, false, false, {26, 10, 134, 24}},
        {"dialog frame without icon", 0, 100, 0, false, false, true, {10, 7, 118, 21}},
        {"right to left before the buttons", 0, 100, 0, true, false, false, {231, 7, 320, 21}},
        {"right to left centred", 1, 100, 0, true, false, false, {120, 7, 228, 21}},
        {"right to left at the shift", 2, 100, 0, true, false, false, {36, 7, 144, 21}},
        {"centred, cut by the clip", 1, 260, 0, false, false, false, {52, 7, 320, 21}},
        {"centred, wider than its room", 1, 400, 0, false, false, false, {26, 7, 320, 21}},
        {"right in a popup, wider than its room", 2, 300, 0, false, true, false, {26, 7, 324, 21}},
        {"right, wider than its room", 2, 400, 0, false, false, false, {26, 7, 320, 21}},
        {"right to left, wider than its room", 0, 400, 0, true, false, false, {36, 7, 320, 21}},
        {"right to left centred, wider than its room", 1, 400, 0, true, false, false, {36, 7, 320, 21}},
    };
    // The same t is reused, so both fields that vary are set again in every pass.
    for (const Case& c : cases) {
        t.TextAlignment = c.alignment;
        t.TopHeight = c.shiftVert;
        TCaptionTextInput in;
        in.captionWidth = 400;
        in.captionHeight = 28;
        in.text = QSize(c.textWidth, 14);
        in.rightButtons = 71;
        in.rightToLeft = c.rtl;
        in.popup = c.popup;
        in.dialogFrame = c.dialog;
        EXPECT_EQ(CaptionTextRect(t, in), c.expected) << c.name;
    }
}

TEST(FormFrame, CaptionButtonPlacementByAlign)
{
    const Rect text{26, 7, 134, 21};
    struct Case {
        int align;
        int x;
        int y;
        QSize size;
        int menuBarLeft;
        Rect expected;
    };
    // Align 0 uses x and y as given, giving 6..27 for a 21-pixel button. Align 1 counts x from the
    // caption's right edge: 400-27=373. Align 3 and 9 place the button after the text rect:
    // 134+3=137. Align 100 goes below the caption, at 400-4-20=376, and the menu-bar margin of 6
    // moves it to 370.
    const Case cases[] = {
        {0, 6, 5, {21, 21}, 0, {6, 5, 27, 26}},        {1, 27, 5, {21, 21}, 0, {373, 5, 394, 26}},
        {2, 3, 5, {21, 21}, 0, {2, 5, 23, 26}},        {8, 3, 5, {21, 21}, 0, {2, 5, 23, 26}},
        {3, 3, 5, {21, 21}, 0, {137, 5, 158, 26}},     {9, 3, 5, {21, 21}, 0, {137, 5, 158, 26}},
        {100, 20, 0, {13, 13}, 0, {376, 31, 389, 44}}, {100, 20, 0, {13, 13}, 6, {370, 31, 383, 44}},
    };
    for (const Case& c : cases) {
        const TSkinItemSysButton b = button(0, 0, 0, c.align, c.x, c.y);
        EXPECT_EQ(CaptionButtonRect(b, c.size, 400, text, kBorders, 20, c.menuBarLeft), c.expected)
            << "align " << c.align << " menu-bar margin " << c.menuBarLeft;
    }
}

namespace
{

// The callback state is kept at file scope because ask is a plain function with no place to keep
// it.
int answer = 0;
int lastAsked = 0;

// Packs both arguments into one number, visibility*100+action, so a test can check that both
// reached the callback. It returns whatever answer holds.
int ask(int visibility, int action, void*)
{
    lastAsked = visibility * 100 + action;
    return answer;
}

} // namespace

TEST(FormFrame, CaptionButtonVisibilityTable)
{
    // Each state differs from the default in the field or fields set after its copy. noBoxes and
    // noSysMenu differ by which of the system menu and the min/max boxes they keep.
    TCaptionState normal;
    TCaptionState maximized = normal;
    maximized.maximized = true;
    TCaptionState inactive = normal;
    inactive.active = false;
    TCaptionState noBoxes = normal;
    noBoxes.flags = cfSysMenu;
    TCaptionState help = normal;
    help.flags = cfSysMenu | cfHelp;
    TCaptionState noSysMenu = normal;
    noSysMenu.flags = cfMaximize | cfMinimize;
    TCaptionState dialog = normal;
    dialog.borderKind = bkDialog;
    TCaptionState messageBox = dialog;
    messageBox.dialogClass = true;
    TCaptionState mdi = normal;
    mdi.mdiChildMaximized = true;
    mdi.hasMenuBar = true;

    struct Case {
        const char* name;
        TSkinItemSysButton b;
        const TCaptionState* s;
        bool visible;
    };
    // The first visibility code tests one window condition each. Codes 201 to 999 always show the
    // button, and -1, 5 and 2001 always hide it. A second condition must also hold: there 100 adds
    // nothing, but 200 hides the button even on a dialog frame. The close and icon buttons also
    // depend on the system menu and on the border kind.
    const Case cases[] = {
        {"0 always", button(5, 0), &normal, true},
        {"1 maximized", button(5, 1), &maximized, true},
        {"1 not when normal", button(5, 1), &normal, false},
        {"2 not maximized", button(5, 2), &normal, true},
        {"2 hidden when maximized", button(5, 2), &maximized, false},
        {"3 active", button(5, 3), &inactive, false},
        {"4 inactive", button(5, 4), &inactive, true},
        {"6 a box and the system menu", button(5, 6), &normal, true},
        {"8 without boxes", button(5, 8), &noBoxes, false},
        {"8 without system menu", button(5, 8), &noSysMenu, false},
        {"7 no maximize box", button(5, 7), &noBoxes, true},
        {"9 no minimize box", button(5, 9), &normal, false},
        {"10 help without boxes", button(5, 10), &help, true},
        {"10 not with boxes", button(5, 10), &normal, false},
        {"100 maximized MDI child", button(5, 100), &mdi, true},
        {"100 otherwise", button(5, 100), &normal, false},
        {"200 dialog frame", button(5, 200), &dialog, true},
        {"200 not a message box", button(5, 200), &messageBox, false},
        {"201 to 999 always", button(5, 999), &normal, true},
        {"-1 hidden", button(5, -1), &normal, false},
        {"5 outside the table", button(5, 5), &normal, false},
        {"2001 outside the table", button(5, 2001), &normal, false},
        {"second 0 no condition", button(5, 0, 0), &inactive, true},
        {"second 3 active", button(5, 0, 3), &inactive, false},
        {"second 6 a box, no system-menu condition", button(5, 0, 6), &noSysMenu, true},
        {"second 10 help", button(5, 0, 10), &normal, false},
        {"second 100 no condition", button(5, 0, 100), &normal, true},
        {"second -1 hides", button(5, 0, -1), &normal, false},
        {"second 200 hides", button(5, 0, 200), &dialog, false},
        {"close without system menu", button(caClose, 0), &noSysMenu, false},
        {"close with system menu", button(caClose, 0), &normal, true},
        {"icon on a dialog frame", button(caSysMenu, 0), &dialog, false},
        {"icon 11 on a dialog frame", button(caIcon, 0), &dialog, false},
        {"icon on a sizeable frame", button(caIconMenu, 0), &normal, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionButtonVisible(c.b, *c.s), c.visible) << c.name;
}

// Every code from 1000 to 2000 inclusive is left to the callback's answer. With no callback the
// button stays hidden.
TEST(FormFrame, VisibilityFrom1000To2000IsAskedOfTheWindow)
{
    const TCaptionState s;
    for (const int v : {1000, 1500, 2000}) {
        answer = 1;
        EXPECT_TRUE(CaptionButtonVisible(button(42, v), s, ask)) << v;
        EXPECT_EQ(lastAsked, v * 100 + 42) << "the Visibility and the Action are asked";
        answer = 0;
        EXPECT_FALSE(CaptionButtonVisible(button(42, v), s, ask)) << v;
    }
    EXPECT_FALSE(CaptionButtonVisible(button(42, 1000), s)) << "nobody to ask";
}

// The default flags enable both boxes. Maximize and minimize each need their own box flag together
// with cfSysMenu. Close is unaffected by either flag set.
TEST(FormFrame, MaximizeAndMinimizeNeedTheirBoxAndTheSystemMenu)
{
    TCaptionState s;
    EXPECT_TRUE(CaptionButtonEnabled(button(caMaximize, 0), s));
    EXPECT_TRUE(CaptionButtonEnabled(button(caMinimize, 0), s));
    s.flags = cfSysMenu | cfMinimize;
    EXPECT_FALSE(CaptionButtonEnabled(button(caMaximize, 0), s));
    EXPECT_TRUE(CaptionButtonEnabled(button(caMinimize, 0), s));
    s.flags = cfMaximize | cfMinimize;
    EXPECT_FALSE(CaptionButtonEnabled(button(caMaximize, 0), s));
    EXPECT_FALSE(CaptionButtonEnabled(button(caMinimize, 0), s));
    EXPECT_TRUE(CaptionButtonEnabled(button(caClose, 0), s));
}

TEST(FormFrame, CaptionButtonHints)
{
    // Several action numbers share one hint: 0, 9 and 62 all read Close. Any action not in the
    // table, such as 3, 4 or 100, has an empty hint.
    const std::pair<int, const char*> cases[] = {
        {0, "Close"},    {9, "Close"},    {62, "Close"},    {1, "Maximize"},  {22, "Maximize"},
        {2, "Minimize"}, {7, "Minimize"}, {23, "Minimize"}, {60, "Minimize"}, {8, "Restore"},
        {61, "Restore"}, {3, ""},         {4, ""},          {100, ""},
    };
    for (const auto& [action, text] : cases)
        EXPECT_EQ(CaptionButtonHint(action), QString::fromLatin1(text)) << action;
}
