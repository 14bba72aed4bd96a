// The skinned form in a multiple-document window: the MDI area of a frame,
// the states of an MDI child and its events.

#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"
#include "skin/skinned_menu.h"

#include <QChildEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <memory>

namespace skin
{

bool TSkinnedForm::MdiChildMaximizedIn(const QMdiArea* area)
{
    if (!area)
        return false;
    const QList<QMdiSubWindow*> children = area->subWindowList();
    return std::any_of(children.begin(), children.end(), [](const QMdiSubWindow* s) {
        return s->isVisible() && s->isMaximized() && !s->isMinimized();
    });
}

QMdiArea* TSkinnedForm::mdiClient() const
{
    return qobject_cast<QMdiArea*>(mdiArea_.data());
}

void TSkinnedForm::hookMdiClient()
{
    if (mdiRole_ != mdFrame || !window_ || !data_)
        return;
    auto* area = window_->findChild<QMdiArea*>();
    if (!area)
        return;
    mdiArea_ = area;
    mdiViewport_ = area->viewport();
    menuUpdateFirst_ = data_->MenuUpdate();
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    // Another child active: the caption and bar follow it.
    connect(area, &QMdiArea::subWindowActivated, this, [this] {
        if (window_)
            window_->update();
    });
    removeMdiScrollBars();
}

void TSkinnedForm::rehookMdiClient()
{
    // The area's own control skinner answers its events without passing
    // them on: the area's watch goes in front of it.
    if (mdiArea_)
        mdiArea_->installEventFilter(this);
    if (mdiViewport_)
        mdiViewport_->installEventFilter(this);
}

void TSkinnedForm::unhookMdiClient()
{
    QMdiArea* area = mdiClient();
    if (mdiViewport_)
        mdiViewport_->removeEventFilter(this);
    mdiArea_ = nullptr;
    mdiViewport_ = nullptr;
    if (!area)
        return;
    area->removeEventFilter(this);
    disconnect(area, &QMdiArea::subWindowActivated, this, nullptr);
    if (scrollPoliciesSaved_) {
        area->setHorizontalScrollBarPolicy(savedHPolicy_);
        area->setVerticalScrollBarPolicy(savedVPolicy_);
    }
    scrollPoliciesSaved_ = false;
}

void TSkinnedForm::removeMdiScrollBars()
{
    QMdiArea* area = mdiClient();
    if (!area || !data_ || data_->hasOption(xoMDIScrollbar))
        return;
    const Qt::ScrollBarPolicy h = area->horizontalScrollBarPolicy();
    const Qt::ScrollBarPolicy v = area->verticalScrollBarPolicy();
    if (h == Qt::ScrollBarAlwaysOff && v == Qt::ScrollBarAlwaysOff)
        return;
    // What the program asked for comes back at restore.
    if (h != Qt::ScrollBarAlwaysOff)
        savedHPolicy_ = h;
    if (v != Qt::ScrollBarAlwaysOff)
        savedVPolicy_ = v;
    scrollPoliciesSaved_ = true;
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool TSkinnedForm::mdiClientEvent(QObject* watched, QEvent* event)
{
    if (watched == mdiArea_) {
        if (const TSkinMessage* m = AsSkinMessage(event); m && m->Msg == SKINMSG_MDIREDRAW) {
            if (window_)
                window_->repaint();
            return true;
        }
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::Show:
            removeMdiScrollBars();
            break;
        default:
            break;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // Child windows keep the frame's menu bar as it is while they live.
        if (qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()) && data_)
            data_->setMenuUpdate(false);
        break;
    case QEvent::ChildRemoved:
        // Looked at once the area has let the child go.
        if (!mdiGoneQueued_) {
            mdiGoneQueued_ = true;
            QMetaObject::invokeMethod(this, &TSkinnedForm::mdiChildGone, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

void TSkinnedForm::mdiChildGone()
{
    mdiGoneQueued_ = false;
    QMdiArea* area = mdiClient();
    if (!area || !window_ || !data_)
        return;
    if (TSkinManager* manager = SkinManager())
        manager->SetMDIMaximized(MdiChildMaximizedIn(area));
    if (!window_ || !data_)
        return;
    // The child's title and buttons go from the caption and the bar.
    window_->update();
    if (area->currentSubWindow())
        return;
    data_->setMenuUpdate(menuUpdateFirst_);
    if (menu_) {
        menuReloadPending_ = true;
        reloadMenuIfDue();
    }
}

void TSkinnedForm::checkMenuBar()
{
    menuBarCheckQueued_ = false;
    if (!window_ || !menu_ || !frameSkinning_)
        return;
    auto* main = qobject_cast<QMainWindow*>(window_.data());
    QMenuBar* bar = main ? qobject_cast<QMenuBar*>(main->menuWidget())
                         : window_->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar || bar == menu_->menu())
        return;
    if (menuTracking_) {
        // A drop-down of the old bar is open: once it closes.
        menuBarChanged_ = true;
        return;
    }
    if (dynamic_cast<TMenuBtn*>(hot_))
        hot_ = nullptr;
    realMenu_ = bar;
    menu_->SetMenu(bar);
    buildShortcuts();
    window_->update();
}

void TSkinnedForm::refreshMdiChildActive()
{
    const auto* sub = qobject_cast<const QMdiSubWindow*>(window_.data());
    if (!sub)
        return;
    const bool active = sub->windowState().testFlag(Qt::WindowActive) && sub->isActiveWindow();
    if (active != active_)
        NcActivate(active);
}

void TSkinnedForm::setMdiIconic(bool on)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(window_.data());
    if (!sub || on == mdiIconic_ || !frameless_)
        return;
    const QScopedValueRollback<bool> switching(mdiSwitching_, true);
    const QPointer<QMdiSubWindow> guard(sub);
    mdiIconic_ = on;
    hot_ = nullptr;
    if (on) {
        // Before the child handles its minimizing: the area then sizes and
        // places it by its own title bar, and keeps the program's own
        // minimum to give back, not the one held.
        releaseLeastSize();
        const Qt::WindowStates states = sub->windowState();
        const QSize normal = sub->size();
        sub->setWindowFlags(savedFlags_);
        if (!guard)
            return;
        // Its own frame may have made it larger: the area is to give back
        // the size it had.
        if (sub->size() != normal)
            sub->resize(normal);
        // Reparenting drops the minimized bit of a maximized child.
        if (sub->windowState() != states)
            sub->setWindowState(states);
        sub->show();
        return;
    }
    const Qt::WindowStates states = sub->windowState();
    // Skinned while minimized: its least size in the area's frame, once out.
    if (mdiLeast_.isEmpty() && !sub->isMinimized())
        mdiLeast_ = sub->minimumSizeHint();
    sub->setWindowFlags(savedFlags_ | Qt::FramelessWindowHint);
    if (!guard)
        return;
    sub->setWindowState(states);
    sub->show();
}

void TSkinnedForm::fitOwnFrameWhenRestored(QSize growth)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(window_.data());
    if (!sub || growth.isNull())
        return;
    // The area gives the child back the size it had with the skin's frame:
    // once back to normal, its own frame goes around the same client.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                          [sub, growth, connection](Qt::WindowStates, Qt::WindowStates now) {
                              if (now & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
                                  return;
                              QObject::disconnect(*connection);
                              // Skinned again meanwhile: the skin's frame is its.
                              if (SendSkinMessage(sub, SKINMSG_ISSKINNED) == 0)
                                  sub->resize(sub->size() + growth);
                          });
}

void TSkinnedForm::startMdiIconic()
{
    QWidget* w = window_;
    savedFlags_ = w->windowFlags();
    savedMargins_ = w->contentsMargins();
    savedTracking_ = w->hasMouseTracking();
    w->setMouseTracking(true);
    frameless_ = true;
    mdiFramed_ = true;
    mdiIconic_ = true;
}

void TSkinnedForm::fitMdiChildTop()
{
    if (mdiRole_ != mdChild || !frameSkinning_ || borderKind_ == bkNone || !window_)
        return;
    QStyleOptionTitleBar option;
    option.initFrom(window_);
    const QStyle* style = window_->style();
    const int system = style->pixelMetric(QStyle::PM_TitleBarHeight, &option, window_) +
                       style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window_);
    if (borders_.top < system)
        menuHeight_ = system - borders_.top;
}

