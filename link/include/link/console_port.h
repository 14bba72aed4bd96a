#pragma once

#include <QByteArray>
#include <QString>

// What the communication module needs of the main window. The console's main
// window implements it; tests implement it with a recorder. This is the only
// way from link/ into the console.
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
    // Link indicators of the main window.
    enum class Indicator {
        IpLink,     // JvLED4
        SerialLink, // JvLED5
    };

    virtual ~ConsolePort() = default;

    // Log, status line, alert and pause.
    virtual void logDebug(const QString& text, bool raw = false) = 0;
    virtual void showStatus(const QString& text) = 0;
    // colour: 0x00BBGGRR or 0xFF000000 + system colour index; position 0
    // centre of the active window, 1 bottom right of the screen.
    virtual void showDesktopAlert(const QString& header, const QString& text, quint32 colour, int seconds,
                                  int position) = 0;
    // Waits ms milliseconds while the GUI thread keeps running.
    virtual void delay(int ms) = 0;

    [[nodiscard]] virtual bool option(Option option) const = 0;
    virtual void setIndicator(Indicator indicator, bool on, const QString& hint) = 0;

    // Reader number field eNumLect.
    [[nodiscard]] virtual int readerNumber() const = 0;
    virtual void setReaderNumber(int number) = 0;
    // The firmware update script runs: the reader list and number stay.
    [[nodiscard]] virtual bool scriptRunning() const = 0;
    // The reader's USB device was bound again (the script may be waiting for it).
    virtual void usbReaderReturned() = 0;
    // Link value of the current reader: -2 none, -1 IP, 0 USB, n > 0 COMn.
    [[nodiscard]] virtual int currentLink() const = 0;

    // Appends one validated reply to ReplyQueue.
    virtual void queueReply(const QByteArray& reply) = 0;

    // USB device list UsbListBox1 and what a re-enumeration changes.
    virtual void clearUsbList() = 0;
    // Adds an item; returns its index.
    virtual int addUsbItem(const QString& text) = 0;
    virtual void selectUsbItem(int index) = 0;
    virtual void resetConfigView() = 0;
    // The reader's version text, given without updating the window.
    virtual void setVersionText(const QString& text) = 0;
    // Removes the USB entries from the reader list and the reader choice list.
    virtual void removeUsbReaders() = 0;

    // Console routines the module's handlers run.
    virtual void synchronise(int reader) = 0;
    // A reader connected to the TCP server: send it the synchronisation
    // command (reader 1, E0 00 00 00, no data) through the server connection.
    virtual void greetServerReader() = 0;
};
