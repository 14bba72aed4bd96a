/*
 * Attaches a skin to a top-level window or an MDI sub-window and takes it off again. The
 * constructor reads the window's flags into a border kind and caption buttons, saves its palette
 * and installs an event filter. Start then makes the window frameless, grows it by the skin's
 * border sizes and moves its content inward through contents margins, then skins the child
 * controls. Unskin reverses each step: controls, palette, flags, margins and size. Frame objects
 * share one hot object through the form, and a 250 ms timer notices when the cursor leaves that
 * object and shows caption-button hints.
 */
#include "skin/skinned_form.h"

#include "skin/skin_control.h"
#include "skin/skin_draw.h"
#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skin_widgets.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWhatsThis>
#include <QWindow>

#include <algorithm>

namespace skin
{

namespace gdi = platform::gdi;

namespace
{

// Both the frame-object tracking and the hint timing in onTimer advance in steps of this period.
constexpr int kTimerMs = 250;
constexpr int kHintPauseMs = 500;
constexpr int kHintHidePauseMs = 2500;
constexpr int kSmallIcon = 16;

QMenuBar* menuBarOf(QWidget* w)
{
    // For a main window, this is its menu widget when that is a QMenuBar; for any other window, a
    // menu bar that is a direct child.
    if (auto* main = qobject_cast<QMainWindow*>(w))
        return qobject_cast<QMenuBar*>(main->menuWidget());
    return w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// --- frame objects -------------------------------------------------------

void TNCObject::MouseDown()
{
    // One frame object per form is hot: pressing or entering another first sends a leave to the
    // old one, even when the new one is disabled.
    if (form_->hotObject() && form_->hotObject() != this)
        form_->hotObject()->MouseLeave();
    if (!enabled)
        return;
    form_->setHotObject(this);
    // The states set in these four methods are 2 pressed, 3 hot and 1 normal.
    state = 2;
    Paint();
}

void TNCObject::MouseUp()
{
    if (!enabled)
        return;
    // A release leaves the object hot (3); onTimer sends MouseLeave once the cursor is found
    // outside it.
    state = 3;
    Paint();
}

void TNCObject::MouseEnter()
{
    if (form_->hotObject() && form_->hotObject() != this)
        form_->hotObject()->MouseLeave();
    // Entering the object that is already hot does nothing, so repeated moves do not repaint it.
    if (!enabled || form_->hotObject() == this)
        return;
    form_->setHotObject(this);
    state = 3;
    Paint();
}

void TNCObject::MouseLeave()
{
    if (!enabled)
        return;
    // Leaving clears the form's hot object and also hides any caption-button hint.
    form_->setHotObject(nullptr);
    state = 1;
    Paint();
    if (form_->data())
        form_->data()->HideButtonHint();
}

void TNCObject::Paint()
{
    // Only this object's rect of the frame is repainted.
    form_->updateFrame(rect);
}

bool TWinSysButton::isIcon() const
{
    // System-menu and icon buttons are the ones that show the window icon when the skin gives no
    // bitmap.
    return element->Action == caSysMenu || element->Action == caIcon;
}

// --- the form skinner ------------------------------------------------------

TSkinnedForm::TSkinnedForm(QWidget* window, TSkinSet* data) : window_(window), data_(data)
{
    if (TSkinManager* manager = SkinManager())
        manager->setState(smRunning);
    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, &TSkinnedForm::onTimer);
    // Frame skinning is on only when the skin set enables xcMainMenu; the xoMDIChildBorder option
    // turns it off again for MDI children.
    frameSkinning_ = data_->hasControl(xcMainMenu);
    readStyle();
    if (qobject_cast<QMdiSubWindow*>(window)) {
        mdiRole_ = mdChild;
        if (data_->hasOption(xoMDIChildBorder))
            frameSkinning_ = false;
    } else if (auto* area = window->findChild<QMdiArea*>()) {
        mdiRole_ = mdFrame;
        if (TSkinManager* manager = SkinManager())
            manager->setMdiClient(area, window);
        hookMdiClient();
    }
    if (data_->OnBeforeSkinForm)
        data_->OnBeforeSkinForm(data_, window, TSkinManager::SkinClassName(window));
    // The palette is saved together with whether it was set on the window itself, so
    // restorePalette can return to an inherited palette. skinPalette_ records the skinned palette,
    // so later changes by the program can be detected.
    savedPalette_ = window->palette();
    savedOwnPalette_ = window->testAttribute(Qt::WA_SetPalette);
    paletteSaved_ = true;
    QPalette pal = savedPalette_;
    pal.setColor(QPalette::Window, data_->FaceColor());
    window->setPalette(pal);
    skinPalette_ = window->palette();
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this] {
        // Marked dead, so the destructor skips Unskin for a window that is already gone.
        state_ = fsDead;
        // A maximized MDI child that goes: the area may have maximized the
        // child it activated next, or be going itself.
        TSkinManager* manager = SkinManager();
        if (mdiRole_ == mdChild && showState_ == ssMaximized && manager && manager->state() != smClosing)
            manager->SetMDIMaximized(MdiChildMaximizedIn(qobject_cast<QMdiArea*>(manager->mdiClient())));
    });
    if (frameSkinning_) {
        if (QMenuBar* bar = menuBarOf(window); bar && !qobject_cast<QMdiSubWindow*>(window)) {
            realMenu_ = bar;
            // The menu strip is at least the font height plus 7: a 13-pixel font gives 20.
            menuHeight_ = std::max(bar->sizeHint().height(), QFontMetrics(bar->font()).height() + 7);
            menu_ = std::make_unique<TSkinnedMenu>(this, bar);
            menu_->BuildItems();
        }
        buildShortcuts();
        ReadSkinMetrics();
        fitMdiChildTop();
    } else {
        // Without frame skinning the form counts as skinned at once; Start then skips all resizing
        // and only skins the child controls.
        state_ = fsSkinned;
    }
}