bool TSkinnedForm::shownStateChanged(const QEvent* event) const
{
    constexpr Qt::WindowStates shown = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    const Qt::WindowStates old = static_cast<const QWindowStateChangeEvent*>(event)->oldState();
    return window_ && ((old ^ window_->windowState()) & shown) != 0;
}

bool TSkinnedForm::mdiChildLayout()
{
    // Laying itself out, the sub-window would set a frameless window's
    // margins (none) over the frame's, which go back at once: each change
    // tells the area the child was resized, and the area no longer keeps
    // its children tiled as it is resized itself. A framed child's layout
    // alone does the work, and the child holds its contents' least size.
    if (!mdiFramed_ || mdiIconic_)
        return false;
    if (QLayout* layout = window_->layout(); layout && window_->isVisible())
        layout->activate();
    holdLeastSize();
    return true;
}

bool TSkinnedForm::mdiChildEvent(QEvent* event)
{
    painting_ = true;
    static_cast<QObject*>(window_.data())->event(event);
    painting_ = false;
    if (!window_)
        return true;
    // Made active or inactive only: the area may be carrying the maximized
    // state to the child it activates, which it looks for afterwards.
    if (event->type() == QEvent::WindowStateChange && !shownStateChanged(event)) {
        refreshMdiChildActive();
        applyFrameMargins();
        return true;
    }
    if (event->type() == QEvent::WindowStateChange) {
        refreshShowState();
        setMdiIconic(showState_ == ssMinimized);
        if (!window_)
            return true;
        if (mdiIconic_)
            iconicMinimum_ = window_->minimumSize();
        refreshMdiChildActive();
        TSkinManager* manager = SkinManager();
        // Minimized from maximized too: the flag follows the area's children.
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(window_.data()); manager && sub)
            manager->SetMDIMaximized(MdiChildMaximizedIn(sub->mdiArea()));
        if (!window_)
            return true;
        // The flag was already set or cleared by another child.
        if (showState_ == ssMaximized && mdiFramed_)
            DropMdiFrame();
        else if (showState_ == ssNormal && !mdiFramed_ && !(manager && manager->mdiMaximized()))
            RestoreMdiFrame();
        // Back to normal after a skin change: the new frame around the same client.
        if (showState_ == ssNormal && mdiFramed_ && !mdiIconic_ && !pendingGrowth_.isNull()) {
            const QSize growth = pendingGrowth_;
            pendingGrowth_ = QSize(0, 0);
            window_->resize(window_->size() + growth);
            if (!window_)
                return true;
        }
        // The frame's caption and bar show the children's states.
        if (manager)
            if (QWidget* frame = manager->mdiFrame())
                frame->update();
    }
    // The sub-window sets its own margins whenever it lays itself out.
    applyFrameMargins();
    if (event->type() == QEvent::Resize)
        frameTheHint();
    if (!window_)
        return true;
    if (event->type() == QEvent::Resize && mdiFramed_ && state_ != fsLayingOut) {
        refreshShowState();
        if (showState_ == ssNormal)
            SetFrameRegion();
    }
    return true;
}

} // namespace skin
