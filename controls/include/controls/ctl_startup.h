#pragma once

#include "controls/ctl_application.h"
#include "controls/ctl_wndproc.h"

#include <memory>

// The control library's start-up, once the Qt application object exists:
// the theme manager, the application object and the global container, in
// that order; shutdown frees them in the reverse order.
class TCTLLibraryStartup
{
public:
    explicit TCTLLibraryStartup(const QString& executablePath = {});
    ~TCTLLibraryStartup();
    TCTLLibraryStartup(const TCTLLibraryStartup&) = delete;
    TCTLLibraryStartup& operator=(const TCTLLibraryStartup&) = delete;

    [[nodiscard]] TCTLApplication& Application() const { return *application_; }
    // The theme manager of the running program, or none outside a start-up.
    [[nodiscard]] static TCTLXPThemeManager* ThemeManager();

private:
    std::unique_ptr<TCTLXPThemeManager> themeManager_;
    std::unique_ptr<TCTLApplication> application_;
};
