#pragma once
// The form skinner: skins one top-level window. The window becomes
// frameless and the skinner paints its frame, caption, caption buttons and
// menu bar from the skin around the client area (the contents margins),
// answers the frame's mouse actions itself (caption buttons, menu bar,
// system menu, moving and resizing through the window system, maximising
// by double click) and shapes the window where the borders are transparent.
// Restore gives the window back its own frame, size and look.
#include "skin/form_frame.h"
#include "skin/guarded.h"
#include "skin/skin_manager.h"

#include <QImage>
#include <QMargins>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QMdiArea;
class QMouseEvent;
class QPaintDevice;

namespace skin
{

class TSkinSet;
class TSkinControl;
class TSkinnedForm;
class TSkinnedMenu;

// States of a form skinner.
enum TSkinnedFormState : int {
    fsNew = 0,
    fsSkinned = 1,
    fsChangingSkin = 3,
    fsClosing = 4,
    fsLayingOut = 5,
    fsDead = 6,
};

// Window system commands the frame and the system menu give.
enum TSysCommand : int {
    SC_SIZE = 0xF000,
    SC_MOVE = 0xF010,
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_NEXTWINDOW = 0xF040,
    SC_PREVWINDOW = 0xF050,
    SC_CLOSE = 0xF060,
    SC_KEYMENU = 0xF100,
    SC_RESTORE = 0xF120,
    SC_CONTEXTHELP = 0xF180,
};

// The window's part in a multiple-document frame: none, the frame holding an
// MDI area, or a sub-window of one.
enum TMdiRole : int { mdNone = 0, mdFrame = 1, mdChild = 2 };

// A move or a resize by the keys: none, moving, sizing.
enum TKeyTrack : int { ktNone = 0, ktMove = 1, ktSize = 2 };

// The Tag of the popup standing in for the system menu.
inline constexpr int kSystemMenuTag = 33333;

// A thing of the frame that reacts to the mouse: a caption button or a
// menu-bar item. State: 1 normal, 2 pressed, 3 hot.
class TNCObject
{
public:
    explicit TNCObject(TSkinnedForm* form) : form_(form) {}
    virtual ~TNCObject() = default;

    virtual void MouseDown();
    virtual void MouseUp();
    virtual void MouseEnter();
    virtual void MouseLeave();
    // Repaints the object's part of the frame.
    virtual void Paint();

    Rect rect;
    bool visible = false;
    int state = 1;
    bool enabled = true;

protected:
    TSkinnedForm* form_;
};

class TWinSysButton : public TNCObject
{
public:
    TWinSysButton(TSkinnedForm* form, const TSkinItemSysButton* element) : TNCObject(form), element(element)
    {
    }

    const TSkinItemSysButton* element;
    QImage bitmap; // the element's, or the window icon for icon buttons
    int frames = 1;
    [[nodiscard]] bool isIcon() const;
    // The bitmap's frame it shows: its state while hot or pressed (an MDI
    // button in the menu bar shows its fourth frame when hot), else the
    // frame for the window's activity, or the disabled one.
    [[nodiscard]] int paintedFrame(bool active) const;
};

class TSkinnedForm : public QObject, public TSkinner
{
    Q_OBJECT
public:
    // Attaches to the window; skinning starts when SKINMSG_START arrives.
    TSkinnedForm(QWidget* window, TSkinSet* data);
    ~TSkinnedForm() override;

    void Restore() override { Unskin(); }
    void ApplySkinChange() override { SkinChanged(); }
    [[nodiscard]] bool IsDead() const override { return state_ == fsDead || !window_; }
    void ReleaseCaptionButtons() override;
    void DataGone() override;

    // SKINMSG_START: frameless, resized around the same client area.
    void Start();
    void Unskin();
    void SkinChanged();
    void ReadSkinMetrics();
    // Paints the whole frame into the device (window coordinates), or asks
    // the window to repaint it when there is none.
    void PaintFrame(QPaintDevice* dc = nullptr);
    void FrameChanged();

    void AddSkinControl(TSkinControl* control);
    void RemoveSkinControl(TSkinControl* control);
    [[nodiscard]] TSkinControl* FindSkinControl(const QWidget* control) const;

