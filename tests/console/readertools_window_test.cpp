// The reader tools inside the main window, on a fake serial link that
// answers like a reader with a card: the reader actions menu, the read/write
// test through the reply dispatcher, and the server boxes (loopback only).
#include "odd_files.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "readertools_area.h"
#include "test_console.h"
#include "test_time.h"
#include "ui_tfprincipale.h"

#include "controls/ctl_led.h"
#include "link/fake_link.h"
#include "link/frame_codec.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "readersim/frame_log.h"
#include "readersim/server_client.h"
#include "readersim/simulated_reader.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace
{

// A frame as the reader decodes it: reader, Ins, P1, P2, P3, data.
QByteArray Decoded(const QByteArray& wire)
{
    const QByteArray clear = UnescapeFrame(wire);
    return clear.size() > 2 ? clear.mid(1, clear.size() - 2) : QByteArray();
}

// Tells when a widget is told to show.
class GridShowWatch final : public QObject
{
public:
    explicit GridShowWatch(std::function<void()> onShow) : onShow_(std::move(onShow)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent)
            onShow_();
        return false;
    }

private:
    std::function<void()> onShow_;
};

class ReaderToolsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = StartQuietConsole(prompter);
        w = app->window.get();
        dm = app->dm01.get();
        Ui::TfPrincipale& f = w->form();
        for (QLineEdit* wait : {f.eWait1, f.eWait2, f.eWait3})
            wait->setText(QStringLiteral("0"));
        w->runner().setReplyTimeout(AnsweringReaderMs()); // every command is answered

        dm->substituteLink(&link);
        link.open();
        QObject::connect(&link, &FakeLink::wrote, &link, [this](const QByteArray& bytes) { answer(bytes); });
        app->composition->readers().list().AddReaderEntry(1, 1, QString(), QStringLiteral("COM1"), QString(),
                                                          false, false);
        w->session().Readers.select(0);
        reader = *w->session().Readers.selectedEntry();
        w->session().CurrentReader = reader;
        f.eNumLect->setValue(1);
        f.bVersion->setEnabled(true);
    }

    void TearDown() override
    {
        dm->rescan().stopRescan();
        app.reset();
    }

    // Good replies; A1 writes the card, 11 reads it back (altered when asked).
    void answer(const QByteArray& wire)
    {
        const QByteArray cmd = Decoded(wire);
        if (cmd.size() < 5)
            return;
        const quint8 ins = static_cast<quint8>(cmd[1]);
        const int address = static_cast<quint8>(cmd[3]);
        const int length = static_cast<quint8>(cmd[4]);
        QByteArray data;
        if (ins == 0xA1) {
            for (int i = 0; i < length && address + i < 256 && 5 + i < cmd.size(); ++i)
                card[static_cast<std::size_t>(address) + static_cast<std::size_t>(i)] =
                    static_cast<quint8>(cmd[5 + i]);
        } else if (ins == 0x15 && cmd[2] == 7) {
            data = QByteArray(12, '\0'); // the passage memory counters
        } else if (ins == 0x11) {
            for (int i = 0; i < length && address + i < 256; ++i)
                data.append(static_cast<char>(
                    card[static_cast<std::size_t>(address) + static_cast<std::size_t>(i)] ^ readMask));
        }
        QByteArray body;
        body.append(ins == 0x54 ? static_cast<char>(listedReader) : cmd[0])
            .append(static_cast<char>(ins))
            .append(static_cast<char>(data.size()));
        body.append(data).append(static_cast<char>(ins == 0x64 ? cardStatus : 0x90));
        const auto deliver = [this, reply = BuildFrame(body)] { link.arrive(reply); };
        if (replyDelayMs > 0)
            QTimer::singleShot(replyDelayMs, &link, deliver);
        else
            QMetaObject::invokeMethod(&link, deliver, Qt::QueuedConnection);
    }

    [[nodiscard]] int sent(quint8 ins) const
    {
        int n = 0;
        for (const QByteArray& wire : link.written) {
            const QByteArray cmd = Decoded(wire);
            n += cmd.size() > 1 && static_cast<quint8>(cmd[1]) == ins;
        }
        return n;
    }

    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
    FakeLink link;
    TLecteur reader; // on COM1, number 1
    std::array<quint8, 256> card{};
    quint8 readMask = 0;
    int replyDelayMs = 0;     // the reader's time to answer
    quint8 cardStatus = 0x90; // status of the presence command 0x64
    quint8 listedReader = 5;  // the reader that answers a listing
};

