#pragma once

#include "tfprincipale.h"

#include "link/tdm01.h"

#include <memory>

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

// Builds the module and the main window and shows the window.
[[nodiscard]] std::unique_ptr<ConsoleApp> StartConsole(Tdm01::Services services = {});
