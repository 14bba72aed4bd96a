// Reader discovery, the reader list and the UDP tunnel, driven through the
// main window against simulated readers. Runs in a network namespace of its
// own: the console holds 10.77.0.20/24, the simulated modules answer from
// 10.77.0.5 and 10.77.0.6 on the real ports 10001 and 30718.
//
// The console's UDP waits block the GUI thread, as the modules are other
// machines: the modules' simulator therefore runs on a thread of its own.
#include "forwarding_hid.h"
#include "reader_discovery.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "test_console.h"
#include "tfrmreader.h"
#include "ui_tfprincipale.h"
#include "ui_tfrmreader.h"
#include "version_config_area.h"
#include "versionconfig/version_config_controller.h"

#include "link/frame_codec.h"
#include "link/script_state.h"
#include "link/tdm01.h"
#include "platform/desktop_alert.h"
#include "platform/network_info.h"
#include "platform/pinger.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "platform/serial_catalogue.h"
#include "readersim/pty_endpoint.h"
#include "readersim/reader_engine.h"
#include "readersim/simulated_hid_backend.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"
#include "readersim/udp_endpoint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <mutex>

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const QHostAddress kModuleA(QStringLiteral("10.77.0.5"));
const QHostAddress kModuleB(QStringLiteral("10.77.0.6"));