TSkinnedForm::~TSkinnedForm()
{
    // An application-wide filter is present only while key tracking is on.
    if (keyTrack_ != ktNone)
        qApp->removeEventFilter(this);
    timer_.stop();
    // Unskin runs only for a live window that is not closing and only when something was changed
    // (frameless or palette).
    if (state_ != fsDead && window_ && state_ != fsClosing && (frameless_ || paletteSaved_))
        Unskin();
    // Controls outlive the form but are detached from it.
    for (TSkinControl* c : controls_)
        c->Form = nullptr;
    dropSystemMenu();
    // The QPointer reads null for a shortcut already deleted elsewhere, and deleting null does
    // nothing.
    for (const QPointer<QObject>& shortcut : std::as_const(shortcuts_))
        delete shortcut.data();
}

void TSkinnedForm::readStyle()
{
    QWidget* w = window_;
    const Qt::WindowFlags f = w->windowFlags();
    const Qt::WindowType type = w->windowType();
    const bool custom = f.testFlag(Qt::CustomizeWindowHint);
    TWindowStyle style;
    // A caption needs a framed, ordinary window; with CustomizeWindowHint it also needs
    // WindowTitleHint.
    style.caption = !f.testFlag(Qt::FramelessWindowHint) && type != Qt::Popup && type != Qt::ToolTip &&
                    type != Qt::SplashScreen && (!custom || f.testFlag(Qt::WindowTitleHint));
    // Equal minimum and maximum sizes make the window fixed, which below also removes the maximize
    // button.
    style.sizeable = w->minimumSize() != w->maximumSize() && !f.testFlag(Qt::MSWindowsFixedSizeDialogHint);
    dialogClass_ = qobject_cast<QMessageBox*>(w) != nullptr;
    style.dialogClass = dialogClass_;
    style.dialogFrame = qobject_cast<QDialog*>(w) != nullptr && !style.sizeable;
    borderKind_ = BorderKindOf(style);
    captionFlags_ = 0;
    const bool dialog = type == Qt::Dialog || type == Qt::Sheet;
    if (!custom) {
        // Without customizing, there is always a system menu, and maximize and minimize except for
        // dialogs: a Qt::Dialog gets only cfSysMenu.
        captionFlags_ = cfSysMenu | (dialog ? 0u : unsigned(cfMaximize | cfMinimize));
    } else {
        if (f.testFlag(Qt::WindowSystemMenuHint) || f.testFlag(Qt::WindowCloseButtonHint))
            captionFlags_ |= cfSysMenu;
        if (f.testFlag(Qt::WindowMaximizeButtonHint))
            captionFlags_ |= cfMaximize;
        if (f.testFlag(Qt::WindowMinimizeButtonHint))
            captionFlags_ |= cfMinimize;
        if (f.testFlag(Qt::WindowContextHelpButtonHint))
            captionFlags_ |= cfHelp;
    }
    if (!style.sizeable)
        captionFlags_ &= ~unsigned(cfMaximize);
    popup_ = IsPopupWindow(w);
    rightToLeft_ = w->layoutDirection() == Qt::RightToLeft;
    refreshShowState();
}

