// The reader list and the discovery as controllers, on the console's forms,
// against a fake link: no window, no network.
#include "reader_discovery.h"
#include "reader_list_controller.h"

#include "fake_window.h"
#include "reader_pages.h"
#include "test_console.h"
#include "test_module.h"

#include "link/fake_link.h"
#include "link/script_state.h"
#include "readers/readers.h"
#include "runner/command_runner.h"

#include "platform/network_info.h"
#include "platform/prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace
{

// The window as the areas see it: the link in use is the current reader's.
struct AreaConsole : FakeWindow {
    TLecteur* current = nullptr;
    int currentLink() const override { return current->Link; }
};

struct AreaHost : ReaderAreaHost {
    bool busyNow = false;
    int serverCloses = 0;
    platform::FakeNetworkInfo net;
    bool busy() const override { return busyNow; }
    bool closing() const override { return false; }
    void closeMessageServer() override { ++serverCloses; }
    void presetLampsOff() override {}
    void frameTextToFields(const QString&) override {}
    platform::NetworkInfo& network() override { return net; }
    TScriptState state = SCR_OFF;
    TScriptStep step = SCRP_ARRET;
    TScriptState scriptState() const override { return state; }
    TScriptStep scriptStep() const override { return step; }
};

const QByteArray kListing = BuildFrame(Bytes({0, 0x54, 0, 0, 0}));

struct ReaderAreas : ::testing::Test {
    AreaConsole console;
    std::unique_ptr<Tdm01> dm;
    ConsoleSession session;
    DispatchState& state = session;
    AutoAdjust& adjust = session.Adjust;
    FakeLink link;
    ::Readers readers;
    TLecteur current;
    QStringList serialPorts;
    AreaHost host;
    PageForms forms;
    QWidget& owner = forms.window;
    QGroupBox* rgReader = forms.ui.rgReader;
    QCheckBox* cbUSB = forms.ui.cbUSB;
    QPushButton* bDetect = forms.ui.bDetect;
    std::unique_ptr<CommandRunner> runner;
    std::unique_ptr<ReaderListController> list;
    std::unique_ptr<ReaderDiscovery> discovery;
    // The status byte the fake reader answers each listing with (none: silent).
    std::optional<quint8> answer;
    quint8 answeringReader = 7;
    // Each good listing reply adds its reader, as the dispatcher does.
    bool addOnReply = false;

    ReaderAreas()
    {
        console.current = &current;
        console.reader = 7;
        // No session counter check: the fake reader keeps none.
        console.options[ConsolePort::Option::ResynchroAuto] = false;
        Tdm01::Services s = FakeServices();
        s.clock = std::make_shared<platform::ManualClock>(1000);
        s.pause = std::make_unique<FakePause>();
        dm = std::make_unique<Tdm01>(console, std::move(s));
        // The runner queues the replies in the dispatch state, as in the window.
        dm->substituteLink(&link);
        link.open();
        // The form checks "Resynchro auto" at start; here a listing reply only lists.
        forms.ui.cbSynchro->setChecked(false);
        forms.ui.jvComTimeOut->setValue(100);
        QObject::connect(&link, &FakeLink::wrote, &link, [this](const QByteArray&) {
            if (answer)
                QMetaObject::invokeMethod(
                    &link,
                    [this, a = Reply(answeringReader, 0x54, Bytes({0x51, 0x36}), *answer)] {
                        link.arrive(a);
                    },
                    Qt::QueuedConnection);
        });

        runner = std::make_unique<CommandRunner>(*dm, console, session);
        QObject::connect(runner.get(), &CommandRunner::repliesWaiting, runner.get(), [this] {
            const QByteArray r = state.ReplyQueue.takeFirst();
            const bool good = quint8(r.at(r.size() - 2)) == 0x90;
            runner->endReplyWait(good);
            if (good && addOnReply)
                list->AddReaderEntry(kLinkUsb, quint8(r.at(1)), {}, "Q6/7", {}, false, false);
        });

        list = std::make_unique<ReaderListController>(
            ReaderListPages(forms.ui), &owner,
            ReaderListController::State{readers, current, serialPorts, state}, *runner, console, *dm, host,
            nullptr);

        discovery = std::make_unique<ReaderDiscovery>(
            DiscoveryPages(forms.ui), &owner, ReaderDiscovery::State{readers, current, serialPorts, adjust},
            *list, *runner, console, *dm, host, nullptr);
    }

    QRadioButton* item(int i) const
    {
        return rgReader->findChild<QRadioButton*>(QStringLiteral("rgReader_%1").arg(i));
    }
    int listingsWritten() const { return int(link.written.count(kListing)); }
};

} // namespace

