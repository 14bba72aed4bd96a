#pragma once

// The console as it starts for the user, on fakes for ping, HID and the serial
// ports, with its start-up run at once. Needs the QApplication made first.
#include "console_app.h"

#include "platform/fake_hid_backend.h"
#include "platform/pinger.h"
#include "platform/prompter.h"
#include "platform/serial_catalogue.h"

#include <QTemporaryDir>

#include <memory>

struct BenchConsole {
    platform::ScriptedPrompter prompter;
    QTemporaryDir dir;
    std::unique_ptr<ConsoleApp> app;

    BenchConsole()
    {
        Tdm01::Services s;
        s.pinger = std::make_unique<platform::FakePinger>();
        s.hid = std::make_unique<platform::FakeHidBackend>();
        s.catalogue = std::make_unique<platform::SerialCatalogue>(nullptr, [] { return QStringList(); });
        ConsoleOptions o;
        o.arguments = QStringList();
        o.prompter = &prompter;
        o.desktopFolder = dir.path();
        app = StartConsole(std::move(s), std::move(o));
        TfPrincipale& w = *app->window;
        w.session().TempFolder = dir.filePath(QStringLiteral("log/"));
        w.Timer1.stop();
        w.StartApplication();
    }
    TfPrincipale& window() { return *app->window; }
    Tdm01& module() { return *app->dm01; }
};
