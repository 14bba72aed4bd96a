// Start-up, port arrival and removal, the maker's programs, keys, memo
// commands, page handlers and the closing sequence of the main window.
#include "console_app.h"
#include "controls/ini_document.h"
#include "fifo_writer.h"
#include "full_disk.h"
#include "process_probes.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "test_time.h"
#include "ui_tfprincipale.h"
#include "user_settings_folder.h"

#include "dialogs/unit_startup.h"
#include "platform/desktop_alert.h"
#include "platform/fake_hid_backend.h"
#include "platform/named_semaphore.h"
#include "platform/network_info.h"
#include "platform/pinger.h"
#include "platform/program_window.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "platform/serial_catalogue.h"
#include "skin/skin_manager.h"
#include "skin/skin_set.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using platform::PumpWait;

struct Env {
    QStringList devices; // what the serial lister answers
    std::shared_ptr<platform::FakeNetworkInfo> net = std::make_shared<platform::FakeNetworkInfo>();
    platform::ScriptedPrompter prompter;
    QTemporaryDir desktop;

    Env()
    {
        platform::InterfaceAddress a;
        a.interfaceName = QStringLiteral("eth0");
        a.address = QStringLiteral("192.168.3.17");
        a.netmask = QStringLiteral("255.255.255.0");
        a.up = true;
        net->list = {a};
    }

    std::unique_ptr<ConsoleApp> start(const QStringList& args = {})
    {
        Tdm01::Services s;
        s.pinger = std::make_unique<platform::FakePinger>();
        s.hid = std::make_unique<platform::FakeHidBackend>();
        s.catalogue = std::make_unique<platform::SerialCatalogue>(nullptr, [this] { return devices; });
        ConsoleOptions o;
        o.arguments = args;
        o.network = net;
        o.prompter = &prompter;
        o.desktopFolder = desktop.path();
        auto app = StartConsole(std::move(s), std::move(o));
        app->window->session().TempFolder = desktop.filePath(QStringLiteral("log")) + QLatin1Char('/');
        return app;
    }
};

// The memos get their lines at the end of the event loop's pass.
QStringList lines(const QPlainTextEdit* memo)
{
    if (auto* w = qobject_cast<TfPrincipale*>(memo->window()))
        w->FlushMemos();
    return memo->toPlainText().split(QLatin1Char('\n'));
}

int countEnding(const QPlainTextEdit* memo, const QString& tail)
{
    int n = 0;
    for (const QString& l : lines(memo))
        n += l.endsWith(tail);
    return n;
}

// Lets the first Timer1 tick run the start-up.
bool started(TfPrincipale& w)
{
    // A ceiling against a hang: the whole start-up of a sanitizer-built window
    // runs in it, on a machine that may be loaded.
    return PumpWait::wait(TestMs(30000), [&] { return w.session().StartupDone; }) == PumpWait::Result::Done;
}

// The start-up with the window's own 333 ms timer shortened.
bool startedSoon(TfPrincipale& w)
{
    w.Timer1.start(1);
    return started(w);
}

} // namespace

TEST(Startup, CreationThenFirstTickStartsTheApplication)
{
    Env env;
    env.devices = {QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyS9")};
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();

    // Created.
    EXPECT_FALSE(w.session().StartupDone);
    EXPECT_EQ(w.session().CurrentReader, TLecteur{});
    EXPECT_EQ(w.session().CurrentReader.Link, -2);
    EXPECT_EQ(w.height(), 550);
    EXPECT_EQ(w.minimumWidth(), w.width());
    EXPECT_EQ(w.maximumWidth(), w.width());
    EXPECT_EQ(w.minimumHeight(), 550);
    EXPECT_EQ(f.JvPageControl1->currentIndex(), 0);
    EXPECT_EQ(f.JvPageControl2->currentIndex(), 0);
    // the first page is shown: the IP group has that page's caption
    EXPECT_EQ(f.gbLectIP->title(), QStringLiteral("Lecteur IP"));
    EXPECT_EQ(f.cbNetWrk->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(f.rgReader->layout()->count(), 0);
    EXPECT_TRUE(w.Timer1.isActive());
    EXPECT_EQ(w.Timer1.interval(), 333);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^log\\d{6}\\.txt$")).match(w.session().LogFileName).hasMatch());
    for (QCheckBox* box : {f.cbUSB, f.cbCom, f.cbIP})
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();

    // Started, through the window's own timer.
    ASSERT_TRUE(started(w));
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" -init done.")), 1);
    for (auto [box, caption] : {std::pair{f.cbUSB, "USBs"}, {f.cbCom, "COMs"}, {f.cbIP, "IP"}}) {
        EXPECT_TRUE(box->isEnabled()) << caption;
        EXPECT_EQ(box->text(), QString::fromLatin1(caption));
    }
    // The skin is parsed and registered but stays off; its face colour is
    // the memo's and the counters' unlit one.
    ASSERT_NE(w.SkinSet1, nullptr);
    EXPECT_FALSE(w.SkinSet1->NoSkin());
    EXPECT_FALSE(w.SkinSet1->Active());
    EXPECT_EQ(w.SkinSet1->model().Buttons.CheckButtonFrame, 12);
    EXPECT_EQ(w.SkinSet1->model().Buttons.RadioButtonFrame, 8);
    const QColor buttonFace = w.SkinSet1->FaceColor();
    EXPECT_NE(buttonFace, w.palette().color(QPalette::Button)) << "the skin's face, not the palette's";
    skin::TSkinManager* manager = skin::SkinManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->mainSkinData(), w.SkinSet1);
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    EXPECT_EQ(manager->state(), skin::smRunning);
    EXPECT_EQ(manager->formCount(), 0) << "no window is skinned";
    // The play-list lamps: lime "Read", red "Write", 20 by 10.
    for (auto [lamp, colour] :
         {std::pair{f.btnLoadPL, platform::gdi::clLime}, std::pair{f.btnSavePL, platform::gdi::clRed}}) {
        EXPECT_EQ(lamp->size(), QSize(20, 10)) << lamp->objectName().toStdString();
        EXPECT_EQ(lamp->PaletteEx().Low1(), colour) << lamp->objectName().toStdString();
        EXPECT_FALSE(lamp->Active());
    }
    EXPECT_FALSE(w.SkinSet1->Active());
    EXPECT_EQ(f.MainMemo->palette().color(QPalette::Base), buttonFace);
    for (TCTLLEDLabel* counter : {f.cROk, f.cWOk, f.cRErr, f.cWErr})
        EXPECT_EQ(platform::gdi::toQColor(counter->LED()->InActiveColor()), buttonFace)
            << counter->objectName().toStdString();
    const QStringList status = lines(f.MainMemo);
    const qsizetype first = status.indexOf(QStringLiteral("Démarrage de l'application"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(status.indexOf(QStringLiteral("Initialisation des paramètres")), first + 1);
    EXPECT_EQ(f.eIPfixe->text(), QStringLiteral("192.168.3.180"));
    EXPECT_EQ(w.session().SerialPorts, QStringList({QStringLiteral("COM10"), QStringLiteral("COM2")}));
    EXPECT_EQ(f.JvSpecialProgress1->maximum(), 3);
    EXPECT_EQ(f.JvSpecialProgress1->value(), 0);
    EXPECT_EQ(w.session().LaunchMode, 0);
    for (const QStringList& preset : w.session().IniPresets)
        EXPECT_EQ(preset, QStringList{QString()});

    // Later ticks go to the firmware update (none is chosen), never the start-up again.
    w.Timer1.start(1);
    ASSERT_EQ(PumpWait::wait(TestMs(30000), [&] { return !w.Timer1.isActive(); }), PumpWait::Result::Done);
    EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" -init done.")), 1);

    // The reader choice reaches down to 5 pixels above the main memo.
    w.resize(w.width(), 700);
    w.centralWidget()->layout()->activate();
    f.pReaders->layout()->activate();
    EXPECT_EQ(f.MainMemo->geometry().top() - f.rgReader->geometry().bottom() - 1, 5);
}

TEST(Startup, FixedAddressProposal)
{
    const struct {
        const char* address;
        const char* proposed;
    } cases[] = {
        {"192.168.3.17", "192.168.3.180"},
        {"10.1.2.250", "10.1.2.180"},
        {nullptr, "255.255.255.180"}, // no address of its own
    };
    for (const auto& c : cases) {
        Env env;
        if (c.address)
            env.net->list.front().address = QString::fromLatin1(c.address);
        else
            env.net->list.clear();
        auto app = env.start();
        ASSERT_TRUE(startedSoon(*app->window));
        EXPECT_EQ(app->window->form().eIPfixe->text(), QString::fromLatin1(c.proposed));
    }
}