TEST_F(ReaderAreas, AddedReadersAreLaidOutDownTwoColumns)
{
    for (int n = 1; n <= 9; ++n)
        list->AddReaderEntry(n, n, {}, "Q6/7", {}, false, false);
    auto* grid = qobject_cast<QGridLayout*>(rgReader->layout());
    ASSERT_EQ(readers.columns(), 2);
    // Nine items in two columns: five down the first, four down the second.
    for (int i = 0; i < 9; ++i) {
        QRadioButton* b = item(i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->text(), readers.items().at(i));
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(b), &row, &column, &rs, &cs);
        EXPECT_EQ(row, i % 5) << i;
        EXPECT_EQ(column, i / 5) << i;
    }
    EXPECT_EQ(rgReader->minimumHeight(), rgReader->maximumHeight()); // the group's height is set
    EXPECT_TRUE(link.written.isEmpty());

    // A reader listed again is chosen, not added: it is checked and queried.
    list->AddReaderEntry(4, 4, {}, "Q6/7", {}, false, false);
    EXPECT_EQ(rgReader->findChildren<QRadioButton*>().size(), 9);
    EXPECT_EQ(readers.selectedIndex(), 3);
    EXPECT_TRUE(item(3)->isChecked());
    EXPECT_TRUE(console.log.contains(">test/version Q6/7"));
    // Port COM4 does not exist: no link, no listing.
    EXPECT_TRUE(console.status.contains(" ...pas de réponse."));
    EXPECT_TRUE(console.log.contains("<test/version False"));
}

TEST_F(ReaderAreas, ItemsKeepOrderAndCellsAsTheListGrowsAndShrinks)
{
    auto* grid = qobject_cast<QGridLayout*>(rgReader->layout());
    // Each item shows its entry's text in its cell, down the first column
    // then down the second, and nothing else is in the grid.
    const auto expectLaidOut = [&](int perColumn) {
        const int count = readers.count();
        EXPECT_EQ(grid->count(), count);
        for (int i = 0; i < count; ++i) {
            QRadioButton* b = item(i);
            ASSERT_NE(b, nullptr) << i;
            EXPECT_EQ(b->text(), readers.items().at(i)) << i;
            int row = -1, column = -1, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(b), &row, &column, &rs, &cs);
            EXPECT_EQ(std::pair(row, column), std::pair(i % perColumn, i / perColumn)) << i;
        }
        EXPECT_EQ(item(count), nullptr);
    };
    // Reader n: on a COM port when n is even, on USB when odd.
    const auto addReader = [&](int n) {
        list->AddReaderEntry(n % 2 == 0 ? 1 + n / 2 : kLinkUsb, n, {}, "Q6/7", {}, false, false);
    };
    struct Step {
        int count;     // readers listed
        int perColumn; // items down the first column
    } growing[] = {{1, 1}, {2, 2}, {8, 8}, {9, 5}, {10, 5}, {11, 6}, {16, 8}, {17, 9}};
    int added = 0;
    for (const Step& s : growing) {
        SCOPED_TRACE(s.count);
        for (; added < s.count; ++added)
            addReader(added);
        ASSERT_EQ(readers.count(), s.count);
        expectLaidOut(s.perColumn);
    }

    // The USB readers go: the others close up, still in two columns, and the
    // chosen one stays checked (none is when it was a USB reader).
    struct Removal {
        const char* name;
        int selected;    // before, among the 17
        int nowSelected; // among the 9 left
    } removals[] = {{"a COM reader chosen", 6, 3}, {"a USB reader chosen", 5, -1}, {"none chosen", -1, -1}};
    for (const Removal& r : removals) {
        SCOPED_TRACE(r.name);
        readers.clear();
        list->showReaderItems();
        for (int n = 0; n < 17; ++n)
            addReader(n);
        readers.select(r.selected);
        list->checkSelectedItem();
        list->RemoveUsbReaders();
        ASSERT_EQ(readers.count(), 9);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(readers.entry(i).Number, 2 * i);
        expectLaidOut(5);
        EXPECT_EQ(readers.selectedIndex(), r.nowSelected);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(item(i)->isChecked(), i == r.nowSelected) << i;
    }
}