void TSkinnedForm::refreshShowState()
{
    if (!window_)
        return;
    const Qt::WindowStates s = window_->windowState();
    // Full screen counts as maximized.
    showState_ = s.testFlag(Qt::WindowMinimized)                                         ? ssMinimized
                 : (s.testFlag(Qt::WindowMaximized) || s.testFlag(Qt::WindowFullScreen)) ? ssMaximized
                                                                                         : ssNormal;
}

void TSkinnedForm::ReadSkinMetrics()
{
    // With no skin, the old metrics stay as they were.
    if (!data_ || data_->NoSkin())
        return;
    const TSkinModel& m = data_->model();
    borders_ = ReadBorderSizes(m, borderKind_);
    // A window without borders has no menu strip either.
    if (borderKind_ == bkNone)
        menuHeight_ = 0;
    // hot_ may point at a caption button, so it is cleared before the buttons are destroyed.
    hot_ = nullptr;
    buttons_.clear();
    for (const auto& e : m.CaptionButtons) {
        auto b = std::make_unique<TWinSysButton>(this, e.get());
        b->enabled = true;
        b->bitmap = e->Bitmap;
        b->frames = std::max(1, e->Frame);
        // Icon and system-menu buttons fall back to the window icon, as a single frame.
        if (e->Action == caSysMenu || e->Action == caIcon) {
            buildIcon();
            if (b->bitmap.isNull()) {
                b->bitmap = icon_;
                b->frames = 1;
            }
        }
        buttons_.push_back(std::move(b));
    }
}

void TSkinnedForm::buildIcon()
{
    icon_ = gdi::makeBitmap(kSmallIcon, kSmallIcon);
    icon_.fill(gdi::toQColor(kSkinTransparent));
    QIcon icon = window_ ? window_->windowIcon() : QIcon();
    // Falls back to the application icon; with neither, the icon stays fully transparent.
    if (icon.isNull())
        icon = QApplication::windowIcon();
    if (icon.isNull())
        return;
    // Keyed by the transparent colour, which only an exact match removes: the
    // icon's soft edges are made either fully its own colour or fully keyed,
    // never a blend with magenta.
    const QImage source = icon.pixmap(kSmallIcon, kSmallIcon)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32)
                              .scaled(kSmallIcon, kSmallIcon);
    constexpr int kOpaqueEnough = 128;
    for (int y = 0; y < kSmallIcon; ++y)
        for (int x = 0; x < kSmallIcon; ++x) {
            const QRgb c = source.pixel(x, y);
            // With the threshold at 128, a pixel of alpha 200 is copied as opaque and one of alpha
            // 100 stays keyed.
            if (qAlpha(c) >= kOpaqueEnough)
                icon_.setPixel(x, y, qRgb(qRed(c), qGreen(c), qBlue(c)));
        }
    // Buttons built earlier get the new icon; bitmaps the skin supplies are kept.
    for (auto& b : buttons_)
        if (b->isIcon() && b->element->Bitmap.isNull())
            b->bitmap = icon_;
}