TEST(Startup, CommandLineWord)
{
    const struct {
        QStringList args;
        int mode;
        const char* centre;
        int index;
        const char* memoLine;
    } cases[] = {
        {{QStringLiteral("client")}, 1, "", 0, " - mode client -"},
        {{QStringLiteral("MonTECHnicien")}, 2, "", 0, " - mode tech -"},
        {{QStringLiteral("CLIENTTECH")}, 1, "", 0, " - mode client -"},
        {{QStringLiteral("Dunvel")}, 3, "7093", 1, " - mode client DUNVEL -"},
        {{QStringLiteral("client"), QStringLiteral("tech")}, 0, "", 0, nullptr},
        {{}, 0, "", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        Env env;
        auto app = env.start(c.args);
        TfPrincipale& w = *app->window;
        ASSERT_TRUE(startedSoon(w));
        EXPECT_EQ(w.session().LaunchMode, c.mode);
        EXPECT_EQ(w.session().CentreCode, QString::fromLatin1(c.centre));
        EXPECT_EQ(w.session().CentreIndex, c.index);
        const QStringList memo = lines(w.form().MainMemo);
        for (const char* line : {" - mode client -", " - mode tech -", " - mode client DUNVEL -"})
            EXPECT_EQ(memo.count(QString::fromLatin1(line)),
                      c.memoLine && qstrcmp(line, c.memoLine) == 0 ? 1 : 0)
                << line;
        // No INI file is read.
        EXPECT_EQ(w.session().IniPresets[0], QStringList{QString()});
    }
}

// An INI file beside the program, named by the command-line word.
class IniPresets : public ::testing::Test
{
protected:
    QString base = QStringLiteral("presets%1").arg(QCoreApplication::applicationPid());
    QString path = QDir(QCoreApplication::applicationDirPath()).filePath(base + QStringLiteral(".INI"));

    void SetUp() override
    {
        QFile ini(path);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[ZizoV6E]\r\n0=a\r\n1=b\r\n[GrosQ6T]\r\nx=1\r\ny=2\r\n[MiniQ6T]\r\n0=c\r\n");
    }
    void TearDown() override { QFile::remove(path); }
};

TEST_F(IniPresets, SectionsAreReadByKeyNumber)
{
    const QStringList words[] = {
        {base + QStringLiteral(".INI")},
        {base},                                                           // ".INI" added
        {QStringLiteral("some/folder/") + base + QStringLiteral(".ini")}, // folder dropped, any case
    };
    for (const QStringList& args : words) {
        SCOPED_TRACE(args.first().toStdString());
        Env env;
        auto app = env.start(args);
        TfPrincipale& w = *app->window;
        ASSERT_TRUE(startedSoon(w));
        EXPECT_EQ(w.session().LaunchMode, 0);
        EXPECT_EQ(w.session().IniPresets[0], QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        // Keys named x and y: read as "0" and "1", which are not there.
        EXPECT_EQ(w.session().IniPresets[1], QStringList({QString(), QString()}));
        // A missing section: an empty array.
        EXPECT_EQ(w.session().IniPresets[2], QStringList());
        EXPECT_EQ(w.session().IniPresets[3], QStringList{QStringLiteral("c")});

        QStringList logged;
        for (const QString& l : lines(w.form().MemoDebug))
            if (l.contains(QLatin1Char('"')))
                logged << l.mid(l.indexOf(QLatin1Char(' ')) + 1);
        EXPECT_EQ(logged,
                  QStringList({QStringLiteral("\"ZizoV6E#0\" : a"), QStringLiteral("\"ZizoV6E#1\" : b"),
                               QStringLiteral("\"GrosQ6T#0\" : "), QStringLiteral("\"GrosQ6T#1\" : "),
                               QStringLiteral("\"MiniQ6T#0\" : c")}));
    }
}

// An INI word whose bytes were not valid UTF-8 (a Latin-1 "é") comes in with
// them replaced: its file cannot be reached, and the log says so rather than
// leaving the presets empty in silence.
TEST(IniWord, NameNotInUtf8IsSaid)
{
    const QString word =
        QStringLiteral("pr") + QChar(QChar::ReplacementCharacter) + QStringLiteral("sets.INI");
    Env env;
    auto app = env.start({word});
    TfPrincipale& w = *app->window;
    ASSERT_TRUE(startedSoon(w));
    EXPECT_EQ(w.session().IniPresets[0], QStringList());
    const QStringList debug = lines(w.form().MemoDebug);
    const QString said = QStringLiteral("!fichier INI non lu, son nom n'est pas en UTF-8 : ") + word;
    EXPECT_TRUE(std::any_of(debug.begin(), debug.end(), [&](const QString& l) { return l.endsWith(said); }))
        << debug.join(QLatin1Char('|')).toStdString();
}

// Outside input at start-up costs time in proportion to its size, and a file
// larger than any preset file is refused with a line in the log.
TEST_F(IniPresets, LargeFilesCostLinearTimeOrAreRefused)
{
    // The start-up's work (the process's CPU time, the file's reading thread
    // with it, which a busy machine does not stretch) with a file of `keys`
    // keys.
    const auto startupWork = [this](int keys) -> qint64 {
        QByteArray ini("[ZizoV6E]\n");
        for (int i = 0; i < keys; ++i)
            ini += QByteArray::number(i) + "=v" + QByteArray::number(i) + '\n';
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
        file.close();
        Env env;
        auto app = env.start({base});
        TfPrincipale& w = *app->window;
        QElapsedTimer clock;
        clock.start();
        const qint64 from = ProcessCpuNs();
        w.Timer1.stop();
        w.StartApplication();
        const qint64 work = ProcessCpuNs() - from;
        EXPECT_LT(clock.elapsed(), TestMs(90000)); // a hang; the work is compared below
        EXPECT_EQ(w.session().IniPresets[0].size(), keys);
        EXPECT_EQ(w.session().IniPresets[0].back(), QStringLiteral("v%1").arg(keys - 1));
        return std::max<qint64>(work, 1);
    };
    const qint64 small = std::min(startupWork(1000), startupWork(1000));
    const qint64 large = startupWork(10000);
    // Ten times the keys: about ten times the work; a square would be a
    // hundred. The room covers a loaded machine's caches.
    EXPECT_LT(large, 40 * small) << small / 1000 << " us, then " << large / 1000 << " us";

    {
        QFile ini(path);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[ZizoV6E]\n0=a\n");
        ini.write(QByteArray(1 << 20, ';'));
    }
    Env env;
    auto app = env.start({base});
    TfPrincipale& w = *app->window;
    w.Timer1.stop();
    w.StartApplication();
    EXPECT_EQ(w.session().IniPresets[0], QStringList());
    EXPECT_EQ(
        countEnding(w.form().MemoDebug, QStringLiteral(" !fichier INI ignoré, plus de 1048576 octets : ") +
                                            QFileInfo(path).absoluteFilePath()),
        1);
}

// The INI word at its bound: about 1 MiB, four sections of 21,869 keys. The
// window keeps answering through the start (its thread never works half a
// second, CPU time, between two ticks of a 10 ms timer), every value is read, the log shows each section's
// first keys and says how many more were read, and the start's work grows as the keys do.
TEST_F(IniPresets, FileAtItsBoundLeavesTheWindowAnswering)
{
    const auto writeIni = [this](int keys) {
        QByteArray ini;
        for (const char* section : ConsoleSession::kPresetSections) {
            ini += QByteArray("[") + section + "]\n";
            for (int i = 0; i < keys; ++i)
                ini += QByteArray::number(i) + "=v" + QByteArray::number(i) + '\n';
        }
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
        return ini.size();
    };
    // The start with `keys` keys a section: its work (the process's CPU time,
    // the file's reading thread with it), the window thread's work, and the
    // longest time between two ticks of a 10 ms timer, in that thread's CPU
    // time and in wall time (a ceiling against a hang only).
    struct Start {
        qint64 workNs = 0;
        qint64 windowWorkNs = 0;
        qint64 longestBusyNs = 0;
        qint64 longestGapMs = 0;
    };
    const auto start = [&](int keys) {
        Start out;
        Env env;
        auto app = env.start({base});
        TfPrincipale& w = *app->window;
        QElapsedTimer sinceTick;
        QTimer tick;
        qint64 busyFrom = ThreadCpuNs();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            out.longestGapMs = std::max(out.longestGapMs, sinceTick.restart());
            const qint64 now = ThreadCpuNs();
            out.longestBusyNs = std::max(out.longestBusyNs, now - busyFrom);
            busyFrom = now;
        });
        const qint64 from = ProcessCpuNs();
        const qint64 windowFrom = ThreadCpuNs();
        sinceTick.start();
        tick.start(10);
        w.Timer1.start(1);
        EXPECT_EQ(PumpWait::wait(TestMs(90000), [&] { return w.session().StartupDone; }),
                  PumpWait::Result::Done);
        // What the start left for the event loop (the memos, the idle routine).
        (void)PumpWait::wait(300);
        out.longestGapMs = std::max(out.longestGapMs, sinceTick.elapsed());
        out.longestBusyNs = std::max(out.longestBusyNs, ThreadCpuNs() - busyFrom);
        out.workNs = std::max<qint64>(ProcessCpuNs() - from, 1);
        out.windowWorkNs = ThreadCpuNs() - windowFrom;
        tick.stop();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(ConsoleSession::kPresetSections[i]);
            EXPECT_EQ(w.session().IniPresets[i].size(), keys);
            EXPECT_EQ(w.session().IniPresets[i].back(), QStringLiteral("v%1").arg(keys - 1));
        }
        const QStringList debug = lines(w.form().MemoDebug);
        EXPECT_EQ(debug.filter(QStringLiteral("\"MiniQ6T#")).size(), 101);
        EXPECT_EQ(debug.filter(QStringLiteral("\"MiniQ6T#99\" : v99")).size(), 1);
        EXPECT_EQ(countEnding(w.form().MemoDebug,
                              QStringLiteral(
                                  " \"MiniQ6T#100-%1\" : %2 valeurs non affichées (100 au plus par section)")
                                  .arg(keys - 1)
                                  .arg(keys - 100)),
                  1);
        return out;
    };
    const int most = 21869;
    EXPECT_LE(writeIni(most), IniDocument::kMaxFileBytes);
    const Start large = start(most);
    writeIni(most / 4);
    const Start small = start(most / 4);
    std::cout << "[ini] " << most << " keys a section: " << large.workNs / 1000000 << " ms of work ("
              << large.windowWorkNs / 1000000 << " ms on the window's thread, at most "
              << large.longestBusyNs / 1000000 << " ms between two ticks, " << large.longestGapMs
              << " ms of wall time); " << most / 4 << ": " << small.workNs / 1000000 << " ms ("
              << small.windowWorkNs / 1000000 << " ms, " << small.longestBusyNs / 1000000 << " ms, "
              << small.longestGapMs << " ms)\n";
    EXPECT_LT(large.longestBusyNs, 500 * 1000000LL);
    EXPECT_LT(small.longestBusyNs, 500 * 1000000LL);
    EXPECT_LT(large.longestGapMs, TestMs(60000));
    // Four times the keys: about four times the work; a square would be
    // sixteen.
    EXPECT_LT(large.workNs, 8 * small.workNs);
}

