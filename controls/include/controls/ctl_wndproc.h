#pragma once
// A component that sees every event of its owner first (an event filter on
// the owner, installed at Loaded), the theme watcher built on it, and the
// system information the drawing code reads.
#include "controls/ctl_base.h"

#include <QPointer>
#include <memory>

class TCTLWndProcComponent : public TCTLCustomComponent
{
public:
    explicit TCTLWndProcComponent(QObject* owner = nullptr);
    ~TCTLWndProcComponent() override;

    [[nodiscard]] bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    [[nodiscard]] bool DesignEnabled() const { return designEnabled_; }
    void SetDesignEnabled(bool v);
    // Also watch the application object's events.
    [[nodiscard]] bool HookApplication() const { return hookApplication_; }
    void SetHookApplication(bool v) { hookApplication_ = v; }
    // Leave the filter in place on the next unhook.
    [[nodiscard]] bool Silent() const { return silent_; }
    void SetSilent(bool v) { silent_ = v; }
    [[nodiscard]] bool HandleMDI() const { return handleMDI_; }
    void SetHandleMDI(bool v) { handleMDI_ = v; }
    // 0 none, 1 the owner is an MDI child, 2 the owner's centre is an MDI area.
    [[nodiscard]] quint8 MDIKind() const { return mdiKind_; }

    // Puts the filter on the owner's window; false, changing nothing, without
    // a widget owner, while hooked, or while designed with design hooking off.
    bool Hook();
    bool Unhook();
    // The widget whose events are watched (the MDI area's viewport for kind
    // 2 unless HandleMDI), or null.
    [[nodiscard]] QWidget* OwnerWindow() const;
    [[nodiscard]] bool IsHooked() const { return !hookedOn_.isNull(); }
    [[nodiscard]] bool AppHooked() const { return appFilter_ != nullptr; }

    // Seen events of the application object (when HookApplication).
    virtual bool AppWindowHook(QEvent*) { return true; }
    virtual void InstallHook();
    virtual void RemoveHook() { Unhook(); }
    // An event of the owner. True only for an event handled here that must
    // go no further; anything else passes on.
    virtual bool HookedWndProc(QEvent* e);
    virtual void DesignHookingChanged();
    virtual void HookingEnabledChanged() {}

protected:
    void Loaded() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ownerDestroyed();

    bool enabled_ = true;
    bool designEnabled_ = false;
    bool hookApplication_ = false;
    bool silent_ = false;
    bool handleMDI_ = false;
    quint8 mdiKind_ = 0;
    QPointer<QWidget> hookedOn_;
    class AppFilter;
    std::unique_ptr<AppFilter> appFilter_; // on the application object while hooked
};

// Follows changes of the desktop theme. Themes are never in use here, so it
// only keeps the application object's theme state current.
class TCTLXPThemeManager : public TCTLWndProcComponent
{
public:
    using TCTLWndProcComponent::TCTLWndProcComponent;
    bool HookedWndProc(QEvent* e) override;
};

// System information, read once.
namespace ctl_sysinfo
{

struct VersionFlags {
    bool IsWin9x = false;
    bool IsWin98Up = false;
    bool IsWinME = false;
    bool HasWindowsExtension = false;
    bool IsWinNT = false;
    bool IsWin2000 = false;
    bool IsWin2000Suite2 = false;
    bool IsWinXPUp5 = false;
    bool IsServer = false;
    bool IsServerSuite2 = false;
    bool IsWorkstationSuite3 = false;
    bool IsMediaCenter = false;
    bool IsTabletPC = false;
    bool IsPlainWorkstation = false;
    bool IsVistaUp = false;
};

// Bits per pixel of the primary screen, modulo 256 (0 without a screen).
[[nodiscard]] quint8 ColorDepth();
// 0 major, 1 minor (the kernel's), 2 platform identifier (2: the NT-like
// family), 3 build (the kernel's patch level), 4 and 5 service pack (0),
// 6 suite mask (0), 7 product type (1, a workstation); 0 for other indexes.
[[nodiscard]] quint32 OsVersionInfo(int index);
[[nodiscard]] quint16 OsMajorVersion();
[[nodiscard]] quint16 OsMinorVersion();
[[nodiscard]] quint32 OsProductType();
[[nodiscard]] quint32 OsSuiteMask();
// No desktop composition library here: the flag stays false.
void RefreshDwmComposition();
[[nodiscard]] bool DwmCompositionEnabled();
// Linux maps onto a plain NT-like workstation: IsWinNT and
// HasWindowsExtension, nothing else.
[[nodiscard]] const VersionFlags& DetectWindowsVersion();

} // namespace ctl_sysinfo
