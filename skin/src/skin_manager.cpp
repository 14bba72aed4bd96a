/*
 * Keeps one process-wide manager that attaches skinner objects to top-level windows and popup
 * menus, each matched to one of the registered skin sets. An application-wide event filter drives
 * it: activation skins windows, menu show and hide attach and detach popup skinners, and a lone
 * Alt press opens the first menu item. Skin-all, unskin-all and skin-changed commands run from a
 * timer against pendingSkinData_. forms_ and popups_ hold window, set and skinner records, and
 * every skinner is released through TSkinner::Free, which leaves it alive while one of its calls
 * is still running.
 */
#include "skin/skin_manager.h"

#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

namespace skin
{

namespace
{

// The single instance: CreateSkinManager creates it and FreeSkinManager deletes it.
TSkinManager* manager = nullptr;

// Case-sensitive; callers lower-case the text first where case should not matter.
bool contains(const QString& text, const char* part)
{
    return text.contains(QLatin1String(part));
}

} // namespace

TSkinManager* SkinManager()
{
    return manager;
}

// Registers FreeSkinManager once per process as a Qt post routine, so the manager is deleted when
// the application object goes. Repeated calls return the same instance.
TSkinManager* CreateSkinManager()
{
    static bool freedAtExit = false;
    if (!freedAtExit) {
        // Freed with the application, which stops the watching.
        qAddPostRoutine(FreeSkinManager);
        freedAtExit = true;
    }
    if (!manager)
        manager = new TSkinManager;
    return manager;
}

void FreeSkinManager()
{
    delete manager;
    manager = nullptr;
}

// While calls_ is above zero the skinner is marked released and ownership is dropped, so the
// outermost running call deletes it. Otherwise the unique_ptr deletes it on return.
void TSkinner::Free(std::unique_ptr<TSkinner> skinner)
{
    if (skinner && skinner->calls_ > 0) {
        skinner->released_ = true;
        (void)skinner.release(); // the outermost call frees it
    }
}

// Until RunCommand stops it, the timer repeats every 100 ms; PostCommand sets the real interval.
TSkinManager::TSkinManager() : formFactory_(CreateFormSkinner), popupFactory_(CreatePopupSkinner)
{
    timer_.setInterval(100);
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, &TSkinManager::RunCommand);
}

