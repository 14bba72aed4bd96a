/*
 * Exercises BleTab and PassageTab on the console's real forms by clicking buttons and reading back
 * the widgets and the log memo. Some cases use a ScriptedSender that only records frames. Others
 * route frames through EngineSender into a simulated ReaderEngine, so the test can check what the
 * reader took in, its stored pages, its clock and its passage memory. PassageTabTest builds a
 * fresh engine and tab for each test. Its cases steer the tab with injected clock questions, a
 * fixed computer time, injected faults and prompter answers.
 */
#include "readertools/ble_tab.h"
#include "readertools/passage_tab.h"

#include "engine_sender.h"
#include "page_forms.h"
#include "scripted_sender.h"

#include "platform/prompter.h"
#include "readersim/reader_engine.h"

#include <gtest/gtest.h>

#include <functional>

using namespace readertools;

namespace
{

// The console's forms with the reader number the cases address. The range
// bar starts at 6, its default: moved off it, so that setting 6 is a change.
struct BleWidgets : PageForms {
    BleWidgets()
    {
        ui.eNumLect->setValue(1);
        ui.JvTrackBar1->setValue(1);
    }
};

// Firmware 600 with antenna 570 passes the firmware check, so no compatibility warning is expected
// while this version is set.
pages::ReaderVersion Linked()
{
    pages::ReaderVersion v;
    v.readerType = pages::ReaderType::BigLinkedAntenna;
    v.versionNumber = 600;
    v.antennaVersion = 570;
    return v;
}

} // namespace

TEST(BleTabLevels, RangeSixSendsItsTwoLevels)
{
    BleWidgets w;
    ScriptedSender sender;
    platform::ScriptedPrompter prompter;
    // The tab connects to the widgets when it is built, so the range change below runs its
    // handler.
    BleTab tab(w.ui.ble(), w.ui.readers(), sender, prompter);
    // Moving the bar to 6 fills both spins and their hex labels. The write then sends the bare
    // frame, since no linked version was set, and the memo shows the request and "< ok".
    w.ui.JvTrackBar1->setValue(6);
    EXPECT_EQ(w.ui.jvSpinBLE_H->value(), 99);
    EXPECT_EQ(w.ui.jvSpinBLE_L->value(), 94);
    EXPECT_EQ(w.ui.Label43->text(), QStringLiteral("$63"));
    EXPECT_EQ(w.ui.Label44->text(), QStringLiteral("$5E"));
    w.ui.btnSetLevelBLEAA->click();
    ASSERT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(sender.sent[0].command.bytes(), QByteArray::fromHex("A9080002635E"));
    EXPECT_EQ(w.ui.mmoBle->toPlainText(), QStringLiteral(">> set values 99 ($63) - 94 ($5E)\n< ok"));
}

TEST(BleTabLevels, LinkedAntennaGetsTheLevelsForwardedAndReadsThemBack)
{
    BleWidgets w;
    readersim::ReaderConfig config;
    config.number = 1;
    config.antennaVersionText = "Antenne Active V 5.70";
    readersim::ReaderEngine engine(config);
    readersim::testing::EngineSender sender(engine, 1);
    platform::ScriptedPrompter prompter;
    BleTab tab(w.ui.ble(), w.ui.readers(), sender, prompter);
    tab.setReaderVersion(Linked());
    w.ui.jvSpinBLE_H->setValue(120);
    w.ui.jvSpinBLE_L->setValue(110);
    w.ui.btnSetLevelBLEAA->click();
    // The write reaches the engine, whose page 8 now holds the two levels, 0x78 and 0x6E.
    EXPECT_EQ(engine.page(8), QByteArray::fromHex("786E"));

    // The high spin is changed first, so only a real read from the reader can bring it back to
    // 120.
    w.ui.jvSpinBLE_H->setValue(10);
    w.ui.btnGetLevelBLE->click();
    EXPECT_EQ(w.ui.jvSpinBLE_H->value(), 120);
    EXPECT_EQ(w.ui.jvSpinBLE_L->value(), 110);
    EXPECT_FALSE(w.ui.mmoBle->toPlainText().contains(QStringLiteral("non compatible")));

    // An old firmware is told, and the read goes on all the same.
    tab.setReaderVersion(pages::ReaderVersion{});
    w.ui.btnGetLevelBLE->click();
    EXPECT_TRUE(w.ui.mmoBle->toPlainText().contains(
        QStringLiteral("!! version non compatible, mettre à jour les firmwares")));
}

