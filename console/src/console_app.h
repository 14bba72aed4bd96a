#pragma once

#include "console_composition.h"
#include "console_relay.h"
#include "tfprincipale.h"

#include "link/tdm01.h"

#include <QStringList>

#include <memory>
#include <optional>

class QApplication;

namespace platform
{
class NetworkInfo;
class Prompter;
} // namespace platform

// The console's two long-lived objects: the communication module dm01 and
// the main window it talks to. They go as the program closes them: the
// window first (its closing sequence stops the links that write to it), then
// the module, which reaches the window only through the relay and finds it
// detached. The members are declared so that even their plain destruction
// keeps this order.
class ConsoleApp
{
public:
    ConsoleApp() = default;
    ConsoleApp(const ConsoleApp&) = delete;
    ConsoleApp& operator=(const ConsoleApp&) = delete;
    ~ConsoleApp();

    std::unique_ptr<ConsoleRelay> relay = std::make_unique<ConsoleRelay>();
    std::unique_ptr<Tdm01> dm01;
    std::unique_ptr<TfPrincipale> window;
    // The areas and the runner around the window: they go before it.
    std::unique_ptr<ConsoleComposition> composition;
};

// What the console takes from its surroundings; tests give their own.
struct ConsoleOptions {
    std::optional<QStringList> arguments;           // default: the program's own, after its name
    std::shared_ptr<platform::NetworkInfo> network; // default: the system's
    platform::Prompter* prompter = nullptr;         // default: Qt's dialogs; kept by the caller
    QString desktopFolder;                          // default: the user's desktop
};

// The program's organisation and application names, "Orvan" and "console":
// its settings file is Orvan/console.conf.
void NameConsoleApplication();

// Builds the module and the main window (FormCreate) and shows the window;
// the first Timer1 tick then starts the application.
[[nodiscard]] std::unique_ptr<ConsoleApp> StartConsole(Tdm01::Services services = {},
                                                       ConsoleOptions options = {});

// Qt's own French texts for the standard dialogs ("Oui", "Non", "Annuler").
// False when the translation file cannot be loaded.
bool InstallFrenchTranslations(QApplication& app);

// The window fonts "Arial" and "Tahoma" mapped onto installed families.
void MapWindowFonts();
