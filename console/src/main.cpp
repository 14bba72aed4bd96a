#include "console_app.h"

#include "controls/ctl_one_instance.h"
#include "controls/ctl_startup.h"
#include "platform/runtime_folder.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConsoleMain, "orvan.console.main")

int main(int argc, char** argv)
{
    // The single-instance guard's socket and lock live in the runtime folder.
    (void)platform::EnsureRuntimeFolder();
    QApplication app(argc, argv);
    NameConsoleApplication();

    // The control library's start-up: a second copy brings the running one to
    // the front and ends before any window is built.
    const TCTLLibraryStartup library;
    TCTLApplication& application = library.Application();
    TCTLOneInstance oneInstance;
    if (oneInstance.Loaded()) {
        qCInfo(lcConsoleMain) << "already running: the running console was asked to come to the front; "
                                 "this copy ends";
        return 0;
    }
    QObject::connect(&application, &TCTLApplication::activationRequested, &app,
                     [] { qCInfo(lcConsoleMain) << "activated by another copy"; });

    InstallFrenchTranslations(app);
    MapWindowFonts();

    const auto console = StartConsole();
    return app.exec();
}