// A settings file that is a pipe: the INI file named on the command line, or
// the console's own settings file. The start refuses it, says so, and goes on.
TEST(Startup, SettingsFileThatIsNotAFileIsRefused)
{
    const QString base = QStringLiteral("fifo%1").arg(QCoreApplication::applicationPid());
    const QString ini = QDir(QCoreApplication::applicationDirPath()).filePath(base + QStringLiteral(".INI"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    {
        FifoWriter writer(ini);
        Env env;
        auto app = env.start({base});
        TfPrincipale& w = *app->window;
        ASSERT_TRUE(startedSoon(w));
        EXPECT_FALSE(writer.unblocked());
        EXPECT_EQ(w.session().IniPresets[0], QStringList());
        EXPECT_EQ(countEnding(w.form().MemoDebug,
                              QStringLiteral(" !fichier INI ignoré, pas un fichier ordinaire : ") +
                                  QFileInfo(ini).absoluteFilePath()),
                  1);
        EXPECT_TRUE(w.form().cbIP->isEnabled());
    }
    QFile::remove(ini);
}

namespace
{

const QString kTooLarge = QStringLiteral("fichier trop grand (plus de 1 Mio)");
const QString kNotAFile = QStringLiteral("pas un fichier ordinaire");

// Makes `file` a sparse file of 2 GB that starts with `text`.
bool MakeHugeFile(const QString& file, const QByteArray& text)
{
    QFile big(file);
    return big.open(QIODevice::WriteOnly) && big.write(text) == text.size() &&
           big.resize(qint64(2) << 30); // sparse: no disk taken
}

// Makes `file` a named pipe, whatever it was.
bool MakeFifo(const QString& file)
{
    QFile::remove(file);
    return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
}

bool WriteFile(const QString& file, const QByteArray& text)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

// The console's own settings file, in a user folder of the test's, when it
// is a pipe or a huge (sparse) file: the start sets it aside at once, says so
// on the status line and in the log, and goes on with the defaults.
TEST(Startup, OddOwnSettingsFileIsSetAside)
{
    struct Case {
        const char* name;
        bool shared; // the organisation's file, else the console's own
        QString why;
    };
    for (const Case& c : {Case{"pipe", false, kNotAFile}, Case{"huge", false, kTooLarge},
                          Case{"huge, the organisation's", true, kTooLarge}}) {
        SCOPED_TRACE(c.name);
        UserSettingsFolder folder;
        ASSERT_TRUE(folder.isValid());
        const QString conf = c.shared ? folder.shared() : folder.own();
        std::unique_ptr<FifoWriter> writer;
        if (c.why == kTooLarge) {
            ASSERT_TRUE(MakeHugeFile(conf, "[serial]\nextraPorts=/dev/pts/77\n"));
        } else {
            ASSERT_TRUE(MakeFifo(conf));
            writer = std::make_unique<FifoWriter>(conf);
        }
        {
            QElapsedTimer clock;
            clock.start();
            const qint64 readBefore = BytesRead();
            Env env;
            env.devices = {QStringLiteral("/dev/pts/77")};
            auto app = env.start();
            TfPrincipale& w = *app->window;
            ASSERT_TRUE(startedSoon(w));
            // The start reads its fonts and translations, not the 2 GB file;
            // the wall clock is a ceiling against a wait on the pipe.
            const qint64 readMb = (BytesRead() - readBefore) >> 20;
            std::cout << "[settings] start beside the " << c.name << " file: " << readMb << " MiB read\n";
            EXPECT_LT(readMb, 256);
            EXPECT_LT(clock.elapsed(), TestMs(60000));
            if (writer) {
                EXPECT_FALSE(writer->unblocked());
            }
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(countEnding(w.form().MemoDebug, QStringLiteral(" !réglages ignorés, ") + c.why +
                                                          QStringLiteral(" : ") + conf),
                      1);
            EXPECT_TRUE(
                lines(w.form().MainMemo)
                    .contains(QStringLiteral("Réglages ignorés, ") + c.why + QStringLiteral(" : ") + conf));
            EXPECT_TRUE(app->dm01->SerialPorts().pathOf(301).isEmpty()); // none of its settings
        }
        writer.reset();
    }
}

// One odd settings file beside a good one: only the odd one is set aside;
// the good one's serial devices and server settings are used, and the user
// is told which file the settings come from.
TEST(Startup, OddSettingsFileBesideAGoodOneIsSetAsideAlone)
{
    const QByteArray good = "[serial]\nextraPorts=/dev/pts/78\n[link]\ntcpServerMaxConnections=3\n";
    struct Case {
        const char* name;
        bool oddIsShared; // the organisation's file odd, the console's own good; else the other way
        QString why;
    };
    for (const Case& c : {Case{"huge organisation's, good own", true, kTooLarge},
                          Case{"own a pipe, good organisation's", false, kNotAFile}}) {
        SCOPED_TRACE(c.name);
        UserSettingsFolder folder;
        ASSERT_TRUE(folder.isValid());
        const QString odd = c.oddIsShared ? folder.shared() : folder.own();
        const QString read = c.oddIsShared ? folder.own() : folder.shared();
        ASSERT_TRUE(WriteFile(read, good));
        std::unique_ptr<FifoWriter> writer;
        if (c.why == kTooLarge) {
            ASSERT_TRUE(MakeHugeFile(odd, "[serial]\nextraPorts=/dev/pts/77\n"));
        } else {
            ASSERT_TRUE(MakeFifo(odd));
            writer = std::make_unique<FifoWriter>(odd);
        }
        {
            Env env;
            env.devices = {QStringLiteral("/dev/pts/77"), QStringLiteral("/dev/pts/78")};
            auto app = env.start();
            TfPrincipale& w = *app->window;
            Ui::TfPrincipale& f = w.form();
            ASSERT_TRUE(startedSoon(w));
            EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" !réglages ignorés, ") + c.why +
                                                   QStringLiteral(" : ") + odd),
                      1);
            EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" -réglages lus dans : ") + read), 1);
            const QStringList status = lines(f.MainMemo);
            EXPECT_TRUE(
                status.contains(QStringLiteral("Réglages ignorés, ") + c.why + QStringLiteral(" : ") + odd));
            EXPECT_TRUE(status.contains(QStringLiteral("Réglages lus dans : ") + read));
            // The good file's serial device, listed at the start.
            EXPECT_EQ(app->dm01->SerialPorts().pathOf(301), QStringLiteral("/dev/pts/78"));
            EXPECT_TRUE(w.session().SerialPorts.contains(QStringLiteral("COM301")));
            // Its server setting, read when the server is switched on.
            f.cbTCPSrv->click();
            ASSERT_TRUE(app->dm01->servers().TcpServerActive());
            EXPECT_EQ(app->dm01->servers().tcpServer().maxConnections(), 3);
            f.cbTCPSrv->click();
            EXPECT_FALSE(app->dm01->servers().TcpServerActive());
            if (writer) {
                EXPECT_FALSE(writer->unblocked());
            }
        }
        writer.reset();
    }
}

