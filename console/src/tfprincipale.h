#pragma once

#include "idle_routine.h"
#include "long_run_host.h"
#include "main_memo_lines.h"
#include "memo_port.h"
#include "message_server.h"
#include "reply_follow_up.h"

#include "console/command_fields.h"
#include "console/reply_dispatcher.h"
#include "link/script_state.h"
#include "link/tdm01.h"
#include "pages/config_writes.h"
#include "pages/info_pages.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "readers/lecteur.h"
#include "readers/reader_dialog.h"
#include "readers/readers.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"
#include "session/console_session.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class LogFile;
class MemoBatch;
class QLabel;
class QPlainTextEdit;
class TCTLIniCtrl;
namespace skin
{
class TSkinSet;
}
class QTcpSocket;
class CardsArea;
class DispatchHost;
class FirmwareArea;
class ReadersArea;
class Tdm01;
class TimingArea;
class VersionConfigArea;
class ReaderToolsArea;
class ModuleArea;

namespace platform
{
class NetworkInfo;
class Prompter;
} // namespace platform

namespace Ui
{
class TfPrincipale;
}

// The console's main window. Its member functions live in several source
// files by topic; this one holds the window, the log and status lines, the
// alerts, the pause and the idle processing, and the module's view of it.
class TfPrincipale : public QMainWindow,
                     public WindowPort,
                     public ReplyFollowUp,
                     public MemoPort,
                     public LongRunHost,
                     public MainMemoLines,
                     public IdleRoutine,
                     public MessageServer
{
    Q_OBJECT
public:
    static constexpr int kDebugMaxLines = 2500;
    static constexpr int kDebugKeptLines = 250;
    static constexpr int kMainMaxLines = 500;
    static constexpr int kMainKeptLines = 100;
    // The memos are bounded in characters too, whatever their lines: a memo
    // past its most keeps its last lines within the kept characters (at least
    // its last line), and a line past kMostLineChars is cut.
    static constexpr qsizetype kDebugMostChars = 512 * 1024;
    static constexpr qsizetype kDebugKeptChars = 64 * 1024;
    static constexpr qsizetype kMainMostChars = 128 * 1024;
    static constexpr qsizetype kMainKeptChars = 32 * 1024;
    static constexpr qsizetype kMostLineChars = 256 * 1024;
    // session: the state the window shows and works on (a new one when null).
    explicit TfPrincipale(QWidget* parent = nullptr, std::shared_ptr<ConsoleSession> session = nullptr);
    ~TfPrincipale() override;

    // The areas, the runner and the dispatch the composition owns and lends
    // the window (null when not lent).
    struct WindowAreas {
        CommandRunner* runner = nullptr;
        ReadersArea* readers = nullptr;
        VersionConfigArea* versionConfig = nullptr;
        CardsArea* cards = nullptr;
        FirmwareArea* firmware = nullptr;
        ModuleArea* module = nullptr;
        ReaderToolsArea* readerTools = nullptr;
        DispatchHost* dispatch = nullptr;
        TimingArea* timing = nullptr;
    };
    void attach(const WindowAreas& areas);
    void detach() { attach(WindowAreas{}); }
    // What the module tells the window's own widgets (null: nothing).
    void bindModule(Tdm01* module);

    // The readers, the reply queue and the work in progress.
    [[nodiscard]] ConsoleSession& session() { return *session_; }
    [[nodiscard]] const ConsoleSession& session() const { return *session_; }

    // The window's skin data: our stored skin, parsed at creation, never
    // active (the handlers that touch it only switch it off).
    skin::TSkinSet* SkinSet1 = nullptr;
    // Splash windows are never skinned.
    static void SkinSet1FormSkin(skin::TSkinSet* sender, const QString& className, bool& doSkin);

    // ---- Log, status, alerts, pause, idle ----
    void LogDebug(const QString& text, bool raw = false);
    void ShowStatus(const QString& text);
    void ShowDesktopAlert(const QString& header, const QString& text, quint32 colour, int seconds,
                          int position, qint64 count = 1);
    void Delay(int ms);
    // Appends the waiting memo lines, then does the idle tasks.
    void IdleWork();
    void runIdleWork() override { IdleWork(); }
    void appendMainMemoLine(const QString& line) override;
    // Appends the log and status lines waiting in the batch.
    void FlushMemos();
    // "hh:mm:ss`zzz" of a time of day.
    [[nodiscard]] static QString LogTimeStamp(const QTime& time);
    [[nodiscard]] static QString NewLogFileName(const QTime& time);
    // The per-user folder of the saved log (created with mode 0700).
    [[nodiscard]] static QString DefaultLogFolder();

    // ---- State of the window used by the links ----
    QPointer<QPlainTextEdit> EchoMemo;

    [[nodiscard]] Ui::TfPrincipale& form() { return *ui; }

    // ---- WindowPort (the module asks through ConsolePort) ----
    void logDebug(const QString& text, bool raw) override { LogDebug(text, raw); }
    void showStatus(const QString& text) override { ShowStatus(text); }
    using WindowPort::showDesktopAlert;
    void showDesktopAlert(const QString& h, const QString& t, quint32 c, int s, int p, qint64 count) override
    {
        ShowDesktopAlert(h, t, c, s, p, count);
    }
    void delay(int ms) override { Delay(ms); }
    [[nodiscard]] bool option(Option option) const override;
    [[nodiscard]] int readerNumber() const override;
    void setReaderNumber(int number) override;
    // A firmware file is chosen for an update: eNumLect is then left alone.
    [[nodiscard]] bool firmwareFileChosen() const;
    [[nodiscard]] bool scriptRunning() const override { return session_->ScriptState() != SCR_OFF; }
    [[nodiscard]] int currentLink() const override { return session_->CurrentReader.Link; }
    void synchronise(int reader) override { Synchronise(reader); }

    // ---- ReplyFollowUp (the UDP tunnel's replies) ----
    void timeReply(int ins, qint64 ms) override { AddTimingRow(ins, ms); }
    void dispatchQueuedReplies() override { DispatchReplies(); }
    // ---- MemoPort, LongRunHost (the reader tools ask through them) ----
    void appendMemoLine(QPlainTextEdit* memo, const QString& line) override { appendMemo(memo, line); }
    // A long read/write run: the log goes on in a new file, the skin is off.
    void longRunStarted() override;

    // ---- What the module tells (its signals) ----
    void setIndicator(Tdm01::Indicator indicator, bool on, const QString& hint);
    void replyQueued();
    // The steps of a USB re-enumeration.
    void usbListingStarted();
    void usbDevicesListed(const QStringList& items, int readerIndex);
    void usbReaderMissing();
    void usbListingEnded();
    void resetConfigView();
    void setVersionText(const QString& text);
    void greetServerReader();
    // The resynchronisation timer fired: synchronise now, or once the
    // command in flight has ended.
    void resynchroniseWhenFree();
    void runDueResynchronisation();

    // ---- Command transport ----
    // Sends one command on the current reader's link and waits for its reply
    // or the time-out; then times it, tunes the delays and dispatches.
    pages::CommandResult SendCommand(const QString& reader, const QString& start, const QString& ins,
                                     const QString& p1, const QString& p2, const QString& p3, bool noData);
    // Sends without waiting (play lists, loops).
    void SendCommandNoWait(const QString& reader, const QString& start, const QString& ins, const QString& p1,
                           const QString& p2, const QString& p3, bool noData);
    // The synchronisation 0xE0 that starts a scrambling session.
    void Synchronise(int reader);
    // Connects the module's TCP client to port 10001 of ip; true when connected.
    bool ConnectTcpReader(const QString& ip);
    // ListingCheck: the listings that follow only confirm the reader (and
    // resynchronise) instead of adding it. Play lists, the update script and
    // the test loops set it through their controllers' signals.
    void setListingCheck(bool check);
    // Where every command goes (while the composition lends it).
    [[nodiscard]] CommandRunner& runner() { return *runner_; }
    void DispatchReplies();
    [[nodiscard]] qint64 GetTickMs() const { return tick_.elapsed(); }
    void AddTimingRow(int ins, qint64 ms);
    // Synchronise's "Synchro" menu entry and the "Init" button.
    void Synchro1Click();
    // A frame text in colon hex (instruction, P1, P2, P3, data) into the UDP
    // client's fields eIns, eP1, eP2, eP3 and eData2.
    void FrameTextToFields(const QString& text);
    void Button9Click();

    // Questions and messages to the user.
    platform::Prompter* Prompter = nullptr;

    // ---- Start-up and life cycle ----
    // What StartConsole hands over before FormCreate (tests give their own).
    // Questions go through Prompter, which may be changed at any time.
    // The launch arguments and the values read at start-up are the session's.
    std::shared_ptr<platform::NetworkInfo> Network; // default: the system's
    QString DesktopFolder;                          // where memo saves are proposed

    QTimer Timer1;   // 333 ms, one tick at a time
    QTimer TimerSRV; // 1000 ms, then 3000 ms
    QTimer LedBlink; // JvLED6 blinking, 750 ms

    void FormCreate();
    void Timer1Timer();
    void StartApplication();
    [[nodiscard]] QStringList LoadIniSection(const QString& section);
    // LoadIniSection's two halves: the store's reads (on any one thread at
    // a time), then the log lines.
    [[nodiscard]] QStringList ReadIniSection(const QString& section);
    void LogIniSection(const QString& section, const QStringList& values);
    // A serial port came or went; number identifies it (n of COMn).
    void PortArrival(int number);
    void PortRemoval(int number);
    void TimerSRVTimer();
    void CloseMessageServer();
    void closeMessageServer() override { CloseMessageServer(); }
    void FormResize();
    void FormClose();
    void SaveMemo(int which); // 1 MainMemo, 2 MemoDebug
    void ClearMemos(bool main, bool debug, bool tcp);
    void JvPageControl1Change(int index);
    void JvPageControl2Change(int index);

    // ---- Readers, discovery, UDP tunnel ----
    // data: colon hex, unused with noData.
    bool SendUdpCommand(const QString& reader, bool noData, const QString& ins, const QString& p1,
                        const QString& p2, const QString& p3, const QString& data = QString());
    // A frame text such as ":E0:00:00:00" through the tunnel, to the reader of eNumLect.
    void SendUdpFrameText(const QString& text);
    // connection null: the server's last connection.
    bool SendTcpServerCommand(const QString& reader, const QString& start, const QString& ins,
                              const QString& p1, const QString& p2, const QString& p3, bool noData,
                              QTcpSocket* connection = nullptr);
    void Button8Click(); // "6. Scan"
    void Button7Click(); // "Xports Inits"

signals:
    // A round trip went into the timing table (instruction byte, ms).
    void commandTimed(int ins, qint64 ms);
    // The version read calls for the BLE level read.
    void bluetoothLevelDue();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<ConsoleSession> session_;
    void setupTransport();
    // The window's fields the runner follows, and what it tells them.
    void bindRunner(CommandRunner& runner);

    QElapsedTimer tick_;
    // Lent by the composition (see attach).
    CommandRunner* runner_ = nullptr;
    CardsArea* cardsArea_ = nullptr;
    FirmwareArea* firmwareArea_ = nullptr; // with the play-list page
    ModuleArea* moduleArea_ = nullptr;
    ReaderToolsArea* readerTools_ = nullptr;
    std::unique_ptr<platform::Prompter> ownPrompter_;
    DispatchHost* dispatchHost_ = nullptr;
    TimingArea* timingArea_ = nullptr;

    void scheduleIdle();
    // The idle routine after the event queue emptied: the memo lines keep
    // waiting for their batch.
    void idleTasks();
    void saveLog();
    struct MemoBound {
        int mostLines;
        int keptLines;
        qsizetype mostChars;
        qsizetype keptChars;
    };
    static constexpr MemoBound kDebugBound{kDebugMaxLines, kDebugKeptLines, kDebugMostChars, kDebugKeptChars};
    static constexpr MemoBound kMainBound{kMainMaxLines, kMainKeptLines, kMainMostChars, kMainKeptChars};
    // The last kept lines, within the kept characters.
    static void keepLastLines(QPlainTextEdit* memo, int keep, qsizetype keptChars);
    // Keeps the last lines of a memo past its bound; true when it trimmed.
    static bool trimMemo(QPlainTextEdit* memo, const MemoBound& bound);
    // Every memo within its bound (a new log file name when the log was cut).
    void trimMemos();

    std::unique_ptr<Ui::TfPrincipale> ui;
    Tdm01* dm01_ = nullptr;
    bool idlePending_ = false;
    bool idleQueued_ = false;
    // A line for a memo, appended with the next batch.
    void appendMemo(QPlainTextEdit* memo, const QString& line);
    MemoBatch* memoBatch_ = nullptr;     // child
    platform::PumpWait::Reusable pause_; // Delay's event loop, kept
    LogFile* logFile_ = nullptr;         // child, made by the first save
    bool logSaveFailed_ = false;         // the last save of the log failed, and was told

    // Start-up and life cycle.
    void wireCommands();                // menus, keys, memos and page handlers
    TCTLIniCtrl* CTLIniCtrl1 = nullptr; // child
    bool closed_ = false;
    bool resynchronisationDue_ = false; // the timer fired during a command

    // Version, pages, configuration.
    VersionConfigArea* versionConfigArea_ = nullptr;
    void setLamp(QWidget* lamp, bool on);

    // ---- Readers, discovery, UDP tunnel ----
    ReadersArea* readersArea_ = nullptr;
};
