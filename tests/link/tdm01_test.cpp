// Communication module: reply time-out, resynchronisation, ping, the maker's
// other programs.
#include "test_time.h"

#include "test_module.h"

#include "link/maker_programs.h"

#include "platform/named_semaphore.h"
#include "platform/program_window.h"
#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

namespace
{

using Opt = ConsolePort::Option;

TEST(Tdm01, TimerIntervalsAsStored)
{
    TestModule m;
    Tdm01& d = *m.dm;
    // Resynchronisation waits 200 ms once, ping runs every 2 s, the xport wait fires once after 4
    // s, rescan runs every 3 s and the HID change check every 250 ms. None of them runs until
    // something starts it.
    EXPECT_EQ(d.resynchronisation().timer().interval(), 200);
    EXPECT_TRUE(d.resynchronisation().timer().isSingleShot());
    EXPECT_EQ(d.pingWatch().timer().interval(), 2000);
    EXPECT_EQ(d.telnet().xportTimer().interval(), 4000);
    EXPECT_TRUE(d.telnet().xportTimer().isSingleShot());
    EXPECT_EQ(d.rescan().rescanIntervalMs(), 3000);
    EXPECT_EQ(d.usbListing().hidChangeTimer().interval(), 250);
    for (const QTimer* t : {&d.resynchronisation().timer(), &d.pingWatch().timer(), &d.telnet().xportTimer(),
                            &d.rescan().timer(), &d.usbListing().hidChangeTimer()}) {
        EXPECT_FALSE(t->isActive());
        // A coarse timer may end a time-out up to 5 % early.
        EXPECT_EQ(t->timerType(), Qt::PreciseTimer);
    }
    EXPECT_FALSE(d.usbListing().usbReaderPresent());
}

// Each frame is reported to the reply sink; without one (no runner), frames
// still queue, and take session counter 0.
TEST(Tdm01, FramesGoToTheReplySinkIfAny)
{
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    // With the counter at 6, the frame is reported with session 7, and the counter moves to 7.
    m.replies.counter = 6;
    m.dm->ReceiveData(Reply(2, 0x15, Bytes({0x01}), 0x90));
    ASSERT_EQ(m.replies.frames.size(), 1);
    const ReplyFrame& f = m.replies.frames[0];
    EXPECT_TRUE(f.checksumOk);
    EXPECT_EQ(f.session, 7);
    EXPECT_EQ(f.reader, 2);
    EXPECT_EQ(f.status, 0x90);
    // The reported data is the plain, unescaped reply.
    EXPECT_EQ(f.data, PlainReply(2, 0x15, Bytes({0x01}), 0x90));

    // With no sink, the frame is still queued and logged with session #0, and the counter stays at
    // 7.
    m.dm->setReplySink(nullptr);
    m.console.options[Opt::LogDev1] = true;
    m.dm->ReceiveData(Reply(2, 0x15, {}, 0x91));
    EXPECT_EQ(m.replies.frames.size(), 1);
    EXPECT_EQ(m.replies.counter, 7);
    EXPECT_EQ(m.console.queue.size(), 2);
    EXPECT_TRUE(m.console.log.contains("-<" + BytesToColonHex(PlainReply(2, 0x15, {}, 0x91)) + " #0"));
}

TEST(Tdm01, LostSessionTellsTheReaderAndOneResynchronisation)
{
    for (bool resynchro : {true, false}) {
        SCOPED_TRACE(resynchro);
        TestModule m;
        m.console.options[Opt::ResynchroAuto] = resynchro;
        // The 1 ms interval lets the one-shot timer fire well within the wait below.
        m.dm->resynchronisation().setInterval(1);
        // The window's eNumLect follows the reader that replied.
        int reader = 0;
        QObject::connect(m.dm.get(), &Tdm01::replyReaderNumber, [&](int n) { reader = n; });
        // A status 0x53 reply from reader 4 sends reader number 4 to the window and starts the
        // resynchronisation timer, whatever the option is. Only with ResynchroAuto on does the
        // console then get one resynchronisation.
        m.dm->ReceiveData(Reply(4, 0x95, Bytes({0x01}), 0x53));
        EXPECT_EQ(reader, 4);
        EXPECT_TRUE(m.dm->resynchronisation().timer().isActive());
        (void)platform::PumpWait::wait(1000, [&] { return !m.dm->resynchronisation().timer().isActive(); });
        (void)platform::PumpWait::wait(20);
        EXPECT_EQ(m.console.resynchronisations, resynchro ? 1 : 0);
    }
}

TEST(Tdm01, TimersAreReportedBySignals)
{
    TestModule m;
    int scan = 0, xportWaits = 0;
    QObject::connect(&m.dm->rescan(), &ReaderRescan::rescanTick, [&] { ++scan; });
    QObject::connect(&m.dm->telnet(), &TelnetSession::xportRebootWaited, [&] { ++xportWaits; });
    // With 1 ms intervals both signals come quickly. The rescan timer repeats, while the xport
    // wait fires once and stops.
    m.dm->rescan().startRescan(1);
    m.dm->telnet().setXportWaitInterval(1);
    m.dm->telnet().startXportWait();
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return scan > 0 && xportWaits > 0; }),
              platform::PumpWait::Result::Done);
    EXPECT_FALSE(m.dm->telnet().xportTimer().isActive()); // one-shot
    EXPECT_EQ(xportWaits, 1);
}

