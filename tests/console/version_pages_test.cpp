// The version read, the page display and the configuration writes of the main
// window against a simulated reader, with "Resynchro auto" on.
#include "reader_discovery.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "test_console.h"
#include "ui_tfprincipale.h"
#include "version_config_area.h"
#include "versionconfig/version_config_controller.h"

#include "link/frame_codec.h"
#include "platform/fake_hid_backend.h"
#include "platform/pinger.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "platform/serial_catalogue.h"
#include "readersim/pty_endpoint.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include <QProgressDialog>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

using readersim::FrameLogEntry;

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

class VersionPages : public ::testing::Test
{
protected:
    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    platform::SerialCatalogue* catalogue = nullptr;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
    platform::ScriptedPrompter prompter;
    // The reader list holds this one reader, selected and current.
    void useReader(TReaderLink link, const QString& ip, const QString& name)
    {
        // Clearing first puts the entry added next at index 0, the row that the following select
        // and items().value(0) rely on.
        w->session().Readers.clear();
        // The reader number comes from the fixture's number field, so a test that changes it must
        // do so before start().
        app->composition->readers().list().AddReaderEntry(link, number, ip, name, QString(), false, false);
        w->session().Readers.select(0);
        // CurrentReader is assigned from the selected entry so that commands go to this reader
        // without a click in the list.
        w->session().CurrentReader = *w->session().Readers.selectedEntry();
    }
    // Text of the first list item; QList::value returns an empty string if the list is empty.
    QString itemText() const { return w->session().Readers.items().value(0); }
    // Discoveries started (the listing button clicked).
    int listings() const { return MemoText(*w, w->form().MemoDebug).count(">DetectionLecteurs"); }
    // Counts bluetoothLevelDue signals through the connection made in start(); a version read of
    // 5.90 with an antenna above 5.62 emits it once.
    int bluetoothReads = 0;
    // Read by start() and useReader(), so a test that wants another number, as the reader 200 case
    // does, sets it before start().
    quint8 number = 1;                // of the simulated reader
    // Applied after the default pages in start(), so an entry here replaces a default page, page 5
    // included.
    QMap<int, QByteArray> extraPages; // further page overrides

    // Page 1: MIFARE_1K and Location; Coupleur, Btn manuel, MifareUL, Transfert codebarre.
    // Page 5: 00 20 4A 12 34 with a wrong check byte.
    void start(const QByteArray& version = "Reader V 5.70 encod", bool badMac = true,
               const QByteArray& antenna = {})
    {
        // The simulated reader is built first, so the TCP endpoint on port 10001 exists before the
        // console starts and connects to it.
        readersim::ReaderConfig cfg;
        cfg.antennaVersionText = antenna;
        cfg.number = number;
        cfg.versionText = version;
        // Page 2 reads as two 16-bit values: 0x0100 = 256 and 0x0003 = 3, the strike times that
        // VersionReadShowsEveryPage expects.
        cfg.pages[1] = hex("10800815");
        cfg.pages[2] = hex("01000003");
        cfg.pages[3] = "RVB";
        cfg.pages[4] = hex("0102030405");
        // Without badMac the simulator keeps its own page 5, which GoodMacIsShownAndSelected
        // expects to pass its check.
        if (badMac)
            cfg.pages[5] = hex("00204A12344E");
        for (auto it = extraPages.cbegin(); it != extraPages.cend(); ++it)
            cfg.pages[it.key()] = it.value();
        reader = sim.addReader(cfg);
        // ASSERT in a void helper returns only from start(); the test body still runs after a
        // failure.
        ASSERT_NE(sim.addTcp(reader, QHostAddress::LocalHost, 10001), nullptr);

        // FakeServices fills catalogue, which VersionReadOverThePty later uses to register the pty
        // port.
        app = StartConsole(FakeServices(&catalogue));
        w = app->window.get();
        dm = app->dm01.get();
        // Prompts go to the scripted prompter, so each test queues its answers before the click
        // that asks for them.
        w->Prompter = &prompter;
        QObject::connect(w, &TfPrincipale::bluetoothLevelDue, [this] { ++bluetoothReads; });
        w->runner().setReplyTimeout(AnsweringReaderMs()); // a loaded machine answers late, not never
        w->form().eWait3->setText("0");

        // The start-up at once, then one reader in the list, selected, reached over TCP.
        StartNow(*w);
        w->form().eAddrIpLect->setText("127.0.0.1");
        useReader(kLinkIp, "127.0.0.1", "Q6/7 IP");
        w->form().eNumLect->setValue(number);
        // what the reader list enables once a reader is chosen
        auto& f = w->form();
        for (QWidget* b : std::initializer_list<QWidget*>{f.bVersion, f.bVersion2, f.bSynchro, f.btnLEDs,
                                                          f.bNum, f.bWriteCfg, f.bWriteCfg2})
            b->setEnabled(true);
        ASSERT_TRUE(w->form().cbSynchro->isChecked());
        // Synchronise runs only because "Resynchro auto" was checked above; the engine's session
        // is the sign that it reached the reader.
        w->Synchronise(number);
        ASSERT_TRUE(reader->engine().hasSession());
        // The log is cleared so that received() and heads() show only the frames of the test body,
        // not those of the synchronisation.
        reader->engine().clearLog();
    }

