#pragma once

// What an area asks of the rest of the console. One object answers (the
// console's mediator, which routes each ask to the area that owns it); an area
// holds it by reference and never clicks another area's button. An ask returns
// once the work has ended, with its result.

#include "link/scrambling.h"
#include "pages/operation.h"
#include "pages/reader_version.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace actions
{

// The slot of a control whose handler sends to the reader: while a firmware
// update runs the click is refused under `what` (by the refuser's
// refusedDuringUpdate) and the handler does not run. Only the control's click
// goes through it: the handler called by the console itself is not refused.
template <typename Refuser, typename Handler>
[[nodiscard]] auto UserCommand(Refuser* refuser, const char* what, Handler handler)
{
    return [refuser, what, handler = std::move(handler)] {
        if (!refuser->refusedDuringUpdate(QString::fromUtf8(what)))
            handler();
    };
}

// The same for a handler that is a member function of owner.
template <typename Refuser, typename Owner, typename Class>
[[nodiscard]] auto UserCommand(Refuser* refuser, const char* what, Owner* owner, void (Class::*handler)())
{
    return UserCommand(refuser, what, [owner, handler] { (owner->*handler)(); });
}

// A control's click refused while a command waits for its reply (or another
// operation runs): the status line, and the log line for the control `what`.
[[nodiscard]] inline QString CommandRunningText()
{
    return QStringLiteral("Commande en cours...");
}
[[nodiscard]] inline QString BusyRefusalLine(const QString& what)
{
    return QLatin1Char('-') + what + QStringLiteral(" refusé: ") + CommandRunningText();
}

// The configuration presets "lecteur puce", "lecteur tsp", "lecteur écran".
enum class ReaderPreset { Chip, Tsp, Screen };

// The centre code and index a launch mode expects (customer mode).
struct LaunchPreset {
    QString centre;
    int index = 0;
};

// What a "Scan IP" left on the UDP client tab.
struct IpScan {
    int macsListed = 0; // lines of lbMacs
    QString mac;        // eMac: the last module found (unchanged when none)
};

class ConsoleActions
{
public:
    virtual ~ConsoleActions() = default;

    // The log, the status line and the desktop alert.
    virtual void log(const QString& text, bool raw) = 0;
    virtual void status(const QString& text) = 0;
    virtual void alert(const QString& header, const QString& text, quint32 colour, int seconds) = 0;
    // Waits ms milliseconds while events keep being handled.
    virtual void delay(int ms) = 0;

    // CommandBusy: a command waits for its reply.
    [[nodiscard]] virtual bool busy() const = 0;
    // While busy: true, with the refusal of the click on `what` logged and on
    // the status line.
    [[nodiscard]] bool refusedWhileBusy(const QString& what)
    {
        if (!busy())
            return false;
        log(BusyRefusalLine(what), false);
        status(CommandRunningText());
        return true;
    }
    // While a firmware update is confirmed or runs, the reader's link, port
    // and address stay as they are and only the update's script talks to the
    // reader: true then, with the refusal of `what` logged and on the status
    // line; false when no update runs.
    [[nodiscard]] virtual bool refusedDuringUpdate(const QString& what) = 0;

    // The reader in use.
    [[nodiscard]] virtual int readerNumber() const = 0;    // eNumLect
    [[nodiscard]] virtual int versionNumber() const = 0;   // of the connected reader
    [[nodiscard]] virtual bool readerSelected() const = 0; // an entry of the reader list is chosen
    // A reader moved to another address: its list entry and item follow.
    virtual void replaceReaderAddress(const QString& from, const QString& to) = 0;
    // The menu's "Listage": the next listing reply only confirms the reader.
    virtual void confirmListing() = 0;
    // "Version auto" checked, then the synchronisation 0xE0; true when the reader answered.
    virtual bool synchroniseWithVersion() = 0;
    virtual void rebootReader() = 0; // as the reader menu's "reboot"
    // An information page read over another link, taken as the version area takes its own.
    virtual void analyseInfoPage(quint8 page, const QByteArray& data) = 0;

    // The local network: the broadcast addresses a scan goes to, and the
    // computer's own address (empty when unknown).
    [[nodiscard]] virtual QStringList broadcastAddresses() = 0;
    [[nodiscard]] virtual QString ownAddress() const = 0;
    // The reader discovery's UDP scan of one broadcast address: the reader's
    // TCP link closed, eMac "MAC" until a module answers, each module that
    // answers listed and said; the addresses that answered are appended to
    // found. Returns how many answered.
    virtual int scanUdpBroadcast(const QString& broadcast, QStringList& found) = 0;

    // "Listage": the readers' discovery; returns once it has ended (nothing
    // happens while one runs already).
    virtual void detectReaders() = 0;
    // Opens the selected reader's link; false when it did not open.
    virtual bool openReaderLink() = 0;
    // "Synchro" of the reader in eNumLect (nothing while one runs already).
    virtual void synchroniseReader() = 0;

    // The version and configuration area.
    virtual void applyPreset(ReaderPreset preset) = 0;
    // "Ecrire Config"; false, and nothing written, while it is not available.
    virtual bool writeConfiguration() = 0;
    virtual void resetCentres() = 0; // "RAZ Centres"

    // The read/write test of the "Test" tab, as its button starts it.
    virtual void readWriteTest() = 0;

    // "Scan IP" of the UDP client tab; returns once the scan has ended.
    virtual IpScan scanIp() = 0;

    // The session's settings.
    [[nodiscard]] virtual QString desktopPath() const = 0;
    // Set while a launch mode is active.
    [[nodiscard]] virtual std::optional<LaunchPreset> launchPreset() const = 0;
    // The scrambling routine's key as it is now.
    [[nodiscard]] virtual SessionKey sessionKey() const = 0;

    // What the version read found of the connected reader.
    [[nodiscard]] virtual pages::ReaderVersion readerVersion() const = 0;
    // The screen tab's card message ("ok+aff", "nok+aff"): the text on the
    // background of that item.
    virtual void showCardMessage(const QString& text, int backgroundItem) = 0;
    // The play-list page's "Run".
    virtual void runPlayList() = 0;
    // The configuration shown after a fresh firmware: coupler and display,
    // and on a full-size reader (mini false) the manual button before
    // version 535 and the strikes 0 and 3.
    virtual void showFreshFirmwareConfig(bool mini) = 0;
    // The configuration view emptied, as before any reading.
    virtual void resetConfigView() = 0;
    // A frame text such as ":54:00:00:00" into the UDP client's command fields.
    virtual void frameTextToFields(const QString& text) = 0;
    // The reader list shows the session's readers again.
    virtual void showReaderItems() = 0;
    // The reader group's buttons follow the link and the readers.
    virtual void updateControlStates() = 0;
    // The splash over the window (one at a time; its text changes).
    virtual void showSplash(const QString& text) = 0;
    virtual void closeSplash() = 0;
    // A frame text such as ":E0:00:00:00" through the UDP tunnel, to the reader of eNumLect;
    // the outcome of the tunnel's own reply.
    virtual pages::CommandResult sendUdpFrameText(const QString& text) = 0;
};

} // namespace actions