// The console runs with a good settings file; the file then grows to 2 GB,
// later a pipe takes its place, then a huge file again. Each listing ("COMs"
// ticked) and the reader server's start ("Serveur TCP on") read the settings
// again: the window keeps answering, the memory stays small, and the reason
// the file is not read is said in the log and on the status line.
TEST(Startup, SettingsFileGrownOrReplacedWhileTheConsoleRunsIsSetAside)
{
    UserSettingsFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString conf = folder.own();
    ASSERT_TRUE(WriteFile(conf, "[serial]\nextraPorts=/dev/pts/77\n"));
    Env env;
    env.devices = {QStringLiteral("/dev/pts/77")};
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    ASSERT_TRUE(startedSoon(w));
    EXPECT_EQ(app->dm01->SerialPorts().pathOf(301), QStringLiteral("/dev/pts/77"));
    EXPECT_EQ(countEnding(f.MemoDebug,
                          QStringLiteral(" !réglages ignorés, ") + kTooLarge + QStringLiteral(" : ") + conf),
              0);

    struct Step {
        QString why;
        bool server; // read by the server's start, else by a listing
    };
    std::unique_ptr<FifoWriter> writer;
    for (const Step& step : {Step{kTooLarge, false}, Step{kNotAFile, false}, Step{kTooLarge, true}}) {
        const QString& why = step.why;
        SCOPED_TRACE(why.toStdString() + (step.server ? ", server" : ", listing"));
        const QString logLine = QStringLiteral(" !réglages ignorés, ") + why + QStringLiteral(" : ") + conf;
        const QString statusLine = QStringLiteral("Réglages ignorés, ") + why + QStringLiteral(" : ") + conf;
        const int loggedBefore = countEnding(f.MemoDebug, logLine);
        const auto shownBefore = lines(f.MainMemo).count(statusLine);
        if (why == kTooLarge) {
            // A pipe in its place goes first: opening it to write would wait.
            writer.reset();
            QFile::remove(conf);
            ASSERT_TRUE(MakeHugeFile(conf, "[serial]\nextraPorts=/dev/pts/77\n"));
        } else {
            ASSERT_TRUE(MakeFifo(conf));
            writer = std::make_unique<FifoWriter>(conf);
        }
        // The window's answer: the longest time between two ticks of a
        // short timer while the listing or the server's start runs.
        TickGaps gaps;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { gaps.mark(); });
        const qint64 growthKb = PeakGrowthKb([&] {
            gaps.start();
            tick.start(10);
            if (step.server) {
                QTest::mouseClick(f.cbTCPSrv, Qt::LeftButton);
                ASSERT_TRUE(app->dm01->servers().TcpServerActive());
            } else {
                if (f.cbCom->isChecked())
                    QTest::mouseClick(f.cbCom, Qt::LeftButton);
                QTest::mouseClick(f.cbCom, Qt::LeftButton);
                ASSERT_TRUE(f.cbCom->isChecked());
                // The listing's own work, to its end.
                (void)PumpWait::wait(TestMs(2000), [&] { return f.bDetect->isEnabled(); });
            }
            gaps.mark();
            tick.stop();
        });
        std::cout << "[settings] " << (step.server ? "server start" : "listing") << " with the file "
                  << why.toStdString() << ": window held at most " << gaps.longestMs() << " ms ("
                  << gaps.longestCpuMs() << " ms CPU), peak memory grew " << growthKb / 1024 << " MiB\n";
        EXPECT_LT(gaps.longestCpuMs(), CpuBoundMs(1000));
        EXPECT_LT(gaps.longestMs(), TestMs(60000));
        EXPECT_LT(growthKb, 100 * 1024);
        EXPECT_EQ(lines(f.MainMemo).count(statusLine), shownBefore + 1);
        EXPECT_EQ(countEnding(f.MemoDebug, logLine), loggedBefore + 1);
        EXPECT_TRUE(lines(f.MainMemo).contains(QStringLiteral("Réglages par défaut, aucun fichier lu")));
        if (step.server) {
            QTest::mouseClick(f.cbTCPSrv, Qt::LeftButton);
            EXPECT_FALSE(app->dm01->servers().TcpServerActive());
        }
        if (writer) {
            EXPECT_FALSE(writer->unblocked());
        }
    }
    app.reset();
    writer.reset();
}

namespace
{

// A value Qt decodes through QDataStream: lists within lists, `depth` deep,
// as its INI writer escapes them (a list is type 9, "\t", then its count).
QByteArray NestedLists(int depth)
{
    QByteArray v("@Variant(");
    for (int i = 0; i < depth; ++i)
        v += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    v += "\\0\\0\\0\\t\\0\\0\\0\\0)";
    return v;
}

// A list that claims 2^32 - 1 items in a few bytes.
const QByteArray kHugeList("@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)");

QString SerialisedReason(const QString& key)
{
    return QStringLiteral("valeur sérialisée refusée (%1)").arg(key);
}

} // namespace