    // Frames the reader decoded (unscrambled), oldest first.
    QList<QByteArray> received() const
    {
        // Only incoming entries are kept; the reader's replies and notes such as ignored frames
        // are left out.
        QList<QByteArray> out;
        for (const FrameLogEntry& e : reader->engine().log())
            if (e.kind == FrameLogEntry::Kind::In)
                out << e.frame;
        return out;
    }
    // Reader byte, instruction and parameters of each decoded frame.
    QList<QByteArray> heads() const
    {
        QList<QByteArray> out;
        // Byte 0 of each frame is skipped; bytes 1 to 5 are the reader number, the instruction and
        // three parameter bytes, e.g. 01 15 03 00 00 for the page 3 read.
        for (const QByteArray& f : received())
            out << f.mid(1, 5);
        return out;
    }
    QString mainMemo() const { return MemoText(*w, w->form().MainMemo); }
    QString debugMemo() const { return MemoText(*w, w->form().MemoDebug); }
};

TEST_F(VersionPages, VersionReadShowsEveryPage)
{
    start();
    // The list holds the simulator's own MAC and the one bad page 5 would give; neither row may be
    // selected after a failed check.
    w->form().lbMacs->addItems({"00-20-4A-00-01-94", "00-20-4A-12-34-4F"});
    // Preset so that the bad page 5 can be seen to leave the field alone.
    w->form().eMac->setText(":00:20:4A:00:00:00");
    w->form().bVersion->click();

    // Pages 0 to 6 are read in order, the third byte counting up, then the beep frame 0137000100
    // ends the read.
    EXPECT_EQ(heads(), (QList<QByteArray>{hex("0115000000"), hex("0115010000"), hex("0115020000"),
                                          hex("0115030000"), hex("0115040000"), hex("0115050000"),
                                          hex("0115060000"), hex("0137000100")}));
    EXPECT_TRUE(mainMemo().contains("Info lecteur, version : Reader V 5.70 encod"));
    EXPECT_EQ(w->session().VersionText, "Reader V 5.70 encod");
    // The number is taken from the version text: "5.70" gives 570, as "MINI N 400" gives 400 and
    // "mini A 543" gives 543 elsewhere in this file.
    EXPECT_EQ(app->composition->versionConfig().controller().VersionNumber, 570);
    EXPECT_EQ(w->session().ReaderType, 1);
    EXPECT_EQ(app->composition->versionConfig().controller().P0Text, "Reader V 5.70 encod");

    // captions and panels of a big reader 5.70 with encoding
    auto& f = w->form();
    EXPECT_EQ(f.cbLocation->text(), "Encodage mifare");
    EXPECT_EQ(f.cbCfg3->text(), "Btn manuel");
    EXPECT_EQ(f.cbCfg14->text(), "Distributeur");
    EXPECT_FALSE(f.pEncod->isHidden());
    EXPECT_FALSE(f.pCentres->isHidden());
    EXPECT_TRUE(f.bWTelnet->isHidden());
    EXPECT_TRUE(f.Label19->isHidden());
    EXPECT_FALSE(f.btnLectEcran->isHidden());

    // page 1
    EXPECT_TRUE(f.cbCfg1->isChecked());
    EXPECT_TRUE(f.cbCfg3->isChecked());
    EXPECT_TRUE(f.cbCfg5->isChecked());
    EXPECT_TRUE(f.cbCfg13->isChecked()); // bit 11
    EXPECT_FALSE(f.cbCfg12->isChecked());
    EXPECT_FALSE(f.cbCfg2->isChecked());
    EXPECT_TRUE(f.cbxgCCartes->GetItemChecked(7));
    EXPECT_FALSE(f.cbxgCCartes->GetItemChecked(0));
    EXPECT_TRUE(f.cbLocation->isChecked());
    EXPECT_TRUE(mainMemo().contains("- BLUETOOTH -"));
    // pages 2 to 4
    EXPECT_EQ(f.eGache1->text(), "256");
    EXPECT_EQ(f.eGache2->text(), "3");
    EXPECT_TRUE(mainMemo().contains("Info lecteur, gache1 = 256s, gache2 = 3s"));
    EXPECT_EQ(f.eLeds->text(), "RVB");
    EXPECT_EQ(f.mCentres->toPlainText(), "0102\n0304"); // the odd fifth byte is dropped
    EXPECT_TRUE(mainMemo().contains("Info lecteur, centres :  c0102 c0304"));
    // page 5 with a bad check byte: nothing taken from it
    EXPECT_TRUE(mainMemo().contains("Info lecteur, adresse MAC erreur CHK"));
    EXPECT_TRUE(debugMemo().contains(" MAC erreur CHK"));
    EXPECT_EQ(f.eMac->text(), ":00:20:4A:00:00:00");
    EXPECT_EQ(f.lbMacs->currentRow(), -1);
    // page 6
    EXPECT_TRUE(
        mainMemo().contains("Info lecteur, reseau : ip fixe, mac=:00:20:4A:00:01:94, ip=192.168.111.111, "
                            "mask=255.255.255.0, gateway=0.0.0.0"));

    // the way out
    EXPECT_TRUE(f.bVersion->isEnabled());
    // The progress bar returns to 0 and the splash is hidden once the read ends, whatever the
    // pages held.
    EXPECT_EQ(f.JvSpecialProgress1->value(), 0);
    EXPECT_TRUE(f.bDetect->isEnabled()); // the control states were brought up to date
    EXPECT_TRUE(w->session().LastData.isEmpty());
    auto* splash = w->findChild<QWidget*>("splash");
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isHidden());
}

