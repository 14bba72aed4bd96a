#pragma once

#include <QString>

// What the communication module asks of the main window while it works: the
// log, the status line, the desktop alert and the option check boxes. The
// module tells the rest through its signals. The console's main window
// implements it; tests implement it with a recorder. This is the only way
// from link/ into the console.
class ConsolePort
{
public:
    // Option check boxes of the main window read by the links.
    enum class Option {
        LogDev1,       // cbLogDev1 "LogDev1": detailed frames + counter
        LogDev2,       // cbLogDev2 "LogDev2": partial frames (raw chunks)
        LogInOut,      // cbLogInOut "log in/out"
        ResynchroAuto, // cbSynchro "Resynchro auto"
        Pings,         // cbPing "Pings"
        Usbs,          // cbUSB "USBs"
    };

    virtual ~ConsolePort() = default;

    virtual void logDebug(const QString& text, bool raw = false) = 0;
    virtual void showStatus(const QString& text) = 0;
    // colour: 0x00BBGGRR or 0xFF000000 + system colour index; position 0
    // centre of the active window, 1 bottom right of the screen; the alert
    // stands for `count` events.
    virtual void showDesktopAlert(const QString& header, const QString& text, quint32 colour, int seconds,
                                  int position, qint64 count) = 0;
    void showDesktopAlert(const QString& header, const QString& text, quint32 colour, int seconds,
                          int position)
    {
        showDesktopAlert(header, text, colour, seconds, position, 1);
    }
    // The check box as it is now.
    [[nodiscard]] virtual bool option(Option option) const = 0;
};