void TSkinnedForm::Start()
{
    if (!window_ || !data_ || state_ == fsDead)
        return;
    // The window may have changed its state since it was attached.
    refreshShowState();
    buildIcon();
    if (state_ == fsNew && mdiRole_ == mdChild) {
        if (frameSkinning_ && borderKind_ != bkNone &&
            !window_->windowFlags().testFlag(Qt::FramelessWindowHint)) {
            state_ = fsLayingOut;
            const bool maximized = showState_ == ssMaximized;
            // A maximized child starts without a painted frame, and a minimized one is set up by
            // startMdiIconic instead of being resized.
            mdiFramed_ = !maximized;
            TSkinManager* manager = SkinManager();
            if (showState_ == ssMinimized) {
                startMdiIconic();
            } else {
                resizeForSkin();
            }
            if (maximized && manager) {
                manager->SetMDIMaximized(true);
                PostSkinMessage(manager->mdiClient(), SKINMSG_MDIREDRAW);
            } else if (showState_ == ssNormal) {
                SetFrameRegion();
            }
            // window_ is checked again because the window can be gone after these calls.
            if (!window_)
                return;
        }
        refreshMdiChildActive();
    } else if (state_ == fsNew) {
        if (borderKind_ != bkNone && !window_->windowFlags().testFlag(Qt::FramelessWindowHint) &&
            showState_ != ssMinimized) {
            state_ = fsLayingOut;
            resizeForSkin();
            if (showState_ == ssNormal)
                SetFrameRegion();
            else
                FrameChanged();
        }
    }
    // Child controls and the skin callbacks run before the state becomes fsSkinned; the timer
    // starts last.
    SkinChildControls(window_, this, data_);
    rehookMdiClient();
    SendSkinMessage(window_, SKINMSG_NOTIFY, 0, kSkinQueryAnswer);
    if (data_->OnAfterSkinForm)
        data_->OnAfterSkinForm(data_, window_, TSkinManager::SkinClassName(window_));
    state_ = fsSkinned;
    holdLeastSize();
    if (!window_)
        return;
    timer_.start();
    window_->update();
}

void TSkinnedForm::resizeForSkin()
{
    QWidget* w = window_;
    // An MDI child's size holds its own frame, which goes.
    const QSize client = mdiRole_ == mdChild ? w->contentsRect().size() : w->size();
    const QPoint pos = w->frameGeometry().topLeft();
    const bool visible = w->isVisible();
    const Qt::WindowStates states = w->windowState();
    if (mdiRole_ == mdChild)
        mdiLeast_ = w->minimumSizeHint();
    savedFlags_ = w->windowFlags();
    savedMargins_ = w->contentsMargins();
    savedTracking_ = w->hasMouseTracking();
    setFlags(savedFlags_ | Qt::FramelessWindowHint);
    frameless_ = true;
    if (realMenu_) {
        realMenu_->hide();
    }
    const bool bare = mdiChildBare();
    // Example: a 300 by 200 client with borders of 4, 4, 30 (top) and 4 and a 20-pixel menu gives
    // 308 by 254.
    int width = client.width() + (bare ? 0 : borders_.left + borders_.right);
    const int height = client.height() + (bare ? 0 : borders_.top + borders_.bottom + menuHeight_);
    // A dialog whose caption text is wider than it grows to the text; the
    // growth goes into the margins, half on each side, so that a layout
    // (a message box fixes its own size from it) keeps it.
    widening_ = 0;
    widenedWidth_ = 0;
    if (dialogClass_) {
        const QFontMetrics fm(data_->CaptionFont());
        const TSkinItemTitle& t = data_->model().Title;
        const int text = fm.horizontalAdvance(QStringLiteral("  ") + w->windowTitle() + QStringLiteral(" ")) +
                         t.TXTBackleft + t.TXTBackRight;
        // Example: a 400-pixel caption text against 308 gives a widening of 92, which
        // applyFrameMargins splits 46 and 46.
        widening_ = std::max(0, text - width);
        width += widening_;
        widenedWidth_ = widening_ > 0 ? width : 0;
    }
    applyFrameMargins();
    // The frame is the margins just added; children placed by hand move by that amount, since a
    // layout does not move them.
    const QMargins frame = w->contentsMargins() - savedMargins_;
    if (mdiRole_ != mdChild)
        shiftHandPlaced(QPoint(frame.left(), frame.top()));
    w->setMouseTracking(true);
    if (!bare)
        w->resize(width, height);
    // Run after the resize in case a layout has shrunk the window below the widened width.
    keepWidened();
    w->move(pos);
    // Changing the flags can hide the window, so it is shown again in its old state.
    if (visible && !w->isVisible()) {
        w->setWindowState(states);
        w->show();
    }
}