TEST_F(VersionPages, GoodMacIsShownAndSelected)
{
    start("MINI N 400", false);
    // The matching MAC is put second, so currentRow 1 shows the list was searched rather than its
    // first row taken.
    w->form().lbMacs->addItems({"00-20-4A-12-34-4F", "00-20-4A-00-01-94"});
    w->form().bVersion->click();
    auto& f = w->form();
    EXPECT_EQ(f.eMac->text(), ":00:20:4A:00:01:94");
    EXPECT_EQ(f.lbMacs->currentRow(), 1);
    EXPECT_TRUE(mainMemo().contains("Info lecteur, adresse MAC : :00:20:4A:00:01:94"));
    // a mini reader below 500: module controls shown, no screen preset
    EXPECT_EQ(w->session().ReaderType, 0);
    EXPECT_EQ(app->composition->versionConfig().controller().VersionNumber, 400);
    EXPECT_FALSE(f.bWTelnet->isHidden());
    EXPECT_FALSE(f.Label19->isHidden());
    EXPECT_TRUE(f.btnLectEcran->isHidden());
    // the selected entry is renamed "mini" in its own link's form
    EXPECT_TRUE(f.cbMini->isChecked());
    EXPECT_EQ(w->session().CurrentReader.Name, "mini");
    EXPECT_TRUE(w->session().CurrentReader.Mini);
    // The display text keeps the IP form even though the entry's name became "mini".
    EXPECT_EQ(itemText(), "IP - lecteur 1 (127.0.0.1)");
}

TEST_F(VersionPages, BootLoaderStopsAfterPageZero)
{
    start("boot 1.02");
    w->form().bVersion->click();
    // A boot loader version stops the read after page 0; only the beep follows.
    EXPECT_EQ(heads(), (QList<QByteArray>{hex("0115000000"), hex("0137000100")}));
    EXPECT_EQ(w->session().ReaderType, -1);
    EXPECT_TRUE(app->composition->versionConfig().controller().IsBootLoaderVersion());
    EXPECT_TRUE(mainMemo().contains("!!! Programmation (firmware) nécessaire !!!"));
    EXPECT_TRUE(w->form().bVersion->isEnabled());
}

TEST_F(VersionPages, LinkedAntennaVersionThroughTheBigReader)
{
    start("Reader A 5.90", true, "mini A 5.63");
    w->form().bVersion->click();
    const QList<QByteArray> frames = received();
    // Ten frames: pages 0 to 6, the forwarded antenna version read, the BLE levels read and the
    // beep.
    ASSERT_EQ(frames.size(), 10);
    // The antenna read wraps the plain page 0 read, 15 00 00 00, inside an A6 frame addressed to
    // the big reader.
    EXPECT_EQ(frames[7].mid(1, 9), hex("01A600000415000000"));
    // the BLE levels, read from the antenna, then the closing beep
    EXPECT_EQ(frames[8].mid(1, 9), hex("01A600000415080000"));
    EXPECT_EQ(frames[9].mid(1, 5), hex("0137000100"));
    EXPECT_TRUE(mainMemo().contains(" Antenne Active liée : recherche version...."));
    EXPECT_TRUE(mainMemo().contains(" ! ANTENNE ACTIVE LIEE -> Configuration indépendante "));
    EXPECT_TRUE(mainMemo().contains("Info lecteur, version : mini A 5.63"));
    // the big reader stays itself; only the antenna's number is kept
    EXPECT_EQ(w->session().VersionText, "Reader A 5.90");
    EXPECT_EQ(app->composition->versionConfig().controller().VersionNumber, 590);
    EXPECT_EQ(w->session().ReaderType, 2);
    EXPECT_EQ(app->composition->versionConfig().controller().AntennaVersion, 563);
    EXPECT_EQ(bluetoothReads, 1); // 590 > 580 and antenna 563 > 562
    // The reply to the A6 frame is logged as unhandled data, yet the antenna version is still
    // taken from it.
    EXPECT_TRUE(debugMemo().contains("-**** Données non gérées. ****   INS = $A6"));
}

// An antenna still in its boot loader is said to need its firmware, as the
// reader itself would be; one with its firmware is not.
struct AntennaCase {
    // Version text given to the simulated antenna.
    const char* antenna;
    // Whether the firmware warning must appear in the main memo.
    bool firmwareNeeded;
};

// Makes gtest print the antenna text instead of raw bytes when a parameterised case fails.
void PrintTo(const AntennaCase& c, std::ostream* os)
{
    *os << c.antenna;
}

// Adds the AntennaCase parameter to the VersionPages fixture, so each case runs start() with its
// own antenna text.
class VersionPagesAntenna : public VersionPages, public ::testing::WithParamInterface<AntennaCase>
{
};

TEST_P(VersionPagesAntenna, FirmwareNeededOnlyInItsBootLoader)
{
    const AntennaCase c = GetParam();
    start("Reader A 5.90", true, c.antenna);
    w->form().bVersion->click();
    EXPECT_TRUE(mainMemo().contains(QStringLiteral("Info lecteur, version : ") + QLatin1String(c.antenna)));
    EXPECT_EQ(mainMemo().contains("!!! Programmation (firmware) nécessaire !!!"), c.firmwareNeeded);
    // the big reader stays itself
    EXPECT_EQ(w->session().ReaderType, 2);
    EXPECT_EQ(w->session().VersionText, "Reader A 5.90");
}

// Two boot loader spellings need firmware, one with a version number does not; the big reader is
// 5.90 in each.
INSTANTIATE_TEST_SUITE_P(Antennas, VersionPagesAntenna,
                         ::testing::Values(AntennaCase{"boot 1.02", true}, AntennaCase{"Mini A BOOT", true},
                                           AntennaCase{"mini A 5.63", false}));

TEST_F(VersionPages, LinkedAntennaThatDoesNotAnswer)
{
    // above 580 the read is forwarded, and refused here (no antenna)
    start("Reader A 5.90");
    w->form().bVersion->click();
    EXPECT_TRUE(mainMemo().contains("   pas de réponse."));
    EXPECT_EQ(app->composition->versionConfig().controller().AntennaVersion, 0);
    EXPECT_EQ(bluetoothReads, 0);
    EXPECT_EQ(w->session().ReaderType, 2);
}

