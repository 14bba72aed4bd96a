#pragma once
// The control skinners of our Qt widgets: each one watches its widget as an
// event filter and paints it from the skin model. Buttons, check boxes,
// radio buttons, group boxes, status bars, headers, scroll bars, tabs,
// progress bars, sliders, spin boxes, edits, combo boxes and date pickers.
// Plus the discovery that gives a skinned window's child widgets theirs.
#include "skin/skin_control.h"
#include "skin/skin_parts.h"
#include "skin/skin_select.h"

#include <QPointer>
#include <QRect>
#include <QVector>

class QAbstractItemDelegate;
class QAbstractItemView;
class QAbstractScrollArea;
class QAbstractSpinBox;
class QHeaderView;
class QScrollBar;
class QSlider;
class QTabBar;
class QTabWidget;
class QTimer;

namespace skin
{

// Tag of a button drawn over its parent's background, and of a tab widget
// whose tabs carry a close cross.
inline constexpr int kTransparentButtonTag = 5555;
inline constexpr int kCloseCrossTag = 7777;
// The skinned window is asked whether a tab may close (wParam the tab bar,
// lParam the page index); 0 lets the page go.
inline constexpr int SKINMSG_TABCLOSE = 0x3507;

// A skinner that paints its whole control when PaintsItself holds (else it
// paints over the control's own drawing), and repaints it as the mouse
// comes, goes, presses and releases.
class TSkinPainted : public TSkinControl
{
    Q_OBJECT
public:
    using TSkinControl::TSkinControl;
    bool BeforeMessage(QEvent* message) override;
    void AfterMessage(QEvent* message) override;
    [[nodiscard]] virtual bool PaintsItself() const { return true; }
};

// Push buttons: Buttons by state, the caption with "||" as line breaks.
class TSkinButton : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* canvas) override;
    void AfterMessage(QEvent* message) override;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override;
    [[nodiscard]] int StateCode() const;
    bool Transparent = false;
};

// Check boxes and radio buttons: a frame of CheckBitmap or RadioBitmap.
class TSkinCheckBox : public TSkinPainted
{
    Q_OBJECT
public:
    explicit TSkinCheckBox(QObject* owner = nullptr, bool radio = false) : TSkinPainted(owner), radio_(radio)
    {
    }
    void AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* canvas) override;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override { return Variant == 1; }
    [[nodiscard]] int FrameIndex() const;
    bool Transparent = false;

private:
    bool radio_;
};

// Radio buttons: a frame of RadioBitmap.
class TSkinRadioButton : public TSkinCheckBox
{
    Q_OBJECT
public:
    explicit TSkinRadioButton(QObject* owner = nullptr) : TSkinCheckBox(owner, true) {}
};

// Group boxes: face colour, a rounded frame and the caption.
class TSkinGroupBox : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
};

// Panels: only the face colour.
class TSkinBox : public TSkinControl
{
    Q_OBJECT
public:
    using TSkinControl::TSkinControl;
    bool BeforeMessage(QEvent*) override { return true; }
    void AfterMessage(QEvent*) override {}
};

// Status bars: StatusBarEdges frame 1, the message and the size grip.
class TSkinStatusBar : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
};

// Size grips: the face colour, the grip drawn on it as the style draws it.
// In an MDI child the form's sizing by hand runs the drag, a status bar's
// own grip's too.
class TSkinSizer : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    bool BeforeMessage(QEvent* message) override;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    // A status bar's own grip is drawn by the bar's skinner.
    [[nodiscard]] bool PaintsItself() const override;
};

// Headers: Headerbar per section, frame 2 for the hot one. Watches the
// header's viewport, where it paints.
class TSkinHeader : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void AttachHeader(QHeaderView* header, TSkinnedForm* form, TSkinSet* data);
    void AfterMessage(QEvent* message) override;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override;
    int HotItem = -1;

private:
    QPointer<QHeaderView> header_;
};

// Scroll-bar controls: arrows, track and thumb from the skin, with the
// control's scrolling driven from the same geometry.
class TSkinScControl : public TSkinControl
{
    Q_OBJECT
public:
    using TSkinControl::TSkinControl;
    void AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* canvas) override;
    bool BeforeMessage(QEvent* message) override;
    void DrawSkin(Canvas& dc, const Rect& rect) override;

    [[nodiscard]] int BarLength() const;
    [[nodiscard]] int ArrowSize() const;
    [[nodiscard]] TThumbSpan Thumb() const;
    [[nodiscard]] int HitTest(QPoint p) const;
    int HotPart = spNone;

    // Held on an arrow or a page area, the action repeats after the first
    // delay at the repeat interval, while the cursor stays on that part.
    static constexpr int kRepeatDelayMs = 500;
    static constexpr int kRepeatIntervalMs = 50;