// A simulator living on its own thread; every access goes through run().
class ModuleThread
{
public:
    // The simulator is built inside run(), so its sockets belong to the module thread and are used
    // only there.
    ModuleThread()
    {
        // The thread must run its event loop before the first run(); a blocking queued call to an
        // object whose thread has no loop would never return.
        thread_.start();
        context_ = new QObject;
        context_->moveToThread(&thread_);
        run([this] { sim = std::make_unique<readersim::Simulator>(); });
    }
    // Tears down in the reverse order. The sniffer and the simulator are destroyed on the thread
    // that owns them. The context is handed back to the main thread from its own thread, because
    // moveToThread may only be called there. It can then be deleted once the thread has stopped.
    ~ModuleThread()
    {
        run([this] {
            sniffer_.reset();
            sim.reset();
            context_->moveToThread(QCoreApplication::instance()->thread());
        });
        // quit() then wait(): the QThread member must have finished before it is destroyed, and
        // before context_ is deleted on the next line.
        thread_.quit();
        thread_.wait();
        delete context_;
    }
    // Blocks the caller until f has run on the module thread, so f may capture the caller's locals
    // by reference. Calling it from the module thread itself would deadlock, as a
    // BlockingQueuedConnection does.
    template <typename F> void run(F&& f)
    {
        QMetaObject::invokeMethod(context_, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }

    // A module with its reader: UDP answers from address, TCP 10001 on address
    // when tcp is set.
    readersim::SimulatedReader* addModule(const readersim::ReaderConfig& config, const QHostAddress& address,
                                          bool tcp, const QByteArray& mac = {})
    {
        // Returns null if any step fails: no UDP endpoint, a refused module, or a refused TCP port
        // when tcp is set. The reader already added to sim stays there.
        readersim::SimulatedReader* reader = nullptr;
        bool ok = false;
        run([&] {
            reader = sim->addReader(config);
            // The UDP endpoint on 30718 is requested on every call; all modules are added to what
            // it returns.
            readersim::UdpEndpoint* udp = sim->udp(QHostAddress(QHostAddress::AnyIPv4), 30718);
            // Short-circuits: with tcp false, addTcp is never tried, and the module answers only
            // over UDP.
            ok = udp && udp->addModule(reader, mac, address) && (!tcp || sim->addTcp(reader, address, 10001));
        });
        return ok ? reader : nullptr;
    }

    // Copies of every datagram reaching port 30718.
    bool sniff()
    {
        // ShareAddress and ReuseAddressHint let this socket bind 30718 beside the module endpoint,
        // so it receives a copy of each datagram instead of failing to bind.
        bool ok = false;
        run([&] {
            sniffer_ = std::make_unique<QUdpSocket>();
            ok = sniffer_->bind(QHostAddress(QHostAddress::AnyIPv4), 30718,
                                QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
            // The handler runs on the module thread and appends under mutex_, because sniffed()
            // reads the list from the GUI thread.
            QObject::connect(sniffer_.get(), &QUdpSocket::readyRead, sniffer_.get(), [this] {
                while (sniffer_->hasPendingDatagrams()) {
                    const QByteArray d = sniffer_->receiveDatagram().data();
                    std::lock_guard lock(mutex_);
                    sniffed_ << d;
                }
            });
        });
        return ok;
    }
    // Returns a copy taken under the lock, so the caller can iterate it while the module thread
    // keeps appending.
    QList<QByteArray> sniffed()
    {
        std::lock_guard lock(mutex_);
        return sniffed_;
    }

    // Owned by the module thread: touch it only inside run(), as addModule and listingsTo do.
    std::unique_ptr<readersim::Simulator> sim;

private:
    QThread thread_;
    // Lives on thread_; invoking functors on it is what makes run() execute them on the module
    // thread.
    QObject* context_ = nullptr;
    std::unique_ptr<QUdpSocket> sniffer_;
    std::mutex mutex_;
    QList<QByteArray> sniffed_;
};

// A serial port nobody answers on.
class SilentPty
{
public:
    // Nothing ever reads or writes the master end, so a console opening the slave path gets no
    // reply. path_ stays empty if openpty fails, which the test checks.
    SilentPty()
    {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0)
            path_ = QString::fromLocal8Bit(name);
    }
    ~SilentPty()
    {
        // Only descriptors that openpty actually filled are closed; -1 marks one that was never
        // opened.
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    [[nodiscard]] const QString& path() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

class Discovery : public ::testing::Test
{
protected:
    readersim::Simulator local; // USB and serial readers, on the GUI thread
    ModuleThread modules;       // the serial-to-Ethernet modules
    // Filled in by FakeServices during SetUp; registerPort adds pty paths to it as COM ports.
    platform::SerialCatalogue* catalogue = nullptr;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
    // Supplies scripted answers to the window's input and message prompts, and records what was
    // asked (count, asked).
    platform::ScriptedPrompter prompter;

    void SetUp() override
    {
        // ForwardingHid passes the console's HID calls to local's bus, so a reader added with
        // local.addHid is seen as a USB reader.
        app = StartConsole(FakeServices(&catalogue, std::make_unique<ForwardingHid>(local.hid())));
        w = app->window.get();
        dm = app->dm01.get();
        w->Prompter = &prompter;
        auto net = std::make_shared<platform::FakeNetworkInfo>();
        net->host = QStringLiteral("console");
        net->resolved = {QStringLiteral("10.77.0.20")};
        net->list = {{QStringLiteral("lo"), QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0"),
                      QString(), true, false, true},
                     {QStringLiteral("lo"), QStringLiteral("10.77.0.20"), QStringLiteral("255.255.255.0"),
                      QStringLiteral("10.77.0.255"), true, true, false}};
        w->Network = net;
        StartNow(*w);
        // Synchronisation off and a 200 ms time-out keep the waits for a silent reader short; the
        // tests that need synchronisation turn it back on.
        w->form().cbSynchro->setChecked(false);
        w->form().jvComTimeOut->setValue(200);
        dm->usbListing().setHidChangeInterval(1);
    }

    Ui::TfPrincipale& ui() { return w->form(); }

    // Scrambling is off unless a test turns it on, for example with engine().setScrambling.
    static readersim::ReaderConfig config(quint8 number, bool usb = false)
    {
        readersim::ReaderConfig c;
        c.number = number;
        c.usb = usb;
        c.scrambling = false;
        return c;
    }

    // Checks link boxes without their handlers (which would start a discovery).
    void checkQuietly(std::initializer_list<QCheckBox*> boxes)
    {
        // Each QSignalBlocker lasts one iteration, so each box's signals are blocked only while
        // that box is checked.
        for (QCheckBox* b : boxes) {
            const QSignalBlocker block(b);
            b->setChecked(true);
        }
    }

    QString debug() { return MemoText(*w, ui().MemoDebug); }
    QString status() { return MemoText(*w, ui().MainMemo); }

    // Deleting the alerts makes a later alerts() call report only the ones the next action opens.
    void dropAlerts()
    {
        for (platform::DesktopAlert* a : w->findChildren<platform::DesktopAlert*>())
            delete a;
    }
    // Each alert becomes "header: text", for example "Détection: 3 lecteur(s) trouvé(s) .".
    QStringList alerts()
    {
        QStringList out;
        for (platform::DesktopAlert* a : w->findChildren<platform::DesktopAlert*>())
            out << a->header() + QStringLiteral(": ") + a->text();
        return out;
    }

    bool waitFor(const std::function<bool()>& done, int ms = 30000)
    {
        // PumpWait keeps the event loop turning; TestMs scales the limit. The result is true only
        // when done() held before the limit.
        return platform::PumpWait::wait(TestMs(ms), done) == platform::PumpWait::Result::Done;
    }

    // Collects, as hex, each frame the reader received whose byte at index 2 is 0x54; the size
    // check guards that index. A remote reader's engine lives on the module thread, so its log is
    // read through run().
    QStringList listingsTo(readersim::SimulatedReader* reader, bool remote)
    {
        QStringList out;
        auto collect = [&] {
            for (const readersim::FrameLogEntry& e : reader->engine().log())
                if (e.kind == readersim::FrameLogEntry::Kind::In && e.frame.size() > 2 &&
                    quint8(e.frame[2]) == 0x54)
                    out << BytesToHex(e.frame);
        };
        if (remote)
            modules.run(collect);
        else
            collect();
        return out;
    }

    QStringList items() { return w->session().Readers.items(); }

    // Returns the COM number that the catalogue gives the path; the list items and
    // CurrentReader.Link use that number.
    int registerPort(const QString& path) { return RegisterPortQuietly(*catalogue, path); }
};

TEST_F(Discovery, ListsReadersOnEveryLink)
{
    // USB: reader 7 on the simulator's HID bus.
    readersim::SimulatedReader* usb = local.addReader(config(7, true));
    local.addHid(usb);
    // Serial: reader 3 behind a pty registered as a COM port.
    readersim::SimulatedReader* serial = local.addReader(config(3));
    readersim::PtyEndpoint* pty = local.addPty(serial);
    ASSERT_NE(pty, nullptr);
    const int com = registerPort(pty->slavePath());
    // IP: reader 5 behind the module at 10.77.0.5.
    readersim::SimulatedReader* ip = modules.addModule(config(5), kModuleA, true);
    ASSERT_NE(ip, nullptr);

    // Checking "USBs" finds the reader on the bus and lists it by itself.
    ui().cbUSB->setChecked(true);
    // Checking the box starts a USB detection by itself; the debug marker shows it has finished.
    ASSERT_TRUE(waitFor([&] { return debug().contains("<DetectionLecteurs"); }));
    ASSERT_TRUE(dm->usbListing().usbReaderPresent());
    EXPECT_EQ(items().size(), 1);

    // Checked quietly, so the only detection over all three links is the one the bDetect click
    // starts.
    checkQuietly({ui().cbCom, ui().cbIP});
    dropAlerts();
    ui().MemoDebug->clear();
    ui().bDetect->click();

    // Only the prefix is checked; the text after "(" is not checked here.
    const QString usbItem = items().value(0);
    EXPECT_TRUE(usbItem.startsWith("usb - lecteur 7 (")) << usbItem.toStdString();
    EXPECT_EQ(items().mid(1), (QStringList{QStringLiteral("com %1 - lecteur 3").arg(com),
                                           QStringLiteral("IP - lecteur 5 (10.77.0.5)")}));
    EXPECT_EQ(w->session().Readers.count(), 3);
    EXPECT_EQ(w->session().Readers.entry(2).Ip, "10.77.0.5");
    EXPECT_EQ(alerts(), QStringList{"Détection: 3 lecteur(s) trouvé(s) ."});
    EXPECT_TRUE(debug().contains("detection terminée - 3 lecteur(s) trouvé(s)."));
    EXPECT_TRUE(status().contains("< IP: 10.77.0.5 ("));
    EXPECT_TRUE(status().contains("scan \"10.77.0.255\" : 1"));
    EXPECT_EQ(ui().lbMacs->count(), 1);
    EXPECT_TRUE(ui().bDetect->isEnabled());
    EXPECT_FALSE(ui().bProgXport->isVisible());
    // The radio group shows the three items, the first chosen and queried.
    int shown = 0;
    for (QRadioButton* b : ui().rgReader->findChildren<QRadioButton*>())
        shown += b->isVisibleTo(ui().rgReader) && b->objectName().startsWith("rgReader_");
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(ui().rgReader->findChild<QRadioButton*>("rgReader_0")->isChecked());
    EXPECT_EQ(w->session().Readers.selectedIndex(), 0);
    // Link 0 is the USB link. In this file a serial reader's Link is its COM number, an IP
    // reader's is -1, and the UDP tunnel's is -2.
    EXPECT_EQ(w->session().CurrentReader.Link, 0);
    EXPECT_TRUE(debug().contains(">test/version "));
    EXPECT_TRUE(debug().contains("<test/version True"));

    // Choosing the serial reader opens its port and lists it there.
    const int before = int(listingsTo(serial, false).size());
    QRadioButton* comButton = ui().rgReader->findChild<QRadioButton*>("rgReader_1");
    ASSERT_NE(comButton, nullptr);
    comButton->click();
    EXPECT_EQ(w->session().Readers.selectedIndex(), 1);
    EXPECT_TRUE(dm->ComPortOpen());
    EXPECT_EQ(dm->ComPortNumber(), com);
    EXPECT_EQ(w->session().CurrentReader.Link, com);
    EXPECT_EQ(listingsTo(serial, false).size(), before + 1);
    EXPECT_TRUE(w->runner().replyOk());

    // Choosing the IP reader connects to its module and lists it there.
    const int ipBefore = int(listingsTo(ip, true).size());
    ui().rgReader->findChild<QRadioButton*>("rgReader_2")->click();
    EXPECT_TRUE(dm->TcpConnected());
    EXPECT_EQ(w->session().CurrentReader.Link, -1);
    EXPECT_EQ(listingsTo(ip, true).size(), ipBefore + 1);
    EXPECT_EQ(items().size(), 3); // the listing reply selects, it does not add
}

TEST_F(Discovery, SilentSerialPortCostsAboutOneSecond)
{
    SilentPty silent;
    ASSERT_FALSE(silent.path().isEmpty());
    const int com = registerPort(silent.path());
    ASSERT_GT(com, 0);

    QElapsedTimer t;
    t.start();
    // The listing runs inside setChecked, so the elapsed time covers the whole wait on the silent
    // port.
    ui().cbCom->setChecked(true); // starts the listing by itself
    const qint64 took = t.elapsed();

    EXPECT_TRUE(debug().contains(QStringLiteral("-scan com%1...").arg(com)));
    EXPECT_TRUE(items().isEmpty());
    // Exactly one scan line: the silent port is not tried a second time.
    EXPECT_EQ(debug().count(QStringLiteral("-scan com%1...").arg(com)), 1);
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 1000 + TestMs(30000)); // a hang; the floor above is the time-out's
    EXPECT_FALSE(dm->ComPortOpen());
    EXPECT_EQ(alerts(), QStringList{"Détection: aucun lecteur trouvé ."});
}

TEST_F(Discovery, ModuleRefusingTcpIsReported)
{
    // With TCP, this module answers both the discovery and the connection.
    readersim::SimulatedReader* answering = modules.addModule(config(5), kModuleA, true);
    ASSERT_NE(answering, nullptr);
    // The second module answers the discovery but takes no connection.
    ASSERT_NE(modules.addModule(config(6), kModuleB, false), nullptr);

    checkQuietly({ui().cbIP});
    ui().bDetect->click();

    EXPECT_EQ(items(), QStringList{"IP - lecteur 5 (10.77.0.5)"});
    EXPECT_EQ(alerts(), QStringList{"Détection: Des lecteurs n'ont pas répondu"});
    EXPECT_TRUE(status().contains("Des lecteurs n'ont pas répondu, utilisés (cfg xport / déja utilisés)"));
    EXPECT_FALSE(ui().bProgXport->isHidden());
    EXPECT_TRUE(debug().contains("*error connect socket / 10.77.0.6"));
}

TEST_F(Discovery, ModuleAnsweringOnTwoInterfacesIsOneReader)
{
    ASSERT_NE(modules.addModule(config(5), kModuleA, true), nullptr);
    // A second interface of the PC in the same network: the module answers
    // the discovery on both broadcast addresses.
    auto net = std::make_shared<platform::FakeNetworkInfo>(
        static_cast<const platform::FakeNetworkInfo&>(*w->Network));
    net->list << platform::InterfaceAddress{QStringLiteral("lo"),
                                            QStringLiteral("10.77.0.21"),
                                            QStringLiteral("255.255.255.0"),
                                            QStringLiteral("10.77.0.255"),
                                            true,
                                            true,
                                            false};
    w->Network = net;

    checkQuietly({ui().cbIP});
    ui().bDetect->click();

    EXPECT_TRUE(status().contains("scan \"10.77.0.255\" : 1"));
    // Two MAC entries, one for each interface's answer, but only one list item.
    EXPECT_EQ(ui().lbMacs->count(), 2);
    EXPECT_EQ(items(), QStringList{"IP - lecteur 5 (10.77.0.5)"});
    EXPECT_EQ(alerts(), QStringList{"Détection: 1 lecteur(s) trouvé(s) ."});
    EXPECT_TRUE(ui().bProgXport->isHidden());
}

TEST_F(Discovery, VersionReadThroughTheUdpTunnel)
{
    readersim::ReaderConfig c = config(1);
    c.mac = QByteArray::fromHex("00204a010203");
    c.versionText = "mini A 5.43";
    // No TCP: the version can only come through the UDP tunnel. The MAC given to the module
    // matches eMac below.
    ASSERT_NE(modules.addModule(c, kModuleA, false, c.mac), nullptr);
    ASSERT_TRUE(modules.sniff());
    ui().eMac->setText(":00:20:4A:01:02:03");
    ui().cbSynchro->setChecked(false);
    w->setReaderNumber(1);

    app->composition->versionConfig().controller().ReadVersionUdp();
    // The first sniffed datagram is what the console sent: 00 00 00 F8, the six MAC bytes, then
    // the FD 01 15 frame.
    ASSERT_TRUE(waitFor([&] { return !modules.sniffed().isEmpty(); }, 1000));
    EXPECT_EQ(modules.sniffed().first(), QByteArray::fromHex("000000f800204a010203fd0115000000ec"));
    EXPECT_EQ(w->session().ReaderType, 3);
    // The version text "mini A 5.43" is read as 543.
    EXPECT_EQ(app->composition->versionConfig().controller().AntennaVersion, 543);
    EXPECT_TRUE(debug().contains("-Lecture UDP configuration 1 lecteur 1"));
    EXPECT_EQ(ui().cbCfg3->text(), "Bluetooth");
}

TEST_F(Discovery, CommandThroughTheUdpTunnel)
{
    readersim::ReaderConfig c = config(1);
    c.mac = QByteArray::fromHex("00204a010203");
    readersim::SimulatedReader* reader = modules.addModule(c, kModuleA, false, c.mac);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(modules.sniff());
    // Records each (instruction, milliseconds) pair the window reports, so the check below can see
    // that the last timed command was 0x15.
    QList<QPair<int, qint64>> timings;
    QObject::connect(w, &TfPrincipale::commandTimed, [&](int ins, qint64 ms) { timings.append({ins, ms}); });

    ui().eMac->setText(":00:20:4A:01:02:03");
    EXPECT_TRUE(w->SendUdpCommand("1", true, "15", "00", "00", "0"));

    ASSERT_TRUE(waitFor([&] { return !modules.sniffed().isEmpty(); }, 1000));
    EXPECT_EQ(modules.sniffed().first(), QByteArray::fromHex("000000f800204a010203fd0115000000ec"));
    EXPECT_TRUE(dm->udpMode());
    EXPECT_TRUE(w->runner().replyDone());
    EXPECT_EQ(w->runner().lastStatus(), 0x90);
    // -2 is the Link value used for the UDP tunnel.
    EXPECT_EQ(w->session().CurrentReader.Link, -2);
    QByteArray page0;
    // The page is read on the module thread, which owns the engine.
    modules.run([&] { page0 = reader->engine().page(0); });
    EXPECT_EQ(w->session().LastData, page0); // dispatched
    EXPECT_TRUE(debug().contains("udp>:00:20:4A:01:02:03:FD:01:15:00:00:00:EC"));
    EXPECT_TRUE(debug().contains("<udp de 10.77.0.5 = :00:20:4A:01:02:03:FD"));
    EXPECT_TRUE(status().contains("-réponse udp de 10.77.0.5"));
    ASSERT_FALSE(timings.isEmpty());
    EXPECT_EQ(timings.last().first, 0x15);

    // No module with that address: the outcome of the earlier command does
    // not stand for this one.
    ui().eMac->setText(":00:20:4A:09:09:09");
    // The MAC 00:20:4A:09:09:09 is not on any module, so nothing answers. The result is false, and
    // lastStatus goes back to 0 instead of keeping the earlier 0x90.
    EXPECT_FALSE(w->SendUdpCommand("1", true, "15", "00", "00", "0"));
    EXPECT_FALSE(w->runner().replyOk());
    EXPECT_EQ(w->runner().lastStatus(), 0);
}

// The tunnel refuses, as the other links do, a scrambled command whose
// length byte would wrap (249 data bytes and more); 248 bytes go out.
TEST_F(Discovery, TunnelRefusesAScrambledCommandWhoseLengthWouldWrap)
{
    readersim::ReaderConfig c = config(1);
    c.mac = QByteArray::fromHex("00204a010203");
    ASSERT_NE(modules.addModule(c, kModuleA, false, c.mac), nullptr);
    ASSERT_TRUE(modules.sniff());
    ui().eMac->setText(":00:20:4A:01:02:03");
    // Synchronisation on, so the command goes out scrambled and the length limit applies.
    ui().cbSynchro->setChecked(true);
    const struct {
        int bytes;
        bool sent;
    } cases[] = {{248, true}, {249, false}, {250, false}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.bytes);
        const qsizetype before = modules.sniffed().size();
        // Builds ":22:22:...": t.bytes bytes of 0x22, written as colon-separated hex with a
        // leading colon.
        const QString data = QString::fromLatin1(QByteArray(t.bytes, '\x22').toHex(':').prepend(':'));
        (void)w->SendUdpCommand("1", false, "A9", "04", "00", QString::number(t.bytes), data);
        const QString refused =
            QStringLiteral("-commande refusée: %1 octets de données, trop pour une trame chiffrée")
                .arg(t.bytes);
        EXPECT_EQ(debug().contains(refused), !t.sent);
        if (t.sent)
            ASSERT_TRUE(waitFor([&] { return modules.sniffed().size() > before; }, 1000));
        else
            (void)waitFor([] { return false; }, 200);
        ASSERT_EQ(modules.sniffed().size(), before + (t.sent ? 1 : 0));
        // 00 00 00 F8, the MAC, FD, reader, A9 04 00, P3 = 248 + 6
        if (t.sent) {
            // mid(10) skips the 4 prefix bytes and the 6 MAC bytes. The unescaped frame then
            // starts FD 01 A9 04 00 and FE, which is 254 = 248 + 6.
            EXPECT_EQ(UnescapeFrame(modules.sniffed().last().mid(10)).left(6),
                      QByteArray::fromHex("fd01a90400fe"));
        }
    }
}

TEST_F(Discovery, CommandToAReaderConnectedToTheServer)
{
    // The reader connects to the console and answers each line with its reply.
    readersim::ReaderEngine engine(config(1));
    QList<QByteArray> frames;
    QTcpSocket reader;
    QObject::connect(&reader, &QTcpSocket::readyRead, [&] {
        while (reader.canReadLine()) {
            const QByteArray line = reader.readLine().trimmed();
            frames << UnescapeFrame(line);
            reader.write(engine.handleFrame(frames.last()) + "\r\n");
        }
    });
    ASSERT_TRUE(dm->servers().SetTcpServerActive(true));
    reader.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);