TEST_F(VersionPages, OlderLinkedAntennaIsAddressedAsReaderPlus128)
{
    // At 5.70, not above 580, the antenna is addressed directly as reader 1 + 128 = 129 instead of
    // through A6 frames.
    start("Reader A 5.70");
    w->form().cbVersionAuto->setChecked(true);
    w->form().bVersion->click();
    // the synchronisation and the page read go to 129; nobody answers
    int ignored = 0;
    // Each frame to 129 is dropped by the simulator with a note; two are expected, the
    // synchronisation and the page read.
    for (const FrameLogEntry& e : reader->engine().log())
        ignored += e.kind == FrameLogEntry::Kind::Note && e.text.contains("frame for reader 129 ignored");
    EXPECT_EQ(ignored, 2);
    EXPECT_TRUE(mainMemo().contains("   pas de réponse."));
    EXPECT_TRUE(w->form().cbVersionAuto->isChecked());
    EXPECT_EQ(w->session().ReaderType, 2);
    // The reader number field is restored to 1 after the antenna was addressed as 129.
    EXPECT_EQ(w->form().eNumLect->value(), 1);
    EXPECT_TRUE(w->form().bVersion->isEnabled());
}

TEST_F(VersionPages, AntennaOfAReaderAbove127CannotBeAddressed)
{
    // Must be set before start(), which reads it for the simulated reader and the list entry.
    number = 200;
    start("Reader A 5.70");
    w->form().bVersion->click();
    // 200 + 128 would not fit the single reader byte, so the antenna step is skipped with a
    // message.
    EXPECT_TRUE(mainMemo().contains(" Antenne Active liée : lecteur 200 > 127, antenne non adressable"));
    for (const QByteArray& h : heads())
        EXPECT_EQ(quint8(h[0]), 200);
    EXPECT_EQ(heads().size(), 8); // pages 0 to 6 and the beep
    EXPECT_EQ(w->form().eNumLect->value(), 200);
}

TEST_F(VersionPages, ShortPagesDecodeNothingAndSayNothing)
{
    // Page 1 of two bytes where the default has four; pages 2, 3, 5 and 6 are shortened the same
    // way.
    extraPages[1] = hex("0080");
    extraPages[2] = hex("0005");
    extraPages[3] = "VB";
    extraPages[5] = hex("00204A");
    extraPages[6] = hex("00002040");
    start();
    // Set before the read to show that the reset done by the read clears it and that the short
    // page puts nothing back.
    w->form().cbCfg1->setChecked(true);
    w->form().eGache1->setText("9");
    w->form().bVersion->click();
    EXPECT_FALSE(debugMemo().contains("incompl"));
    EXPECT_FALSE(mainMemo().contains("incompl"));
    // Both fields keep the values the reset gives them, 0 and 3, since page 2 is too short to
    // decode.
    EXPECT_FALSE(w->form().cbCfg1->isChecked()); // as the reset left it
    EXPECT_EQ(w->form().eGache1->text(), "0");
    EXPECT_EQ(w->form().eGache2->text(), "3");
    EXPECT_FALSE(mainMemo().contains("gache1 ="));
    // Page 6 is still analysed, as the debug memo shows, but too short to report a network line.
    EXPECT_TRUE(debugMemo().contains("- analyse version P6 (réseau)"));
    EXPECT_FALSE(mainMemo().contains("Info lecteur, reseau"));
    // a short LED page is shown as it came; a short MAC page fails its check
    EXPECT_EQ(w->form().eLeds->text(), "VB");
    EXPECT_TRUE(mainMemo().contains("Info lecteur, led : VB"));
    EXPECT_TRUE(mainMemo().contains("Info lecteur, adresse MAC erreur CHK"));
}

TEST_F(VersionPages, ConfigurationBoxClicks)
{
    start();
    auto& f = w->form();
    // Set directly because no version read runs here, and the box handlers depend on the version,
    // e.g. the LCD and GPS mark above 556.
    app->composition->versionConfig().controller().VersionNumber = 570;
    f.cbCfg5->click();
    EXPECT_TRUE(f.rgMifare_1->isChecked());
    f.rgMifare_0->click();
    EXPECT_FALSE(f.cbCfg5->isChecked());
    // "avec log" follows "Mode dégradé" being enabled
    f.cbCfg16->setChecked(true);
    f.cbCfg15->setEnabled(false);
    f.cbCfg1->click();
    EXPECT_FALSE(f.cbCfg16->isEnabled());
    EXPECT_FALSE(f.cbCfg16->isChecked());
    // LCD and GPS together are marked above 556
    f.cbCfg4->setChecked(true);
    f.cbCfg12->click();
    EXPECT_TRUE(f.cbCfg4->styleSheet().contains("#ff0000"));
    // The tooltip names the bit: bit 5 is 2^4 = 0x0010, counting bits from 1.
    EXPECT_EQ(f.cbCfg5->toolTip(), "bit 5 (2^4 = 0x0010)");
    // a card type of the Location family checks Location
    f.cbLocation->setChecked(false);
    // Item 2 is of the Location family, so checking it checks cbLocation with no click on that
    // box.
    f.cbxgCCartes->SetItemChecked(2, true);
    EXPECT_TRUE(f.cbLocation->isChecked());
}

