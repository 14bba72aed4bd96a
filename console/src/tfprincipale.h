#pragma once

#include "dispatch_host.h"

#include "console/command_body.h"
#include "console/reply_dispatcher.h"
#include "link/console_port.h"
#include "platform/prompter.h"
#include "readers/lecteur.h"
#include "readers/reader_dialog.h"
#include "readers/readers.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QTcpSocket;
class Tdm01;

namespace platform
{
class NetworkInfo;
}

namespace Ui
{
class TfPrincipale;
}

// The console's main window. Its member functions live in several source
// files by topic; this one holds the window, the log and status lines, the
// alerts, the pause and the idle processing, and the module's view of it.
class TfPrincipale : public QMainWindow, public ConsolePort, public DispatchState
{
    Q_OBJECT
public:
    // Console routines of later topics that the module's events reach; each
    // is wired by its topic. Unset ones do nothing.
    struct Hooks {
        std::function<void()> resetConfigView;       // configuration view
        std::function<void()> removeUsbReaders;      // reader list
        std::function<void()> rebootXportWaiting;    // module set-up
        std::function<void()> greetServerReader;     // TCP-server commands
        std::function<void(bool)> showTelnetSession; // module set-up
        std::function<void()> applyNewReaderAddress; // module set-up
        std::function<void()> closeMessageServer;    // start-up: the maker's programs
        std::function<void(const QString&)> sendUdpFrame;      // UDP tunnel
        std::function<void(const QString&)> frameTextToFields; // UDP client
        std::function<void(int, qint64)> addTimingRow;         // timing table
    };

    static constexpr int kDebugMaxLines = 2500;
    static constexpr int kDebugKeptLines = 250;
    static constexpr int kMainMaxLines = 500;
    static constexpr int kMainKeptLines = 100;

    explicit TfPrincipale(QWidget* parent = nullptr);
    ~TfPrincipale() override;

    void setModule(Tdm01* module);
    Hooks hooks;

    // ---- Log, status, alerts, pause, idle ----
    void LogDebug(const QString& text, bool raw = false);
    void ShowStatus(const QString& text);
    void ShowDesktopAlert(const QString& header, const QString& text, quint32 colour, int seconds,
                          int position);
    void Delay(int ms);
    void IdleWork();
    // "hh:mm:ss`zzz" of a time of day.
    [[nodiscard]] static QString LogTimeStamp(const QTime& time);
    [[nodiscard]] static QString NewLogFileName(const QTime& time);
    // The per-user folder of the saved log (created with mode 0700).
    [[nodiscard]] static QString DefaultLogFolder();

    // ---- State of the window used by the links ----
    // ReplyQueue, DispatchSuspended, VersionText and the card and test state
    // come from DispatchState.
    QPlainTextEdit* EchoMemo = nullptr;
    QString TempFolder;
    QString LogFileName;
    int TestRwState = 0; // bTestRW tag: 1 while a read/write test runs
    QString FirmwareFile; // chosen for an update

    [[nodiscard]] Ui::TfPrincipale& form() { return *ui; }

    // ---- ConsolePort ----
    void logDebug(const QString& text, bool raw) override { LogDebug(text, raw); }
    void showStatus(const QString& text) override { ShowStatus(text); }
    void showDesktopAlert(const QString& h, const QString& t, quint32 c, int s, int p) override
    {
        ShowDesktopAlert(h, t, c, s, p);
    }
    void delay(int ms) override { Delay(ms); }
    [[nodiscard]] bool option(Option option) const override;
    void setIndicator(Indicator indicator, bool on, const QString& hint) override;
    [[nodiscard]] int readerNumber() const override;
    void setReaderNumber(int number) override;
    [[nodiscard]] bool firmwareFileChosen() const override { return !FirmwareFile.isEmpty(); }
    [[nodiscard]] int currentLink() const override { return CurrentReader.Link; }
    void queueReply(const QByteArray& reply) override;
    void clearUsbList() override;
    int addUsbItem(const QString& text) override;
    void selectUsbItem(int index) override;
    void resetConfigView() override;
    void setVersionText(const QString& text) override { VersionText = text; }
    void removeUsbReaders() override;
    void synchronise(int reader) override;
    void rebootXportWaiting() override;
    void greetServerReader() override;
    void showTelnetSession(bool connected) override;
    void applyNewReaderAddress() override;