// Records the icon of each message.
class IconPrompter final : public platform::Prompter
{
public:
    void message(const QString&, const QString& text, Icon icon) override { shown.append({text, icon}); }
    bool question(const QString&, const QString&) override { return false; }
    bool confirm(const QString&, const QString&) override { return false; }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QList<QPair<QString, Icon>> shown;
};

TEST_F(ReaderToolsWindow, SpecialButtonMenuReachesTheWindowsOwnActions)
{
    Ui::TfPrincipale& f = w->form();
    ASSERT_EQ(f.btnSpecial->menu(), f.pmReaderActions);
    struct Case {
        const char* item;
        QByteArray frame; // reader, Ins, P1, P2, P3
    };
    const Case cases[] = {
        {"Version", QByteArray::fromHex("0115000000")},
        {"reboot", QByteArray::fromHex("0101000000")},
        {"bootloader", QByteArray::fromHex("0135000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* item = nullptr;
        for (QAction* a : f.pmReaderActions->actions())
            if (a->text() == QLatin1String(c.item))
                item = a;
        ASSERT_NE(item, nullptr);
        link.written.clear();
        w->session().CurrentReader = reader; // the version read's closing steps may let it go
        item->trigger();
        dm->rescan().stopRescan(); // the reboot's rescan is not wanted here
        ASSERT_FALSE(link.written.isEmpty());
        EXPECT_EQ(Decoded(link.written.first()), c.frame);
    }
}

TEST_F(ReaderToolsWindow, BluetoothLevelReadAfterTheVersionTakesTheWindowsVersion)
{
    struct Case {
        const char* name;
        int readerType;
        QByteArray frame; // reader, Ins, P1, P2, P3, data
    };
    const Case cases[] = {
        {"big reader", 1, QByteArray::fromHex("0115080000")},
        {"linked antenna", 2, QByteArray::fromHex("01A600000415080000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->session().ReaderType = c.readerType;
        link.written.clear();
        emit w->bluetoothLevelDue();
        ASSERT_FALSE(link.written.isEmpty());
        EXPECT_EQ(Decoded(link.written.first()), c.frame);
    }
}

// Each read is judged by its own reply: another reader's reply to a card
// read (a reader on the console's TCP server, also numbered 1) that comes
// first is not the read-back.
TEST_F(ReaderToolsWindow, ReadWriteRunComparesWhatTheDispatcherHandsOver)
{
    struct Case {
        const char* name;
        quint8 readMask;       // the reader alters what it reads back
        bool otherReaderFirst; // another source answers a card read first
        int wOk, wErr, rOk, rErr;
    };
    const Case cases[] = {
        {"faithful card", 0x00, false, 3, 0, 3, 0},
        {"altered read-back", 0x5A, false, 3, 0, 0, 3},
        {"another reader's read-back first", 0x00, true, 3, 0, 3, 0},
    };
    Ui::TfPrincipale& f = w->form();
    const QObject otherReader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readMask = c.readMask;
        replyDelayMs = c.otherReaderFirst ? 50 : 0;
        const auto other = QObject::connect(&link, &FakeLink::wrote, &link, [&](const QByteArray& wire) {
            const QByteArray cmd = Decoded(wire);
            if (!c.otherReaderFirst || cmd.size() < 5 || static_cast<quint8>(cmd[1]) != 0x11)
                return;
            const QByteArray body =
                QByteArray::fromHex("0111") + char(cmd[4]) + QByteArray(cmd[4], '\xEE') + '\x90';
            QMetaObject::invokeMethod(
                &link,
                [this, &otherReader, frame = BuildFrame(body)] { dm->ReceiveFrom(&otherReader, frame); },
                Qt::QueuedConnection);
        });
        link.written.clear();
        f.eNBRW->setValue(3);
        f.bTestRW->click();
        QObject::disconnect(other);
        EXPECT_EQ(sent(0xA1), 4); // the last one's reply ends the run
        EXPECT_EQ(sent(0x11), 3);
        EXPECT_EQ(f.cWOk->Value(), c.wOk);
        EXPECT_EQ(f.cWErr->Value(), c.wErr);
        EXPECT_EQ(f.cROk->Value(), c.rOk);
        EXPECT_EQ(f.cRErr->Value(), c.rErr);
        const readertools::CardTestCounters counters = app->composition->readerTools().cardTests->counters();
        EXPECT_EQ(counters.readsOk, c.rOk);
        EXPECT_EQ(w->session().TestsRemaining, -1);
        EXPECT_TRUE(f.cbVersionAuto->isChecked());
    }
}

// A run of more than 20 pairs, once confirmed, goes on logging in a new file;
// refused, it writes nothing and the log keeps its file.
TEST_F(ReaderToolsWindow, ConfirmedLongRunLogsInANewFile)
{
    struct Case {
        const char* name;
        bool confirmed;
        int writes;
    };
    const Case cases[] = {
        {"confirmed", true, 22},
        {"refused", false, 0},
    };
    Ui::TfPrincipale& f = w->form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->session().LogFileName = QStringLiteral("before.txt");
        link.written.clear();
        c.confirmed ? prompter.answerOk() : prompter.answerNo();
        f.eNBRW->setValue(21);
        f.bTestRW->click();
        EXPECT_EQ(sent(0xA1), c.writes);
        if (c.confirmed) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^log\\d{6}\\.txt$"))
                            .match(w->session().LogFileName)
                            .hasMatch())
                << w->session().LogFileName.toStdString();
        } else {
            EXPECT_EQ(w->session().LogFileName, QStringLiteral("before.txt"));
        }
    }
}

