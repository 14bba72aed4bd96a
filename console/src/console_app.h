#pragma once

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
// the main window it talks to.
struct ConsoleApp {
    std::unique_ptr<TfPrincipale> window;
    std::unique_ptr<Tdm01> dm01;

    ~ConsoleApp()
    {
        // The module's links may still log while they close.
        dm01.reset();
        window.reset();
    }
};

// What the console takes from its surroundings; tests give their own.
struct ConsoleOptions {
    std::optional<QStringList> arguments;           // default: the program's own, after its name
    std::shared_ptr<platform::NetworkInfo> network; // default: the system's
    platform::Prompter* prompter = nullptr;         // default: Qt's dialogs; kept by the caller
    QString desktopFolder;                          // default: the user's desktop
};

// Builds the module and the main window (FormCreate) and shows the window;
// the first Timer1 tick then starts the application.
[[nodiscard]] std::unique_ptr<ConsoleApp> StartConsole(Tdm01::Services services = {},
                                                       ConsoleOptions options = {});

// Qt's own French texts for the standard dialogs ("Oui", "Non", "Annuler").
// False when the translation file cannot be loaded.
bool InstallFrenchTranslations(QApplication& app);

// The window fonts "Arial" and "Tahoma" mapped onto installed families.
void MapWindowFonts();