// A value that QSettings would decode (a list 40,000 lists deep, or one
// claiming 2^32 - 1 items) in a settings file well inside its bound: the
// console's own file, the organisation's, the organisation's beside a good
// own file. The start sets the value aside, says so with its key and file,
// and takes the file's other values.
TEST(Startup, SerialisedSettingsValuesAreSetAside)
{
    const QString key = QStringLiteral("link/tcpServerAddress");
    struct Case {
        const char* name;
        bool shared;     // the value in the organisation's file, else in the console's own
        bool goodBeside; // a good own file beside the organisation's
        QByteArray value;
    };
    const Case cases[] = {
        {"nested, own file", false, false, NestedLists(40000)},
        {"nested, organisation's file", true, false, NestedLists(40000)},
        {"nested, organisation's beside a good own", true, true, NestedLists(40000)},
        {"a huge list, own file", false, false, kHugeList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserSettingsFolder folder;
        ASSERT_TRUE(folder.isValid());
        const QString conf = c.shared ? folder.shared() : folder.own();
        const QByteArray text =
            "[serial]\nextraPorts=/dev/pts/77\n[link]\ntcpServerMaxConnections=4\ntcpServerAddress=" +
            c.value + '\n';
        ASSERT_LT(text.size(), 1 << 20);
        ASSERT_TRUE(WriteFile(conf, text));
        if (c.goodBeside) {
            ASSERT_TRUE(WriteFile(folder.own(), "[link]\ntcpServerIdleSeconds=7\n"));
        }
        Env env;
        env.devices = {QStringLiteral("/dev/pts/77")};
        auto app = env.start();
        TfPrincipale& w = *app->window;
        Ui::TfPrincipale& f = w.form();
        ASSERT_TRUE(startedSoon(w));
        EXPECT_TRUE(w.isVisible());
        const QString why = SerialisedReason(key);
        EXPECT_EQ(countEnding(f.MemoDebug,
                              QStringLiteral(" !réglages ignorés, ") + why + QStringLiteral(" : ") + conf),
                  1);
        EXPECT_TRUE(lines(f.MainMemo)
                        .contains(QStringLiteral("Réglages ignorés, ") + why + QStringLiteral(" : ") + conf));
        // The file's other values.
        EXPECT_EQ(app->dm01->SerialPorts().pathOf(301), QStringLiteral("/dev/pts/77"));
        f.cbTCPSrv->click();
        ASSERT_TRUE(app->dm01->servers().TcpServerActive());
        EXPECT_EQ(app->dm01->servers().tcpServer().maxConnections(), 4);
        f.cbTCPSrv->click();
    }
}

// The console runs with a good settings file, which is then replaced by one
// holding a value 40,000 lists deep: "COMs" reads it, then a file with a
// huge list in another key, "Serveur TCP on". Each time the value is set
// aside and said, the rest of the file taken, and the console goes on.
TEST(Startup, SerialisedSettingsValueWrittenWhileTheConsoleRunsIsSetAside)
{
    UserSettingsFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString conf = folder.own();
    ASSERT_TRUE(WriteFile(conf, "[serial]\nextraPorts=/dev/pts/77\n"));
    Env env;
    env.devices = {QStringLiteral("/dev/pts/77"), QStringLiteral("/dev/pts/78")};
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    ASSERT_TRUE(startedSoon(w));

    // Replaced, not rewritten in place: as an editor saves it.
    const auto replace = [&](const QByteArray& text) {
        const QString next = conf + QStringLiteral(".new");
        return WriteFile(next, text) &&
               ::rename(QFile::encodeName(next).constData(), QFile::encodeName(conf).constData()) == 0;
    };
    ASSERT_TRUE(
        replace("[serial]\nextraPorts=/dev/pts/78\n[link]\ntcpServerAddress=" + NestedLists(40000) + '\n'));
    QTest::mouseClick(f.cbCom, Qt::LeftButton);
    ASSERT_TRUE(f.cbCom->isChecked());
    (void)PumpWait::wait(TestMs(2000), [&] { return f.bDetect->isEnabled(); });
    QString why = SerialisedReason(QStringLiteral("link/tcpServerAddress"));
    EXPECT_TRUE(lines(f.MainMemo)
                    .contains(QStringLiteral("Réglages ignorés, ") + why + QStringLiteral(" : ") + conf));
    EXPECT_EQ(
        countEnding(f.MemoDebug, QStringLiteral(" !réglages ignorés, ") + why + QStringLiteral(" : ") + conf),
        1);
    EXPECT_GT(app->dm01->SerialPorts().numberOf(QStringLiteral("/dev/pts/78")), 300);

    ASSERT_TRUE(replace("[link]\ntcpServerMaxConnections=" + kHugeList + "\ntcpServerIdleSeconds=9\n"));
    QTest::mouseClick(f.cbTCPSrv, Qt::LeftButton);
    ASSERT_TRUE(app->dm01->servers().TcpServerActive());
    why = SerialisedReason(QStringLiteral("link/tcpServerMaxConnections"));
    EXPECT_TRUE(lines(f.MainMemo)
                    .contains(QStringLiteral("Réglages ignorés, ") + why + QStringLiteral(" : ") + conf));
    EXPECT_EQ(
        countEnding(f.MemoDebug, QStringLiteral(" !réglages ignorés, ") + why + QStringLiteral(" : ") + conf),
        1);
    EXPECT_EQ(app->dm01->servers().tcpServer().maxConnections(), ReaderServers::kServerMaxConnections);
    QTest::mouseClick(f.cbTCPSrv, Qt::LeftButton);
    EXPECT_FALSE(app->dm01->servers().TcpServerActive());
}

TEST(Startup, ExtraSerialDevicesFromTheSettings)
{
    Env env;
    env.devices = {QStringLiteral("/dev/pts/77"), QStringLiteral("/dev/ttyS0")};
    {
        QSettings settings;
        settings.setValue(QStringLiteral("serial/extraPorts"),
                          QStringList{QStringLiteral(" /dev/pts/77 "), QString()});
    }
    auto app = env.start();
    TfPrincipale& w = *app->window;
    ASSERT_TRUE(startedSoon(w));
    EXPECT_EQ(app->dm01->SerialPorts().pathOf(301), QStringLiteral("/dev/pts/77"));
    EXPECT_TRUE(w.session().SerialPorts.contains(QStringLiteral("COM301")));
    EXPECT_TRUE(w.session().SerialPorts.contains(QStringLiteral("COM1")));
    // present from the start: not an arrival
    EXPECT_EQ(countEnding(w.form().MemoDebug, QStringLiteral(" connexion unitmask:301")), 0);
    QSettings().remove(QStringLiteral("serial/extraPorts"));
}

// 3,000 serial devices in the settings (existing files, none of them a
// serial port): the console takes the first 100 and says how many it left
// out; the listing tries those, the window answering all along.
TEST(Startup, ManyExtraSerialDevicesAreBoundedAndTriedWithTheWindowAnswering)
{
    constexpr int kGiven = 3000;
    const int kTaken = platform::SerialCatalogue::kMaxExtraPaths;
    UserSettingsFolder folder;
    ASSERT_TRUE(folder.isValid());
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    QStringList paths;
    for (int i = 0; i < kGiven; ++i) {
        paths << files.filePath(QStringLiteral("port%1").arg(i));
        ASSERT_TRUE(WriteFile(paths.back(), "x"));
    }
    QSettings(folder.own(), QSettings::IniFormat).setValue(QStringLiteral("serial/extraPorts"), paths);
    Env env;
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    ASSERT_TRUE(startedSoon(w));
    EXPECT_EQ(app->dm01->SerialPorts().ports().size(), kTaken);
    EXPECT_EQ(app->dm01->SerialPorts().pathOf(301), paths.front());
    const QString leftOut = QStringLiteral("serial/extraPorts : %1 chemins ignorés (%2 au plus)")
                                .arg(kGiven - kTaken)
                                .arg(kTaken);
    EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" !") + leftOut), 1);
    EXPECT_TRUE(lines(f.MainMemo).contains(QStringLiteral("Réglages : ") + leftOut));

    // The window's answer: a timer that fires at each pass of the event loop
    // sees each port's step on the splash, and the longest time between two
    // of its ticks.
    TickGaps gaps;
    QSet<QString> stepsSeen;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        gaps.mark();
        if (const auto* splash = w.findChild<QLabel*>(QStringLiteral("splash"));
            splash && splash->isVisible())
            stepsSeen.insert(splash->text());
    });
    gaps.start();
    tick.start(0);
    QTest::mouseClick(f.cbCom, Qt::LeftButton);
    ASSERT_TRUE(f.cbCom->isChecked());
    EXPECT_TRUE(PumpWait::wait(TestMs(120000), [&] { return f.bDetect->isEnabled(); }) ==
                PumpWait::Result::Done);
    gaps.mark();
    tick.stop();
    std::cout << "[serial] " << kTaken << " ports tried, the window held at most " << gaps.longestMs()
              << " ms (" << gaps.longestCpuMs() << " ms CPU)\n";
    EXPECT_LT(gaps.longestCpuMs(), CpuBoundMs(1000));
    EXPECT_LT(gaps.longestMs(), TestMs(60000));
    for (int i = 1; i <= kTaken; ++i)
        EXPECT_TRUE(
            stepsSeen.contains(QStringLiteral("Recherche de lecteur COM %1/%2...").arg(i).arg(kTaken)))
            << i;
    EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" # erreur")), kTaken);
    // Said once, not again at each listing.
    EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" !") + leftOut), 1);
}