// The run's grid shows at its place over the tab, and the first write goes
// out after the grid had its pause to paint.
TEST_F(ReaderToolsWindow, ReadWriteGridShowsAtItsPlaceBeforeTheFirstWrite)
{
    Ui::TfPrincipale& f = w->form();
    for (QWidget* p = f.rwGrid; p && p->parentWidget(); p = p->parentWidget())
        if (auto* pages = qobject_cast<QStackedWidget*>(p->parentWidget()))
            pages->setCurrentWidget(p);
    w->show();
    QElapsedTimer clock;
    clock.start();
    qint64 shownAt = -1;
    qint64 firstWriteAt = -1;
    QPoint place;
    bool shown = false;
    GridShowWatch watch([&] { shownAt = clock.elapsed(); });
    f.rwGrid->installEventFilter(&watch);
    QObject::connect(&link, &FakeLink::wrote, &link, [&](const QByteArray& wire) {
        const QByteArray cmd = Decoded(wire);
        const quint8 ins = cmd.size() > 1 ? static_cast<quint8>(cmd[1]) : 0;
        if (ins == 0xA1 && firstWriteAt < 0)
            firstWriteAt = clock.elapsed();
        if (ins == 0x11) { // the window had its events since the grid showed
            place = f.rwGrid->pos();
            shown = f.rwGrid->isVisible();
        }
    });
    f.eNBRW->setValue(1);
    f.bTestRW->click();
    ASSERT_GE(shownAt, 0);
    ASSERT_GE(firstWriteAt, 0);
    EXPECT_GE(firstWriteAt - shownAt, 50);
    EXPECT_TRUE(shown);
    EXPECT_EQ(place, QPoint(140, 70));
    EXPECT_TRUE(f.rwGrid->isHidden());
}