    // The console greets it with the synchronisation.
    ASSERT_TRUE(waitFor([&] { return !frames.isEmpty() && !w->runner().busy(); }));
    // The greeting is the 01 E0 frame, built with BuildFrame as the console sends it.
    EXPECT_EQ(frames.first(), BuildFrame(QByteArray::fromHex("01e0000000")));

    EXPECT_TRUE(w->SendTcpServerCommand("1", "FD", "15", "00", "00", "0", true));
    EXPECT_FALSE(w->runner().busy());
    EXPECT_FALSE(dm->udpMode());
    EXPECT_EQ(w->runner().lastStatus(), 0x90);
    // Two frames: the greeting and this command. Nothing else was sent.
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames.last(), QByteArray::fromHex("fd0115000000ec"));
    EXPECT_EQ(w->session().LastData, engine.page(0));

    // A reader that stays silent: no outcome after the wait.
    QObject::disconnect(&reader, nullptr, nullptr, nullptr);
    EXPECT_FALSE(w->SendTcpServerCommand("1", "FD", "15", "00", "00", "0", true));
    EXPECT_FALSE(w->runner().busy());
    EXPECT_EQ(w->runner().lastStatus(), 0);
}

TEST_F(Discovery, ConnectionIndicatorAddsOnlyAnAnsweredReader)
{
    readersim::SimulatedReader* serial = local.addReader(config(3));
    // Scrambling on in the reader. With synchronisation off, nothing is sent below, so there is no
    // listing.
    serial->engine().setScrambling(true);
    readersim::PtyEndpoint* pty = local.addPty(serial);
    ASSERT_NE(pty, nullptr);
    const int com = registerPort(pty->slavePath());
    ui().eNumLect->setValue(3);

    // Without "Resynchro auto" nothing is sent: an outcome left by an earlier
    // command adds nothing.
    w->runner().endReplyWait(true);
    prompter.answerText(QString::number(com));
    app->composition->readers().list().JvLED5Click();
    EXPECT_TRUE(dm->ComPortOpen());
    EXPECT_EQ(w->session().CurrentReader.Link, com);
    EXPECT_TRUE(items().isEmpty());

    // With it, the synchronisation is answered and the reader listed once.
    ui().cbSynchro->setChecked(true);
    // Two connections to the same port still make a single item: the second listing does not add a
    // duplicate.
    for (int i = 0; i < 2; ++i) {
        prompter.answerText(QString::number(com));
        app->composition->readers().list().JvLED5Click();
    }
    EXPECT_EQ(items(), QStringList{QStringLiteral("com %1 - lecteur 3").arg(com)});
    // Three input prompts in all: one before synchronisation was turned on and two after it.
    ASSERT_EQ(prompter.count("input"), 3);
    EXPECT_EQ(prompter.asked().back().title, "Connexion");
    EXPECT_EQ(prompter.asked().back().text, "com lecteur:");

    // Cancelled: nothing more.
    app->composition->readers().list().JvLED5Click();
    EXPECT_EQ(items().size(), 1);
}