TEST_F(ReaderAreas, ChoosingAnItemOpensItsLinkAndListsIt)
{
    struct Case {
        const char* name;
        std::optional<quint8> answer;
        bool busy;
        int listings; // listing frames written
        bool replied; // "<test/version True"
        int selected; // the item chosen afterwards
    } cases[] = {
        {"good reply", quint8(0x90), false, 1, true, 1},
        {"silent: a second try for USB", std::nullopt, false, 2, false, 1},
        {"bad status: a second try", quint8(0x6F), false, 2, false, 1},
        {"busy: the choice stays, refused in words", quint8(0x90), true, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readers.clear();
        list->showReaderItems();
        list->AddReaderEntry(kLinkUsb, 7, {}, "mini", {}, false, false);
        list->AddReaderEntry(kLinkUsb, 8, {}, "maxi", {}, false, false);
        readers.select(0);
        list->checkSelectedItem();
        dm->usbListing().setUsbReaderPresent(true);
        current.Link = kLinkNone;
        link.written.clear();
        console.log.clear();
        console.status.clear();
        answer = c.answer;
        host.busyNow = c.busy;

        item(1)->click();

        EXPECT_EQ(listingsWritten(), c.listings);
        EXPECT_EQ(readers.selectedIndex(), c.selected);
        EXPECT_TRUE(item(c.selected)->isChecked());
        if (c.listings == 0) {
            EXPECT_EQ(console.log, QStringList{"-lecteur refusé: Commande en cours..."});
            EXPECT_EQ(console.status, QStringList{"Commande en cours..."});
            continue;
        }
        EXPECT_EQ(current.Link, kLinkUsb);
        EXPECT_EQ(console.log.contains("-2e essai"), c.listings == 2);
        EXPECT_TRUE(console.log.contains(c.replied ? "<test/version True" : "<test/version False"));
        EXPECT_EQ(console.status.contains(" ...pas de réponse."), !c.replied);
        EXPECT_GE(host.serverCloses, 1); // the message server is closed before each listing
    }
}

TEST_F(ReaderAreas, DiscoveryListsTheUsbReaderAndQueriesIt)
{
    {
        const QSignalBlocker quiet(cbUSB);
        cbUSB->setChecked(true);
    }
    dm->usbListing().setUsbReaderPresent(true);
    list->AddReaderEntry(3, 3, {}, "Q6/7", {}, false, false); // gone after the discovery
    answer = 0x90;
    addOnReply = true;
    // Seen at each write: a discovery in progress, its button off.
    QList<bool> detectingAtWrite;
    QObject::connect(&link, &FakeLink::wrote, &link,
                     [&] { detectingAtWrite << (discovery->detecting() && !bDetect->isEnabled()); });

    bDetect->click();

    // The discovery's listing, then the query's of the reader chosen after it.
    EXPECT_EQ(detectingAtWrite, (QList<bool>{true, false}));
    EXPECT_FALSE(discovery->detecting());
    EXPECT_TRUE(bDetect->isEnabled());
    ASSERT_EQ(readers.count(), 1);
    EXPECT_EQ(readers.entry(0).Link, kLinkUsb);
    EXPECT_EQ(readers.entry(0).Number, 7);
    EXPECT_EQ(rgReader->findChildren<QRadioButton*>(QStringLiteral("rgReader_1")).size(), 0);
    EXPECT_EQ(readers.selectedIndex(), 0);
    EXPECT_EQ(listingsWritten(), 2);
    EXPECT_TRUE(console.log.contains("<test/version True"));
    EXPECT_TRUE(console.log.contains("<DetectionLecteurs 1 lecteur(s)"));
    ASSERT_EQ(console.alerts.size(), 1);
    auto* splash = owner.findChild<QLabel*>("splash");
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->isVisible());
}

TEST_F(ReaderAreas, RescanDuringTheUpdateScript)
{
    struct Case {
        const char* name;
        bool usbPresent;
        bool busy;
        std::optional<quint8> answer;
        int listings;
        bool timerRuns;
    } cases[] = {
        {"reader answers", true, false, quint8(0x90), 1, false},
        {"reader silent", true, false, std::nullopt, 2, true},
        {"no USB reader", false, false, quint8(0x90), 0, true},
        {"busy: next tick", true, true, quint8(0x90), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.state = SCR_WAITING;
        host.step = SCRP_LISTAGE;
        dm->usbListing().setUsbReaderPresent(c.usbPresent);
        dm->rescan().stopRescan();
        current.Link = kLinkUsb;
        host.busyNow = c.busy;
        answer = c.answer;
        link.written.clear();
        console.log.clear();

        discovery->TimerScanTimer();

        EXPECT_EQ(listingsWritten(), c.listings);
        EXPECT_TRUE(console.log.contains(">TimerScanTimer SCR_WAITING/SCRP_LISTAGE"));
        EXPECT_EQ(dm->rescan().rescanActive(), c.timerRuns);
        EXPECT_EQ(console.log.contains("- hid : pas de lecteur..."), !c.usbPresent);
        EXPECT_EQ(console.log.contains("<<reader rescan..."), !c.busy);
        dm->rescan().stopRescan();
    }
}
