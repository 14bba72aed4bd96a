// The skinned form's system menu and the window commands it gives.

#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWhatsThis>
#include <QWindow>

namespace skin
{

void TSkinnedForm::SysCommand(int command)
{
    QWidget* w = window_;
    if (!w)
        return;
    switch (command) {
    case SC_CLOSE:
        QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        break;
    case SC_MAXIMIZE:
        showState_ = ssMaximized;
        w->showMaximized();
        break;
    case SC_MINIMIZE:
        showState_ = ssMinimized;
        w->showMinimized();
        break;
    case SC_RESTORE:
        showState_ = ssNormal;
        w->showNormal();
        break;
    case SC_MOVE:
    case SC_SIZE: {
        // An MDI child has no window of its own: moved or sized by the keys
        // here, as the window system would.
        QWindow* handle = mdiRole_ == mdChild ? nullptr : w->windowHandle();
        const bool system =
            handle && (command == SC_MOVE ? handle->startSystemMove()
                                          : handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge));
        if (!system)
            BeginKeyTracking(command == SC_MOVE ? ktMove : ktSize);
        break;
    }
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW:
        // The area's next or previous child, from one of its children.
        if (const auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->mdiArea()) {
            if (command == SC_NEXTWINDOW)
                sub->mdiArea()->activateNextSubWindow();
            else
                sub->mdiArea()->activatePreviousSubWindow();
        }
        break;
    case SC_CONTEXTHELP:
        QWhatsThis::enterWhatsThisMode();
        break;
    default:
        break;
    }
    refreshShowState();
    w->update();
}

void TSkinnedForm::buildSystemMenu()
{
    if (!sysMenu_) {
        sysMenu_ = new QMenu;
        sysMenu_->setProperty("Tag", kSystemMenuTag);
        // While it is open the menu takes the mouse: a second click on the
        // window's icon comes here.
        sysMenu_->installEventFilter(this);
    }
    sysMenu_->clear();
    const QList<QImage>& images = data_->MenuImages();
    struct Item {
        const char* text;
        int command;
        bool enabled;
        const char* shortcut;
    };
    // As the window system gives it for the window's kind and state: moved
    // unless maximized, sized only when normal; an MDI child closes with
    // Ctrl+F4 and passes to the next child with Ctrl+F6.
    const bool normal = showState_ == ssNormal;
    const bool maximized = showState_ == ssMaximized;
    const bool minimized = showState_ == ssMinimized;
    const bool child = mdiRole_ == mdChild;
    std::vector<Item> items = {
        {"&Restaurer", SC_RESTORE, !normal, nullptr},
        {"&Déplacer", SC_MOVE, !maximized, nullptr},
        {"&Taille", SC_SIZE, normal && borderKind_ == bkSizeable, nullptr},
        {"Réd&uire", SC_MINIMIZE, !minimized && (captionFlags_ & cfMinimize), nullptr},
        {"Agra&ndir", SC_MAXIMIZE, !maximized && (captionFlags_ & cfMaximize), nullptr},
        {"-", 0, true, nullptr},
        {"&Fermer", SC_CLOSE, true, child ? "Ctrl+F4" : "Alt+F4"},
    };
    if (child) {
        items.push_back({"-", 0, true, nullptr});
        items.push_back({"&Suivant", SC_NEXTWINDOW, true, "Ctrl+F6"});
    }
    for (const Item& i : items) {
        if (i.command == 0) {
            sysMenu_->addSeparator();
            continue;
        }
        QAction* a = sysMenu_->addAction(QString::fromUtf8(i.text));
        a->setProperty("Tag", i.command);
        a->setEnabled(i.enabled);
        if (i.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(i.shortcut)));
        // The skin's menu glyphs: restore 0, maximize 1, minimize 2, close 3.
        const int image = i.command == SC_RESTORE    ? 0
                          : i.command == SC_MAXIMIZE ? 1
                          : i.command == SC_MINIMIZE ? 2
                          : i.command == SC_CLOSE    ? 3
                                                     : -1;
        if (image >= 0 && image < images.size())
            a->setIcon(QIcon(QPixmap::fromImage(images[image])));
        const int command = i.command;
        connect(a, &QAction::triggered, this, [this, command] {
            QMetaObject::invokeMethod(
                this, [this, command] { SysCommand(command); }, Qt::QueuedConnection);
        });
    }
}