TEST_F(VersionPages, HandlersDoNothingWhileACommandRuns)
{
    start();
    auto& f = w->form();
    f.bGache->setEnabled(true);
    f.mCentres->setPlainText("0A0B");
    // Two answers are queued so that any handler that still prompted would consume one; the input
    // count must stay 0.
    prompter.answerText("12");
    prompter.answerText("RGB");
    // With the runner busy each handler returns at once: the buttons stay enabled and nothing is
    // sent or prompted.
    w->runner().setCommandBusy(true);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             f.bVersion, f.bWriteCfg, f.bWriteCfg3, f.bRazCentres, f.btnLEDs, f.bNum, f.bGache, f.bBips}) {
        SCOPED_TRACE(b->objectName().toStdString());
        b->click();
        EXPECT_TRUE(b->isEnabled());
    }
    f.actReboot->trigger();
    f.actBootloader->trigger();
    w->runner().setCommandBusy(false);
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(prompter.count("input"), 0);
    // bRazCentres ran while busy too, and the centre memo is untouched.
    EXPECT_EQ(f.mCentres->toPlainText(), "0A0B");

    // and the version read also needs a reader in the list
    w->session().Readers.clear();
    f.bVersion->click();
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(VersionPages, ModuleResetsTheConfigurationDisplay)
{
    start();
    auto& f = w->form();
    f.cbCfg1->setChecked(true);
    // Each field is moved away from its reset value so that resetConfigView can be seen to restore
    // all of them.
    f.cbCfgG->setChecked(false);
    f.cbxgCCartes->SetItemChecked(4, true);
    f.eGache1->setText("7");
    w->session().LastData = "x";
    // The reset gives unchecked boxes, cbCfgG checked, strike times 0 and 3 and empty LastData.
    w->resetConfigView();
    EXPECT_FALSE(f.cbCfg1->isChecked());
    EXPECT_TRUE(f.cbCfgG->isChecked());
    EXPECT_FALSE(f.cbxgCCartes->GetItemChecked(4));
    EXPECT_EQ(f.eGache1->text(), "0");
    EXPECT_EQ(f.eGache2->text(), "3");
    EXPECT_TRUE(w->session().LastData.isEmpty());
}

TEST_F(VersionPages, VersionAutoReadsAfterASynchronisation)
{
    start();
    w->form().cbVersionAuto->setChecked(true);
    // With cbVersionAuto checked, a synchronisation is followed by a full version read, so the
    // version and the LED page appear.
    w->Synchronise(1);
    EXPECT_EQ(app->composition->versionConfig().controller().VersionNumber, 570);
    EXPECT_EQ(w->form().eLeds->text(), "RVB");
    EXPECT_TRUE(w->form().cbVersionAuto->isChecked());
}

TEST_F(VersionPages, WriteConfigSendsEveryPageThenReadsBack)
{
    start();
    auto& f = w->form();
    // the display of the write: Coupleur, MifareUL, Transfert codebarre; MIFARE_1K, Location
    f.cbCfg1->setChecked(true);
    f.cbCfg5->setChecked(true);
    f.cbCfg13->setChecked(true);
    f.cbxgCCartes->SetItemChecked(7, true);
    f.cbLocation->setChecked(true);
    f.cbCfgL->setChecked(true);
    f.cbCfgG->setChecked(true);
    // Lower case is sent upper case; the frame data is 56 42 00, "VB" padded to three bytes, as
    // page 3 shows.
    f.eLeds->setText("vb");
    f.eGache1->setText("0");
    f.eGache2->setText("4");
    f.mCentres->setPlainText("0A0B\n0C0D\n");
    // Set directly because the write depends on the version and no read has run in this test.
    app->composition->versionConfig().controller().VersionNumber = 570;

    f.bWriteCfg->click();

    const QList<QByteArray> frames = received();
    ASSERT_GE(frames.size(), 5);
    // Frames come in the order configuration, LEDs, strike times, centres, then the version read
    // that shows what was written.
    EXPECT_EQ(frames[0].mid(1, 11), hex("01A9000006108008110000"));
    EXPECT_EQ(frames[1].mid(1, 4), hex("01A90200")); // LEDs (P3 counts the filler of odd secured data)
    EXPECT_EQ(frames[1].mid(6, 3), hex("564200"));
    // The strike times 0 and 4 go out as 00 00 00 04, the bytes page 2 then holds.
    EXPECT_EQ(frames[2].mid(1, 9), hex("01A901000400000004"));
    // The centre lines "0A0B" and "0C0D" are joined into four data bytes; the trailing empty line
    // adds nothing.
    EXPECT_EQ(frames[3].mid(1, 9), hex("01A90400040A0B0C0D"));
    EXPECT_EQ(frames[4].mid(1, 5), hex("0115000000")); // the version read follows
    EXPECT_TRUE(debugMemo().contains("->cfg=10:80:08:11:00:00"));
    EXPECT_TRUE(debugMemo().contains("-write cfg:\"10:80:08:11:00:00\""));
    EXPECT_EQ(f.eDataCfg->text(), "10:80:08:11:00:00");
    EXPECT_TRUE(debugMemo().contains("-write centers:\":0A:0B:0C:0D\""));

    EXPECT_EQ(reader->engine().page(1), hex("10800811"));
    EXPECT_EQ(reader->engine().page(2), hex("00000004"));
    EXPECT_EQ(reader->engine().page(3), QByteArray("VB\0", 3));
    EXPECT_EQ(reader->engine().page(4), hex("0A0B0C0D"));
    // and the display shows what the reader now holds
    EXPECT_TRUE(f.cbCfg1->isChecked());
    EXPECT_FALSE(f.cbCfg3->isChecked());
    EXPECT_EQ(f.mCentres->toPlainText(), "0A0B\n0C0D");
    EXPECT_EQ(f.eGache2->text(), "4");
    // cbCfgL was checked before the write; the read that follows unchecks it, so the display
    // reflects the reader.
    EXPECT_FALSE(f.cbCfgL->isChecked());
    EXPECT_TRUE(f.bWriteCfg->isEnabled());
    EXPECT_EQ(f.JvSpecialProgress2->value(), 0);
    // No confirmation is asked for 0s / 4s, unlike 5s / 3s in
    // WriteConfigOffersToCorrectStrikeTimes.
    EXPECT_EQ(prompter.count("confirm"), 0);
}