    [[nodiscard]] QWidget* window() const { return window_; }
    [[nodiscard]] TSkinSet* data() const;
    [[nodiscard]] int state() const { return state_; }
    [[nodiscard]] int borderKind() const { return borderKind_; }
    [[nodiscard]] bool frameSkinning() const { return frameSkinning_; }
    [[nodiscard]] const TFrameBorders& borders() const { return borders_; }
    [[nodiscard]] int menuBarHeight() const { return menuHeight_; }
    [[nodiscard]] int showState() const { return showState_; }
    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] unsigned captionFlags() const { return captionFlags_; }
    [[nodiscard]] const Rect& captionTextRect() const { return textRect_; }
    // The window text the caption shows: an MDI frame whose active child is
    // maximized adds the child's title, as the window system would.
    [[nodiscard]] QString captionText() const;
    [[nodiscard]] TSkinnedMenu* menuBar() const { return menu_.get(); }
    [[nodiscard]] const std::vector<std::unique_ptr<TWinSysButton>>& captionButtons() const
    {
        return buttons_;
    }
    [[nodiscard]] TNCObject* hotObject() const { return hot_; }
    void setHotObject(TNCObject* object) { hot_ = object; }
    [[nodiscard]] bool menuTracking() const { return menuTracking_; }
    void setMenuTracking(bool on);
    [[nodiscard]] QMenu* systemMenu() const { return sysMenu_; }
    [[nodiscard]] TCaptionState captionState() const;
    [[nodiscard]] bool hasRegion() const { return regionSet_; }
    [[nodiscard]] int mdiRole() const { return mdiRole_; }
    // An MDI child is shown maximized in the area: no region, and no painted
    // frame when it is this one.
    void DropMdiFrame();
    // An MDI child back in the normal state: its frame and region again.
    void RestoreMdiFrame();
    // A visible child of the area is shown maximized.
    [[nodiscard]] static bool MdiChildMaximizedIn(const QMdiArea* area);
    // The MDI area an MDI frame watches while skinned.
    [[nodiscard]] QMdiArea* mdiClient() const;
    // A minimized MDI child keeps the area's own minimized frame, the skin's
    // caption painted over it.
    [[nodiscard]] bool mdiIconic() const { return mdiIconic_; }