// The card on the coupler tells how far the read/write run may write: a card
// of the 0x94-0x97 kinds only up to block 0x30, the others up to 0xE0.
TEST_F(ReaderToolsWindow, InsertedCardSetsTheBlocksOfTheReadWriteRun)
{
    struct Case {
        const char* name;
        quint8 status;
        QByteArray data;
        int lowest, highest;
    };
    const Case cases[] = {
        {"0x97 card", 0x97, QByteArray::fromHex("0102030405060708"), 0x10, 0x30},
        {"sht card", 0x90, QByteArray::fromHex("a1b2c3 1234 0500000000000000012cd20000000000"), 0x30, 0xE0},
    };
    Ui::TfPrincipale& f = w->form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray body;
        body.append('\x01').append('\x16').append(static_cast<char>(c.data.size())).append(c.data);
        body.append(static_cast<char>(c.status));
        f.eCentre->SetCaption(QStringLiteral("9999"));
        link.arrive(BuildFrame(body));
        ASSERT_EQ(platform::PumpWait::wait(TestMs(30000),
                                           [&] { return f.eCentre->Caption() != QLatin1String("9999"); }),
                  platform::PumpWait::Result::Done);
        link.written.clear();
        f.eNBRW->setValue(8);
        f.bTestRW->click();
        QList<int> blocks;
        for (const QByteArray& wire : link.written) {
            const QByteArray cmd = Decoded(wire);
            if (cmd.size() > 3 && static_cast<quint8>(cmd[1]) == 0xA1)
                blocks << static_cast<quint8>(cmd[3]);
        }
        ASSERT_EQ(blocks.size(), 9); // 8 pairs, then the write that ends the run
        for (int block : blocks) {
            EXPECT_GE(block, c.lowest);
            EXPECT_LE(block, c.highest);
            EXPECT_EQ(block % 8, 0);
        }
    }
}

// "RAZ Casier" pressed while a read/write run goes on: the run keeps its own
// block and data (each read goes to the block just written and compares with
// what was written there); the locker reset leaves the run alone.
TEST_F(ReaderToolsWindow, LockerResetDuringAReadWriteRunLeavesTheRunsBlocks)
{
    Ui::TfPrincipale& f = w->form();
    // Pressed as the run's first write goes out: the reset's grace (250 ms)
    // ends while that write still waits for its reply.
    replyDelayMs = 400;
    link.written.clear();
    f.eNBRW->setValue(2);
    bool pressed = false;
    const auto watch = QObject::connect(&link, &FakeLink::wrote, &link, [&](const QByteArray& bytes) {
        const QByteArray cmd = Decoded(bytes);
        if (pressed || cmd.size() < 2 || static_cast<quint8>(cmd[1]) != 0xA1)
            return;
        pressed = true;
        QTimer::singleShot(0, w, [&f] { f.RAZCasier1->trigger(); });
    });
    f.bTestRW->click();
    QObject::disconnect(watch);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(f.cROk->Value(), 2);
    EXPECT_EQ(f.cRErr->Value(), 0);
    int written = -1; // the run's last written block
    int runReads = 0;
    for (const QByteArray& wire : link.written) {
        const QByteArray cmd = Decoded(wire);
        if (cmd.size() < 5)
            continue;
        const auto ins = static_cast<quint8>(cmd[1]);
        const int block = static_cast<quint8>(cmd[3]);
        const int length = static_cast<quint8>(cmd[4]);
        if (ins == 0xA1 && length == 8)
            written = block;
        if (ins == 0x11 && length == 8) {
            EXPECT_EQ(block, written);
            ++runReads;
        }
    }
    EXPECT_EQ(runReads, 2);
}