void TSkinnedForm::applyFrameMargins()
{
    QWidget* w = window_;
    if (!w || !frameless_)
        return;
    holdLeastSize();
    // Minimized, an MDI child keeps the area's frame and its margins.
    if (mdiIconic_)
        return;
    // An MDI child, frameless, has no margins of its own.
    const QMargins base = mdiRole_ == mdChild ? QMargins() : savedMargins_;
    if (mdiChildBare()) {
        w->setContentsMargins(base);
        return;
    }
    // An odd widening puts the extra pixel on the right: 93 gives 46 on the left and 47 on the
    // right.
    const QMargins frame(borders_.left + widening_ / 2, borders_.top + menuHeight_,
                         borders_.right + widening_ - widening_ / 2, borders_.bottom);
    w->setContentsMargins(base + frame);
}

void TSkinnedForm::DropMdiFrame()
{
    if (!window_ || mdiRole_ != mdChild || !frameSkinning_ || !frameless_)
        return;
    // The mask is cleared and regionSize_ reset, so the next SetFrameRegion recomputes the region.
    if (regionSet_)
        window_->clearMask();
    regionSet_ = false;
    regionSize_ = QSize();
    // A maximized child fills the area without a painted frame.
    if (window_->isMaximized() && mdiFramed_) {
        mdiFramed_ = false;
        hot_ = nullptr;
        applyFrameMargins();
    }
    window_->update();
}

void TSkinnedForm::RestoreMdiFrame()
{
    if (!window_ || mdiRole_ != mdChild || !frameSkinning_ || !frameless_)
        return;
    mdiFramed_ = true;
    if (window_->isMaximized())
        window_->showNormal();
    // window_ is checked again after showNormal before the margins are touched.
    if (!window_)
        return;
    showState_ = ssNormal;
    applyFrameMargins();
    regionSize_ = QSize();
    SetFrameRegion();
    // When no region was set, the frame is still repainted.
    if (!regionSet_)
        FrameChanged();
}

void TSkinnedForm::keepWidened()
{
    QWidget* w = window_;
    if (!w || widenedWidth_ <= 0 || w->width() >= widenedWidth_)
        return;
    // A fixed-width window needs setFixedWidth, because a resize cannot go past its maximum.
    if (w->minimumWidth() == w->maximumWidth())
        w->setFixedWidth(widenedWidth_);
    else
        w->resize(widenedWidth_, w->height());
}

void TSkinnedForm::setFlags(Qt::WindowFlags flags)
{
    QWidget* w = window_;
    // An MDI sub-window takes its flags directly.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        sub->setWindowFlags(flags);
        return;
    }
    QWindow* handle = w->windowHandle();
    if (!w->isVisible() || !handle) {
        w->setWindowFlags(flags);
        return;
    }
    // Changing the flags of a shown widget hides it, which ends a dialog's
    // exec(): the window system is told directly instead.
    w->overrideWindowFlags(flags);
    handle->setFlags(flags);
}

void TSkinnedForm::shiftHandPlaced(QPoint delta)
{
    if (!window_ || delta.isNull())
        return;
    const QLayout* layout = window_->layout();
    for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only children that are neither windows, the real menu bar, nor managed by the layout are
        // moved.
        if (child->isWindow() || child == realMenu_ || (layout && layout->indexOf(child) >= 0) ||
            (layout && layout->menuBar() == child))
            continue;
        child->move(child->pos() + delta);
    }
    // The total shift is kept, so restoreWindow can undo it with -childShift_.
    childShift_ += delta;
}

void TSkinnedForm::FrameChanged()
{
    if (window_)
        window_->update();
}

TSkinSet* TSkinnedForm::data() const
{
    return data_;
}

void TSkinnedForm::Unskin()
{
    EndKeyTracking(true);
    timer_.stop();
    if (data_)
        data_->HideButtonHint();
    dropSystemMenu();
    hot_ = nullptr;
    std::vector<TSkinControl*> controls;
    // The list is emptied first, and each control is detached from the form before it is unskinned
    // and released.
    controls.swap(controls_);
    for (TSkinControl* c : controls) {
        c->Form = nullptr;
        c->Unskin();
        c->Release();
    }
    releaseShortcuts();
    unhookMdiClient();
    if (!window_)
        return;
    window_->removeEventFilter(this);
    // The palette is left alone while the window is closing.
    if (paletteSaved_ && state_ != fsClosing)
        restorePalette();
    paletteSaved_ = false;
    if (menu_) {
        menu_->RestoreMenu();
        // A drop-down of the bar may still be open further up the stack.
        if (menuTracking_)
            retiredMenu_ = std::move(menu_);
        menu_.reset();
    }
    restoreWindow();
    // Back to fsNew, so a later Start can apply the skin again.
    state_ = fsNew;
}

