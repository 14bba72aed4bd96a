// The README's "Without hardware" route, in its order: the console started,
// the simulator's pty link registered in the settings file while the console
// runs (appended as the README's printf does), the readersim program started
// as written, the console's window driven by clicks. Runs in a network
// namespace of its own.
#include "test_console.h"
#include "test_time.h"
#include "ui_tfprincipale.h"

#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

class WithoutHardware : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QProcess sim;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    platform::ScriptedPrompter prompter;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app = StartConsole(FakeServices());
        w = app->window.get();
        w->Prompter = &prompter;
        StartNow(*w);

        const QString link = dir.filePath(QStringLiteral("orvan-reader"));
        {
            QFile conf(QSettings().fileName());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(conf.fileName()).path()));
            ASSERT_TRUE(conf.open(QIODevice::Append)) << conf.fileName().toStdString();
            conf.write("[serial]\nextraPorts=" + link.toLocal8Bit() + "\n");
        }
        sim.start(QStringLiteral(READERSIM_PROGRAM), {QStringLiteral("--pty-link"), link});
        ASSERT_TRUE(sim.waitForStarted(TestMs(120000)));
        QString out;
        ASSERT_TRUE(waitFor([&] {
            out += QString::fromLocal8Bit(sim.readAllStandardOutput());
            return out.contains(QLatin1String("control "));
        })) << out.toStdString();
    }
    void TearDown() override
    {
        app.reset();
        QSettings().remove(QStringLiteral("serial/extraPorts"));
        sim.terminate();
        sim.waitForFinished(TestMs(30000));
    }

    static bool waitFor(const std::function<bool()>& done)
    {
        return platform::PumpWait::wait(TestMs(120000), done) == platform::PumpWait::Result::Done;
    }
    Ui::TfPrincipale& ui() { return w->form(); }
    QString status() { return MemoText(*w, ui().MainMemo); }
    QStringList items() { return w->session().Readers.items(); }
    int versionsShown() { return status().count(QLatin1String("Info lecteur, version : Reader V 5.70")); }
};

// "COMs" ticked: the reader is listed and "Version" reads it.
TEST_F(WithoutHardware, ComsThenVersion)
{
    ASSERT_FALSE(ui().bVersion->isEnabled());
    QTest::mouseClick(ui().cbCom, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !items().isEmpty() && ui().bVersion->isEnabled(); }))
        << MemoText(*w, ui().MemoDebug).toStdString();
    EXPECT_EQ(items(), QStringList{QStringLiteral("com 301 - lecteur 1")});
    // The listing's reply starts a synchronisation of its own, a moment later.
    ASSERT_TRUE(waitFor([&] { return MemoText(*w, ui().MemoDebug).contains(QLatin1String("-Synchro OK")); }));

    QTest::mouseClick(ui().bVersion, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return versionsShown() == 1; })) << status().toStdString();
    EXPECT_EQ(w->session().VersionText, "Reader V 5.70");
}

// "Lect. IP" at 127.0.0.1 connects and lists the reader but leaves the reader
// buttons off, also with "Version auto" ticked.
TEST_F(WithoutHardware, LectIpLeavesVersionDisabled)
{
    for (const bool versionAuto : {false, true}) {
        if (versionAuto)
            QTest::mouseClick(ui().cbVersionAuto, Qt::LeftButton);
        prompter.answerText(QStringLiteral("127.0.0.1"));
        QTest::mouseClick(ui().JvLED4, Qt::LeftButton);
        EXPECT_TRUE(MemoText(*w, ui().MemoDebug).contains(QLatin1String("-Synchro OK")));
        EXPECT_TRUE(items().contains(QStringLiteral("IP - lecteur 1 (127.0.0.1)")));
        EXPECT_FALSE(ui().bVersion->isEnabled());
        EXPECT_EQ(versionsShown(), 0);
    }
}

} // namespace