namespace
{

class PassageTabTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, not in the order written here: w first, then engine,
    // the sender on that engine, then prompter, and tab last, since it takes the widgets, the
    // sender and the prompter.
    PassageTabTest()
        : engine(Config()), sender(engine, 1),
          tab({w.ui.passage(), w.ui.configNetwork(), w.ui.readers()}, sender, prompter)
    {
    }
    // Only the reader number is set. Every other setting keeps its default, which is why the
    // answered case below expects both degraded-mode warnings.
    static readersim::ReaderConfig Config()
    {
        readersim::ReaderConfig c;
        c.number = 1;
        return c;
    }
    // Memo lines with the empty ones dropped, so a trailing newline adds no entry.
    QStringList memo() const
    {
        return w.ui.mmoDegrade->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    PageForms w;
    readersim::ReaderEngine engine;
    readersim::testing::EngineSender sender;
    platform::ScriptedPrompter prompter;
    PassageTab tab;
};

} // namespace

TEST_F(PassageTabTest, TypedClockReachesTheReaderAndReadsBack)
{
    // The injected question answers Typed, so the write uses the date and time edits set below,
    // and it also asserts the dialog text.
    tab.setClockQuestion([](const QString& q) {
        EXPECT_EQ(q, QStringLiteral("Envoyer dateheure pc ? (sinon saisie)"));
        return PassageTab::ClockSource::Typed;
    });
    w.ui.edtPassDate->setDate(QDate(2021, 3, 15));
    w.ui.edtPassTime->setTime(QTime(14, 7, 9));
    // Clearing the log makes the first incoming frame the clock write.
    engine.clearLog();
    w.ui.btnPassWriteRTC->click();
    EXPECT_EQ(memo(),
              (QStringList{QStringLiteral(">> set rtc to 15/03/2021 14:07:09"), QStringLiteral("< ok")}));
    const auto in = std::find_if(engine.log().cbegin(), engine.log().cend(),
                                 [](const auto& e) { return e.kind == readersim::FrameLogEntry::Kind::In; });
    ASSERT_NE(in, engine.log().cend());
    // FD 01 A8 00 00 08 + the clock bytes + checksum, as the reader took it.
    EXPECT_EQ(in->frame.mid(2, 12), QByteArray::fromHex("A800000815030F010E070900"));
    EXPECT_EQ(engine.clock().date(), QDate(2021, 3, 15));

    // The date edit is changed so that only the read can put 15 March 2021 back into it.
    w.ui.edtPassDate->setDate(QDate(2000, 1, 1));
    QStringList debug;
    QObject::connect(&tab, &ToolController::debugLine, [&](const QString& s) { debug << s; });
    w.ui.btnPassReadRTC->click();
    EXPECT_EQ(w.ui.edtPassDate->date(), QDate(2021, 3, 15));
    ASSERT_EQ(debug.size(), 1);
    // The seconds are left out of the check, since they may differ from those written.
    EXPECT_TRUE(debug[0].startsWith(QStringLiteral("RTC timestamp: 15/03/2021 14:07:")));

    // Abort sends nothing; "Yes" sends the computer's time.
    const auto before = engine.log().size();
    tab.setClockQuestion([](const QString&) { return PassageTab::ClockSource::Abort; });
    w.ui.btnPassWriteRTC->click();
    EXPECT_EQ(engine.log().size(), before);
    // setNow fixes the computer time that the Pc answer sends, so the reader and the date edit
    // both end on 1 June 2030.
    tab.setNow([] { return QDateTime(QDate(2030, 6, 1), QTime(8, 0)); });
    tab.setClockQuestion([](const QString&) { return PassageTab::ClockSource::Pc; });
    w.ui.btnPassWriteRTC->click();
    EXPECT_EQ(engine.clock().date(), QDate(2030, 6, 1));
    EXPECT_EQ(w.ui.edtPassDate->date(), QDate(2030, 6, 1));
}