Qt::WindowFlags TSkinnedForm::ownFlags() const
{
    // A frameless sub-window keeps no title hints: those it had stand.
    if (mdiRole_ == mdChild)
        return savedFlags_;
    // The window's flags as the program left them, without the frameless
    // hint the skinner gave it.
    return (window_->windowFlags() & ~Qt::FramelessWindowHint) | (savedFlags_ & Qt::FramelessWindowHint);
}

void TSkinnedForm::restorePalette()
{
    QWidget* w = window_;
    if (w->palette() == skinPalette_) {
        // Unchanged since skinning: the saved palette comes back if the window had its own,
        // otherwise the default palette.
        w->setPalette(savedOwnPalette_ ? savedPalette_ : QPalette());
        return;
    }
    // Changed by the program meanwhile: its changes stay, and the window
    // colour goes back unless it set that too.
    QPalette pal = w->palette();
    // Each colour group is checked on its own.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        if (pal.brush(group, QPalette::Window) == skinPalette_.brush(group, QPalette::Window))
            pal.setBrush(group, QPalette::Window, savedPalette_.brush(group, QPalette::Window));
    w->setPalette(pal);
}

void TSkinnedForm::restoreWindow()
{
    QWidget* w = window_;
    if (regionSet_)
        w->clearMask();
    regionSet_ = false;
    releaseLeastSize();
    if (!frameless_)
        return;
    frameless_ = false;
    const bool visible = w->isVisible();
    const Qt::WindowStates states = w->windowState();
    const QPoint pos = w->pos();
    // The client size is the window less the borders, menu and widening: 400 by 254 gives back 300
    // by 200 with the borders from the earlier example.
    QSize client = mdiChildBare() ? w->size()
                                  : QSize(w->width() - borders_.left - borders_.right - widening_,
                                          w->height() - borders_.top - borders_.bottom - menuHeight_);
    widening_ = 0;
    widenedWidth_ = 0;
    // A minimized MDI child already has its own flags and the area's size.
    const bool iconic = mdiIconic_;
    mdiIconic_ = false;
    if (!iconic)
        setFlags(ownFlags());
    if (mdiRole_ == mdChild) {
        // The sub-window sets its own margins; its frame comes back around the client.
        client +=
            QSize(savedMargins_.left() + savedMargins_.right(), savedMargins_.top() + savedMargins_.bottom());
        mdiFramed_ = false;
    } else {
        w->setContentsMargins(savedMargins_);
    }
    shiftHandPlaced(-childShift_);
    w->setMouseTracking(savedTracking_);
    if (cursorSet_)
        w->unsetCursor();
    cursorSet_ = false;
    // A closing or maximized window, or a minimized child, is not resized.
    if (state_ != fsClosing && !(states & Qt::WindowMaximized) && !iconic) {
        w->resize(client);
        w->move(pos);
    }
    // A minimized child is fitted on restore by the difference between its own frame margins and
    // the skin frame.
    if (state_ != fsClosing && iconic && mdiRole_ == mdChild)
        fitOwnFrameWhenRestored(QSize(
            savedMargins_.left() + savedMargins_.right() - borders_.left - borders_.right,
            savedMargins_.top() + savedMargins_.bottom() - borders_.top - borders_.bottom - menuHeight_));
    if (visible && !w->isVisible()) {
        w->setWindowState(states);
        w->show();
    }
}

void TSkinnedForm::ReleaseCaptionButtons()
{
    // hot_ is cleared only when it is a caption button, because those are owned by buttons_.
    if (dynamic_cast<TWinSysButton*>(hot_))
        hot_ = nullptr;
    buttons_.clear();
}

void TSkinnedForm::DataGone()
{
    timer_.stop();
    hot_ = nullptr;
    buttons_.clear();
    for (TSkinControl* c : controls_)
        c->Data = nullptr;
    // Every pointer to the skin set is dropped, on the form and on its controls.
    data_ = nullptr;
    // The window may be going as well (the data is often its child): the
    // manager restores it after the current event.
}