// "Afficher" pressed while a loop's command waits for its reply does nothing:
// no readiness beep and no screen command inside that wait.
TEST_F(ReaderToolsWindow, ScreenCommandIsNotSentInsideALoopCommandsWait)
{
    Ui::TfPrincipale& f = w->form();
    replyDelayMs = 150;
    f.cbTestsBclCde->setCurrentIndex(3); // "Carte?"
    f.spnTestsBcl->setValue(2);
    f.spnTestsBclDelay->setValue(0);
    // The picture is asked for while the first command waits for its reply;
    // the counters count each command as it ends.
    bool clicked = false;
    QString okDuringSecond;
    int cardChecks = 0;
    const auto watch = QObject::connect(&link, &FakeLink::wrote, &link, [&](const QByteArray& bytes) {
        const QByteArray cmd = Decoded(bytes);
        if (cmd.size() < 2 || static_cast<quint8>(cmd[1]) != 0x64)
            return;
        if (++cardChecks == 1)
            QTimer::singleShot(0, f.bShowPict, [&] {
                clicked = true;
                f.bShowPict->click();
            });
        else if (cardChecks == 2)
            okDuringSecond = f.Label40->text();
    });
    f.btnTestsBcl->click();
    QObject::disconnect(watch);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(okDuringSecond, QStringLiteral("1"));
    EXPECT_EQ(sent(0x64), 2);
    EXPECT_EQ(sent(0x37), 0);
    EXPECT_EQ(sent(0xC1), 0);
    EXPECT_EQ(f.Label40->text(), QStringLiteral("2"));

    // Between commands the picture goes out after its readiness beep.
    replyDelayMs = 0;
    link.written.clear();
    f.bShowPict->click();
    EXPECT_EQ(sent(0x37), 1);
    EXPECT_EQ(sent(0xC1), 1);
}

// "..." asks for the local file; the chosen one names the reader's file in
// the same reader folder, a cancelled dialog leaves both fields alone.
TEST_F(ReaderToolsWindow, BrowseButtonChoosesTheLocalFile)
{
    Ui::TfPrincipale& f = w->form();
    f.Edit3->setText(QStringLiteral("\\images\\old.bmp"));
    prompter.answerText(QStringLiteral("/home/op/pictures/logo.bmp"));
    f.JvFilenameEdit1Browse->click();
    EXPECT_EQ(prompter.count(QStringLiteral("openFile")), 1);
    EXPECT_EQ(f.JvFilenameEdit1->text(), QStringLiteral("/home/op/pictures/logo.bmp"));
    EXPECT_EQ(f.Edit3->text(), QStringLiteral("\\images\\logo.bmp"));

    prompter.answerCancel();
    f.JvFilenameEdit1Browse->click();
    EXPECT_EQ(prompter.count(QStringLiteral("openFile")), 2);
    ASSERT_EQ(prompter.asked().back().text, QStringLiteral("/home/op/pictures"));
    EXPECT_EQ(f.JvFilenameEdit1->text(), QStringLiteral("/home/op/pictures/logo.bmp"));
    EXPECT_EQ(f.Edit3->text(), QStringLiteral("\\images\\logo.bmp"));
}

// "Envoyer" of the file group with a local file that cannot be read as it
// stands: the error says why ("Fichier non trouvé" only when it is not
// there), and nothing goes to the reader, not even the readiness beep.
TEST_F(ReaderToolsWindow, ScreenFileRefusalsSayTheirReason)
{
    Ui::TfPrincipale& f = w->form();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("logo.bmp"));
    struct Case {
        const char* name;
        std::optional<OddKind> kind; // none: no file there
        QString why;
    };
    std::vector<Case> cases{{"missing", std::nullopt, QStringLiteral("Fichier non trouvé")}};
    for (const OddFile& c : kOddFiles) {
        QString why = OddFileReason(c.kind, QStringLiteral("16 Mio"));
        why[0] = why[0].toUpper();
        cases.push_back({c.name, c.kind, why});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FifoWriter> writer;
        if (c.kind) {
            bool made = false;
            writer = MakeOddFile(*c.kind, path, made);
            ASSERT_TRUE(made);
        }
        f.JvFilenameEdit1->setText(path);
        prompter.clear();
        link.written.clear();
        f.bSendFile->click();
        ASSERT_EQ(prompter.count(QStringLiteral("message")), 1);
        EXPECT_EQ(prompter.asked().back().text, c.why);
        EXPECT_TRUE(link.written.isEmpty());
        if (writer) {
            EXPECT_FALSE(writer->unblocked());
        }
    }
}