TSkinManager::~TSkinManager()
{
    // Setting the closing state first makes PurgeForms and eventFilter do nothing, and keeps
    // RemoveSkinSet from queueing work during teardown.
    state_ = smClosing;
    active_ = false;
    timer_.stop();
    if (!forms_.empty())
        UnskinAll();
    popups_.clear();
    skinSets_.clear();
    if (hooked_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    hooked_ = false;
}

// On the application object, the filter sees the events of every object. A second call does
// nothing.
void TSkinManager::InstallHook()
{
    if (hooked_ || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    hooked_ = true;
}

// Duplicates are ignored, and the first main-form set added becomes mainSkinData_.
void TSkinManager::AddSkinSet(TSkinSet* skinData)
{
    if (skinSets_.contains(skinData))
        return;
    skinSets_.append(skinData);
    if (!mainSkinData_ && skinData->SkinFormtype() == sfMainform)
        mainSkinData_ = skinData;
}

// Popups are restored at once. Windows are only told the data is gone and are unskinned from a
// zero timer, and orphansQueued_ keeps that to one queued call.
void TSkinManager::RemoveSkinSet(TSkinSet* skinData)
{
    skinSets_.removeAll(skinData);
    if (mainSkinData_ == skinData)
        mainSkinData_ = nullptr;
    if (pendingSkinData_ == skinData)
        pendingSkinData_ = nullptr;
    // Nothing draws from the data any more; the windows get their own look
    // back once the current event is over (the window may be going too).
    bool orphans = false;
    for (Attached& a : forms_) {
        if (a.skinData != skinData)
            continue;
        a.skinData = nullptr;
        if (a.skinner)
            a.skinner->DataGone();
        orphans = true;
    }
    for (auto it = popups_.begin(); it != popups_.end();) {
        if (it->skinData != skinData) {
            ++it;
            continue;
        }
        std::unique_ptr<TSkinner> skinner = std::move(it->skinner);
        it = popups_.erase(it);
        if (skinner)
            skinner->Restore();
        TSkinner::Free(std::move(skinner));
    }
    if (orphans && !orphansQueued_ && state_ != smClosing) {
        orphansQueued_ = true;
        QTimer::singleShot(0, this, &TSkinManager::unskinOrphans);
    }
}

void TSkinManager::unskinOrphans()
{
    orphansQueued_ = false;
    PurgeForms();
    for (auto it = forms_.begin(); it != forms_.end();) {
        if (it->skinData) {
            ++it;
            continue;
        }
        // restoreAndFree erases the record and invalidates the iterator, so it is rebuilt from the
        // index.
        const auto index = it - forms_.begin();
        restoreAndFree(it);
        it = forms_.begin() + index;
    }
}

void TSkinManager::ReleaseCaptionButtons()
{
    for (Attached& a : forms_)
        if (a.skinData == pendingSkinData_ && a.skinner)
            a.skinner->ReleaseCaptionButtons();
}

// While the manager is idle, before any window has been activated, no timer runs; only active_ is
// set, so the first activation skins or skips the window. pendingSkinData_ is not set here, and
// RunCommand returns when it is null.
void TSkinManager::PostCommand(unsigned command, int intervalMs)
{
    pendingCommand_ = command;
    timer_.setInterval(intervalMs);
    if (state_ != smIdle) {
        timer_.start();
        return;
    }
    if (command == scSkinAll)
        active_ = true;
    else if (command == scUnskinAll)
        active_ = false;
}

// The record is erased before Restore, so a lookup during Restore no longer finds it. The QPointer
// skips the repaint when the window has been destroyed.
void TSkinManager::restoreAndFree(std::vector<Attached>::iterator it)
{
    std::unique_ptr<TSkinner> skinner = std::move(it->skinner);
    QPointer<QWidget> window = it->window;
    forms_.erase(it);
    if (skinner)
        skinner->Restore();
    if (window)
        window->repaint();
    TSkinner::Free(std::move(skinner));
}

// A set of type sfOnlyThisForm affects only its parent widget and the records using it: unskin
// restores the last such record, and a skin change reaches the first. Other sets act on all
// windows. skinningAll_ lets SkinWindow accept plain child widgets during the walk.
void TSkinManager::RunCommand()
{
    timer_.stop();
    TSkinSet* data = pendingSkinData_;
    if (!data)
        return;
    const auto usesData = [data](const Attached& a) { return a.skinData == data; };
    QWidget* owner = qobject_cast<QWidget*>(data->parent());
    if (data->SkinFormtype() == sfOnlyThisForm) {
        switch (pendingCommand_) {
        case scSkinAll:
            active_ = true;
            skinningAll_ = true;
            if (owner)
                SkinForm(owner);
            skinningAll_ = false;
            break;
        case scUnskinAll: {
            active_ = false;
            PurgeForms();
            auto last = std::find_if(forms_.rbegin(), forms_.rend(), usesData);
            if (last != forms_.rend())
                restoreAndFree(std::next(last).base());
            break;
        }
        case scSkinChanged: {
            PurgeForms();
            auto first = std::find_if(forms_.begin(), forms_.end(), usesData);
            if (first != forms_.end())
                first->skinner->ApplySkinChange();
            break;
        }
        default:
            break;
        }
    } else {
        switch (pendingCommand_) {
        case scSkinAll: {
            active_ = true;
            skinningAll_ = true;
            PurgeForms();
            const QWidgetList forms = QApplication::topLevelWidgets();
            // Top-level windows are skinned from the last in the list to the first.
            for (qsizetype i = forms.size() - 1; i >= 0; --i)
                SkinForm(forms[i]);
            skinningAll_ = false;
            break;
        }
        case scUnskinAll:
            active_ = false;
            PurgeForms();
            while (!forms_.empty())
                restoreAndFree(forms_.begin());
            break;
        case scSkinChanged:
            PurgeForms();
            for (Attached& a : forms_)
                if (usesData(a))
                    a.skinner->ApplySkinChange();
            break;
        default:
            break;
        }
    }
    data->DoSkinChanged();
    pendingSkinData_ = nullptr;
}

bool TSkinManager::SkinForm(QWidget* form)
{
    // Only visible top-level windows are accepted.
    if (!form || !form->isVisible() || !form->isWindow())
        return false;
    return SkinWindow(form);
}

TSkinner* TSkinManager::FindSkinForm(const QWidget* window) const
{
    for (const Attached& a : forms_)
        if (a.window == window)
            return a.skinner.get();
    return nullptr;
}

// Records whose window is destroyed, or whose skinner is missing or dead, are dropped without
// Restore.
void TSkinManager::PurgeForms()
{
    if (state_ == smClosing)
        return;
    for (auto it = forms_.begin(); it != forms_.end();) {
        if (it->window && it->skinner && !it->skinner->IsDead()) {
            ++it;
            continue;
        }
        std::unique_ptr<TSkinner> skinner = std::move(it->skinner);
        it = forms_.erase(it);
        TSkinner::Free(std::move(skinner));
    }
}

// Pops from the back, so the most recently skinned window is restored first.
void TSkinManager::UnskinAll()
{
    active_ = false;
    while (!forms_.empty()) {
        std::unique_ptr<TSkinner> skinner = std::move(forms_.back().skinner);
        forms_.pop_back();
        if (skinner)
            skinner->Restore();
        TSkinner::Free(std::move(skinner));
    }
}

QString TSkinManager::SkinClassName(const QObject* window)
{
    return window ? QString::fromLatin1(window->metaObject()->className()) : QString();
}

bool TSkinManager::IsPlainChild(const QWidget* window)
{
    // A non-window widget with a parent; MDI subwindows are excluded, so they can be skinned.
    if (!window || window->isWindow() || !window->parentWidget())
        return false;
    // An MDI child lives in the area's viewport.
    return !qobject_cast<const QMdiSubWindow*>(window);
}

// In order, it looks for: the last sfOnlyThisForm set whose parent is the window; for dialogs, the
// last sfDialog set; the last sfMainform set; and otherwise the first set registered. Within each
// type, the later registration wins.
TSkinSet* TSkinManager::FindSkinSet(const QWidget* window) const
{
    const auto lastOf = [this](const std::function<bool(const TSkinSet*)>& match) -> TSkinSet* {
        for (qsizetype i = skinSets_.size() - 1; i >= 0; --i)
            if (match(skinSets_[i]))
                return skinSets_[i];
        return nullptr;
    };
    if (TSkinSet* s = lastOf([window](const TSkinSet* d) {
            return d->SkinFormtype() == sfOnlyThisForm && d->parent() == window;
        }))
        return s;
    const QString cls = SkinClassName(window).toLower();
    const bool dialog = cls == QLatin1String("tmessageform") || cls == QLatin1String("#32770") ||
                        qobject_cast<const QDialog*>(window) != nullptr;
    if (dialog) {
        if (TSkinSet* s = lastOf([](const TSkinSet* d) { return d->SkinFormtype() == sfDialog; }))
            return s;
    }
    if (TSkinSet* s = lastOf([](const TSkinSet* d) { return d->SkinFormtype() == sfMainform; }))
        return s;
    return skinSets_.isEmpty() ? nullptr : skinSets_.first();
}

bool TSkinManager::CanSkinWindow(QWidget* window, const QString& className) const
{
    // Without a main set, every window may be skinned. DoFormSkin gets the last word on the
    // result.
    if (!mainSkinData_)
        return true;
    const QString lower = className.toLower();
    bool result = !(contains(lower, "preview") && !mainSkinData_->hasOption(xoPreview)) &&
                  lower != QLatin1String("tpopupdbtreeview");
    mainSkinData_->DoFormSkin(window, className, result);
    return result;
}

// Fails for a window that is already attached, has no area (other than an MDI subwindow), or is
// tagged kDefaultDisableTag. It also fails for listed classes or when no usable set or skinner is
// found. On success SKINMSG_START is posted to the window.
bool TSkinManager::SkinWindow(QWidget* window)
{
    if (!active_ || !window)
        return false;
    PurgeForms();
    if (FindSkinForm(window))
        return false;
    if (!skinningAll_ && IsPlainChild(window))
        return false;
    const QString cls = SkinClassName(window);
    const bool hasArea =
        (window->width() > 0 && window->height() > 0) || qobject_cast<QMdiSubWindow*>(window) != nullptr;
    const QVariant tag = window->property("Tag");
    if (!hasArea || (tag.isValid() && tag.toInt() == kDefaultDisableTag))
        return false;
    if (contains(cls, "TcxPopupEditPopupWindow") || contains(cls, "TTERenderWindow") ||
        cls == QLatin1String("TApplication") || !CanSkinWindow(window, cls))
        return false;
    TSkinSet* data = FindSkinSet(window);
    if (!data || data->NoSkin() || !formFactory_)
        return false;
    std::unique_ptr<TSkinner> skinner = formFactory_(window, data);
    if (!skinner)
        return false;
    forms_.push_back({window, data, std::move(skinner)});
    PostSkinMessage(window, SKINMSG_START, 0, kSkinStartParam);
    return true;
}

void TSkinManager::SetMDIMaximized(bool maximized)
{
    // Only a change is acted on.
    if (maximized == mdiMaximized_)
        return;
    mdiMaximized_ = maximized;
    // The frame's caption and bar show it (the child's title, its buttons).
    if (mdiFrame_)
        mdiFrame_->update();
    // With xoMDIChildBorder, children keep their frames. Otherwise maximized children drop theirs,
    // and restored ones get them back unless they are minimized.
    if (mainSkinData_ && mainSkinData_->hasOption(xoMDIChildBorder))
        return;
    for (Attached& a : forms_) {
        auto* form = dynamic_cast<TSkinnedForm*>(a.skinner.get());
        if (!form || form->IsDead() || form->mdiRole() != mdChild)
            continue;
        if (maximized)
            form->DropMdiFrame();
        else if (form->showState() != ssMinimized)
            form->RestoreMdiFrame();
    }
}

bool TSkinManager::SkinPopupMenu(QWidget* menu)
{
    if (!active_ || !menu || IsPopupListed(menu))
        return false;
    TSkinSet* data = FindSkinSet(menu);
    if (!data || data->NoSkin())
        return false;
    // popupKind_ picks the required control flag: 0 needs xcPopupMenu, 1 xcMainMenu or xcMenuItem,
    // and 2 xcSystemMenu. Any other value allows nothing.
    const bool allowed =
        (popupKind_ == 0 && data->hasControl(xcPopupMenu)) ||
        (popupKind_ == 1 && (data->hasControl(xcMainMenu) || data->hasControl(xcMenuItem))) ||
        (popupKind_ == 2 && data->hasControl(xcSystemMenu));
    if (!allowed || !popupFactory_)
        return false;
    std::unique_ptr<TSkinner> skinner = popupFactory_(menu, data);
    if (!skinner)
        return false;
    popups_.push_back({menu, data, std::move(skinner)});
    return true;
}

bool TSkinManager::UnskinPopupMenu(QWidget* menu)
{
    auto it =
        std::find_if(popups_.begin(), popups_.end(), [menu](const Attached& a) { return a.window == menu; });
    const bool found = it != popups_.end();
    if (found) {
        std::unique_ptr<TSkinner> skinner = std::move(it->skinner);
        popups_.erase(it);
        if (skinner)
            skinner->Restore();
        TSkinner::Free(std::move(skinner));
    }
    // Once no popup is listed, the menu state resets, even when this menu was not found.
    if (popups_.empty()) {
        menuOpen_ = false;
        popupKind_ = 0;
    }
    return found;
}

bool TSkinManager::IsPopupListed(const QWidget* menu) const
{
    return std::any_of(popups_.begin(), popups_.end(),
                       [menu](const Attached& a) { return a.window == menu; });
}

// Events are only observed, never consumed. The first activation moves the state from idle to
// running, and from then on PostCommand starts the timer.
bool TSkinManager::eventFilter(QObject* watched, QEvent* event)
{
    if (state_ == smClosing || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (widget->isWindow()) {
            if (state_ == smIdle)
                state_ = smRunning;
            SkinWindow(widget);
        }
        break;
    case QEvent::Show:
        if (qobject_cast<QMenu*>(widget) && widget->isWindow())
            SkinPopupMenu(widget);
        else if (qobject_cast<QMdiSubWindow*>(widget))
            SkinWindow(widget);
        break;
    case QEvent::Hide:
        if (qobject_cast<QMenu*>(widget) && IsPopupListed(widget))
            UnskinPopupMenu(widget);
        break;
    case QEvent::ShortcutOverride: // every key, also one a shortcut takes
    case QEvent::KeyPress: {
        // Alt pressed and released alone opens the bar's first item.
        const auto* k = static_cast<QKeyEvent*>(event);
        // Any other key, or an auto-repeated Alt, clears the mark, so Alt+letter does not open the
        // menu.
        altPressed_ = k->key() == Qt::Key_Alt && !k->isAutoRepeat() ? widget->window() : nullptr;
        break;
    }
    case QEvent::KeyRelease: {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() != Qt::Key_Alt || k->isAutoRepeat() || !altPressed_ || altPressed_ != widget->window())
            break;
        altPressed_ = nullptr;
        // Queued so the menu opens after the key release has been handled. The window is held in a
        // QPointer and its form is looked up again, since either may be gone by then.
        if (FindSkinForm(widget->window()))
            QMetaObject::invokeMethod(
                this,
                [window = QPointer<QWidget>(widget->window()), this] {
                    if (auto* f = window ? dynamic_cast<TSkinnedForm*>(FindSkinForm(window)) : nullptr)
                        f->OpenFirstMenuItem();
                },
                Qt::QueuedConnection);
        break;
    }
    case QEvent::MouseButtonPress:
    // A click or a switch to another window cancels a pending Alt.
    case QEvent::WindowDeactivate: // Alt+Tab
        altPressed_ = nullptr;
        break;
    default:
        break;
    }
    return false;
}

} // namespace skin