    // The frame answer at a point in window coordinates, corrected by the skin.
    [[nodiscard]] int HitTest(QPoint p) const;
    // WM_NCACTIVATE: the frame shows the window active or not.
    void NcActivate(bool active);
    // The frame's mouse handling at a point in window coordinates.
    void NcMouseMove(QPoint p);
    void NcLButtonDown(QPoint p);
    void NcLButtonUp(QPoint p);
    void NcLButtonDblClk(QPoint p);
    void NcRButtonDown(QPoint p);
    // A resize by hand, where the window system does not run one (an MDI
    // child has no window of its own): the edges follow the mouse from a
    // global point, within the area and no smaller than usable.
    void BeginSizeByHand(Qt::Edges edges, QPoint global);
    // Resizes the window along the dragged edges to a global point.
    void resizeByHand(QPoint global);
    void EndSizeByHand() { resizeEdges_ = {}; }
    [[nodiscard]] bool sizingByHand() const { return resizeEdges_ != Qt::Edges(); }
    // The object under a point: a visible caption button, else a menu-bar item.
    [[nodiscard]] TNCObject* ObjectAt(QPoint p) const;
    // A caption button's click.
    void DoAction(int action, QPoint p);
    void SysCommand(int command);
    // "Déplacer" or "Taille" where the window system runs neither: the
    // arrow keys move the window, or first pick the edges and then move
    // them, 8 pixels a press, within the bounds of a move or a resize by
    // hand; Return or a click keeps the result, Escape puts the window back.
    void BeginKeyTracking(int kind);
    void EndKeyTracking(bool keep);
    [[nodiscard]] int keyTracking() const { return keyTrack_; }
    // The system menu of our own at a screen point; a second request from
    // the window's icon within the double-click time closes the window.
    void ShowSystemMenu(QPoint screen, bool fromIcon = false);
    // SC_KEYMENU with a blank (Alt+Space) or "-" (Alt+"-"): the system menu
    // at the client origin; a blank in an MDI child opens the frame's, and
    // "-" the active MDI child's. False when there is none to open.
    bool KeyMenu(QChar key);
    // Repaints a part of the frame (window coordinates).
    void updateFrame(const Rect& r);
    // The menu bar's menus changed: the bar reloads its items once no
    // drop-down is open.
    void MenuChanged();
    // F10, or Alt pressed and released alone: the first bar item opens.
    void OpenFirstMenuItem();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readStyle();
    void buildIcon();
    void buildSystemMenu();
    // A press on the icon while the system menu is open.
    bool systemMenuEvent(QEvent* event);
    // The press (event time) is the second of a double click on the icon
    // whose first opened the system menu; either way that first is spent.
    bool iconDoubleClick(quint64 press);
    void dropSystemMenu();
    // The double click on the icon closes the window, once.
    void closeFromIcon();
    void resizeForSkin();
    // A dialog widened for its caption stays as wide when it lays itself out.
    void keepWidened();
    void SetFrameRegion();
    // The margins around the client: the skin's frame, or none for a
    // maximized MDI child.
    void applyFrameMargins();
    [[nodiscard]] bool mdiChildBare() const { return mdiRole_ == mdChild && !mdiFramed_ && !mdiIconic_; }
    // The window handles the event first, then the MDI child's frame follows.
    bool mdiChildEvent(QEvent* event);
    // A layout request of an MDI child: true when handled here.
    bool mdiChildLayout();
    // A window state change that minimized, maximized or restored the
    // window, not one that only made it active or inactive.
    [[nodiscard]] bool shownStateChanged(const QEvent* event) const;
    // An MDI child shows active while it is the area's active child in the
    // active window.
    void refreshMdiChildActive();
    // Minimized: the area's own frame; back from it: frameless again.
    void setMdiIconic(bool on);
    // Unskinned while minimized: back to normal, the child grows by
    // `growth` to its own frame around the same client.
    void fitOwnFrameWhenRestored(QSize growth);
    // Skinned while minimized: the area's frame stays until it is restored.
    void startMdiIconic();
    // A skin whose top border is lower than the window system's caption and
    // frame leaves a strip of the difference below an MDI child's caption.
    void fitMdiChildTop();
    // The MDI area of an MDI frame: its scroll bars, its children coming and
    // going, and the redraw it is asked for.
    void hookMdiClient();
    void rehookMdiClient();
    void unhookMdiClient();
    bool mdiClientEvent(QObject* watched, QEvent* event);
    void removeMdiScrollBars();
    void mdiChildGone();
    // The window's menu bar was replaced: the skinned bar takes the new one.
    void checkMenuBar();
    void queueMenuBarCheck();
    void composeFrame(QImage& image);
    void paintCaption(platform::gdi::Canvas& c, int w);
    void layoutButtons(int w);
    [[nodiscard]] int rightButtonsWidth() const;
    [[nodiscard]] int frameIndex(const TSkinItemObject& e) const;
    bool mouseEvent(QMouseEvent* e);
    // While moving or sizing by the keys: every key and click of the program.
    bool keyTrackEvent(QObject* watched, QEvent* event);
    void keyTrackStep(int key);
    // The position a move by hand to `to` leaves, the window held at `held`
    // (window coordinates): an MDI child's held point stays in its area.
    [[nodiscard]] QPoint movedByHand(QPoint to, QPoint held) const;
    // The least size a resize by hand leaves: usable.
    [[nodiscard]] QSize leastSizeByHand() const;
    // The least caption width that shows the title's start and ellipsis
    // before the right-hand buttons.
    [[nodiscard]] int captionRoom() const;
    // An MDI child holds the least usable size as its minimum while normal,
    // so that nothing sizes it smaller; restore gives back its own.
    void holdLeastSize();
    void releaseLeastSize();
    // Sized by the area to its frameless hint: the frame goes around it.
    void frameTheHint();
    // `from` resized along `edges` by `delta`, within the window's sizes
    // and, for an MDI child, within its area.
    [[nodiscard]] QRect sizedByHand(const QRect& from, Qt::Edges edges, QPoint delta) const;
    void setFrameCursor(Qt::CursorShape shape);
    void onTimer();
    void refreshShowState();
    void restoreWindow();
    void setFlags(Qt::WindowFlags flags);
    // The flags the program gave the window, over those it had before
    // skinning: what restore gives back.
    [[nodiscard]] Qt::WindowFlags ownFlags() const;
    // The palette as before skinning, with what the program changed since.
    void restorePalette();
    // Moves the children no layout places by the change of the client origin.
    void shiftHandPlaced(QPoint delta);
    // Drops the window's shortcuts and stops watching the menus.
    void releaseShortcuts();
    void buildShortcuts();
    void reloadMenuIfDue();