TEST(Tdm01, PingResults)
{
    TestModule m;
    // Each PingReader call uses the next answer. An answer of 1 succeeds. Answers 0 and 2 are
    // logged as errors showing the value and raise an alert. nullopt logs " err ping" and raises
    // no alert.
    m.pinger->answers = {1, 0, std::nullopt, 2};
    EXPECT_TRUE(m.dm->pingWatch().PingReader("10.1.2.3"));
    EXPECT_FALSE(m.dm->pingWatch().PingReader("10.1.2.3"));
    EXPECT_FALSE(m.dm->pingWatch().PingReader("10.1.2.3"));
    EXPECT_FALSE(m.dm->pingWatch().PingReader("10.1.2.3"));
    EXPECT_EQ(m.console.log, (QStringList{"-(10.1.2.3)-test ping ok", "-(10.1.2.3)-erreur, ping=0",
                                          " err ping", "-(10.1.2.3)-erreur, ping=2"}));
    ASSERT_EQ(m.console.alerts.size(), 2); // not for the error
    EXPECT_EQ(m.console.alerts[0].header, "Ping");
    EXPECT_EQ(m.console.alerts[0].text, QString::fromUtf8("pas de réponse de 10.1.2.3"));
    EXPECT_EQ(m.console.alerts[0].colour, 0x4080FFu);
    EXPECT_EQ(m.console.alerts[0].seconds, 2);
    // Every ping alert uses this header, colour, 2 s duration and position 1.
    EXPECT_EQ(m.console.alerts[0].position, 1);
}

TEST(Tdm01, PingWatchStopsAfterTheFirstFailure)
{
    TestModule m;
    // The watch pings every 1 ms and stops at the first answer other than 1, here the third, then
    // posts a status line.
    m.pinger->answers = {1, 1, 0, 1};
    m.dm->pingWatch().setInterval(1);
    m.dm->pingWatch().start();
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return !m.dm->pingWatch().timer().isActive(); }),
              platform::PumpWait::Result::Done);
    (void)platform::PumpWait::wait(20);
    EXPECT_EQ(m.pinger->asked.size(), 3u);
    EXPECT_EQ(m.console.status, QStringList{QString::fromUtf8("* plus de réponse du lecteur ip *")});
}

QString uniqueName(const char* what)
{
    // The process ID keeps semaphore names apart between test processes running at the same time.
    return QStringLiteral("ORVTEST_%1_%2")
        .arg(QString::fromLatin1(what))
        .arg(QCoreApplication::applicationPid());
}

bool semaphoreFileExists(const QString& name)
{
    // A POSIX named semaphore appears under /dev/shm as "sem." plus its system name without the
    // first character.
    return QFile::exists(QStringLiteral("/dev/shm/sem.") + platform::SemaphoreSystemName(name).mid(1));
}

TEST(Tdm01, SemaphoreExistsFindsAHeldSemaphoreAndLeavesNoneBehind)
{
    const QString name = uniqueName("SEM");
    // Looking for an absent semaphore must not create one, or the second check would find it.
    EXPECT_FALSE(MakerPrograms::SemaphoreExists(name));
    EXPECT_FALSE(semaphoreFileExists(name));
    EXPECT_FALSE(MakerPrograms::SemaphoreExists(name)); // still nobody holds it
    {
        platform::NamedSemaphoreHolder held(name);
        ASSERT_TRUE(held.isHeld());
        EXPECT_TRUE(MakerPrograms::SemaphoreExists(name));
        EXPECT_TRUE(semaphoreFileExists(name)); // looking did not remove it
    }
    // Once the holder is gone, the semaphore no longer counts as existing.
    EXPECT_FALSE(MakerPrograms::SemaphoreExists(name));
}

TEST(Tdm01, QuitProgramBySemaphore)
{
    const QString name = uniqueName("SRV");
    const QString title = QStringLiteral("MEZLO5 %1").arg(QCoreApplication::applicationPid());
    int quits = 0;
    // A listening window of class TApplication whose title is unique to this process.
    platform::ProgramWindow window(QStringLiteral("TApplication"), title);
    ASSERT_TRUE(window.isListening());
    QObject::connect(&window, &platform::ProgramWindow::quitRequested, [&] { ++quits; });

    // No semaphore: the window is not even looked for.
    EXPECT_FALSE(MakerPrograms::QuitProgramBySemaphore(title, name, true));

    platform::NamedSemaphoreHolder held(name);
    // Semaphore there, but no window of that title: false, nothing posted.
    EXPECT_FALSE(MakerPrograms::QuitProgramBySemaphore(title + "x", name, true));
    // Another class with the same title is not the program's window.
    platform::ProgramWindow other(QStringLiteral("TForm"), title + "y");
    EXPECT_FALSE(MakerPrograms::QuitProgramBySemaphore(title + "y", name, true));

    // With the semaphore held and a matching window, the call returns true and the window gets
    // exactly one quit request.
    EXPECT_TRUE(MakerPrograms::QuitProgramBySemaphore(title, name, true));
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return quits > 0; }),
              platform::PumpWait::Result::Done);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(MakerPrograms::SemaphoreExists(name)); // the program's semaphore is left alone
}

} // namespace