private:
    [[nodiscard]] QScrollBar* bar() const;
    [[nodiscard]] int along(QPoint p) const;
    void repeatAction();
    bool pressed_ = false;
    int dragCursor_ = 0;
    int dragThumb_ = 0;
    QPoint cursor_;
    QTimer* repeat_ = nullptr;
};

// Scrolling controls: a skinned border; their scroll bars get TSkinScControl.
class TSkinScrollbar : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override;
    bool HasBorder = true;
};

// Check-list boxes (item views whose items the user checks): the border of
// TSkinScrollbar, and each item drawn with a CheckBitmap frame by its check
// state, the selection in the highlight colours, through an item delegate
// set while skinned.
class TSkinCheckList : public TSkinScrollbar
{
    Q_OBJECT
public:
    using TSkinScrollbar::TSkinScrollbar;
    ~TSkinCheckList() override;
    void AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* canvas) override;
    void Unskin() override;
    // Where an item's check image goes, for the item's rectangle; empty
    // when nothing is drawn from the skin.
    [[nodiscard]] QRect CheckRect(const QRect& item) const;
    [[nodiscard]] bool DrawsItems() const;

private:
    void restoreDelegate();
    QPointer<QWidget> view_; // the item view, while it lives
    QPointer<QAbstractItemDelegate> ownDelegate_;
    QPointer<QAbstractItemDelegate> savedDelegate_;
};

// Tab widgets: the pane; their tab bar gets a TSkinTabBar.
class TSkinTab : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* canvas) override;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override;
    int Orientation = 0;
    bool CloseCrosses = false;
};

// Tab bars: Tabs frame 2 for the current tab, 1 for the others, close crosses.
class TSkinTabBar : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    bool BeforeMessage(QEvent* message) override;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override;
    bool CloseCrosses = false;
    QVector<QRect> TabRects; // the close crosses
};

class TSkinProgress : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override;
};

// Sliders: the channel, the tick marks, the thumb.
class TSkinTrackBar : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void DrawSkin(Canvas& dc, const Rect& rect) override;

private:
    void drawTicks(Canvas& dc, const QSlider* slider, const QRect& groove, const QRect& handle) const;
};

// Edits: a ButtonShadow frame with a white ring inside, over the edit's own
// drawing; a spin box's arrows as TSkinUpDown draws them.
class TSkinEdit : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override { return false; }
};

// Up-down buttons of a spin box or a time edit: two halves from UpDown.Vert
// (frames 1 to 4 up, 5 to 8 down) with their glyphs, 3 pixels inside the
// edit's top, bottom and right edges; drawn rectangles without the element.
class TSkinUpDown : public TSkinEdit
{
    Q_OBJECT
public:
    using TSkinEdit::TSkinEdit;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    static void DrawArrows(const TSkinControl* skinner, Canvas& dc, const Rect& rect, QAbstractSpinBox* spin);
};

class TSkinComBox : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    // The drop-down list's scroll bar is skinned as well.
    void AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* canvas) override;
    void AfterMessage(QEvent* message) override;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override;
    [[nodiscard]] int StateCode() const;
    bool BorderOnly = false;
    QRect ButtonRect;
};

// Date pickers: the edit border and a ComboxArrow button, over the picker's
// own drawing.
class TSkinDateTime : public TSkinPainted
{
    Q_OBJECT
public:
    using TSkinPainted::TSkinPainted;
    void AfterMessage(QEvent* message) override;
    void DrawSkin(Canvas& dc, const Rect& rect) override;
    [[nodiscard]] bool PaintsItself() const override { return false; }
    [[nodiscard]] QRect ArrowRect() const;
};

// Creates and attaches the skinner a choice names for the widget; null when
// it names none. The skinner belongs to the widget.
TSkinControl* CreateSkinner(const TSkinnerChoice& choice, QWidget* widget, TSkinnedForm* form,
                            TSkinSet* data);

// The child controls of a skinned window, each with the skinner the
// selection gives it; the ones already skinned are left as they are.
// Returns how many skinners were attached.
int SkinChildControls(QWidget* window, TSkinnedForm* form, TSkinSet* data);

} // namespace skin
