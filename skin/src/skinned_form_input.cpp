// The skinned form's input: hit tests, the mouse on the frame, caption
// actions, the menu bar's keys and the window's events.

#include "skin/skinned_form.h"

#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QWindow>

namespace skin
{

namespace
{

// Maps a frame hit-test code to the window edges that a resize drags. Any code other than the
// eight border codes, HTCAPTION for one, gives an empty set, which NcLButtonDown reads as "not a
// resize". For example, HTTOPRIGHT gives TopEdge | RightEdge.
Qt::Edges edgesOf(int hit)
{
    switch (hit) {
    case HTLEFT:
        return Qt::LeftEdge;
    case HTRIGHT:
        return Qt::RightEdge;
    case HTTOP:
        return Qt::TopEdge;
    case HTBOTTOM:
        return Qt::BottomEdge;
    case HTTOPLEFT:
        return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT:
        return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

// Opposite edges and corners share one shape: top-left and bottom-right take the falling diagonal,
// top-right and bottom-left the rising one. Every other code gives the arrow, which setFrameCursor
// treats as a request to restore the window's own cursor.
Qt::CursorShape cursorOf(int hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM:
        return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

// FrameHitTest classifies the point against the window size, borders and menu height. It is
// allowed resize edges only for a sizeable border in the normal show state. SkinHitTest then
// refines that first code with the same borders and menu height.
int TSkinnedForm::HitTest(QPoint p) const
{
    if (!window_)
        return HTNOWHERE;
    const int previous = FrameHitTest(p, window_->size(), borders_, menuHeight_,
                                      borderKind_ == bkSizeable && showState_ == ssNormal);
    return SkinHitTest(previous, p, borders_, menuHeight_);
}

// The timer runs only while the frame is active. The update schedules a repaint, and eventFilter's
// Paint case then draws the frame in its new look.
void TSkinnedForm::NcActivate(bool active)
{
    active_ = active;
    if (active)
        timer_.start();
    else
        timer_.stop();
    if (window_)
        window_->update();
}

// Caption buttons are checked before menu items, so a button wins where both cover the point. A
// button counts only if it is visible, has a non-negative action and its rect holds p. Without a
// menu the result is null.
TNCObject* TSkinnedForm::ObjectAt(QPoint p) const
{
    for (const auto& b : buttons_)
        if (b->visible && b->element->Action >= 0 && b->rect.toQRect().contains(p))
            return b.get();
    return menu_ ? menu_->ItemAtPoint(p) : nullptr;
}

// An inactive frame tracks no hover. MouseLeave goes to the hot object only when nothing is under
// the point; moving onto another object calls just that object's MouseEnter.
void TSkinnedForm::NcMouseMove(QPoint p)
{
    if (!active_)
        return;
    TNCObject* o = ObjectAt(p);
    if (o) {
        o->MouseEnter();
        return;
    }
    if (hot_)
        hot_->MouseLeave();
}

// Objects under the point come before hit-testing. Pressing one on an inactive window activates
// the window first. A menu button opens its menu, and if it is still hot_ afterwards it gets
// MouseLeave.
void TSkinnedForm::NcLButtonDown(QPoint p)
{
    if (data_)
        data_->HideButtonHint();
    if (TNCObject* o = ObjectAt(p)) {
        if (!active_ && window_)
            window_->activateWindow();
        o->MouseDown();
        if (auto* item = dynamic_cast<TMenuBtn*>(o)) {
            menu_->OpenMenuItem(item);
            if (hot_ == item)
                item->MouseLeave();
        }
        return;
    }
    int hit = HitTest(p);
    if (showState_ == ssMaximized && active_ && hit == HTCAPTION)
        hit = HTMENU; // a maximized window does not move
    // A caption press only arms a drag: mouseEvent starts moving once the pointer passes the drag
    // distance from pressPoint_. Clearing movingByHand_ lets that move try the window system
    // first.
    if (hit == HTCAPTION) {
        captionPressed_ = true;
        movingByHand_ = false;
        pressPoint_ = p;
    } else if (const Qt::Edges edges = edgesOf(hit); edges && window_) {
        // An MDI child never asks for a system resize. When there is no handle, or
        // startSystemResize refuses, the form resizes by hand from the press point in global
        // coordinates.
        QWindow* handle = mdiRole_ == mdChild ? nullptr : window_->windowHandle();
        if (!handle || !handle->startSystemResize(edges))
            BeginSizeByHand(edges, window_->mapToGlobal(p));
    }
}

// The drag flags are cleared on every release. The action runs only for a hot system button in
// state 2, and only if the release is still over its rect, so sliding off the button before
// letting go runs nothing.
void TSkinnedForm::NcLButtonUp(QPoint p)
{
    if (data_)
        data_->HideButtonHint();
    captionPressed_ = false;
    movingByHand_ = false;
    auto* button = dynamic_cast<TWinSysButton*>(hot_);
    if (!button || button->state != 2)
        return;
    button->MouseUp();
    // The release of a double click that closed the window does no more.
    if (button->rect.toQRect().contains(p) && lastPress_ != iconClosedBy_)
        DoAction(button->element->Action, p);
}

// Clearing captionPressed_ keeps later moves from dragging. A double click on the icon button
// closes through closeFromIcon. On the caption, a maximized or minimized window restores; a normal
// one maximizes only when captionFlags_ allow it.
void TSkinnedForm::NcLButtonDblClk(QPoint p)
{
    captionPressed_ = false;
    if (auto* b = dynamic_cast<TWinSysButton*>(ObjectAt(p)); b && b->isIcon()) {
        closeFromIcon();
        return;
    }
    if (HitTest(p) != HTCAPTION)
        return;
    if (showState_ != ssNormal)
        SysCommand(SC_RESTORE);
    else if (captionFlags_ & cfMaximize)
        SysCommand(SC_MAXIMIZE);
}

void TSkinnedForm::NcRButtonDown(QPoint p)
{
    if (data_)
        data_->HideButtonHint();
    // An MDI child's caption opens no system menu.
    if (HitTest(p) == HTCAPTION && window_ && mdiRole_ != mdChild)
        ShowSystemMenu(window_->mapToGlobal(p));
}

// enabled comes from the first visible button carrying this action, and an action with no visible
// button counts as enabled; only the maximize and minimize cases check it. Both toggle between
// restore and the command according to showState_. The MDI cases act on the active subwindow of
// the first QMdiArea found under the window and do nothing without one. Unknown actions are posted
// to the window as SKINMSG_CUSTOMBUTTON, with the action as the first parameter.
void TSkinnedForm::DoAction(int action, QPoint p)
{
    QMdiArea* area = window_ ? window_->findChild<QMdiArea*>() : nullptr;
    QMdiSubWindow* child = area ? area->activeSubWindow() : nullptr;
    const bool enabled = [&] {
        for (const auto& b : buttons_)
            if (b->element->Action == action && b->visible)
                return b->enabled;
        return true;
    }();
    switch (action) {
    case caClose:
        timer_.stop();
        SysCommand(SC_CLOSE);
        break;
    case caMaximize:
    case caMaximize2:
        if (enabled)
            SysCommand(showState_ == ssMaximized ? SC_RESTORE : SC_MAXIMIZE);
        break;
    case caMinimize:
    case caMinimize2:
        if (enabled)
            SysCommand(showState_ == ssMinimized ? SC_RESTORE : SC_MINIMIZE);
        break;
    case caSysMenu:
    case caIcon:
    case caIconMenu:
        if (window_)
            ShowSystemMenu(window_->mapToGlobal(p + QPoint(1, 1)), true);
        break;
    case caHelp:
        SysCommand(SC_CONTEXTHELP);
        break;
    case caMdiMinimize:
    case caMdiMinimize2:
        if (child)
            child->showMinimized();
        break;
    case caMdiRestore:
    case caMdiRestore2:
        if (child)
            child->showNormal();
        break;
    case caMdiClose:
    case caMdiClose2:
        if (child)
            child->close();
        break;
    default:
        PostSkinMessage(window_, SKINMSG_CUSTOMBUTTON, action, 0);
        break;
    }
}

void TSkinnedForm::setFrameCursor(Qt::CursorShape shape)
{
    // Only the resize edges change the cursor; the window's own comes back elsewhere.
    if (shape != Qt::ArrowCursor) {
        // cursorSet_ records the override, so unsetCursor runs once when the pointer leaves the
        // edges rather than on every move over the caption or client area.
        window_->setCursor(shape);
        cursorSet_ = true;
    } else if (cursorSet_) {
        window_->unsetCursor();
        cursorSet_ = false;
    }
}

// Returns true when the event was taken as frame input, and false to pass it on to the window.
// While keyTrack_ is active the frame takes no mouse input. inFrame means p lies outside the
// client rect computed from the whole window rect.
bool TSkinnedForm::mouseEvent(QMouseEvent* e)
{
    if (keyTrack_ != ktNone)
        return false;
    const QPoint p = e->position().toPoint();
    // A minimized window is all frame.
    const bool inFrame =
        showState_ == ssMinimized ||
        !ClientRectFor({0, 0, window_->width(), window_->height()}, borders_, menuHeight_, false)
             .toQRect()
             .contains(p);
    switch (e->type()) {
    case QEvent::MouseMove:
        // A resize by hand goes on while the left button is held. A move without the button ends
        // the resize, and the move is then handled as an ordinary one.
        if (resizeEdges_) {
            if (e->buttons() & Qt::LeftButton) {
                resizeByHand(e->globalPosition().toPoint());
                return true;
            }
            resizeEdges_ = {};
        }
        if (captionPressed_ && (e->buttons() & Qt::LeftButton)) {
            // The threshold is a Manhattan distance. With a drag distance of 10, moving 4 right
            // and 7 down (11) starts the move, while 3 and 5 (8) does not. Once movingByHand_ is
            // set, later moves skip the system move and shift the window by the pointer's travel
            // from pressPoint_, through movedByHand.
            if ((p - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
                // An MDI child moves inside its area by hand, and so does a
                // window the window system does not move.
                QWindow* handle = mdiRole_ == mdChild || movingByHand_ ? nullptr : window_->windowHandle();
                if (handle && handle->startSystemMove()) {
                    captionPressed_ = false;
                    return true;
                }
                movingByHand_ = true;
                window_->move(movedByHand(window_->pos() + p - pressPoint_, pressPoint_));
            }
            // Returning true below the threshold keeps the armed press from reaching the window.
            return true;
        }
        // Moving into the client area drops hover and the edge cursor and leaves the move to the
        // window.
        if (!inFrame) {
            if (hot_)
                hot_->MouseLeave();
            setFrameCursor(Qt::ArrowCursor);
            return false;
        }
        setFrameCursor(cursorOf(HitTest(p)));
        NcMouseMove(p);
        return true;
    case QEvent::MouseButtonPress:
        if (!inFrame)
            return false;
        // The press time is kept for NcLButtonUp, which compares it with iconClosedBy_.
        lastPress_ = e->timestamp();
        if (e->button() == Qt::LeftButton)
            NcLButtonDown(p);
        else if (e->button() == Qt::RightButton)
            NcRButtonDown(p);
        return true;
    case QEvent::MouseButtonRelease:
        // The release point is applied as a final resize step before the resize ends.
        if (e->button() == Qt::LeftButton && resizeEdges_) {
            resizeByHand(e->globalPosition().toPoint());
            resizeEdges_ = {};
            return true;
        }
        // A left release outside the frame is still taken while a hot object or caption press is
        // pending, so the button state and drag flags are reset even when the pointer ends in the
        // client area.
        if (e->button() == Qt::LeftButton && (inFrame || hot_ || captionPressed_)) {
            NcLButtonUp(p);
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        if (!inFrame)
            return false;
        if (e->button() == Qt::LeftButton)
            NcLButtonDblClk(p);
        return true;
    default:
        return false;
    }
}

// QPointer gives null for shortcuts already destroyed, and deleting null does nothing. Menus that
// still exist lose this filter. Because of this, buildShortcuts can run again without leaving
// duplicates.
void TSkinnedForm::releaseShortcuts()
{
    for (const QPointer<QObject>& shortcut : std::as_const(shortcuts_))
        delete shortcut.data();
    shortcuts_.clear();
    for (const QPointer<QObject>& menu : std::as_const(watchedMenus_))
        if (menu)
            menu->removeEventFilter(this);
    watchedMenus_.clear();
}

void TSkinnedForm::buildShortcuts()
{
    releaseShortcuts();
    if (!window_)
        return;
    // Window shortcuts: they come before the focused child (a line edit
    // would take Alt+letter as text, and keeps Alt+Space).
    const auto add = [this](const QKeySequence& keys, const std::function<void()>& open) {
        // Shortcuts belong to the window. For an MDI child the context narrows to the window and
        // its children. Both activated and activatedAmbiguously run the handler, so the same keys
        // bound elsewhere still reach it.
        auto* shortcut = new QShortcut(keys, window_);
        if (mdiRole_ == mdChild)
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, open);
        connect(shortcut, &QShortcut::activatedAmbiguously, this, open);
        shortcuts_.append(shortcut);
    };
    // An MDI child's other keys reach its frame's shortcuts; its own are
    // the ones its system menu shows.
    if (mdiRole_ == mdChild) {
        // An MDI child gets only Ctrl+F4 for close and Ctrl+F6 for the next window. It returns
        // before any Alt or menu keys are added.
        for (const auto& key : {std::pair(QKeySequence(Qt::CTRL | Qt::Key_F4), int(SC_CLOSE)),
                                std::pair(QKeySequence(Qt::CTRL | Qt::Key_F6), int(SC_NEXTWINDOW))})
            add(key.first, [this, command = key.second] {
                const Call call(this);
                SysCommand(command);
            });
        return;
    }
    // Alt+Space and Alt+Minus reach KeyMenu as ' ' and '-', but not while a menu is tracking.
    for (const QChar key : {QLatin1Char(' '), QLatin1Char('-')})
        add(QKeySequence(Qt::ALT | (key == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_Minus)), [this, key] {
            const Call call(this);
            if (!menuTracking_)
                KeyMenu(key);
        });
    if (!menu_)
        return;
    // There is one shortcut per accelerator letter, and the first item with a letter wins. With
    // "&File" and "&Format", only one F shortcut is made. When it fires, FindAccelItem looks the
    // letter up again, so it finds whichever item has that letter at that moment.
    QList<QChar> keys;
    for (const auto& item : menu_->items()) {
        const QChar key = AcceleratorOf(item->caption);
        const QKeySequence sequence = QKeySequence::mnemonic(item->caption);
        if (key.isNull() || sequence.isEmpty() || keys.contains(key))
            continue;
        keys.append(key);
        add(sequence, [this, key] {
            const Call call(this);
            if (menu_ && !menuTracking_)
                if (TMenuBtn* found = menu_->FindAccelItem(key))
                    menu_->OpenMenuItem(found);
        });
    }
    add(QKeySequence(Qt::Key_F10), [this] { OpenFirstMenuItem(); });
    // Items added, renamed or disabled reload the bar.
    if (QMenuBar* bar = menu_->menu()) {
        bar->installEventFilter(this);
        watchedMenus_.append(bar);
        for (QAction* a : bar->actions())
            if (a->menu()) {
                a->menu()->installEventFilter(this);
                watchedMenus_.append(a->menu());
            }
    }
}

void TSkinnedForm::OpenFirstMenuItem()
{
    const Call call(this);
    // Nothing happens while a menu is tracking or without a menu or data_. Otherwise it opens
    // whatever FindAccelItem returns for a null character.
    if (!menu_ || menuTracking_ || !data_)
        return;
    if (TMenuBtn* item = menu_->FindAccelItem(QChar()))
        menu_->OpenMenuItem(item);
}

// Changes are coalesced. menuReloadPending_ marks that a reload is due, and menuReloadQueued_
// keeps one queued call at most, so several changes in one event-loop pass give one reload.
// Nothing happens when data_ reports no menu update.
void TSkinnedForm::MenuChanged()
{
    if (!data_ || !data_->MenuUpdate())
        return;
    menuReloadPending_ = true;
    if (menuReloadQueued_)
        return;
    menuReloadQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            menuReloadQueued_ = false;
            reloadMenuIfDue();
        },
        Qt::QueuedConnection);
}

// Work deferred while tracking runs when tracking ends. A menu bar change seen meanwhile queues a
// check, and a pending reload goes back through MenuChanged to be queued.
void TSkinnedForm::setMenuTracking(bool on)
{
    menuTracking_ = on;
    if (!on && menuBarChanged_) {
        menuBarChanged_ = false;
        queueMenuBarCheck();
    }
    if (!on && menuReloadPending_)
        MenuChanged();
}

void TSkinnedForm::queueMenuBarCheck()
{
    // menuBarCheckQueued_ keeps checkMenuBar queued once, however many requests arrive first.
    if (menuBarCheckQueued_)
        return;
    menuBarCheckQueued_ = true;
    QMetaObject::invokeMethod(this, &TSkinnedForm::checkMenuBar, Qt::QueuedConnection);
}

void TSkinnedForm::reloadMenuIfDue()
{
    // While a menu is tracking the reload waits and menuReloadPending_ stays set, so
    // setMenuTracking tries again later. hot_ is dropped when it is a menu button. The shortcuts
    // are rebuilt after ReloadItems because they are made from the items' captions.
    if (!menuReloadPending_ || menuTracking_ || !menu_ || !data_ || !window_)
        return;
    menuReloadPending_ = false;
    if (dynamic_cast<TMenuBtn*>(hot_))
        hot_ = nullptr;
    menu_->ReloadItems();
    buildShortcuts();
    window_->update();
}

bool TSkinnedForm::eventFilter(QObject* watched, QEvent* event)
{
    // Events are routed in order: key tracking first, then the system menu, the MDI area and its
    // viewport, and the watched menus. Only then come the window's own events.
    if (keyTrack_ != ktNone && keyTrackEvent(watched, event))
        return true;
    if (sysMenu_ && watched == sysMenu_.data())
        return systemMenuEvent(event);
    if (mdiArea_ && (watched == mdiArea_ || watched == mdiViewport_))
        return mdiClientEvent(watched, event);
    if (watched != window_) {
        const QEvent::Type t = event->type();
        if ((t == QEvent::ActionAdded || t == QEvent::ActionRemoved || t == QEvent::ActionChanged) &&
            watchedMenus_.contains(watched))
            MenuChanged();
        return false;
    }
    // While painting_ is set, the window's events pass straight through.
    if (painting_ || mdiSwitching_ || !data_)
        return false;
    // A handler reached from here may unskin the window and pump events.
    const Call call(this);
    if (TSkinMessage* m = AsSkinMessage(event)) {
        switch (m->Msg) {
        case SKINMSG_START:
            Start();
            return true;
        case SKINMSG_ISSKINNED:
            m->Result = 1;
            PostSkinMessage(window_, SKINMSG_NOTIFY, 0, kSkinQueryAnswer);
            return true;
        case SKINMSG_PAINTFRAME:
            PaintFrame();
            return true;
        case SKINMSG_PAINTFRAMEDC:
            if (m->LParam == kSkinQueryAnswer) {
                // The message carries the device to paint on.
                PaintFrame(reinterpret_cast<QPaintDevice*>(m->WParam)); // NOLINT(performance-no-int-to-ptr)
                m->Result = kSkinQueryAnswer;
            }
            return true;
        case SKINMSG_QUERY:
            m->Result = m->LParam == kSkinQueryAnswer ? kSkinQueryAnswer : 1;
            return true;
        case SKINMSG_SKINCHANGED:
            SkinChanged();
            return true;
        case SKINMSG_MENUHIT:
            if (menu_) {
                // LParam packs a screen point: x in the low 16 bits, y in the next 16. For
                // example, 0x00C80064 gives (100, 200).
                const QPoint screen(static_cast<int>(m->LParam & 0xFFFF),
                                    static_cast<int>((m->LParam >> 16) & 0xFFFF));
                if (TMenuBtn* item = menu_->ItemAtPoint(window_->mapFromGlobal(screen)))
                    menu_->OpenMenuItem(item);
            }
            return true;
        default:
            return false;
        }
    }
    // A menu bar put in place of the window's own.
    if (event->type() == QEvent::ChildAdded && menu_ &&
        qobject_cast<QMenuBar*>(static_cast<QChildEvent*>(event)->child()))
        queueMenuBarCheck();
    // Frame handling below needs a form that is neither new nor dead, frame skinning switched on
    // and a border kind other than bkNone.
    if (state_ == fsNew || state_ == fsDead || !frameSkinning_ || borderKind_ == bkNone)
        return false;
    // Activation only refreshes the frameless MDI child's look and is not consumed. window_ is
    // checked again after holdLeastSize, since the calls before it may detach the window.
    if (mdiRole_ == mdChild && frameless_) {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
            refreshMdiChildActive();
            return false;
        case QEvent::WindowTitleChange:
            // A maximized child's title shows in the frame's caption.
            if (showState_ == ssMaximized && window_->isVisible())
                if (TSkinManager* manager = SkinManager())
                    PostSkinMessage(manager->mdiClient(), SKINMSG_MDIREDRAW);
            // The least width makes room for the new title's first letter.
            holdLeastSize();
            if (!window_)
                return false;
            break;
        default:
            break;
        }
        switch (event->type()) {
        case QEvent::WindowStateChange:
            // A minimized child switches to iconic first, and window_ is checked again before
            // mdiChildEvent.
            if (window_->windowState().testFlag(Qt::WindowMinimized))
                setMdiIconic(true);
            if (!window_)
                return true;
            return mdiChildEvent(event);
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Show:
        case QEvent::Polish:
        case QEvent::Resize:
        case QEvent::Move:
            return mdiChildEvent(event);
        case QEvent::LayoutRequest:
            return mdiChildLayout();
        default:
            break;
        }
        if (mdiChildBare())
            return false;
    }
    switch (event->type()) {
    case QEvent::Paint: {
        // The window paints itself, then the frame goes over it.
        painting_ = true;
        static_cast<QObject*>(window_.data())->event(event);
        painting_ = false;
        PaintFrame(window_.data());
        return true;
    }
    case QEvent::Resize:
        // A message box fixes its own size whenever it lays itself out: the
        // caption's width comes back once it has.
        if (widenedWidth_ > 0 && window_->width() < widenedWidth_)
            QMetaObject::invokeMethod(this, &TSkinnedForm::keepWidened, Qt::QueuedConnection);
        // showState_ is refreshed before SetFrameRegion so the region follows the new state. A
        // minimized window gets no new region.
        refreshShowState();
        if (showState_ != ssMinimized && (state_ == fsSkinned || state_ == fsChangingSkin))
            SetFrameRegion();
        return false;
    case QEvent::WindowStateChange:
        refreshShowState();
        window_->update();
        return false;
    case QEvent::ActivationChange:
        NcActivate(window_->isActiveWindow());
        return false;
    case QEvent::WindowTitleChange:
        // Only the top border strip, where the caption lies, is repainted.
        window_->update(0, 0, window_->width(), borders_.top);
        return false;
    case QEvent::WindowIconChange:
        buildIcon();
        window_->update(0, 0, window_->width(), borders_.top);
        return false;
    case QEvent::Leave:
        if (hot_ && !menuTracking_)
            hot_->MouseLeave();
        return false;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        // Alt+letter opens the menu item with that accelerator when one exists. Otherwise
        // Alt+Space and Alt+Minus go to KeyMenu, and its result decides whether the key is
        // consumed. This covers the keys that reach the window as events rather than as shortcuts.
        if (menu_ && k->modifiers() == Qt::AltModifier && !k->text().isEmpty() && !menuTracking_) {
            if (TMenuBtn* item = menu_->FindAccelItem(k->text().at(0))) {
                menu_->OpenMenuItem(item);
                return true;
            }
        }
        if (k->modifiers() == Qt::AltModifier && (k->key() == Qt::Key_Space || k->key() == Qt::Key_Minus))
            return KeyMenu(k->key() == Qt::Key_Space ? QLatin1Char(' ') : QLatin1Char('-'));
        return false;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return mouseEvent(static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

} // namespace skin