// A "Listage" loop lists the readers: each reply adds one, whatever the flag
// a previous command left; the other loop commands only confirm, so a listing
// reply after them adds nothing.
TEST_F(ReaderToolsWindow, ListageLoopAddsTheReaderOthersOnlyConfirm)
{
    struct Case {
        const char* name;
        int command; // cbTestsBclCde
        bool checkBefore;
        quint8 listed;
        bool added; // the listing reply adds reader `listed`
    };
    const Case cases[] = {
        {"Listage after a confirming command", 0, true, 5, true},
        {"Bip after a listing", 1, false, 6, false},
    };
    Ui::TfPrincipale& f = w->form();
    const QString confirmed = QStringLiteral("-Listage OK, synchro...");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = w->session().Readers.count();
        dm->usbListing().setListingCheck(c.checkBefore);
        listedReader = c.listed;
        f.cbTestsBclCde->setCurrentIndex(c.command);
        f.spnTestsBcl->setValue(1);
        f.MemoDebug->clear();
        link.written.clear();
        f.btnTestsBcl->click();
        ASSERT_EQ(sent(c.command == 0 ? 0x54 : 0x37), 1);
        if (c.command != 0) {
            QByteArray listing;
            listing.append(static_cast<char>(c.listed)).append("\x54\x00\x90", 3);
            link.arrive(BuildFrame(listing));
        }
        platform::PumpWait::wait(150, [] { return false; });
        EXPECT_EQ(w->session().Readers.count(), before + (c.added ? 1 : 0));
        EXPECT_EQ(MemoText(*w, f.MemoDebug).contains(confirmed), !c.added);
    }
}

// A command loop starts with no read/write test step left: its card reads
// are the loop's, whatever count an earlier run left behind.
TEST_F(ReaderToolsWindow, CommandLoopLeavesNoReadWriteStep)
{
    Ui::TfPrincipale& f = w->form();
    f.cbTestsBclCde->setCurrentIndex(4); // "Read"
    f.spnTestsBcl->setValue(2);
    f.spnTestsBclDelay->setValue(0);
    w->session().TestsRemaining = 4;
    f.btnTestsBcl->click();
    EXPECT_EQ(sent(0x11), 2);
    EXPECT_EQ(f.Label40->text(), QStringLiteral("2"));
    EXPECT_EQ(w->session().TestsRemaining, -1);
}

// The BLE and passage memos show the tab's own lines and the copies of the
// log in the order they were written: a command's result after its frame.
TEST_F(ReaderToolsWindow, TabMemosKeepTheOrderTheLinesWereWritten)
{
    Ui::TfPrincipale& f = w->form();
    struct Case {
        const char* name;
        QWidget* page;
        QPlainTextEdit* memo;
        QPushButton* button;
        const char* first; // the tab's line before the command
        const char* last;  // its line after the reply
    };
    const Case cases[] = {
        {"BLE", f.tsBLE, f.mmoBle, f.btnSetLevelBLEAA, ">> set values", "< ok"},
        {"passage", f.tsPassage, f.mmoDegrade, f.btnPassMem, "", "!! log mode dégradé non activé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.JvPageControl2->setCurrentWidget(c.page);
        w->FlushMemos();
        c.memo->clear();
        link.written.clear();
        c.button->click();
        ASSERT_FALSE(link.written.isEmpty());
        const QStringList lines = MemoText(*w, c.memo).split(QLatin1Char('\n'));
        const auto indexOf = [&](const QString& part) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].contains(part))
                    return i;
            return -1;
        };
        const int last = indexOf(QString::fromUtf8(c.last));
        ASSERT_GE(last, 0) << lines.join('|').toStdString();
        // Every other line of the command comes before its result.
        EXPECT_EQ(last, lines.size() - 1) << lines.join('|').toStdString();
        if (*c.first != 0) {
            EXPECT_EQ(indexOf(QString::fromUtf8(c.first)), 0) << lines.join('|').toStdString();
        }
        EXPECT_GE(lines.size(), 3) << lines.join('|').toStdString();
    }
}