    // ---- Command transport ----
    // Sends one command on the current reader's link and waits for its reply
    // or the time-out; then times it, tunes the delays and dispatches.
    void SendCommand(const QString& reader, const QString& start, const QString& ins, const QString& p1,
                     const QString& p2, const QString& p3, bool noData);
    // Sends without waiting (play lists, loops).
    void SendCommandNoWait(const QString& reader, const QString& start, const QString& ins, const QString& p1,
                           const QString& p2, const QString& p3, bool noData);
    // The synchronisation 0xE0 that starts a scrambling session.
    void Synchronise(int reader);
    // Connects the module's TCP client to port 10001 of ip; true when connected.
    bool ConnectTcpReader(const QString& ip);
    void DispatchReplies();
    [[nodiscard]] qint64 GetTickMs() const { return tick_.elapsed(); }
    void AddTimingRow(int ins, qint64 ms);
    // Synchronise's "Synchro" menu entry and the "Init" button.
    void Synchro1Click();
    void Button9Click();

    // The reader in use (link -2: none).
    TLecteur CurrentReader;
    // Running maximum of the round trips (AutoAdjust).
    AutoAdjust Adjust;
    // Replies handed to later features (reader list, pages, cards, tests).
    DispatchHost::Features Features;
    // Questions and messages to the user.
    platform::Prompter* Prompter = nullptr;

    // ---- Readers, discovery, UDP tunnel ----
    // The reader list: entry i belongs to item i of rgReader.
    ::Readers Readers;
    // Serial port names of the last look ("COMn").
    QStringList SerialPorts;
    // The PC's network set-up (the system's unless a test gives its own).
    std::shared_ptr<platform::NetworkInfo> Network;

    void AddReaderEntry(TReaderLink link, int number, const QString& ip, const QString& name, const QString& mac,
                        bool mini, bool fmi);
    // The reader dialog; an index past the last entry adds a reader.
    void EditReaderEntry(int index);
    bool OpenReaderLink(bool open);
    void QueryReaderInfo();
    void UpdateControlStates();
    void RemoveUsbReaders();
    // Handlers.
    void rgReaderClick();
    void ModifierClick();
    void AjouterClick();
    void JvLED4Click(); // "Lect. IP"
    void JvLED5Click(); // "Lect. COM"
    void cbUSBClick();
    void cbComClick();
    void cbIPClick();
    void cbMiniClick();
    void eAddrIpLectChange();

    // Discovery.
    void SendListing(bool fmi);
    void bDetectClick();
    int DetectionLecteurs();
    bool ListUsbReaders();
    void ScanSerialPorts();
    int ListIPReaders();
    [[nodiscard]] QStringList ListBroadcastAddresses();
    int ScanUdpBroadcast(const QString& broadcast, QStringList& found);
    [[nodiscard]] QStringList ListSerialPorts() const;
    void TimerScanTimer();
    void RefreshUSBClick();
    // "Listage" of the UDP client's command menu.
    void Listage1Click();

    // UDP tunnel and TCP-server sends.
    void SendUdpFrame(const QByteArray& macAndFrame);
    bool SendUdpCommand(const QString& reader, bool noData, const QString& ins, const QString& p1,
                        const QString& p2, const QString& p3);
    // A frame text such as ":E0:00:00:00" through the tunnel, to the reader of eNumLect.
    void SendUdpFrameText(const QString& text);
    // connection null: the server's last connection.
    bool SendTcpServerCommand(const QString& reader, const QString& start, const QString& ins, const QString& p1,
                              const QString& p2, const QString& p3, bool noData, QTcpSocket* connection = nullptr);
    void Button8Click(); // "6. Scan"
    void Button7Click(); // "Xports Inits"

private:
    // Writes the wire frame on the current link; pauses eWait2 after TCP sends
    // and USB reports when pauseAfter is set.
    void writeOnLink(const QByteArray& wire, bool pauseAfter);
    // Reader byte and body from the command fields; no value (and the user
    // told) when a decimal field holds no digit.
    std::optional<QByteArray> commandBody(const QString& reader, const QString& ins, const QString& p1,
                                          const QString& p2, const QString& p3, bool noData,
                                          quint8& readerByte);
    [[nodiscard]] int waitField(int which) const;

    QElapsedTimer tick_;
    std::unique_ptr<platform::Prompter> ownPrompter_;
    std::unique_ptr<DispatchHost> dispatchHost_;

    void scheduleIdle();
    void saveLog();
    static void keepLastLines(QPlainTextEdit* memo, int keep);

    std::unique_ptr<Ui::TfPrincipale> ui;
    Tdm01* dm01_ = nullptr;
    bool idlePending_ = false;
    bool idleQueued_ = false;
    bool logChanged_ = false;

    // ---- Readers, discovery, UDP tunnel ----
    void setupReaders();
    void showReaderItems();
    void checkSelectedItem();
    void setReaderGroupHeight(int height);
    void showSplash(const QString& text);
    void closeSplash();
    void presetLampsOff();
    [[nodiscard]] bool tunnelMac(QByteArray& mac);
    QButtonGroup* readerButtons_ = nullptr;
    QLabel* splash_ = nullptr;
    QStringList ipFound_; // addresses that answered the last UDP discovery pass
    bool detecting_ = false;
};