TEST_F(Discovery, ReaderDialogAddsAndModifies)
{
    // No link box checked: the dialog refuses.
    app->composition->readers().list().AjouterClick();
    EXPECT_EQ(prompter.count("message"), 1);
    EXPECT_EQ(prompter.asked().back().text, "activer un mode de communication");

    // "modifier" without a chosen reader does nothing.
    checkQuietly({ui().cbCom});
    app->composition->readers().list().ModifierClick();
    EXPECT_EQ(prompter.count("message"), 1);

    // "ajouter": a serial reader on COM 3, named with 24 characters.
    bool shown = false;
    // AjouterClick blocks in the dialog's own loop. A zero-delay timer runs in that loop once the
    // dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmReader*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shown = true;
        // Raising the limit lets all 24 characters in. The entry keeps only the first 15,
        // "abcdefghijklmno", as the check after the dialog shows.
        d->form().eNom->setMaxLength(100); // typed past the edit's limit
        d->form().eNom->setText("abcdefghijklmnopqrstuvwx");
        d->form().seNumero->setValue(4);
        // rgCom_2 is the "com" choice: the port box shows and the IP box does not. rgCom_1 is
        // "usb", whose Link is 0.
        d->form().rgCom_2->setChecked(true);
        EXPECT_TRUE(d->form().sePort->isVisibleTo(d));
        EXPECT_FALSE(d->form().eIP->isVisibleTo(d));
        d->form().sePort->setValue(3);
        d->accept();
    });
    app->composition->readers().list().AjouterClick();
    ASSERT_TRUE(shown);
    ASSERT_EQ(items(), QStringList{"com 3 - lecteur 4"});
    EXPECT_EQ(w->session().Readers.entry(0).Name, "abcdefghijklmno");
    EXPECT_EQ(w->session().Readers.selectedIndex(), 0);

    // "modifier": the dialog opens on "com" at port 3; "usb" and OK rewrite it.
    shown = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmReader*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shown = true;
        EXPECT_TRUE(d->form().rgCom_2->isChecked());
        EXPECT_EQ(d->form().sePort->value(), 3);
        d->form().rgCom_1->setChecked(true);
        d->accept();
    });
    app->composition->readers().list().ModifierClick();
    ASSERT_TRUE(shown);
    EXPECT_EQ(w->session().Readers.entry(0).Link, 0);
    EXPECT_EQ(items(), QStringList{"usb - lecteur 4 (abcdefghijklmno)"});
    // The radio button's text follows the rewritten item.
    EXPECT_EQ(ui().rgReader->findChild<QRadioButton*>("rgReader_0")->text(), items().first());
}

