// The version and configuration area on the window's own widgets, its
// commands going through the command runner to a fake link that answers like
// a reader, and the rest of the window played by a recorder.
#include "fake_window.h"
#include "page_forms.h"
#include "test_console.h"
#include "test_module.h"
#include "version_config_area.h"

#include "link/fake_link.h"
#include "link/frame_codec.h"
#include "pages/version_read.h"
#include "runner/command_runner.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace
{

// The other areas of the window, as the controller sees them.
struct RecordingWindow final : VersionConfigController::Window {
    FakeWindow* console = nullptr;
    DispatchState* state = nullptr;
    QStringList log, status;
    bool readers = true;
    bool linkOpens = true;
    int depth = 0;    // operations running
    int started = 0;  // operations started
    int splashes = 0; // splash shown and not closed
    int controlUpdates = 0;
    int skinOffs = 0;
    QList<bool> rescans; // listing check of each rescan after a reboot
    QStringList udpFrames;
    bool udpOk = false;
    QByteArray udpData; // the tunnel's reply's data
    // What the dispatch leaves in LastData, when not the tunnel's reply's
    // data (another source's page dispatched around it).
    std::optional<QByteArray> lastDataLeft;
    std::function<void(const QString&)> onLog;

    void logDebug(const QString& text) override
    {
        log << text;
        if (onLog)
            onLog(text);
    }
    void showStatus(const QString& text) override { status << text; }
    void showDesktopAlert(const pages::DesktopAlert&) override {}
    int readerNumber() const override { return console->reader; }
    bool hasReaders() const override { return readers; }
    bool udpMode() const override { return false; }
    bool scriptWaiting() const override { return false; }
    bool operationRunning() const override { return depth > 0; }
    void operationStarted() override
    {
        ++depth;
        ++started;
    }
    void operationEnded() override { --depth; }
    bool refusedDuringUpdate(const QString&) override { return false; }
    bool openReaderLink() override { return linkOpens; }
    void synchronise(int) override {}
    pages::CommandResult sendUdpFrameText(const QString& text) override
    {
        udpFrames << text;
        state->LastData = lastDataLeft.value_or(udpData);
        pages::CommandResult result;
        result.ok = udpOk;
        result.data = udpData;
        return result;
    }
    void renameSelectedReaderToMini() override {}
    void updateControlStates() override { ++controlUpdates; }
    void detectReaders() override {}
    void rescanAfterReboot(bool listingCheck) override { rescans << listingCheck; }
    void showSplash(const QString&) override { splashes = 1; }
    void closeSplash() override { splashes = 0; }
    void skinOff() override { ++skinOffs; }
};

struct VersionConfigFixture : ::testing::Test {
    FakeWindow console;
    std::unique_ptr<Tdm01> dm;
    ConsoleSession session;
    DispatchState& state = session;
    AutoAdjust& adjust = session.Adjust;
    FakeLink link;
    std::unique_ptr<CommandRunner> runner;
    PageForms forms;
    Ui::TfPrincipale& ui = forms.ui;
    RecordingWindow window;
    std::unique_ptr<VersionConfigController> c;

    // The reader's pages, and the (instruction, P1) pairs it refuses.
    std::map<int, QByteArray> pages{{0, "Reader V 5.70 encod"},
                                    {1, QByteArray::fromHex("10800815")},
                                    {2, QByteArray::fromHex("01000003")},
                                    {3, "RVB"},
                                    {4, QByteArray::fromHex("0102030405")}};
    std::set<std::pair<int, int>> refused;

    VersionConfigFixture()
    {
        console.link = 1; // COM1
        console.reader = 1;
        console.options[ConsolePort::Option::ResynchroAuto] = false;
        Tdm01::Services s = FakeServices();
        s.pause = std::make_unique<FakePause>();
        dm = std::make_unique<Tdm01>(console, std::move(s));
        // The runner queues the replies in the dispatch state, as in the window.
        dm->substituteLink(&link);
        link.open();
        QObject::connect(&link, &FakeLink::wrote, &link, [this](const QByteArray& frame) {
            const QByteArray reply = answer(UnescapeFrame(frame));
            QMetaObject::invokeMethod(
                &link, [this, reply] { link.arrive(reply); }, Qt::QueuedConnection);
        });

        // No scrambling: frames go out plain.
        runner = std::make_unique<CommandRunner>(*dm, console, session);
        runner->setReplyTimeout(AnsweringReaderMs()); // every command is answered
        // The dispatcher's part: the reply's status judged, a page's data kept.
        QObject::connect(runner.get(), &CommandRunner::repliesWaiting, runner.get(), [this] {
            while (!state.ReplyQueue.isEmpty()) {
                const QByteArray r = state.ReplyQueue.takeFirst();
                const bool ok = static_cast<quint8>(r.at(r.size() - 2)) == 0x90;
                runner->endReplyWait(ok);
                if (ok && static_cast<quint8>(r.at(2)) == 0x15)
                    state.LastData = r.mid(4, static_cast<quint8>(r.at(3)));
            }
        });

        ui.cbBip->setChecked(true);
        ui.bVersion->setEnabled(true);
        window.console = &console;
        window.state = &state;
        c = std::make_unique<VersionConfigController>(VersionConfigPages(ui), forms.window, *runner, state,
                                                      window, nullptr);
    }

    // The reply a reader gives to a plain frame: start, reader, ins, P1, P2, P3, data, check.
    QByteArray answer(const QByteArray& frame) const
    {
        const auto reader = static_cast<quint8>(frame.at(1));
        const auto ins = static_cast<quint8>(frame.at(2));
        const auto p1 = static_cast<quint8>(frame.at(3));
        if (refused.count({ins, p1}))
            return Reply(reader, ins, {}, 0x6A);
        QByteArray data;
        if (ins == 0x15) {
            const auto page = pages.find(p1);
            data = page != pages.end() ? page->second : QByteArray(4, '\0');
        }
        return Reply(reader, ins, data, 0x90);
    }

    // Instruction and P1 of each frame written, as "15.03".
    QStringList heads() const
    {
        QStringList out;
        for (const QByteArray& w : link.written) {
            const QByteArray f = UnescapeFrame(w);
            out << QStringLiteral("%1.%2")
                       .arg(static_cast<quint8>(f.at(2)), 2, 16, QLatin1Char('0'))
                       .arg(static_cast<quint8>(f.at(3)), 2, 16, QLatin1Char('0'))
                       .toUpper();
        }
        return out;
    }
};

const QStringList kVersionRead{"15.00", "15.01", "15.02", "15.03", "15.04", "15.05", "15.06"};

TEST_F(VersionConfigFixture, VersionReadWritesEveryPageAndShowsWhatCame)
{
    QList<int> depthAtPage; // operations running as each page's read went
    window.onLog = [&](const QString& line) {
        for (int page = 0; page <= 6; ++page)
            if (line == pages::VersionReadDebugLine(page, "1"))
                depthAtPage << window.depth;
    };
    c->bVersionClick();

    EXPECT_EQ(heads(), kVersionRead + QStringList{"37.00"}); // the closing beep
    EXPECT_EQ(state.VersionText, "Reader V 5.70 encod");
    EXPECT_EQ(c->P0Text, "Reader V 5.70 encod");
    EXPECT_EQ(c->VersionNumber, 570);
    EXPECT_EQ(state.ReaderType, 1);
    EXPECT_TRUE(window.log.contains(pages::VersionReadDebugLine(3, "1")));
    // pages 1 to 4 in the display
    EXPECT_TRUE(ui.cbCfg1->isChecked());
    EXPECT_TRUE(ui.cbxgCCartes->GetItemChecked(7));
    EXPECT_EQ(ui.eGache1->text(), "256");
    EXPECT_EQ(ui.eGache2->text(), "3");
    EXPECT_EQ(ui.eLeds->text(), "RVB");
    EXPECT_EQ(ui.mCentres->toPlainText(), "0102\n0304");
    EXPECT_EQ(ui.cbCfg14->text(), "Distributeur");
    // one operation for the whole read, and the way out
    EXPECT_EQ(depthAtPage, QList<int>(7, 1));
    EXPECT_EQ(window.started, 1);
    EXPECT_EQ(window.depth, 0);
    EXPECT_EQ(window.splashes, 0);
    EXPECT_EQ(window.controlUpdates, 1);
    EXPECT_EQ(window.skinOffs, 1);
    EXPECT_TRUE(ui.bVersion->isEnabled());
    EXPECT_EQ(ui.JvSpecialProgress1->value(), 0);
    EXPECT_TRUE(state.LastData.isEmpty());
}

TEST_F(VersionConfigFixture, RefusedPageIsNotAnalysed)
{
    refused = {{0x15, 3}};
    ui.eLeds->setText("old");
    c->bVersionClick();
    EXPECT_EQ(heads().mid(0, 7), kVersionRead); // the pages after it are still read
    EXPECT_EQ(ui.eLeds->text(), "old");
    EXPECT_FALSE(window.log.contains("- analyse version P3 (config)"));
    EXPECT_TRUE(window.log.contains("- analyse version P4 (centres)"));
    EXPECT_EQ(ui.mCentres->toPlainText(), "0102\n0304");
}

TEST_F(VersionConfigFixture, VersionReadThatMustNotStart)
{
    struct Case {
        const char* name;
        std::function<void(VersionConfigFixture&)> arrange;
        QStringList frames;
    };
    const Case cases[] = {
        {"no reader in the list", [](VersionConfigFixture& f) { f.window.readers = false; }, {}},
        {"button disabled", [](VersionConfigFixture& f) { f.ui.bVersion->setEnabled(false); }, {}},
        // a second read asked for while the first one runs
        {"read in progress",
         [](VersionConfigFixture& f) {
             f.window.onLog = [&f, asked = false](const QString& line) mutable {
                 if (asked || line != pages::VersionReadDebugLine(2, "1"))
                     return;
                 asked = true;
                 f.ui.bVersion->setEnabled(true); // as a reader list refresh would
                 f.c->bVersionClick();
             };
         },
         kVersionRead + QStringList{"37.00"}},
        // no beep when the reader's link cannot be opened or "Bip" is off
        {"link closed", [](VersionConfigFixture& f) { f.window.linkOpens = false; }, kVersionRead},
        {"no beep", [](VersionConfigFixture& f) { f.ui.cbBip->setChecked(false); }, kVersionRead},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        link.written.clear();
        window = RecordingWindow{};
        window.console = &console;
        window.state = &state;
        ui.bVersion->setEnabled(true);
        ui.cbBip->setChecked(true);
        k.arrange(*this);
        c->bVersionClick();
        EXPECT_EQ(heads(), k.frames);
        EXPECT_EQ(window.depth, 0);
    }
}

// The version read through the tunnel shows the tunnel's own reply, also
// when another reader's page reply went through the dispatch with it (or its
// failure held the tunnel's reply back).
TEST_F(VersionConfigFixture, VersionReadThroughTheTunnel)
{
    struct Case {
        bool ok;
        std::optional<QByteArray> lastDataLeft;
        QString versionText;
    };
    for (const Case& k :
         {Case{true, std::nullopt, "Reader V 5.70 encod"}, Case{false, std::nullopt, QString()},
          Case{true, QByteArray("Reader V 4.10 autre"), "Reader V 5.70 encod"},
          Case{true, QByteArray(), "Reader V 5.70 encod"}}) {
        SCOPED_TRACE(k.ok);
        SCOPED_TRACE(k.lastDataLeft.value_or("(the reply's)").toStdString());
        state.VersionText.clear();
        window.udpFrames.clear();
        window.udpOk = k.ok;
        window.udpData = "Reader V 5.70 encod";
        window.lastDataLeft = k.lastDataLeft;
        c->ReadVersionUdp();
        EXPECT_EQ(window.udpFrames, QStringList{":15:00:00:00"});
        EXPECT_TRUE(link.written.isEmpty());
        EXPECT_EQ(state.VersionText, k.versionText);
        EXPECT_EQ(window.splashes, 0);
    }
}

TEST_F(VersionConfigFixture, ConfigurationWriteThenReadBack)
{
    ui.cbCfgG->setChecked(true);
    ui.eGache1->setText("0");
    ui.eGache2->setText("4");
    ui.mCentres->setPlainText("0A0B");
    c->VersionNumber = 570;
    c->bWriteCfgClick();

    const QStringList h = heads();
    ASSERT_GE(h.size(), 4);
    // page 0 config, page 1 strikes, page 4 centres, then the read back
    EXPECT_EQ(h.mid(0, 4), (QStringList{"A9.00", "A9.01", "A9.04", "15.00"}));
    EXPECT_EQ(h.mid(3, 7), kVersionRead);
    EXPECT_EQ(window.depth, 0);
    EXPECT_EQ(window.started, 2); // the write, then the read back
    EXPECT_TRUE(ui.bWriteCfg->isEnabled());

    // Nothing is written while another operation holds the reader.
    link.written.clear();
    window.depth = 1;
    c->bWriteCfgClick();
    EXPECT_TRUE(link.written.isEmpty());
}

TEST_F(VersionConfigFixture, RebootAsksForARescan)
{
    for (const bool resynchro : {true, false}) {
        SCOPED_TRACE(resynchro);
        link.written.clear();
        window.rescans.clear();
        ui.cbSynchro->setChecked(resynchro);
        c->RebootClick();
        EXPECT_EQ(heads(), QStringList{"01.00"});
        EXPECT_EQ(window.rescans, QList<bool>{resynchro});
    }
}

} // namespace