void TSkinnedForm::dropSystemMenu()
{
    QMenu* menu = sysMenu_;
    sysMenu_ = nullptr;
    if (!menu)
        return;
    menu->removeEventFilter(this);
    // Where the window system does not take activation back from a closed
    // popup, the menu may still be the application's active window, which
    // the application may be telling about a change right now: it goes once
    // that is done.
    menu->hide();
    menu->deleteLater();
}

bool TSkinnedForm::iconDoubleClick(quint64 press)
{
    const bool twice = lastIconMenu_ != kNoIconMenu && press >= lastIconMenu_ &&
                       press - lastIconMenu_ <
                           static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    lastIconMenu_ = kNoIconMenu;
    return twice;
}

void TSkinnedForm::ShowSystemMenu(QPoint screen, bool fromIcon)
{
    // A second click on the icon within the double-click time closes the
    // window; a request by a key or the right button never does.
    if (fromIcon && iconDoubleClick(lastPress_)) {
        closeFromIcon();
        return;
    }
    lastIconMenu_ = fromIcon ? lastPress_ : kNoIconMenu;
    if (TSkinManager* manager = SkinManager())
        manager->setPopupKind(2);
    buildSystemMenu();
    sysMenu_->popup(screen);
}

bool TSkinnedForm::systemMenuEvent(QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* e = static_cast<const QMouseEvent*>(event);
    const QPoint global = e->globalPosition().toPoint();
    if (e->button() != Qt::LeftButton || !window_ || sysMenu_->geometry().contains(global))
        return false;
    // A press on this window's icon, where no other window covers it.
    const QWidget* at = QApplication::widgetAt(global);
    const QPoint p = window_->mapFromGlobal(global);
    const auto* icon = dynamic_cast<const TWinSysButton*>(ObjectAt(p));
    if (!icon || !icon->isIcon() || (at != window_ && !window_->isAncestorOf(at)))
        return false;
    lastPress_ = e->timestamp();
    if (!iconDoubleClick(lastPress_))
        return false; // the menu closes, as for any press outside it
    sysMenu_->hide();
    closeFromIcon();
    return true;
}

void TSkinnedForm::closeFromIcon()
{
    // One close for the double click, whichever of its events comes first.
    if (iconClosedBy_ == lastPress_)
        return;
    iconClosedBy_ = lastPress_;
    lastIconMenu_ = kNoIconMenu;
    timer_.stop();
    SysCommand(SC_CLOSE);
}

bool TSkinnedForm::KeyMenu(QChar key)
{
    TSkinManager* manager = SkinManager();
    TSkinnedForm* target = this;
    if (key == QLatin1Char(' ') && mdiRole_ == mdChild) {
        // The frame's system menu, as from the frame itself.
        target = manager ? dynamic_cast<TSkinnedForm*>(manager->FindSkinForm(manager->mdiFrame())) : nullptr;
    } else if (key == QLatin1Char('-')) {
        // The active MDI child's: from the child, or from its frame.
        QMdiArea* area = mdiRole_ == mdFrame ? mdiClient() : nullptr;
        QWidget* child = area ? area->activeSubWindow() : nullptr;
        if (mdiRole_ == mdFrame)
            target = child && manager ? dynamic_cast<TSkinnedForm*>(manager->FindSkinForm(child)) : nullptr;
        else if (mdiRole_ != mdChild)
            target = nullptr;
    }
    if (!target || !target->window_ || target->state_ != fsSkinned || target->borderKind_ == bkNone ||
        !(target->captionFlags_ & cfSysMenu))
        return false;
    QWidget* w = target->window_;
    target->ShowSystemMenu(w->mapToGlobal(w->contentsRect().topLeft()));
    return true;
}

} // namespace skin