TEST_F(Discovery, SilentUsbReaderIsAskedTwice)
{
    readersim::SimulatedReader* usb = local.addReader(config(7, true));
    local.addHid(usb);
    ui().cbUSB->setChecked(true);
    ASSERT_TRUE(waitFor([&] { return debug().contains("<DetectionLecteurs"); }));
    ASSERT_EQ(w->session().CurrentReader.Link, 0);

    const int before = int(listingsTo(usb, false).size());
    // The first listing goes unanswered. The elapsed time must be at least 500 ms, and the log
    // must show two listings and "-2e essai".
    usb->engine().silenceNext(1);
    QElapsedTimer t;
    t.start();
    app->composition->readers().list().SendListing(false);
    EXPECT_GE(t.elapsed(), 500);
    EXPECT_EQ(listingsTo(usb, false).size(), before + 2);
    EXPECT_TRUE(debug().contains("-2e essai"));
    EXPECT_TRUE(w->runner().replyOk());
}

// The preset lamps go out as a reader is chosen and as a listing starts.
TEST_F(Discovery, ChoosingAReaderOrAListingPutsThePresetLampsOut)
{
    // light switches the three lamps on; lit counts the lamps whose "active" property is set.
    const auto light = [this] {
        for (QLabel* lamp : {ui().JvLED1, ui().JvLED2, ui().JvLED3})
            ShowLamp(lamp, true);
    };
    const auto lit = [this] {
        int n = 0;
        for (QLabel* lamp : {ui().JvLED1, ui().JvLED2, ui().JvLED3})
            n += lamp->property("active").toBool();
        return n;
    };
    readersim::SimulatedReader* serial = local.addReader(config(3));
    readersim::PtyEndpoint* pty = local.addPty(serial);
    ASSERT_NE(pty, nullptr);
    const int com = registerPort(pty->slavePath());
    // Two entries, so that clicking rgReader_1 changes the choice. The second entry uses the pty's
    // COM number, so choosing it really asks the simulated reader.
    app->composition->readers().list().AddReaderEntry(1, 1, QString(), "Q6/7", QString(), false, false);
    app->composition->readers().list().AddReaderEntry(com, 3, QString(), "Q6/7", QString(), false, false);

    light();
    ASSERT_EQ(lit(), 3);
    auto* second = ui().rgReader->findChild<QRadioButton*>("rgReader_1");
    ASSERT_NE(second, nullptr);
    second->click();
    EXPECT_EQ(w->session().Readers.selectedIndex(), 1);
    EXPECT_EQ(lit(), 0);
    EXPECT_FALSE(serial->engine().log().isEmpty()); // the chosen reader was asked

    light();
    // Even with nothing to list, starting a detection puts the lamps out.
    ui().bDetect->click(); // no link box checked: nothing is listed
    EXPECT_EQ(lit(), 0);
    dropAlerts();
}

