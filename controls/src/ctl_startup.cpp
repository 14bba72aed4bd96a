/*
 * Builds the theme manager and then the application, publishes the theme manager through a
 * file-level pointer for the static ThemeManager accessor, and creates the global container; the
 * destructor undoes these steps in reverse order.
 */
#include "controls/ctl_startup.h"

#include "controls/ctl_global_container.h"

namespace
{
TCTLXPThemeManager* gThemeManager = nullptr;
} // namespace

TCTLLibraryStartup::TCTLLibraryStartup(const QString& executablePath)
    : themeManager_(std::make_unique<TCTLXPThemeManager>()),
      application_(std::make_unique<TCTLApplication>(executablePath))
{
    gThemeManager = themeManager_.get();
    CreateGlobalContainer();
}

TCTLLibraryStartup::~TCTLLibraryStartup()
{
    FreeGlobalContainer();
    application_.reset();
    gThemeManager = nullptr;
    themeManager_.reset();
}

TCTLXPThemeManager* TCTLLibraryStartup::ThemeManager()
{
    return gThemeManager;
}