    QPointer<QWidget> window_;
    // The skin data may go before the manager restores the form (it is
    // often the window's child): a guarded pointer.
    QPointer<TSkinSet> data_;
    int state_ = fsNew;
    bool frameSkinning_ = false;
    int borderKind_ = bkSizeable;
    unsigned captionFlags_ = 0;
    bool dialogClass_ = false;
    bool popup_ = false;
    bool rightToLeft_ = false;
    int showState_ = ssNormal;
    int mdiRole_ = mdNone;
    bool mdiFramed_ = false; // the MDI child's frame is painted
    bool mdiIconic_ = false; // minimized in the area's own frame
    bool mdiSwitching_ = false;
    QSize pendingGrowth_{0, 0}; // a skin change's, for a child out of the normal state
    // The area and its viewport, compared while they are being destroyed.
    QPointer<QObject> mdiArea_;
    QPointer<QObject> mdiViewport_;
    bool scrollPoliciesSaved_ = false;
    Qt::ScrollBarPolicy savedHPolicy_ = Qt::ScrollBarAlwaysOff;
    Qt::ScrollBarPolicy savedVPolicy_ = Qt::ScrollBarAlwaysOff;
    bool menuUpdateFirst_ = true; // the skin data's MenuUpdate when the frame was skinned
    bool mdiGoneQueued_ = false;
    bool menuBarCheckQueued_ = false;
    bool menuBarChanged_ = false; // replaced while a drop-down was open
    bool active_ = true;
    TFrameBorders borders_;
    int menuHeight_ = 0;
    Rect textRect_;
    QSize regionSize_;
    bool regionSet_ = false;
    std::vector<std::unique_ptr<TWinSysButton>> buttons_;
    TNCObject* hot_ = nullptr;
    std::unique_ptr<TSkinnedMenu> menu_;
    std::unique_ptr<TSkinnedMenu> retiredMenu_; // unskinned while its drop-down was open
    QList<QPointer<QObject>> shortcuts_;
    QList<QPointer<QObject>> watchedMenus_; // the bar and its drop-downs
    bool menuReloadPending_ = false;
    bool menuReloadQueued_ = false;
    TGuarded<QMenuBar> realMenu_;
    TGuarded<QMenu> sysMenu_;
    QImage icon_;
    QTimer timer_;
    int hintTime_ = 0;
    static constexpr quint64 kNoIconMenu = ~quint64(0);
    quint64 lastIconMenu_ = kNoIconMenu; // the press that opened the menu from the icon
    quint64 lastPress_ = 0;              // event time of the last press on the frame
    quint64 iconClosedBy_ = kNoIconMenu; // the press of the double click that closed
    bool menuTracking_ = false;
    std::vector<TSkinControl*> controls_;
    // What the window had before skinning.
    Qt::WindowFlags savedFlags_;
    QMargins savedMargins_;
    QPalette savedPalette_;
    QPalette skinPalette_; // the one the skinner set last
    bool savedOwnPalette_ = false;
    QPoint childShift_; // how far the hand-placed children moved
    int widening_ = 0;  // a dialog's growth for its caption text
    int widenedWidth_ = 0;
    bool savedTracking_ = false;
    bool paletteSaved_ = false;
    bool frameless_ = false;
    // A press on the caption that may become a move.
    bool captionPressed_ = false;
    bool movingByHand_ = false;
    QPoint pressPoint_;
    // A border drag the window system does not carry out (an MDI child has
    // no window of its own): the edges, and where it started.
    Qt::Edges resizeEdges_;
    QPoint resizeStart_;
    QRect resizeGeometry_;
    QSize mdiLeast_; // an MDI child's least size in the area's own frame
    bool leastHeld_ = false;
    QSize ownMinimum_;    // the MDI child's own minimum, out of the skinner's hold
    QSize heldMinimum_;   // the minimum the skinner gave it last
    QSize iconicMinimum_; // the area's, minimized (invalid: none)
    // A move or a resize by the keys: where the window was, the edges the
    // arrows picked and how far they went.
    int keyTrack_ = ktNone;
    QRect keyFrom_;
    Qt::Edges keyEdges_;
    QPoint keyDelta_;
    bool painting_ = false;
    bool cursorSet_ = false;
};

// Creates the form skinner the manager attaches (its default factory).
[[nodiscard]] std::unique_ptr<TSkinner> CreateFormSkinner(QWidget* window, TSkinSet* data);

} // namespace skin
