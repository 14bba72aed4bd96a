// The main window skeleton and its log, status, pause and idle routines.
#include "full_disk.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "splash_window.h"
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "link/fake_link.h"
#include "link/frame_codec.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/fake_hid_backend.h"
#include "platform/pinger.h"
#include "platform/pump_wait.h"
#include "platform/serial_catalogue.h"
#include "readers/lecteur.h"
#include "skin/skin_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <iostream>

#include <sys/stat.h>

namespace
{

using platform::PumpWait;

class Console : public ::testing::Test
{
protected:
    std::unique_ptr<ConsoleApp> app = StartConsole(FakeServices());
    TfPrincipale& w = *app->window;
    Ui::TfPrincipale& f = w.form();
    QTemporaryDir dir;

    void SetUp() override { w.session().TempFolder = dir.filePath("user/log") + '/'; }
    QStringList lines(QPlainTextEdit* m) const { return MemoText(w, m).split('\n'); }
};

TEST_F(Console, SkeletonShowsItsControls)
{
    EXPECT_TRUE(w.isVisible());
    struct Box {
        QCheckBox* box;
        const char* name;
        const char* caption;
        const char* hint;
        bool checked;
    } boxes[] = {
        {f.cbLogDev1, "cbLogDev1", "LogDev1", "trames détaillées + compteur", false},
        {f.cbLogDev2, "cbLogDev2", "LogDev2", "trames partielles", false},
        {f.cbLogInOut, "cbLogInOut", "log in/out", "", true},
        {f.cbSynchro, "cbSynchro", "Resynchro auto", "", true},
        {f.cbSave, "cbSave", "Sauver log", "", false},
        {f.cbPing, "cbPing", "Pings", "", false},
        {f.cbUSB, "cbUSB", "USBs", "", false},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.box->objectName(), b.name);
        EXPECT_EQ(b.box->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.box->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(b.box->isChecked(), b.checked);
    }
    for (const char* name : {"MainMemo", "MemoDebug", "mLogTCP"})
        EXPECT_NE(w.findChild<QPlainTextEdit*>(name), nullptr) << name;
    EXPECT_NE(w.findChild<QWidget*>("eNumLect"), nullptr);
    EXPECT_NE(w.findChild<QWidget*>("JvLED4"), nullptr);
    EXPECT_NE(w.findChild<QWidget*>("JvLED5"), nullptr);
    EXPECT_NE(w.findChild<QWidget*>("UsbListBox1"), nullptr);
}

// The console's splash windows are of a class the window's skin handler
// refuses; other windows are left to the engine.
TEST_F(Console, SkinDataRefusesTheSplashWindows)
{
    skin::TSkinManager* manager = skin::SkinManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->mainSkinData(), w.SkinSet1);
    TSplashWindow splash(QStringLiteral("Recherche de lecteurs..."), &w, Qt::SplashScreen);
    QLabel plain(QStringLiteral("note"), &w, Qt::Tool);
    EXPECT_FALSE(manager->CanSkinWindow(&splash, skin::TSkinManager::SkinClassName(&splash)));
    EXPECT_TRUE(manager->CanSkinWindow(&plain, skin::TSkinManager::SkinClassName(&plain)));
}

TEST_F(Console, OptionsAndFieldsReachTheModule)
{
    ConsolePort& port = w;
    EXPECT_TRUE(port.option(ConsolePort::Option::LogInOut));
    f.cbLogInOut->setChecked(false);
    f.cbLogDev2->setChecked(true);
    EXPECT_FALSE(port.option(ConsolePort::Option::LogInOut));
    EXPECT_TRUE(port.option(ConsolePort::Option::LogDev2));

    // A reply through the module lands in ReplyQueue and eNumLect.
    f.cbSynchro->setChecked(false);
    QByteArray body;
    body.append(char(6)).append(char(0x15)).append(char(0)).append(char(0x90));
    app->dm01->ReceiveData(BuildFrame(body));
    ASSERT_EQ(w.session().ReplyQueue.size(), 1);
    EXPECT_EQ(f.eNumLect->value(), 6);
    // The module tells the reader number; the window follows it.
    body[0] = char(7);
    QList<int> told;
    QObject::connect(app->dm01.get(), &Tdm01::replyReaderNumber, &w, [&](int n) { told.append(n); });
    app->dm01->ReceiveData(BuildFrame(body));
    EXPECT_EQ(told, QList<int>{7});
    EXPECT_EQ(f.eNumLect->value(), 7);

    // The module's link states reach the indicators.
    emit app->dm01->linkStateChanged(Tdm01::Indicator::SerialLink, true, "ComPort3 ouvert");
    EXPECT_TRUE(f.JvLED5->property("active").toBool());
    EXPECT_EQ(f.JvLED5->toolTip(), "ComPort3 ouvert");
}