// With no card on the coupler every path says so with the same warning.
TEST_F(ReaderToolsWindow, NoCardIsAWarningInEveryPath)
{
    Ui::TfPrincipale& f = w->form();
    IconPrompter icons;
    w->Prompter = &icons;
    cardStatus = 0x71;
    for (QPushButton* button : {f.bTestRW, f.bReadCard, f.bWriteCard}) {
        SCOPED_TRACE(button->objectName().toStdString());
        icons.shown.clear();
        button->click();
        ASSERT_EQ(icons.shown.size(), 1);
        EXPECT_EQ(icons.shown[0].first, QStringLiteral("Aucune carte présente"));
        EXPECT_EQ(icons.shown[0].second, platform::Prompter::Icon::Warning);
    }
    w->Prompter = &prompter;
}

TEST_F(ReaderToolsWindow, CardReadOutsideARunLeavesTheOptionsAlone)
{
    Ui::TfPrincipale& f = w->form();
    f.cbVersionAuto->setChecked(false);
    f.rgGache_0->setChecked(true);
    const pages::CommandResult r =
        w->SendCommand(QStringLiteral("1"), QStringLiteral("FD"), QStringLiteral("11"), QStringLiteral("00"),
                       QStringLiteral("30"), QStringLiteral("8"), true);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(f.cbVersionAuto->isChecked());
    EXPECT_TRUE(f.rgGache_0->isChecked());
}

TEST_F(ReaderToolsWindow, ServerBoxesSwitchTheModulesServers)
{
    Ui::TfPrincipale& f = w->form();
    dm->servers().SetServerAddress(QHostAddress::LocalHost);
    app->composition->readerTools().servers.port = 0; // any free port of the loopback
    f.jvComTimeOut->setValue(1000);

    f.cbTCPSrv->click();
    ASSERT_TRUE(dm->servers().TcpServerActive());
    EXPECT_TRUE(f.cbLogDev2->isChecked());
    const quint16 port = dm->servers().tcpServer().port();

    // A reader connecting is greeted; "Bips" reaches it as a line.
    readersim::ReaderConfig config;
    config.number = 1;
    config.scrambling = false;
    readersim::SimulatedReader peer(config);
    readersim::ServerClient client(&peer);
    client.connectTo(QHostAddress::LocalHost, port);
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return client.lines().size() >= 1; }),
              platform::PumpWait::Result::Done);
    EXPECT_EQ(Decoded(client.lines().first()), QByteArray::fromHex("01E0000000"));
    (void)platform::PumpWait::wait(300, [&] { return dm->servers().TcpServerConnectionCount() > 0; });
    f.btnTCPBip->click();
    ASSERT_GE(client.lines().size(), 2);
    EXPECT_EQ(Decoded(client.lines().last()), QByteArray::fromHex("0137000200"));

    f.cbTCPSrv->click();
    EXPECT_FALSE(dm->servers().TcpServerActive());
    EXPECT_FALSE(f.cbLogDev2->isChecked());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(500));

    f.cbUDPSrv->click();
    EXPECT_TRUE(dm->servers().UdpServerActive());
    f.cbUDPSrv->click();
    EXPECT_FALSE(dm->servers().UdpServerActive());
}