void TSkinnedForm::SkinChanged()
{
    if (!data_)
        return;
    state_ = fsChangingSkin;
    if (window_) {
        QPalette pal = window_->palette();
        pal.setColor(QPalette::Window, data_->FaceColor());
        window_->setPalette(pal);
        skinPalette_ = window_->palette();
    }
    for (TSkinControl* c : controls_)
        c->SkinChanged();
    if (frameSkinning_ && window_) {
        const TFrameBorders old = borders_;
        const int oldMenuHeight = menuHeight_;
        ReadSkinMetrics();
        if (mdiRole_ == mdChild && borderKind_ != bkNone) {
            // The strip under an MDI child's caption follows the new top border.
            menuHeight_ = 0;
            fitMdiChildTop();
        }
        // Example: a top border going from 30 to 24 with an unchanged menu gives a top delta of
        // -6, and the window shrinks by 6.
        const QMargins delta(borders_.left - old.left, borders_.top - old.top + menuHeight_ - oldMenuHeight,
                             borders_.right - old.right, borders_.bottom - old.bottom);
        if (frameless_ && mdiRole_ == mdChild && (!mdiFramed_ || mdiIconic_ || showState_ != ssNormal)) {
            // Maximized or minimized, the area keeps the child's normal size
            // with the old frame: it grows once it is back to normal.
            pendingGrowth_ += QSize(delta.left() + delta.right(), delta.top() + delta.bottom());
            applyFrameMargins();
        } else if (frameless_) {
            window_->setContentsMargins(window_->contentsMargins() + delta);
            shiftHandPlaced(QPoint(delta.left(), delta.top()));
            window_->resize(window_->width() + delta.left() + delta.right(),
                            window_->height() + delta.top() + delta.bottom());
        }
        SetFrameRegion();
    }
    SendSkinMessage(window_, SKINMSG_NOTIFY, 0, kSkinQueryAnswer);
    if (data_->OnAfterSkinForm)
        data_->OnAfterSkinForm(data_, window_, TSkinManager::SkinClassName(window_));
    state_ = fsSkinned;
    holdLeastSize();
    if (window_)
        window_->update();
}

void TSkinnedForm::AddSkinControl(TSkinControl* control)
{
    // Adding the same control twice has no effect.
    if (std::find(controls_.begin(), controls_.end(), control) == controls_.end())
        controls_.push_back(control);
}

void TSkinnedForm::RemoveSkinControl(TSkinControl* control)
{
    std::erase(controls_, control);
}

TSkinControl* TSkinnedForm::FindSkinControl(const QWidget* control) const
{
    for (TSkinControl* c : controls_)
        if (c->Handle == control)
            return c;
    return nullptr;
}

void TSkinnedForm::onTimer()
{
    // Nothing is tracked while a menu is open or no frame object is hot.
    if (menuTracking_ || !window_ || !hot_ || !data_)
        return;
    const QPoint p = window_->mapFromGlobal(QCursor::pos());
    // A cursor that left without a leave event still ends the hot state here.
    if (!hot_->rect.toQRect().contains(p)) {
        hot_->MouseLeave();
        hintTime_ = 0;
        return;
    }
    auto* b = dynamic_cast<TWinSysButton*>(hot_);
    if (!b)
        return;
    hintTime_ += kTimerMs;
    const QString hint = CaptionButtonHint(b->element->Action);
    if (hint.isEmpty())
        return;
    // At 250 ms ticks, the hint shows from 1000 ms to just under 3500 ms, that is from the 4th
    // tick through the 13th, 24 pixels below the cursor; hintTime_ resets only when the cursor
    // leaves.
    if (hintTime_ >= 2 * kHintPauseMs && hintTime_ < 2 * kHintPauseMs + kHintHidePauseMs)
        data_->ShowButtonHint(QRect(QCursor::pos() + QPoint(0, 24), QSize()), hint);
    else
        data_->HideButtonHint();
}

std::unique_ptr<TSkinner> CreateFormSkinner(QWidget* window, TSkinSet* data)
{
    // The window and skin set are passed through unchanged to the TSkinnedForm constructor.
    return std::make_unique<TSkinnedForm>(window, data);
}

} // namespace skin