// The module's resynchronisation goes to the reader of eNumLect.
TEST_F(Console, ResynchronisationDueSynchronisesTheReaderOfTheField)
{
    FakeLink link;
    link.open();
    app->dm01->substituteLink(&link);
    w.session().CurrentReader.Link = 1;
    w.runner().setReplyTimeout(20);
    f.cbSynchro->setChecked(false);
    f.eNumLect->setValue(4);
    emit app->dm01->resynchronisation().resynchronisationDue();
    ASSERT_EQ(link.written.size(), 1);
    EXPECT_EQ(UnescapeFrame(link.written[0]).mid(1, 5), QByteArray::fromHex("04E0000000"));
    app->dm01->substituteLink(nullptr);
}

TEST_F(Console, LogLineFormats)
{
    EXPECT_EQ(TfPrincipale::LogTimeStamp(QTime(9, 5, 7, 45)), "09:05:07`045");
    EXPECT_EQ(TfPrincipale::LogTimeStamp(QTime(0, 0, 0, 0)), "00:00:00`000");
    EXPECT_EQ(TfPrincipale::LogTimeStamp(QTime(23, 59, 59, 999)), "23:59:59`999");
    w.LogDebug("hello");
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d`\\d\\d\\d hello$")
                    .match(lines(f.MemoDebug).last())
                    .hasMatch());
    w.LogDebug("a\r\nb", true);
    EXPECT_TRUE(MemoText(w, f.MemoDebug).endsWith("hello\na\\r\nb"));
    // The log keeps no undo history growing with it.
    EXPECT_EQ(f.MemoDebug->document()->availableUndoSteps(), 0);
    EXPECT_TRUE(f.mLogTCP->toPlainText().isEmpty()); // no TCP server connection
}

TEST_F(Console, EchoMemoGetsLogAndStatus)
{
    QPlainTextEdit echo;
    w.EchoMemo = &echo;
    w.ShowStatus("status line");
    w.LogDebug("debug line");
    w.LogDebug("raw line", true);
    const QStringList l = lines(&echo);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0], "status line");
    EXPECT_TRUE(l[1].endsWith(" debug line"));
    EXPECT_EQ(lines(f.MainMemo), QStringList{"status line"});
}

TEST_F(Console, IdleTrimsTheMemos)
{
    const int longLine = 2000;
    const struct {
        QPlainTextEdit* memo;
        int lines;
        int width; // characters per line
        int after;
        bool renamed;
    } cases[] = {
        {f.MemoDebug, 2500, 1, 2500, false},
        {f.MemoDebug, 2501, 1, 250, true},
        {f.MainMemo, 500, 1, 500, false},
        {f.MainMemo, 501, 1, 100, false},
        // the log's copies: the TCP-server log and the echo memos
        {f.mLogTCP, 2500, 1, 2500, false},
        {f.mLogTCP, 2501, 1, 250, false},
        {f.mmoBle, 2501, 1, 250, false},
        {f.mmoDegrade, 2501, 1, 250, false},
        // few lines, not too long: trimmed by their count only
        {f.MemoDebug, 200, longLine, 200, false},
        {f.MainMemo, 50, longLine + 200, 50, false},
        {f.mLogTCP, 200, longLine, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memo->objectName().toStdString() + " " + std::to_string(c.lines) + "x" +
                     std::to_string(c.width));
        for (QPlainTextEdit* m : {f.MemoDebug, f.MainMemo, f.mLogTCP, f.mmoBle, f.mmoDegrade})
            m->clear();
        QStringList text;
        for (int i = 0; i < c.lines; ++i)
            text << QString::number(i).leftJustified(c.width, '.');
        c.memo->setPlainText(text.join('\n'));
        w.session().LogFileName = "before.txt";
        w.IdleWork();
        EXPECT_EQ(c.memo->document()->blockCount(), c.after);
        EXPECT_EQ(lines(c.memo).last(), text.last());
        EXPECT_EQ(lines(c.memo).first(), text[c.lines - c.after]);
        EXPECT_EQ(w.session().LogFileName != "before.txt", c.renamed);
        if (c.renamed) {
            EXPECT_TRUE(QRegularExpression("^log\\d{6}\\.txt$").match(w.session().LogFileName).hasMatch());
        }
    }
}

// Long lines, fewer than the line counts trim: the memos and the echo memo
// stay bounded in characters, before the idle routine and after it, and
// keep the newest line whole.
TEST_F(Console, MemosStayBoundedInCharacters)
{
    constexpr qsizetype kMostLogChars = 2 * 1024 * 1024;
    constexpr qsizetype kMostStatusChars = 512 * 1024;
    const struct {
        const char* source;
        int lines;
        QPlainTextEdit* memo;
        qsizetype most;
    } cases[] = {
        {"log", 2400, f.MemoDebug, kMostLogChars},
        {"log", 2400, f.mmoBle, kMostLogChars}, // the echo memo
        {"status", 450, f.MainMemo, kMostStatusChars},
        {"status", 450, f.mmoBle, kMostLogChars},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.memo->objectName().toStdString());
        for (QPlainTextEdit* m : {f.MemoDebug, f.MainMemo, f.mmoBle})
            m->clear();
        w.EchoMemo = f.mmoBle;
        QString line;
        for (int i = 0; i < c.lines; ++i) {
            line = QString::number(i).leftJustified(8000, '.');
            if (QByteArray(c.source) == "log")
                w.LogDebug(line);
            else
                w.ShowStatus(line);
        }
        w.FlushMemos();
        EXPECT_LE(c.memo->document()->characterCount(), c.most);
        w.IdleWork();
        EXPECT_LE(c.memo->document()->characterCount(), c.most);
        EXPECT_TRUE(lines(c.memo).last().endsWith(line));
        w.EchoMemo = nullptr;
    }
}

// A line of any length reaches every memo whole.
TEST_F(Console, LongLinesReachTheMemosWhole)
{
    QPlainTextEdit echo;
    w.EchoMemo = &echo;
    const QString huge(100'000, 'x');
    w.LogDebug(huge);
    w.LogDebug(huge, true);
    w.ShowStatus(huge);
    const QStringList debug = lines(f.MemoDebug);
    ASSERT_EQ(debug.size(), 2);
    EXPECT_EQ(debug[0].mid(debug[0].indexOf(' ') + 1), huge);
    EXPECT_EQ(debug[1], huge);
    EXPECT_EQ(lines(f.MainMemo), QStringList{huge});
    const QStringList echoed = lines(&echo);
    ASSERT_EQ(echoed.size(), 2);
    EXPECT_TRUE(echoed[0].endsWith(" " + huge));
    EXPECT_EQ(echoed[1], huge);
}

TEST_F(Console, IdleSavesTheLogInAPrivateFolder)
{
    w.LogDebug(QString::fromUtf8("first: déconnexion €"));
    w.IdleWork();
    EXPECT_FALSE(QFile::exists(w.session().TempFolder + w.session().LogFileName)); // "Sauver log" off

    f.cbSave->setChecked(true);
    w.IdleWork();
    QFile file(w.session().TempFolder + w.session().LogFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // written in the Windows Western code page
    EXPECT_TRUE(file.readAll().contains(" first: d\xe9"
                                        "connexion \x80\n"));
    EXPECT_EQ(QFileInfo(w.session().TempFolder).permissions() & 0x0077, 0); // nothing for group and others
    EXPECT_EQ(QFile::permissions(w.session().TempFolder) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              0);

    // A read/write test saves whatever the box says.
    f.cbSave->setChecked(false);
    w.session().TestRwState = 1;
    w.LogDebug("second");
    w.IdleWork();
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(" second"));

    // A folder that cannot be made: nothing happens, nothing is reported.
    w.session().TempFolder = "/proc/no/such/";
    w.LogDebug("third");
    w.IdleWork();
}

TEST_F(Console, BatchedLinesReachTheMemosAndTheSavedLogUnasked)
{
    // Nothing but the event loop: the lines come in order, and the saved log
    // follows once they are in the memo.
    w.Timer1.stop(); // no start-up lines meanwhile on a slow machine
    f.cbSave->setChecked(true);
    w.ShowStatus("status one");
    for (const char* line : {"one", "two", "three"})
        w.LogDebug(line);
    w.ShowStatus("status two");
    QFile file(w.session().TempFolder + w.session().LogFileName);
    const auto saved = [&] {
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        QByteArray bytes = file.readAll();
        file.close();
        return bytes;
    };
    ASSERT_EQ(PumpWait::wait(TestMs(30000), [&] { return saved().contains(" three"); }),
              PumpWait::Result::Done);
    const QStringList debug = lines(f.MemoDebug);
    ASSERT_GE(debug.size(), 3);
    EXPECT_TRUE(debug[debug.size() - 3].endsWith(" one"));
    EXPECT_TRUE(debug[debug.size() - 2].endsWith(" two"));
    EXPECT_TRUE(debug[debug.size() - 1].endsWith(" three"));
    EXPECT_EQ(lines(f.MainMemo), (QStringList{"status one", "status two"}));
}

TEST_F(Console, SavedLogGrowsByWhatIsNew)
{
    f.cbSave->setChecked(true);
    const auto inode = [&] {
        struct stat st {
        };
        return ::stat(QFile::encodeName(w.session().TempFolder + w.session().LogFileName).constData(), &st) ==
                       0
                   ? st.st_ino
                   : 0;
    };
    // After each step the file holds the memo as the memo shows it.
    struct Step {
        const char* name;
        std::function<void()> act;
        bool appended; // the file grew in place
    };
    const Step steps[] = {
        {"first lines", [&] { w.LogDebug("un"), w.LogDebug(QString::fromUtf8("élève €")); }, false},
        {"more lines", [&] { w.LogDebug("deux"), w.LogDebug("a\r\nb", true); }, true},
        {"nothing new", [] {}, true},
        {"memo cleared", [&] { f.actClearMemoDebug->trigger(), w.LogDebug("trois"); }, false},
        {"memo replaced", [&] { f.MemoDebug->setPlainText("x\ny"), w.LogDebug("quatre"); }, false},
        {"file removed",
         [&] { QFile::remove(w.session().TempFolder + w.session().LogFileName), w.LogDebug("cinq"); }, false},
        {"after the removal", [&] { w.LogDebug("six"); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const auto before = inode();
        s.act();
        w.IdleWork();
        QFile file(w.session().TempFolder + w.session().LogFileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), platform::toWin1252(f.MemoDebug->toPlainText()) + '\n');
        if (s.appended) {
            EXPECT_EQ(inode(), before);
        }
    }
}

TEST_F(Console, SavedLogOnAFullDiskIsToldOnceAndCatchesUp)
{
    FullDisk disk;
    w.session().TempFolder = disk.folder() + '/';
    f.cbSave->setChecked(true);
    w.LogDebug("before");
    w.IdleWork();
    const QString path = w.session().TempFolder + w.session().LogFileName;
    const auto saved = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto told = [&] {
        return lines(f.MainMemo)
            .count(
                QStringLiteral("Impossible d'enregistrer le log \"%1\" : %2").arg(path, disk.fullReason()));
    };
    ASSERT_TRUE(saved().endsWith(" before\n"));

    // More than a page of lines on a full disk, over several idle passes.
    disk.fill();
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 100; ++i)
            w.LogDebug(QStringLiteral("line %1 of pass %2 ").arg(i).arg(pass) +
                       QString(40, QLatin1Char('x')));
        w.IdleWork();
        // No cut line: the file keeps what it had.
        EXPECT_TRUE(saved().endsWith(" before\n")) << pass;
    }
    EXPECT_EQ(told(), 1);

    // Room again: the next save writes every line still missing.
    disk.free();
    w.LogDebug("after");
    w.IdleWork();
    EXPECT_EQ(saved(), platform::toWin1252(f.MemoDebug->toPlainText()) + '\n');
    EXPECT_EQ(told(), 1);
    // A later failure is told again.
    disk.fill();
    for (int i = 0; i < 100; ++i)
        w.LogDebug(QStringLiteral("late line %1 ").arg(i) + QString(40, QLatin1Char('y')));
    w.IdleWork();
    disk.free();
    EXPECT_EQ(told(), 2);
}

// "Sauver log" ticked while the log's folder cannot be made: a file where it
// goes, the data folder above it read-only, no free inode left. "COMs"
// clicked three times logs lines over several idle passes: the failed save
// is said once, with why, and nothing is written.
TEST(SavedLog, FolderThatCannotBeMadeIsSaidOnce)
{
    const QString notAFolder = QStringLiteral("chemin invalide, une de ses parties n'est pas un dossier");
    struct Case {
        const char* name;
        std::function<QString(FullDisk&)> block; // the reason said; empty when it cannot be made here
    };
    const Case cases[] = {
        {"a file where the folder goes",
         [&](FullDisk& d) {
             QFile file(d.path(QStringLiteral("log")));
             return file.open(QIODevice::WriteOnly) ? notAFolder : QString();
         }},
        {"the data folder read-only",
         [](FullDisk& d) { return d.makeReadOnly() ? d.readOnlyReason() : QString(); }},
        {"no free inode",
         [](FullDisk& d) { return d.exhaustInodes() ? QStringLiteral("disque plein") : QString(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDisk disk;
        const QString why = c.block(disk);
        if (why.isEmpty()) {
            std::cout << "[skipped] " << c.name << ": cannot be made here\n";
            continue;
        }
        std::unique_ptr<ConsoleApp> app = StartConsole(FakeServices());
        TfPrincipale& w = *app->window;
        Ui::TfPrincipale& f = w.form();
        StartNow(w);
        w.session().TempFolder = disk.path(QStringLiteral("log")) + '/';
        QTest::mouseClick(f.cbSave, Qt::LeftButton);
        ASSERT_TRUE(f.cbSave->isChecked());
        const QString path = w.session().TempFolder + w.session().LogFileName;
        const QString said = QStringLiteral("Impossible d'enregistrer le log \"%1\" : %2").arg(path, why);
        const auto told = [&] { return MemoText(w, f.MainMemo).split('\n').count(said); };
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(f.cbCom, Qt::LeftButton);
            (void)PumpWait::wait(TestMs(2000), [&] { return f.bDetect->isEnabled(); });
            (void)PumpWait::wait(TestMs(1000), [&] { return told() > 0; });
        }
        EXPECT_EQ(told(), 1) << MemoText(w, f.MainMemo).toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        app.reset();
        disk.free();
    }
}

TEST_F(Console, IdleRunsAfterActivityAndDispatches)
{
    // A good page reply queued by a link is dispatched on the next idle pass.
    emit app->dm01->replyQueued(UnescapeFrame(BuildFrame(QByteArray::fromHex("01150241429"
                                                                             "0"))));
    ASSERT_EQ(PumpWait::wait(TestMs(30000), [&] { return w.session().ReplyQueue.isEmpty(); }),
              PumpWait::Result::Done);
    EXPECT_EQ(w.session().LastData, QByteArray("AB"));
    // Suspended: replies wait.
    w.session().DispatchSuspended = true;
    emit app->dm01->replyQueued(UnescapeFrame(BuildFrame(QByteArray::fromHex("0115014390"))));
    (void)PumpWait::wait(50);
    EXPECT_EQ(w.session().ReplyQueue.size(), 1);
    EXPECT_EQ(w.session().LastData, QByteArray("AB"));
}

TEST_F(Console, DelayPumpsForItsTime)
{
    QElapsedTimer t;
    t.start();
    w.Delay(0);
    EXPECT_LT(t.elapsed(), TestMs(1000));
    bool ran = false;
    QTimer::singleShot(5, [&] { ran = true; });
    t.restart();
    w.Delay(40);
    EXPECT_GE(t.elapsed(), 39);
    EXPECT_TRUE(ran);
}

TEST_F(Console, TcpServerConnectionsGetACopyOfTheLog)
{
    ASSERT_TRUE(app->dm01->servers().SetTcpServerActive(true));
    w.LogDebug("before");
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    ASSERT_EQ(
        PumpWait::wait(TestMs(30000), [&] { return app->dm01->servers().TcpServerConnectionCount() == 1; }),
        PumpWait::Result::Done);
    w.LogDebug("after");
    w.FlushMemos();
    EXPECT_FALSE(f.mLogTCP->toPlainText().contains("before"));
    EXPECT_TRUE(f.mLogTCP->toPlainText().contains(">tcp connection from 127.0.0.1"));
    EXPECT_TRUE(f.mLogTCP->toPlainText().endsWith(" after"));
}

} // namespace

namespace
{

// What a USB re-enumeration changes in the window: the device list and the
// reader's selection, eNumLect, the version text, and the USB reader entries
// once no reader is left.
TEST(ConsoleUsb, ListingsReachTheWindow)
{
    using Info = platform::HidBackend::DeviceInfo;
    const Info mouse{"hid-0", 0x046D, 0xC52B, "Logi", "Mouse", "0"};
    const Info reader{"hid-1", 0xC016, 0x0001, "Orvan", "Q6 USB", "1"};
    auto owned = std::make_unique<platform::FakeHidBackend>();
    platform::FakeHidBackend* hid = owned.get();
    hid->devices = {mouse, reader};
    auto app = StartConsole(FakeServices(nullptr, std::move(owned)));
    TfPrincipale& w = *app->window;
    Tdm01& dm = *app->dm01;
    Ui::TfPrincipale& f = w.form();
    w.Timer1.stop(); // no start-up meanwhile
    {
        const QSignalBlocker quiet(f.cbUSB);
        f.cbUSB->setChecked(true);
    }
    dm.usbListing().setHidChangeInterval(1);
    f.eNumLect->setValue(5);
    app->composition->readers().list().AddReaderEntry(kLinkUsb, 1, {}, "Q6 USB", {}, false, false);
    const auto passes = [&] { return MemoText(w, f.MemoDebug).count("<<<HidChange"); };

    dm.usbListing().SetUsbActive(true);
    ASSERT_EQ(PumpWait::wait(TestMs(30000), [&] { return passes() == 1; }), PumpWait::Result::Done);
    ASSERT_EQ(f.UsbListBox1->count(), 2);
    EXPECT_EQ(f.UsbListBox1->item(0)->text(), "Mouse Vid046D PidC52B");
    EXPECT_EQ(f.UsbListBox1->item(1)->text(), "Q6 USB VidC016 Pid0001");
    EXPECT_EQ(f.UsbListBox1->currentRow(), 1);
    EXPECT_EQ(f.eNumLect->value(), 0);
    EXPECT_TRUE(dm.usbListing().UsbReaderBound());
    EXPECT_EQ(w.session().Readers.count(), 1);
    EXPECT_TRUE(dm.rescan().rescanActive());
    dm.rescan().stopRescan();

    // The reader goes: the list holds the mouse alone and the USB entry goes.
    hid->devices = {mouse};
    hid->change();
    ASSERT_EQ(PumpWait::wait(TestMs(30000), [&] { return passes() == 2; }), PumpWait::Result::Done);
    ASSERT_EQ(f.UsbListBox1->count(), 1);
    EXPECT_EQ(f.UsbListBox1->currentRow(), -1);
    EXPECT_EQ(w.session().Readers.count(), 0);
    EXPECT_TRUE(MemoText(w, f.MainMemo).contains(QString::fromUtf8("->pas de lecteur Orvan détecté")));
    // That line is for a pass during an update script only.
    EXPECT_TRUE(
        MemoText(w, f.MemoDebug).split('\n').filter(QRegularExpression("pas de lecteur Orvan$")).isEmpty());
    EXPECT_FALSE(dm.rescan().rescanActive());
}

// A session handed to the window stays whole once the window is gone, and
// no longer asks the window's firmware group where its script is.
TEST(ConsoleSessionOwnership, HandedSessionOutlivesItsWindow)
{
    auto session = std::make_shared<ConsoleSession>();
    ConsoleRelay relay;
    Tdm01 dm(relay, FakeServices());
    {
        TfPrincipale w(nullptr, session);
        relay.attach(&w);
        const ConsoleComposition composition(w, dm);
        ASSERT_EQ(&w.session(), session.get());
        w.session().CurrentReader.Link = 3;
        EXPECT_EQ(w.currentLink(), 3);
        relay.attach(nullptr);
    }
    EXPECT_EQ(session->CurrentReader.Link, 3);
    EXPECT_EQ(session->ScriptState(), SCR_OFF);
    EXPECT_EQ(session->ScriptStep(), SCRP_ARRET);
}

} // namespace