// Once the window closes, the "Lect. IP" indicator connects to nothing.
TEST_F(Discovery, NoLinkOpensOnceTheWindowCloses)
{
    readersim::SimulatedReader* module = modules.addModule(config(5), kModuleA, true);
    ASSERT_NE(module, nullptr);
    // After close(), the prompt still appears once, but no connection is attempted and no listing
    // reaches the module.
    ASSERT_TRUE(w->close());
    ui().eNumLect->setValue(5);
    prompter.answerText(kModuleA.toString());
    app->composition->readers().list().JvLED4Click();
    EXPECT_EQ(prompter.count("input"), 1);
    EXPECT_FALSE(dm->TcpConnected());
    EXPECT_FALSE(debug().contains("Connecting socket"));
    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(listingsTo(module, true).isEmpty());
}

TEST_F(Discovery, NineReadersTakeTwoColumns)
{
    QRadioButton* first = nullptr;
    for (int n = 1; n <= 9; ++n) {
        // The pointer to the first button is kept, so the check below shows it was not replaced as
        // more buttons were added.
        app->composition->readers().list().AddReaderEntry(n, n, QString(), "Q6/7", QString(), false, false);
        if (n == 1)
            first = ui().rgReader->findChild<QRadioButton*>("rgReader_0");
    }
    // Already listed.
    app->composition->readers().list().AddReaderEntry(1, 1, QString(), "Q6/7", QString(), false, false);
    EXPECT_EQ(w->session().Readers.count(), 9);
    EXPECT_EQ(w->session().Readers.columns(), 2);
    auto* grid = qobject_cast<QGridLayout*>(ui().rgReader->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), 2);
    // Each reader added took one new button; the items run down the first
    // column, then down the second.
    EXPECT_EQ(ui().rgReader->findChild<QRadioButton*>("rgReader_0"), first);
    EXPECT_EQ(ui().rgReader->findChildren<QRadioButton*>().size(), 9);
    for (int i = 0; i < 9; ++i) {
        auto* b = ui().rgReader->findChild<QRadioButton*>(QStringLiteral("rgReader_%1").arg(i));
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->text(), items()[i]);
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(b), &row, &column, &rows, &columns);
        // Five rows per column: item i is at row i % 5, column i / 5. For example, item 6 is at
        // row 1, column 1, and item 4 is at row 4, column 0.
        EXPECT_EQ(std::pair(row, column), std::pair(i % 5, i / 5)) << i;
    }
    // 22 pixels for each of the 9 buttons plus 30, a limit of 228 pixels, and the group stays
    // above the main memo's bottom edge.
    EXPECT_LE(ui().rgReader->height(), 22 * 9 + 30);
    EXPECT_LE(ui().rgReader->geometry().bottom(), ui().MainMemo->geometry().bottom());
}

} // namespace