// A record whose identifier begins with a 0 byte is a passage like the others:
// the records after it in the same reply are shown too.
TEST_F(PassageTabTest, RecordWithALeadingZeroByteKeepsTheRestOfItsReply)
{
    // Five 16-byte passages, where the third id is all zero except its last byte, 3. Together they
    // fill one 80-byte reply and give 25 lines; the next reply is empty and adds none.
    for (int i = 1; i <= 5; ++i) {
        QByteArray record = QByteArray::fromHex(i == 3 ? "00000000000000" : "01000000000000");
        record[6] = static_cast<char>(i);
        record += QByteArray::fromHex("02000000000064") + QByteArray::fromHex("0300");
        engine.addPassage(record);
    }
    w.ui.btnPassGet->click();
    const QStringList lines = memo();
    ASSERT_EQ(lines.size(), 25) << lines.join(QLatin1Char('|')).toStdString();
    // Entries 10 and 11 belong to the third record. The fifth id, 01, then five zero bytes, then
    // 05, is 2^48+5 = 281474976710661.
    EXPECT_EQ(lines.mid(10, 2), (QStringList{QStringLiteral(" #3"), QStringLiteral("IdCarte: 3")}));
    EXPECT_EQ(lines.mid(20, 2),
              (QStringList{QStringLiteral(" #5"), QStringLiteral("IdCarte: 281474976710661")}));
}

// The degraded-mode warnings are said only with the counters the reader gave;
// a reader that refused the page or said nothing gets "< err" instead.
TEST_F(PassageTabTest, PassageMemoryWarnsOnlyFromAReplyItDecoded)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        QStringList memo;
    };
    // Each fault is armed just before its click, so it hits the passage memory request that the
    // click sends.
    const Case cases[] = {
        {"answered",
         [] {},
         {QStringLiteral("!! mode dégradé non activé"), QStringLiteral("!! log mode dégradé non activé")}},
        {"refused", [this] { engine.injectStatus(0x15, 0x6A); }, {QStringLiteral("< err")}},
        {"silent", [this] { engine.silenceNext(1); }, {QStringLiteral("< err")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.ui.mmoDegrade->clear();
        c.fault();
        w.ui.btnPassMem->click();
        EXPECT_EQ(memo(), c.memo);
    }
}

TEST_F(PassageTabTest, PassagesAreFetchedAndCleared)
{
    // With seven passages, the first read returns five, the second two plus three blank slots, and
    // the third an all-zero reply that ends the fetch.
    for (int i = 1; i <= 7; ++i) {
        QByteArray record = QByteArray::fromHex("01000000000000");
        record[6] = static_cast<char>(i);
        record +=
            QByteArray::fromHex("02") + QByteArray::fromHex("000000000064") + QByteArray::fromHex("0300");
        engine.addPassage(record);
    }
    engine.clearLog();
    w.ui.btnPassGet->click();
    // Rewound, then read until the reply after the last passages comes back empty.
    QList<QByteArray> taken;
    // Keeps the four bytes that follow the two-byte frame head, which are the command the reader
    // received.
    for (const auto& e : engine.log())
        if (e.kind == readersim::FrameLogEntry::Kind::In)
            taken << e.frame.mid(2, 4);
    EXPECT_EQ(taken, (QList<QByteArray>{QByteArray::fromHex("15070200"), QByteArray::fromHex("15070350"),
                                        QByteArray::fromHex("15070350"), QByteArray::fromHex("15070350")}));
    // Each reply shows its five records, the blank ones after the last passage too.
    const QStringList lines = memo();
    // Two replies of five records at five lines each make 50. Numbering restarts with each reply,
    // so passage 7 is " #2" of the second reply, with id 2^48+7.
    ASSERT_EQ(lines.size(), 50);
    EXPECT_EQ(lines.mid(30, 10),
              (QStringList{QStringLiteral(" #2"), QStringLiteral("IdCarte: 281474976710663"),
                           QStringLiteral("type: 2"), QStringLiteral("date: 100"), QStringLiteral("state: 3"),
                           QStringLiteral(" #3"), QStringLiteral("IdCarte: 0"), QStringLiteral("type: 0"),
                           QStringLiteral("date: 0"), QStringLiteral("state: 0")}));
    // The get button is enabled again once the fetch has ended.
    EXPECT_TRUE(w.ui.btnPassGet->isEnabled());

    w.ui.mmoDegrade->clear();
    // answerOk accepts the log-memory question, and the passage count only drops to 0 after that
    // answer.
    prompter.answerOk();
    w.ui.Button14->click();
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("effacer la mémoire log ?"));
    EXPECT_EQ(engine.tools().passageCount(), 0);
    // The counters are shown again, with the warnings of the configuration.
    EXPECT_EQ(memo(), (QStringList{QStringLiteral("!! mode dégradé non activé"),
                                   QStringLiteral("!! log mode dégradé non activé")}));

    // Cancelled: nothing is cleared.
    engine.addPassage(QByteArray(16, '\x09'));
    w.ui.btnPassRaz->click();
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("effacer la mémoire user ?"));
    EXPECT_EQ(engine.tools().passageCount(), 1);
}