TEST_F(VersionPages, CardTypeGroupFollowsTheReadAndFeedsTheWrite)
{
    // SLE, NFC_TAG4, ICODE, HCE and HIDiClass without Location, on a reader
    // whose box is captioned "Location": NFC_TAG4 would pull it in.
    extraPages[1] = hex("0A250000");
    start("Reader V 5.60");
    auto& f = w->form();
    f.bVersion->click();
    // At 5.60 the box keeps the caption "Location" instead of "Encodage mifare".
    ASSERT_EQ(f.cbLocation->text(), "Location");
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.cbxgCCartes->GetItemChecked(i), ((0x0A25 >> i) & 1) != 0);
    }
    EXPECT_EQ(f.cbxgCCartes->Value(), 0x0A25);
    EXPECT_FALSE(f.cbLocation->isChecked());

    // SLE off and MIFARE_1K on: the click checks Location, the write sends both.
    f.cbxgCCartes->SetItemChecked(0, false);
    f.cbxgCCartes->SetItemChecked(7, true);
    EXPECT_TRUE(f.cbLocation->isChecked());
    f.cbCfgG->setChecked(true);
    f.eGache1->setText("0");
    f.eGache2->setText("4");
    f.mCentres->setPlainText("0A0B");
    reader->engine().clearLog();
    f.bWriteCfg->click();

    const QList<QByteArray> frames = received();
    ASSERT_FALSE(frames.isEmpty());
    // The write's first two data bytes are 1A A4 while the card group alone gives 0x0AA4.
    EXPECT_EQ(frames[0].mid(1, 11), hex("01A90000061AA400000000"));
    EXPECT_EQ(reader->engine().page(1), hex("1AA40000"));
    // the read that follows shows what the reader now holds
    EXPECT_EQ(f.cbxgCCartes->Value(), 0x0AA4);
    EXPECT_TRUE(f.cbLocation->isChecked());
    EXPECT_EQ(prompter.count("confirm"), 0);
}

TEST_F(VersionPages, WriteConfigOffersToCorrectStrikeTimes)
{
    start();
    auto& f = w->form();
    f.eGache1->setText("5");
    f.eGache2->setText("3");
    f.cbCfgG->setChecked(false);
    f.mCentres->clear();
    // Version set so the write runs without a prior read; the empty centre memo leaves only the
    // configuration and strike times to check.
    app->composition->versionConfig().controller().VersionNumber = 570;
    // The queued OK accepts the correction, and the page then holds 00 00 00 03: the first time
    // went to 0, the second stayed 3.
    prompter.answerOk();
    f.bWriteCfg->click();
    ASSERT_EQ(prompter.count("confirm"), 1);
    EXPECT_EQ(prompter.count("question"), 0);
    EXPECT_EQ(prompter.asked().front().text, "Corriger temps de gache ?\n\r5s / 3s");
    EXPECT_EQ(reader->engine().page(2), hex("00000003"));
}

TEST_F(VersionPages, BadCentreListIsRefusedBeforeSending)
{
    start();
    auto& f = w->form();
    f.mCentres->setPlainText("0102\n030");
    f.bWriteCfg3->click();
    // The memo is refused as a whole; the message reports its length in characters.
    EXPECT_TRUE(mainMemo().contains("Erreur : liste de centres"));
    EXPECT_TRUE(mainMemo().contains("7 car."));
    for (const QByteArray& h : heads())
        EXPECT_NE(quint8(h[1]), 0xA9);
    EXPECT_EQ(reader->engine().page(4), hex("0102030405"));
    EXPECT_TRUE(f.bWriteCfg3->isEnabled());
}

TEST_F(VersionPages, CentreLinesOtherThanFourHexDigitsAreSkipped)
{
    start();
    auto& f = w->form();
    // Only "0a0b" is four hex digits; "03G4" has a non-hex letter, "01020" five characters and
    // "304" three, so all three are skipped.
    f.mCentres->setPlainText("0a0b\n03G4\n01020\n304");
    f.bWriteCfg3->click();
    ASSERT_FALSE(received().isEmpty());
    EXPECT_EQ(received().first().mid(1, 7), hex("01A90400020A0B"));
    EXPECT_EQ(reader->engine().page(4), hex("0A0B"));
    EXPECT_FALSE(mainMemo().contains("Erreur"));
    EXPECT_TRUE(debugMemo().contains("-write centers:\":0A:0B\""));
}

// With no centre to write nothing is sent, and the routine answers with the
// outcome of the command before it: "Erreur" after a failed one only.
TEST_F(VersionPages, EmptyCentreListAnswersWithThePreviousOutcome)
{
    start();
    auto& f = w->form();
    const auto errorLines = [this] { return mainMemo().split('\n').count("Erreur"); };
    // The next beep frame (instruction 0x37) is answered with status 0x62, so the first write
    // below follows a failed command.
    reader->engine().injectStatus(0x37, 0x62);
    f.bBips->click();
    ASSERT_TRUE(mainMemo().contains("erreur: $62"));
    f.mCentres->clear();
    reader->engine().clearLog();
    f.bWriteCfg3->click();
    // The empty list sends no A9 frame and adds one "Erreur" line, as the beep failed before it.
    EXPECT_EQ(errorLines(), 1);
    ASSERT_FALSE(received().isEmpty());
    EXPECT_EQ(received().first().mid(1, 5), hex("0115000000")); // only the version read

    // the version read ended with a good beep
    f.mCentres->clear();
    reader->engine().clearLog();
    // The version read run by the previous write ended with a good beep, so no new "Erreur" line
    // is added.
    f.bWriteCfg3->click();
    EXPECT_EQ(errorLines(), 1);
    EXPECT_EQ(received().first().mid(1, 5), hex("0115000000"));
}

