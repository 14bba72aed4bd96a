/*
 * Watches the owner window's events through a Qt event filter and passes them to HookedWndProc,
 * which derived components override. Hook installs the filter on OwnerWindow and, when
 * hookApplication_ is set, an AppFilter on the application object; Unhook removes both. The
 * owner's destruction, the removal of the component from its owner and the component's own
 * destruction all end in Unhook. Installing depends on enabled_, on the designing state and on
 * designEnabled_. mdiKind_ is set in the constructor and changes both which window is watched and
 * how Destroy events are treated. Also gives Linux answers to system-information queries.
 */
#include "controls/ctl_wndproc.h"

#include "controls/ctl_application.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStringList>
#include <QSysInfo>

// Passes the events of the application object itself to AppWindowHook.
class TCTLWndProcComponent::AppFilter : public QObject
{
public:
    // The filter installs itself on construction, so creating one is what starts watching the
    // application.
    explicit AppFilter(TCTLWndProcComponent* hook) : hook_(hook)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only the application object's own events reach the hook. Returning false lets every
        // event continue.
        if (watched == QCoreApplication::instance())
            hook_->AppWindowHook(e);
        return false;
    }

private:
    TCTLWndProcComponent* hook_;
};

TCTLWndProcComponent::TCTLWndProcComponent(QObject* owner) : TCTLCustomComponent(owner)
{
    // A non-widget owner gets no MDI kind and no destroyed connection.
    auto* w = qobject_cast<QWidget*>(owner);
    if (!w)
        return;
    // Kind 1 means the owner sits inside an MDI subwindow. Kind 2 means the owner is a main window
    // whose central widget is an MDI area.
    if (qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        mdiKind_ = 1;
    else if (auto* mw = qobject_cast<QMainWindow*>(w); mw && qobject_cast<QMdiArea*>(mw->centralWidget()))
        mdiKind_ = 2;
    // The owner's destroyed signal comes before its children go: the filter
    // is still removable then.
    connect(w, &QObject::destroyed, this, [this] { ownerDestroyed(); });
}

TCTLWndProcComponent::~TCTLWndProcComponent()
{
    MarkDestroying();
    Unhook();
}

void TCTLWndProcComponent::SetEnabled(bool v)
{
    // An unchanged value returns early, so the change handler runs only on a real change.
    if (enabled_ == v)
        return;
    enabled_ = v;
    HookingEnabledChanged();
}

void TCTLWndProcComponent::SetDesignEnabled(bool v)
{
    if (designEnabled_ == v)
        return;
    designEnabled_ = v;
    DesignHookingChanged();
}

QWidget* TCTLWndProcComponent::OwnerWindow() const
{
    auto* w = qobject_cast<QWidget*>(parent());
    if (!w)
        return nullptr;
    // For an MDI main window without handleMDI_, the area's viewport is watched instead of the
    // frame. A central widget that is no longer an MDI area gives null, and Hook then fails.
    if (mdiKind_ == 2 && !handleMDI_) {
        auto* mw = qobject_cast<QMainWindow*>(w);
        auto* area = mw ? qobject_cast<QMdiArea*>(mw->centralWidget()) : nullptr;
        return area ? area->viewport() : nullptr;
    }
    return w;
}

bool TCTLWndProcComponent::Hook()
{
    if (!qobject_cast<QWidget*>(parent()))
        return false;
    QWidget* target = OwnerWindow();
    // Fails when there is nothing to watch, when a hook is already in place, or when the component
    // is being designed with design hooking off.
    if (!target || IsHooked() || (IsDesigning() && !designEnabled_))
        return false;
    // The application filter exists only when hookApplication_ is set and an application object
    // exists.
    if (hookApplication_ && QCoreApplication::instance())
        appFilter_ = std::make_unique<AppFilter>(this);
    target->installEventFilter(this);
    hookedOn_ = target;
    return true;
}

bool TCTLWndProcComponent::Unhook()
{
    // With silent_ set, the window filter is not removed, and the flag is cleared so it applies to
    // one Unhook only. The pointer and the application filter are dropped in every case, and the
    // result is always true.
    if (!silent_ && IsHooked())
        hookedOn_->removeEventFilter(this);
    hookedOn_.clear();
    appFilter_.reset();
    silent_ = false;
    return true;
}

void TCTLWndProcComponent::InstallHook()
{
    // Does nothing when disabled or when a hook is already in place, so repeated calls are
    // harmless.
    if (enabled_ && !IsHooked())
        Hook();
}

void TCTLWndProcComponent::DesignHookingChanged()
{
    // Only switching design hooking off acts here. Switching it on waits for the next InstallHook.
    if (IsDesigning() && !designEnabled_)
        Unhook();
}

void TCTLWndProcComponent::Loaded()
{
    TCTLCustomComponent::Loaded();
    if (!(IsDesigning() && !designEnabled_))
        InstallHook();
}

bool TCTLWndProcComponent::HookedWndProc(QEvent* e)
{
    // For an owner inside an MDI subwindow, a Destroy event removes the hook. The event is never
    // consumed.
    if (e->type() == QEvent::Destroy && mdiKind_ == 1)
        Unhook();
    return false;
}

void TCTLWndProcComponent::ownerDestroyed()
{
    Unhook();
}

bool TCTLWndProcComponent::eventFilter(QObject* watched, QEvent* e)
{
    // Events of any object other than the current target are ignored.
    if (watched != hookedOn_.data())
        return false;
    // Taken off the owner: stop watching.
    if (e->type() == QEvent::ChildRemoved && static_cast<QChildEvent*>(e)->child() == this) {
        Unhook();
        return false;
    }
    // The derived handler runs first. On WinIdChange, InstallHook runs next and does nothing while
    // the hook is still in place.
    const bool handled = HookedWndProc(e);
    // A new native window keeps the filter; make sure it is in place.
    if (e->type() == QEvent::WinIdChange)
        InstallHook();
    return handled;
}

bool TCTLXPThemeManager::HookedWndProc(QEvent* e)
{
    TCTLApplication* app = TCTLApplication::Instance();
    if (!app)
        return false;
    // Create starts theme support. A theme change while themes are in use turns support off and
    // back on so it is set up again. No event is consumed.
    if (e->type() == QEvent::Create) {
        app->InitThemeSupport();
    } else if (e->type() == QEvent::ThemeChange && app->ThemesInUse()) {
        app->SetThemeSupport(false);
        app->SetThemeSupport(true);
    }
    return false;
}

namespace ctl_sysinfo
{
namespace
{

struct KernelVersion {
    quint32 major = 0, minor = 0, patch = 0;
};

KernelVersion kernelVersion()
{
    // Parsed once per process from the leading digits of the first three dot-separated parts.
    // "6.5.0-15-generic" gives 6, 5, 0, and a missing or non-numeric part gives 0.
    static const KernelVersion v = [] {
        KernelVersion k;
        const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
        auto num = [&](int i) {
            if (i >= parts.size())
                return 0u;
            QString digits;
            for (QChar ch : parts[i]) {
                if (!ch.isDigit())
                    break;
                digits += ch;
            }
            return digits.toUInt();
        };
        k.major = num(0);
        k.minor = num(1);
        k.patch = num(2);
        return k;
    }();
    return v;
}

} // namespace

quint8 ColorDepth()
{
    // Only a GUI application has screens; a console application, or no application, gives depth 0.
    const QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                           ? QGuiApplication::primaryScreen()
                           : nullptr;
    // The depth is taken modulo 256 to fit the byte result, so 32 stays 32.
    return s ? static_cast<quint8>(s->depth() % 256) : 0;
}

quint32 OsVersionInfo(int index)
{
    const KernelVersion k = kernelVersion();
    // Indices 0, 1 and 3 come from the kernel version, while 2 and 7 give fixed values. Every
    // other index, 6 included, gives 0.
    switch (index) {
    case 0:
        return k.major;
    case 1:
        return k.minor;
    case 2:
        return 2;
    case 3:
        return k.patch;
    case 7:
        return 1;
    default:
        return 0;
    }
}

quint16 OsMajorVersion()
{
    // Low 16 bits of the kernel's major number.
    return static_cast<quint16>(OsVersionInfo(0) & 0xFFFF);
}

quint16 OsMinorVersion()
{
    return static_cast<quint16>(OsVersionInfo(1) & 0xFFFF);
}

quint32 OsProductType()
{
    return OsVersionInfo(7);
}

quint32 OsSuiteMask()
{
    // Index 6 falls to the default case, so the mask is always 0.
    return OsVersionInfo(6);
}

// Does nothing, and composition is always reported off.
void RefreshDwmComposition() {}

bool DwmCompositionEnabled()
{
    return false;
}

const VersionFlags& DetectWindowsVersion()
{
    // Computed once. IsWinNT holds because index 2 always yields 2, and HasWindowsExtension is
    // always set.
    static const VersionFlags flags = [] {
        VersionFlags f;
        f.IsWinNT = OsVersionInfo(2) == 2;
        f.HasWindowsExtension = true;
        return f;
    }();
    return flags;
}

} // namespace ctl_sysinfo