TEST(Startup, PortArrivalAndRemoval)
{
    Env env;
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    ASSERT_TRUE(startedSoon(w));
    platform::SerialCatalogue& ports = app->dm01->SerialPorts();
    QSignalSpy toggled(f.cbCom, &QCheckBox::toggled);
    // (checking "COMs" also starts a discovery, which has an alert of its own)
    auto alerts = [&] {
        QList<platform::DesktopAlert*> out;
        for (auto* a : w.findChildren<platform::DesktopAlert*>())
            if (a->header() == QStringLiteral("Périphérique"))
                out << a;
        return out;
    };

    env.devices = {QStringLiteral("/dev/ttyUSB0")};
    ports.refresh();
    EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" connexion unitmask:101")), 1);
    EXPECT_TRUE(f.cbCom->isChecked());
    EXPECT_EQ(toggled.size(), 1);

    // A second port while COMs is checked: only the log line.
    env.devices << QStringLiteral("/dev/ttyS0");
    ports.refresh();
    EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" connexion unitmask:1")), 1);
    EXPECT_EQ(toggled.size(), 1);

    env.devices = {QStringLiteral("/dev/ttyS0")};
    ports.refresh();
    EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" déconnexion unitmask:101")), 1);
    EXPECT_FALSE(f.cbCom->isChecked());
    ASSERT_EQ(alerts().size(), 1);
    const platform::DesktopAlert* alert = alerts().front();
    EXPECT_EQ(alert->header(), QStringLiteral("Périphérique"));
    EXPECT_EQ(alert->text(), QStringLiteral("déconnexion détectée, désactivation du com"));
    EXPECT_EQ(alert->startColour(), platform::ColourFromValue(0x8080FF));
    EXPECT_EQ(alert->displayMs(), 4000);

    // Removal while COMs is unchecked: only the log line.
    env.devices.clear();
    ports.refresh();
    EXPECT_EQ(countEnding(f.MemoDebug, QStringLiteral(" déconnexion unitmask:1")), 1);
    EXPECT_EQ(alerts().size(), 1);
    EXPECT_EQ(toggled.size(), 2);
}

TEST(Startup, TheMakersProgramsAreWatched)
{
    Env env;
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    const QString warning = QStringLiteral("!!!!! Quittez tous les logiciels Orvan");
    // Its first tick comes when the test says, not when a slow start-up lets it.
    EXPECT_EQ(w.TimerSRV.interval(), 1000);
    w.TimerSRV.stop();
    {
        // The maker's message server runs.
        platform::NamedSemaphoreHolder semaphore(QStringLiteral("VRN_SEM_SRV_MESSAGE"));
        ASSERT_TRUE(semaphore.isHeld());
        ASSERT_TRUE(startedSoon(w));
        EXPECT_EQ(lines(f.MainMemo).count(warning), 1);

        w.TimerSRV.start(1);
        ASSERT_EQ(PumpWait::wait(
                      TestMs(5000),
                      [&] { return f.JvLED6->property("active").toBool() && w.TimerSRV.interval() != 1; }),
                  PumpWait::Result::Done);
        EXPECT_FALSE(f.JvLED6->isHidden());
        EXPECT_TRUE(w.TimerSRV.isActive());
        EXPECT_EQ(w.TimerSRV.interval(), 3000);
        EXPECT_TRUE(w.LedBlink.isActive());
        EXPECT_EQ(w.LedBlink.interval(), 750);
        EXPECT_EQ(f.JvLED6->toolTip(), QStringLiteral("Logiciels Orvan en fonction"));
    }
    w.TimerSRVTimer();
    EXPECT_FALSE(f.JvLED6->property("active").toBool());
    EXPECT_TRUE(f.JvLED6->isHidden());
    EXPECT_FALSE(w.LedBlink.isActive());
}

TEST(Startup, CloseMessageServerAsksTheRunningOneToQuit)
{
    Env env;
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    const QString kill = QStringLiteral("srv actif -> kill");

    // Nothing runs: nothing said.
    w.CloseMessageServer();
    EXPECT_EQ(countEnding(f.MemoDebug, kill), 0);

    platform::NamedSemaphoreHolder semaphore(QStringLiteral("VRN_SEM_SRV_MESSAGE"));
    platform::ProgramWindow server(QStringLiteral("TApplication"), QStringLiteral("Voredaz av uzudovez"));
    ASSERT_TRUE(semaphore.isHeld());
    ASSERT_TRUE(server.isListening());
    QSignalSpy quit(&server, &platform::ProgramWindow::quitRequested);

    f.cbSRV->setChecked(false);
    w.CloseMessageServer();
    EXPECT_FALSE(quit.wait(100));

    f.cbSRV->setChecked(true);
    w.CloseMessageServer();
    ASSERT_TRUE(quit.size() == 1 || quit.wait(2000));
    EXPECT_EQ(lines(f.MainMemo).count(kill), 1);
    EXPECT_EQ(countEnding(f.MemoDebug, QLatin1Char(' ') + kill), 1);
}

TEST(Startup, FunctionKeys)
{
    Env env;
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    QSignalSpy detect(f.bDetect, &QPushButton::clicked);
    QSignalSpy xport(f.bProgXport, &QPushButton::clicked);

    // Keys reach the window before the control that has the focus.
    f.bDetect->setEnabled(false);
    QTest::keyClick(f.MainMemo, Qt::Key_F6);
    EXPECT_EQ(detect.size(), 0);
    f.bDetect->setEnabled(true);
    QTest::keyClick(f.MainMemo, Qt::Key_F6);
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(detect.size(), 2);

    // bProgXport is hidden in the stored layout.
    QTest::keyClick(f.MainMemo, Qt::Key_F8);
    EXPECT_EQ(xport.size(), 0);
    f.bProgXport->setVisible(true);
    f.bProgXport->setEnabled(false);
    QTest::keyClick(f.MainMemo, Qt::Key_F8);
    EXPECT_EQ(xport.size(), 0);
    f.bProgXport->setEnabled(true);
    QTest::keyClick(f.MainMemo, Qt::Key_F8);
    EXPECT_EQ(xport.size(), 1);

    QTest::keyClick(f.MainMemo, Qt::Key_F5);
    EXPECT_EQ(detect.size(), 2);
    EXPECT_EQ(xport.size(), 1);
}

TEST(Startup, MemoCommands)
{
    Env env;
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    platform::ScriptedPrompter& p = env.prompter;
    f.MainMemo->setPlainText(QStringLiteral("un\nélève"));
    f.MemoDebug->setPlainText(QStringLiteral("debug"));
    const QDir desk(env.desktop.path());

    // Cancelled: saved to the proposed path, the desktop's log1-hhnn.txt.
    p.answerCancel();
    f.actSaveMemoMain->trigger();
    ASSERT_EQ(p.count(QStringLiteral("input")), 1);
    EXPECT_EQ(p.asked().back().title, QStringLiteral("Enregistrer memo1"));
    EXPECT_EQ(p.asked().back().text, QStringLiteral("path:"));
    const QStringList files = desk.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^log1-\\d{4}\\.txt$")).match(files.first()).hasMatch())
        << files.first().toStdString();
    QFile cancelled(desk.filePath(files.first()));
    ASSERT_TRUE(cancelled.open(QIODevice::ReadOnly));
    EXPECT_EQ(cancelled.readAll(), QByteArray("un\r\n\xE9l\xE8ve\r\n"));
    cancelled.remove();
    EXPECT_EQ(lines(f.MainMemo),
              QStringList({QStringLiteral("un"), QStringLiteral("élève"), QStringLiteral("saved.")}));
    f.MainMemo->setPlainText(QStringLiteral("un\nélève"));

    const QString main = desk.filePath(QStringLiteral("main.txt"));
    // What a save killed midway left beside it goes with the next save.
    const QString leftover = main + QStringLiteral(".save-0badf00d");
    {
        QFile dead(leftover);
        ASSERT_TRUE(dead.open(QIODevice::WriteOnly));
        dead.write("half");
    }
    p.answerText(main);
    f.actSaveMemoMain->trigger();
    EXPECT_FALSE(QFile::exists(leftover));
    QFile saved(main);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("un\r\n\xE9l\xE8ve\r\n"));
    EXPECT_EQ(lines(f.MainMemo).last(), QStringLiteral("saved."));

    // Both, main memo first.
    p.clear();
    p.answerText(desk.filePath(QStringLiteral("a.txt")));
    p.answerText(desk.filePath(QStringLiteral("b.txt")));
    f.actSaveAllMemos->trigger();
    ASSERT_EQ(p.count(QStringLiteral("input")), 2);
    EXPECT_EQ(p.asked()[0].title, QStringLiteral("Enregistrer memo1"));
    EXPECT_EQ(p.asked()[1].title, QStringLiteral("Enregistrer memo2"));
    QFile b(desk.filePath(QStringLiteral("b.txt")));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("debug\r\n"));
    EXPECT_EQ(lines(f.MemoDebug).last(), QStringLiteral("saved."));

    // A path that cannot be written is said, and not called saved.
    p.clear();
    p.answerText(desk.filePath(QStringLiteral("no/such/folder/x.txt")));
    f.actSaveMemoDebug->trigger();
    EXPECT_EQ(p.count(QStringLiteral("message")), 1);
    EXPECT_EQ(lines(f.MemoDebug).count(QStringLiteral("saved.")), 1);

    // On a full disk or in a read-only folder the old file stays whole and
    // the save is said to fail, with the reason.
    for (const DiskSpoil& spoilt : kDiskSpoils) {
        SCOPED_TRACE(spoilt.name);
        FullDisk disk;
        const QString full = disk.path(QStringLiteral("full.txt"));
        QFile::copy(main, full);
        f.MainMemo->setPlainText(QStringLiteral("new text"));
        const QString reason = spoilt.spoil(disk);
        if (reason.isEmpty())
            continue;
        p.clear();
        p.answerText(full);
        f.actSaveMemoMain->trigger();
        disk.free();
        ASSERT_EQ(p.count(QStringLiteral("message")), 1);
        EXPECT_EQ(p.asked().back().text,
                  QStringLiteral("Impossible d'enregistrer le fichier \"%1\" : %2").arg(full, reason));
        EXPECT_NE(lines(f.MainMemo).last(), QStringLiteral("saved."));
        QFile kept(full);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("un\r\n\xE9l\xE8ve\r\n"));
        EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), QStringList{QStringLiteral("full.txt")});
    }

    f.mLogTCP->setPlainText(QStringLiteral("tcp"));
    f.actClearMemoMain->trigger();
    EXPECT_TRUE(f.MainMemo->toPlainText().isEmpty());
    EXPECT_FALSE(f.MemoDebug->toPlainText().isEmpty());
    f.MainMemo->setPlainText(QStringLiteral("x"));
    f.actClearMemoDebug->trigger();
    EXPECT_TRUE(f.MemoDebug->toPlainText().isEmpty());
    EXPECT_FALSE(f.MainMemo->toPlainText().isEmpty());
    f.MemoDebug->setPlainText(QStringLiteral("y"));
    f.actClearAllMemos->trigger();
    for (QPlainTextEdit* m : {f.MainMemo, f.MemoDebug, f.mLogTCP})
        EXPECT_TRUE(m->toPlainText().isEmpty()) << m->objectName().toStdString();
}