// Only a memo beginning with "FFFF" as typed erases the list; in lower case
// it is a centre like any other.
TEST_F(VersionPages, CentreMemoOfFFFFErasesTheList)
{
    start();
    struct Case {
        const char* memo;
        const char* sent; // reader, instruction, parameters, data
        const char* page4;
        const char* left; // the memo once the version read shows page 4 again
    } cases[] = {
        {"FFFF", "01A9040000", "", ""},
        {"FFFF\n0102", "01A9040000", "", ""},
        {"ffff", "01A9040002FFFF", "FFFF", "FFFF"},
        {"ffff\n0102", "01A9040004FFFF0102", "FFFF0102", "FFFF\n0102"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        reader->engine().clearLog();
        w->form().mCentres->setPlainText(QString::fromLatin1(c.memo));
        w->form().bWriteCfg3->click();
        ASSERT_FALSE(received().isEmpty());
        const QByteArray sent = hex(c.sent);
        // Both sides are compared as upper-case hex text so that a mismatch prints readable bytes.
        EXPECT_EQ(received().first().mid(1, sent.size()).toHex().toUpper(), sent.toHex().toUpper());
        EXPECT_EQ(reader->engine().page(4).toHex().toUpper(), QByteArray(c.page4));
        EXPECT_EQ(w->form().mCentres->toPlainText(), QString::fromLatin1(c.left));
    }
}

TEST_F(VersionPages, RenumberingWaitsForTheCard)
{
    start();
    prompter.answerText("12");
    // The card appears after 700 ms, so at least one poll runs without it before the number is
    // written.
    QTimer::singleShot(700, [this] { reader->engine().setCardPresent(true); });
    w->form().bNum->click();

    QList<QByteArray> h = heads();
    ASSERT_GE(h.size(), 3);
    // The last frame carries the new number in its third byte: 12 = 0x0C, hence 00 D7 00 0C 00.
    EXPECT_EQ(h.last(), hex("00D7000C00"));
    h.removeLast();
    for (const QByteArray& poll : h)
        EXPECT_EQ(poll, hex("0164000000"));
    EXPECT_GE(h.size(), 2); // at least one poll without the card
    EXPECT_EQ(reader->engine().number(), 12);
    EXPECT_EQ(prompter.asked().back().text, "Lecteur numéroté.");
    EXPECT_TRUE(mainMemo().contains("Lecteur numéroté."));
    // A successful renumbering starts one reader listing.
    EXPECT_EQ(listings(), 1);
    EXPECT_TRUE(w->form().bNum->isEnabled());
}

TEST_F(VersionPages, RenumberingCancelledOrRefused)
{
    start();
    // cancelled while waiting for the card: nothing is written
    prompter.answerText("12");
    // The wait dialog is found by object name and cancelled while the polls run, before any card
    // is present.
    QTimer::singleShot(600, [this] {
        if (auto* d = w->findChild<QProgressDialog*>("dlgCardWait"))
            d->cancel();
    });
    w->form().bNum->click();
    for (const QByteArray& h : heads())
        EXPECT_EQ(quint8(h[1]), 0x64);
    EXPECT_EQ(reader->engine().number(), 1);
    EXPECT_EQ(listings(), 1);
    EXPECT_TRUE(w->form().bNum->isEnabled());

    // numbers the reader cannot hold are refused before anything is sent
    for (const char* answer : {"0", "253", "-5", "abc", "1.5"}) {
        SCOPED_TRACE(answer);
        reader->engine().clearLog();
        prompter.answerText(answer);
        w->form().bNum->click();
        EXPECT_TRUE(received().isEmpty());
    }
    EXPECT_TRUE(mainMemo().contains("Numéro non valide"));
    // Refused numbers start no listing; the count stays at the one from earlier in this test.
    EXPECT_EQ(listings(), 1);
}

TEST_F(VersionPages, OneShotCommands)
{
    start();
    auto& f = w->form();
    f.bBips->click();
    f.JvSpinGache->setValue(90);
    f.rgGacheMul_1->setChecked(true);
    f.rgGache_2->setChecked(true);
    f.jvSpinDelaigache->setValue(0);
    f.bGache->click();
    f.bSynchro->click();
    f.actBootloader->trigger();
    // One frame per command in click order: beep, strike, synchronisation, boot loader.
    EXPECT_EQ(heads(), (QList<QByteArray>{hex("0137000200"), hex("013401DA00"), hex("01E0000000"),
                                          hex("0135000000")}));
    EXPECT_TRUE(mainMemo().contains("synchronisation"));
    EXPECT_TRUE(f.bSynchro->isEnabled());
    EXPECT_EQ(f.rgGache->title(), "Gache 90mn au passage");
    EXPECT_TRUE(mainMemo().contains("gache 90s, autorisation:False"));
    EXPECT_TRUE(reader->engine().inBootLoader());

    // beeps only with "Bip"
    reader->engine().clearLog();
    // With "Bip" unchecked, the beep button sends nothing.
    f.cbBip->setChecked(false);
    f.bBips->click();
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(VersionPages, RebootStartsARescan)
{
    start();
    // Turned off first so that the reboot can be seen to turn it back on.
    dm->usbListing().setListingCheck(false);
    w->form().actReboot->trigger();
    EXPECT_EQ(heads(), QList<QByteArray>{hex("0101000000")});
    EXPECT_TRUE(dm->usbListing().listingCheck()); // "Resynchro auto" is on
    EXPECT_TRUE(dm->rescan().rescanActive());
    EXPECT_EQ(dm->rescan().rescanIntervalMs(), 4000);
    // Stopped so the rescan timer does not keep running after the test.
    dm->rescan().stopRescan();
}

TEST_F(VersionPages, LedButtonWritesTheAnswer)
{
    start();
    prompter.answerText("rgb");
    // Checked before the click to show that the read after the write unchecks it.
    w->form().cbCfgL->setChecked(true);
    w->form().btnLEDs->click();
    EXPECT_EQ(reader->engine().page(3), QByteArray("RGB"));
    EXPECT_FALSE(w->form().cbCfgL->isChecked());
    EXPECT_TRUE(w->form().btnLEDs->isEnabled());
    // The debug line shows the three bytes of "RGB" as written to page 3.
    EXPECT_TRUE(debugMemo().contains("-write cfg:\":52:47:42\""));
}

TEST_F(VersionPages, PresetsFillTheDisplayAndLamps)
{
    start();
    auto& f = w->form();
    app->composition->versionConfig().controller().VersionNumber = 570;
    // The screen preset is shown only from version 500 on, hence the version set above.
    f.btnLectEcran->click();
    EXPECT_TRUE(f.cbCfg1->isChecked());
    EXPECT_TRUE(f.cbCfg12->isChecked());
    EXPECT_FALSE(f.cbCfg3->isChecked());
    EXPECT_FALSE(f.cbCfg4->isChecked());
    EXPECT_TRUE(f.cbxgCCartes->GetItemChecked(1));
    EXPECT_TRUE(f.cbxgCCartes->GetItemChecked(3));
    EXPECT_FALSE(f.cbCfgL->isChecked());
    EXPECT_TRUE(f.cbCfgG->isChecked());
    EXPECT_EQ(f.mCentres->toPlainText(), "FFFF");
    // The lamps follow the preset: the screen one lights only the third, the SHT one the first.
    EXPECT_FALSE(f.JvLED1->property("active").toBool());
    EXPECT_FALSE(f.JvLED2->property("active").toBool());
    EXPECT_TRUE(f.JvLED3->property("active").toBool());

    f.btnLectSHT->click();
    EXPECT_TRUE(f.cbCfgL->isChecked());
    EXPECT_FALSE(f.cbCfg1->isChecked());
    EXPECT_TRUE(f.JvLED1->property("active").toBool());
    EXPECT_FALSE(f.JvLED3->property("active").toBool());
    EXPECT_TRUE(received().isEmpty()); // presets send nothing
}

TEST_F(VersionPages, NoDiscoveryOrSecondReadBreaksIntoAVersionRead)
{
    start();
    auto& f = w->form();
    // Meanwhile: the listing button, a second version read, the rescan timer.
    QTimer::singleShot(20, [&] {
        app->composition->readers().discovery().bDetectClick();
        app->composition->versionConfig().controller().bVersionClick();
        app->composition->readers().discovery().TimerScanTimer();
    });
    f.bVersion->click();
    // No listing starts, neither during the read nor after it.
    EXPECT_EQ(listings(), 0);
    // pages 0 to 6 once, then the closing beep: all to this reader
    EXPECT_EQ(heads().size(), 8);
    for (const QByteArray& h : heads())
        EXPECT_EQ(quint8(h[0]), number);
    // the rescan waits for its turn
    EXPECT_TRUE(dm->rescan().rescanActive());
    dm->rescan().stopRescan();
}

TEST_F(VersionPages, VersionReadOverThePty)
{
    start("mini A 543");
    // The pty is added after start(), so the reader is first reached over TCP and then moved to
    // the serial link.
    auto* pty = sim.addPty(reader);
    ASSERT_NE(pty, nullptr);
    // The pty's slave path is registered as a port, and the number returned serves as the link.
    const int com = RegisterPortQuietly(*catalogue, pty->slavePath());
    useReader(com, QString(), "Q6/7");
    // The link must open before Synchronise, which sends over the current reader's link.
    ASSERT_TRUE(app->composition->readers().list().OpenReaderLink(true));
    ASSERT_EQ(w->session().CurrentReader.Link, com);
    w->Synchronise(1);
    reader->engine().clearLog();
    w->form().bVersion->click();
    EXPECT_EQ(heads().size(), 8);
    // "mini A 543" gives type 3, and its number goes to AntennaVersion, not VersionNumber.
    EXPECT_EQ(w->session().ReaderType, 3);
    EXPECT_EQ(app->composition->versionConfig().controller().AntennaVersion, 543);
    EXPECT_EQ(w->form().cbCfg3->text(), "Bluetooth");
    EXPECT_EQ(w->form().cbCfg14->text(), "Distributeur");
    EXPECT_EQ(w->form().eLeds->text(), "RVB");
    // a mini on a serial port keeps its link's form
    EXPECT_EQ(itemText(), "com " + QString::number(com) + " - lecteur 1");
}

// Unchecking "Resynchro auto" drops the resynchronisation a failed command left waiting.
TEST_F(VersionPages, ResynchroAutoOffStopsTheWaitingResynchronisation)
{
    start();
    // Started by hand in place of a failed command; the timer must run before the box is
    // unchecked.
    dm->resynchronisation().startResynchronisation();
    ASSERT_TRUE(dm->resynchronisation().timer().isActive());
    w->form().cbSynchro->setChecked(false);
    EXPECT_FALSE(dm->resynchronisation().timer().isActive());
}

} // namespace
