#include "console_app.h"

#include "controls/ctl_one_instance.h"
#include "controls/ctl_startup.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConsoleMain, "orvan.console.main")

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvan"));
    QCoreApplication::setApplicationName(QStringLiteral("console"));

    // The control library's start-up: a second copy brings the running one to
    // the front and ends before any window is built.
    const TCTLLibraryStartup library;
    TCTLApplication& application = library.Application();
    TCTLOneInstance oneInstance;
    if (oneInstance.Loaded())
        return 0;
    QObject::connect(&application, &TCTLApplication::activationRequested, &app,
                     [] { qCInfo(lcConsoleMain) << "activated by another copy"; });

    InstallFrenchTranslations(app);
    MapWindowFonts();

    const auto console = StartConsole();
    return app.exec();
}