// Counts the paint events of one widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int paints = 0;

    // Asks for a paint and runs the loop until it has been done.
    bool repainted()
    {
        const int before = paints;
        widget_->update();
        return PumpWait::wait(TestMs(5000), [&] { return paints > before; }) == PumpWait::Result::Done;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }

private:
    QWidget* widget_;
};

// The row of the memo's last character lies inside its viewport.
::testing::AssertionResult NewestLineInView(QPlainTextEdit* memo)
{
    QTextCursor end(memo->document());
    end.movePosition(QTextCursor::End);
    const QRect caret = memo->cursorRect(end);
    const QScrollBar* bar = memo->verticalScrollBar();
    // Lines that do not wrap may end right of the view: only rows count.
    if (caret.top() >= 0 && caret.bottom() <= memo->viewport()->rect().bottom())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << memo->objectName().toStdString() << ": last line at y " << caret.top() << ".." << caret.bottom()
           << " in a viewport of " << memo->viewport()->height() << " px, scrolled " << bar->value() << " of "
           << bar->maximum();
}

// Every change of a log memo leaves its newest line in view, whatever the
// memo's height (the main memo gives up room to the readers listed above
// it), the wrapping and the number of lines the change adds.
TEST(Startup, MemosKeepTheirNewestLineInView)
{
    for (const int readers : {0, 2, 5}) {
        SCOPED_TRACE(testing::Message() << readers << " readers");
        Env env;
        auto app = env.start();
        TfPrincipale& w = *app->window;
        Ui::TfPrincipale& f = w.form();
        ASSERT_TRUE(startedSoon(w));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        for (int i = 0; i < readers; ++i)
            app->composition->readers().list().AddReaderEntry(-1, i + 1,
                                                              QStringLiteral("10.0.0.%1").arg(i + 1),
                                                              QStringLiteral("r%1").arg(i), {}, false, false);

        struct Memo {
            QPlainTextEdit* memo;
            QWidget* page; // shown for the memo to be painted
            std::function<void(const QString&)> write;
        };
        const auto status = [&w](const QString& t) { w.ShowStatus(t); };
        const Memo memos[] = {
            {f.MainMemo, nullptr, status},
            {f.MemoDebug, f.tsDebug, [&w](const QString& t) { w.LogDebug(t); }},
            {f.mmoBle, f.tsBLE, status}, // echoes the status line
            {f.mmoDegrade, f.tsPassage, status},
        };
        int serial = 0;
        for (const Memo& m : memos) {
            SCOPED_TRACE(m.memo->objectName().toStdString());
            // The page and the pages holding it shown.
            for (QWidget* page = m.page; page; page = page->parentWidget())
                if (auto* tabs = qobject_cast<QTabWidget*>(
                        page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr))
                    tabs->setCurrentWidget(page);
            PaintWatch watch(m.memo->viewport());
            // Results of several pages of long lines, of one line, and one
            // after the user scrolled up.
            for (const int count : {40, 1, 25, 3}) {
                SCOPED_TRACE(count);
                QString last;
                for (int i = 0; i < count; ++i) {
                    last = QStringLiteral("r%1 ").arg(++serial) +
                           QStringLiteral("mot ").repeated(i % 3 == 0 ? 40 : 2) + QStringLiteral("fin");
                    m.write(last);
                }
                ASSERT_EQ(PumpWait::wait(TestMs(5000), [&] { return m.memo->toPlainText().endsWith(last); }),
                          PumpWait::Result::Done);
                // Read once the loop has painted what came.
                ASSERT_TRUE(watch.repainted());
                EXPECT_TRUE(NewestLineInView(m.memo));
                m.memo->verticalScrollBar()->setValue(0);
            }
        }

        // A memo showing its end goes on showing it when it gets shorter.
        f.MainMemo->verticalScrollBar()->setValue(f.MainMemo->verticalScrollBar()->maximum());
        PaintWatch watch(f.MainMemo->viewport());
        const int heightBefore = f.MainMemo->height();
        for (int i = readers; i < readers + 3; ++i)
            app->composition->readers().list().AddReaderEntry(-1, i + 1,
                                                              QStringLiteral("10.0.0.%1").arg(i + 1),
                                                              QStringLiteral("r%1").arg(i), {}, false, false);
        ASSERT_EQ(PumpWait::wait(TestMs(5000), [&] { return f.MainMemo->height() < heightBefore; }),
                  PumpWait::Result::Done);
        ASSERT_TRUE(watch.repainted());
        EXPECT_TRUE(NewestLineInView(f.MainMemo));
    }
}

