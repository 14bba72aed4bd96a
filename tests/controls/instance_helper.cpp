// A tiny program with the console's start-up guard, started twice by the
// single-instance test. The first copy shows a minimised main window and
// reports "ready"; on an activation request it reports whether its window
// was restored and ends. A later copy reports "second" and ends before it
// builds any window.
#include "controls/ctl_application.h"
#include "controls/ctl_one_instance.h"

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TCTLApplication ctlApp;
    TCTLOneInstance guard;
    if (guard.Loaded()) {
        std::printf("second\n");
        return 0;
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("helper"));
    window.showMinimized();
    QObject::connect(&ctlApp, &TCTLApplication::activationRequested, &app, [&] {
        std::printf("activated minimized=%d\n", window.isMinimized() ? 1 : 0);
        std::fflush(stdout);
        app.quit();
    });
    // Ends with the test that started it: its standard input closes. No
    // clock: a loaded machine may take long to start the second copy.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            app.exit(2);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
