#pragma once

// The main window as the console's controllers see it, played by a recorder:
// the module's recorder console plus the window's own answers. Needs the
// include folder of the link tests (fake_console.h).
#include "fake_console.h"

#include "runner/window_port.h"

#include <QList>

class FakeWindow : public BasicFakeConsole<WindowPort>
{
public:
    int reader = 0;
    bool script = false; // an update script runs
    int link = -2;
    QList<int> delays;
    QList<int> synchronised;

    void delay(int ms) override { delays.append(ms); }
    int readerNumber() const override { return reader; }
    void setReaderNumber(int n) override { reader = n; }
    bool scriptRunning() const override { return script; }
    int currentLink() const override { return link; }
    void synchronise(int r) override { synchronised.append(r); }
};