// A server-tab command is judged by its own reply only: "Carte ?" answered
// by a card event alone has failed; answered, it succeeds.
TEST_F(ReaderToolsWindow, ServerCommandAnsweredOnlyByAnEventFails)
{
    Ui::TfPrincipale& f = w->form();
    dm->servers().SetServerAddress(QHostAddress::LocalHost);
    app->composition->readerTools().servers.port = 0;
    f.jvComTimeOut->setValue(TestMs(1000));
    f.cbTCPSrv->click();
    ASSERT_TRUE(dm->servers().TcpServerActive());

    readersim::ReaderConfig config;
    config.number = 1;
    config.scrambling = false;
    config.cardPresent = true;
    readersim::SimulatedReader peer(config);
    readersim::ServerClient client(&peer);
    client.connectTo(QHostAddress::LocalHost, dm->servers().tcpServer().port());
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return client.lines().size() >= 1; }),
              platform::PumpWait::Result::Done);
    ASSERT_EQ(platform::PumpWait::wait(
                  TestMs(3000),
                  [&] { return dm->servers().TcpServerConnectionCount() > 0 && !w->runner().busy(); }),
              platform::PumpWait::Result::Done);

    const auto cardQuestionsTaken = [&] {
        int n = 0;
        for (const readersim::FrameLogEntry& e : peer.engine().log())
            n += e.kind == readersim::FrameLogEntry::Kind::In &&
                 Decoded(e.frame).left(2) == QByteArray::fromHex("0164");
        return n;
    };
    struct Case {
        const char* name;
        bool eventOnly;
        bool ok;
    } cases[] = {{"a card event alone", true, false}, {"its reply", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = cardQuestionsTaken();
        if (c.eventOnly)
            peer.engine().answerWithEvent(0x64, 0x17);
        // The event alone waits the time-out out; a reply that comes is
        // given a loaded machine's time.
        w->runner().setReplyTimeout(c.eventOnly ? TestMs(1000) : AnsweringReaderMs());
        f.btnTCPInfoCarte->click();
        EXPECT_EQ(cardQuestionsTaken(), before + 1);
        EXPECT_EQ(w->runner().replyOk(), c.ok);
    }
}

// Junk on a server connection whose checksum happens to be right does not
// pick the reader the next server command goes to; a reply to a command does.
TEST_F(ReaderToolsWindow, ServerJunkDoesNotPickTheReader)
{
    Ui::TfPrincipale& f = w->form();
    dm->servers().SetServerAddress(QHostAddress::LocalHost);
    app->composition->readerTools().servers.port = 0;
    f.jvComTimeOut->setValue(1000);
    f.cbTCPSrv->click();
    ASSERT_TRUE(dm->servers().TcpServerActive());

    auto frame = [](const QByteArray& hex) { return BuildFrame(QByteArray::fromHex(hex)) + "\r\n"; };
    QList<QByteArray> lines;
    QTcpSocket peer;
    QObject::connect(&peer, &QTcpSocket::readyRead, &peer, [&] {
        while (peer.canReadLine()) {
            lines << Decoded(peer.readLine().trimmed());
            if (lines.size() == 1)
                peer.write(frame("01E00090")); // the greeting's reply, reader 1
            else
                peer.write(frame("02370090")); // the beeps' reply, as reader 2
        }
    });
    peer.connectToHost(QHostAddress::LocalHost, dm->servers().tcpServer().port());
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return lines.size() == 1; }),
              platform::PumpWait::Result::Done);
    (void)platform::PumpWait::wait(300);
    EXPECT_EQ(f.eNumLect->value(), 1);

    peer.write(frame("C4150090")); // not asked for
    (void)platform::PumpWait::wait(300);
    EXPECT_EQ(f.eNumLect->value(), 1);
    f.btnTCPBip->click();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].left(2), QByteArray::fromHex("0137"));
    EXPECT_EQ(f.eNumLect->value(), 2); // the reader that answered
}

} // namespace
