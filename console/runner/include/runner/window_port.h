#pragma once

#include "link/console_port.h"

// The main window as the console's controllers see it: what the module may
// ask (ConsolePort), and the window's pause, reader number, script and
// current link, which only the console asks for.
class WindowPort : public ConsolePort
{
public:
    // Waits ms milliseconds while the GUI thread keeps running.
    virtual void delay(int ms) = 0;
    // Reader number field eNumLect.
    [[nodiscard]] virtual int readerNumber() const = 0;
    virtual void setReaderNumber(int number) = 0;
    // The firmware update script runs.
    [[nodiscard]] virtual bool scriptRunning() const = 0;
    // Link value of the current reader: -2 none, -1 IP, 0 USB, n > 0 COMn.
    [[nodiscard]] virtual int currentLink() const = 0;
    // The synchronisation 0xE0 that starts a scrambling session.
    virtual void synchronise(int reader) = 0;
};