TEST(Startup, PageHandlers)
{
    Env env;
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    QTabWidget* pc2 = f.JvPageControl2;

    // The echo memo follows the second page control.
    pc2->setCurrentWidget(f.tsBLE);
    EXPECT_EQ(w.EchoMemo, f.mmoBle);
    pc2->setCurrentWidget(f.tsPassage);
    EXPECT_EQ(w.EchoMemo, f.mmoDegrade);
    w.ShowStatus(QStringLiteral("écho"));
    EXPECT_EQ(lines(f.mmoDegrade), QStringList{QStringLiteral("écho")});

    // Chronos: the filter list is filled again.
    w.session().CurrentReader.Link = 3;
    w.AddTimingRow(0x15, 40);
    w.AddTimingRow(0x54, 3000); // above 2 s: no row
    pc2->setCurrentWidget(f.tsChronos);
    EXPECT_EQ(w.EchoMemo, nullptr);
    EXPECT_EQ(f.ComboBox1->count(), 2);
    EXPECT_EQ(f.ComboBox1->itemText(1), QStringLiteral("$15"));
    ASSERT_EQ(w.session().Timing.rows().size(), 1);
    EXPECT_EQ(w.session().Timing.rows().front().mCOMTYPE, 3);
    QTest::mouseClick(f.bMemList, Qt::LeftButton);
    EXPECT_TRUE(f.mChrono->model()->index(0, 0).data().toString().startsWith(QStringLiteral("[3] ")));
    EXPECT_EQ(f.JvChart1->findChildren<QWidget*>().isEmpty(), false);
    // The tab asks through the window's prompter of the moment.
    platform::ScriptedPrompter later;
    w.Prompter = &later;
    later.answerOk();
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    EXPECT_EQ(later.count(QStringLiteral("confirm")), 1);
    EXPECT_TRUE(w.session().Timing.rows().isEmpty());
    w.Prompter = &env.prompter;

    // UDP client: a MAC scan when IP is chosen and no MAC is listed (each
    // scan says "scan \"<broadcast>\" : n").
    const auto scans = [&] { return lines(f.MainMemo).filter(QStringLiteral("scan \"")).size(); };
    const struct {
        bool ip;
        bool macListed;
        int scans;
    } udp[] = {{false, false, 0}, {true, true, 0}, {true, false, 1}};
    for (const auto& c : udp) {
        f.cbIP->setChecked(c.ip); // an IP listing of its own, which says "scan" too
        f.lbMacs->clear();
        if (c.macListed)
            f.lbMacs->addItem(QStringLiteral("00-20-4A-00-00-01"));
        const qsizetype before = scans();
        pc2->setCurrentWidget(f.tsAfficheur);
        pc2->setCurrentWidget(f.tsUdpClient);
        EXPECT_EQ(scans() - before, c.scans) << c.ip << c.macListed;
    }

    // First page control.
    QTabWidget* pc1 = f.JvPageControl1;
    const struct {
        const char* version;
        const char* label;
    } config2[] = {{"V6.12", " · "}, {"V6.12 A5", "** CONFIGURER L'ANTENNE ACTIVE **"}};
    for (const auto& c : config2) {
        w.session().VersionText = QString::fromLatin1(c.version);
        pc1->setCurrentWidget(f.tsDivers);
        pc1->setCurrentWidget(f.tsConfig2);
        EXPECT_EQ(f.Label42->text(), QString::fromUtf8(c.label));
    }
    for (QWidget* field : std::initializer_list<QWidget*>{f.eCentre, f.eIndice, f.ePoints, f.eSeances})
        field->setVisible(false);
    pc1->setCurrentWidget(f.tsCarte);
    for (QWidget* field : std::initializer_list<QWidget*>{f.eCentre, f.lblCentre, f.eIndice, f.lblIndice,
                                                          f.ePoints, f.lblPoints, f.eSeances, f.lblSeances})
        EXPECT_FALSE(field->isHidden()) << field->objectName().toStdString();
    f.gbLectIP->setTitle(QStringLiteral("Xport"));
    pc1->setCurrentWidget(f.tsConfig);
    EXPECT_EQ(f.gbLectIP->title(), QStringLiteral("Lecteur IP"));
    EXPECT_EQ(f.cbSerial->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// Whatever the window's height, the reader choice ends 5 pixels above the
// main memo.
TEST(Startup, ReaderGroupFollowsTheMemo)
{
    Env env;
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    for (int i = 0; i < 3; ++i)
        app->composition->readers().list().AddReaderEntry(-1, i + 1, QStringLiteral("10.0.0.%1").arg(i + 1),
                                                          QStringLiteral("r%1").arg(i), {}, false, false);
    for (const int height : {550, 700, 620}) {
        SCOPED_TRACE(height);
        w.resize(w.width(), height);
        QApplication::processEvents();
        const int memoTop = f.MainMemo->mapTo(&w, QPoint(0, 0)).y();
        const int groupTop = f.rgReader->mapTo(&w, QPoint(0, 0)).y();
        EXPECT_EQ(f.rgReader->height(), memoTop - groupTop - 5);
    }
}

TEST(Startup, ClosingSequence)
{
    Env env;
    auto app = env.start();
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    Tdm01& dm = *app->dm01;

    // The start-up's first tick is armed again just before the close: a slow
    // set-up must not let it run first.
    w.Timer1.stop();
    ASSERT_FALSE(w.session().StartupDone);
    // The server greets the reader that connects and waits for its answer.
    f.jvComTimeOut->setValue(100);
    ASSERT_TRUE(dm.servers().SetTcpServerActive(true));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    ASSERT_EQ(PumpWait::wait(TestMs(5000), [&] { return dm.servers().TcpServerConnectionCount() == 1; }),
              PumpWait::Result::Done);
    // A reply that stays queued through the pause (the dispatcher held off).
    w.session().DispatchSuspended = true;
    w.session().ReplyQueue.append(QByteArray("late"));
    w.session().IniPresets[0] = {QStringLiteral("a")};

    // What the 100 ms pause sees: everything closed, the queue still there.
    // It is the close's last step, after the USB status line and before the
    // queue goes: the first event-loop pass that shows the line is in it.
    struct Seen {
        bool probed = false;
        bool timer1 = true;
        bool server = true;
        bool splash = false;
        bool status = false;
        qsizetype queue = 0;
        qsizetype presets = -1;
    } seen;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (seen.probed || !lines(f.MainMemo).contains(QStringLiteral("Désactivation de l'usb")))
            return;
        seen.probed = true;
        seen.timer1 = w.Timer1.isActive();
        seen.server = dm.servers().TcpServerActive();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<QLabel*>(top);
                l && l->isVisible() && l->text() == QStringLiteral("Fermeture en cours, libération usb..."))
                seen.splash = true;
        seen.status = lines(f.MainMemo).contains(QStringLiteral("Désactivation de l'usb"));
        seen.queue = w.session().ReplyQueue.size();
        seen.presets = w.session().IniPresets[0].size();
    });
    probe.start();
    w.Timer1.start();
    EXPECT_TRUE(w.close());
    probe.stop();

    ASSERT_TRUE(seen.probed);
    EXPECT_FALSE(seen.timer1);
    EXPECT_FALSE(seen.server);
    EXPECT_TRUE(seen.splash);
    EXPECT_TRUE(seen.status);
    EXPECT_EQ(seen.queue, 1);
    EXPECT_EQ(seen.presets, 0);
    // Afterwards: the queue released, the splash gone.
    EXPECT_TRUE(w.session().ReplyQueue.isEmpty());
    EXPECT_FALSE(dm.ComPortOpen());
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<QLabel*>(top)) {
            EXPECT_NE(l->text(), QStringLiteral("Fermeture en cours, libération usb..."));
        }
    // Closed before the first tick: the start-up never runs.
    (void)PumpWait::wait(400);
    EXPECT_FALSE(w.session().StartupDone);
}

// The program's end: the window goes first, then the module; whatever the
// module's links say while they close reaches no window.
TEST(Startup, WindowIsReleasedBeforeTheModule)
{
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "window closed, then released" : "released without a close");
        Env env;
        auto app = env.start();
        Tdm01* dm = app->dm01.get();
        ASSERT_TRUE(dm->servers().SetTcpServerActive(true));
        if (closedFirst) {
            EXPECT_TRUE(app->window->close());
        }
        QPointer<Tdm01> module(dm);
        struct {
            bool seen = false;
            bool moduleAlive = false;
            bool serverActive = true;
        } atWindowEnd;
        QObject::connect(app->window.get(), &QObject::destroyed, [&] {
            atWindowEnd.seen = true;
            atWindowEnd.moduleAlive = !module.isNull();
            atWindowEnd.serverActive = !module.isNull() && module->servers().TcpServerActive();
        });
        ConsoleRelay* relay = app->relay.get();
        EXPECT_TRUE(relay->attached());
        bool relayDetached = false;
        QObject::connect(dm, &QObject::destroyed, [&] { relayDetached = !relay->attached(); });
        app.reset();
        EXPECT_TRUE(atWindowEnd.seen);
        EXPECT_TRUE(atWindowEnd.moduleAlive);
        EXPECT_FALSE(atWindowEnd.serverActive);
        EXPECT_TRUE(relayDetached);
        EXPECT_TRUE(module.isNull());
    }
}

TEST(Startup, FrenchDialogsAndWindowFonts)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(InstallFrenchTranslations(*app));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").remove(QLatin1Char('&')),
              QStringLiteral("Oui"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No").remove(QLatin1Char('&')),
              QStringLiteral("Non"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    for (QTranslator* t : app->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);

    MapWindowFonts();
    const struct {
        const char* name;
        const char* family;
    } fonts[] = {{"Arial", "Liberation Sans"}, {"Tahoma", "DejaVu Sans"}};
    for (const auto& c : fonts) {
        EXPECT_EQ(QFont::substitutes(QString::fromLatin1(c.name))
                      .value(0)
                      .compare(QString::fromLatin1(c.family), Qt::CaseInsensitive),
                  0);
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(c.name))).family(), QString::fromLatin1(c.family))
            << c.name;
    }
}

TEST(Startup, DialogUnitsAreStartedBeforeTheWindow)
{
    Env env;
    auto app = env.start();
    EXPECT_TRUE(dialogs::ScreenCursor(dialogs::crLampHandPoint).has_value());
}
