// The readersim program as a user starts it: endpoints printed, frames
// answered, commands on standard input. Runs in its own network namespace.
#include "console_side.h"

#include "link/frame_codec.h"
#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

using platform::PumpWait;
using readersim::testing::ConsoleSide;

namespace
{

bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    return PumpWait::wait(ms, done) == PumpWait::Result::Done;
}

TEST(ReadersimProgram, HelpDocumentsTheOptions)
{
    QProcess p;
    p.start(QStringLiteral(READERSIM_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(5000));
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const char* option : {"--number", "--tcp-port", "--pty", "--udp-port", "--control-port", "--stdin",
                               "--reboot-ms", "--clear", "--bind"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

TEST(ReadersimProgram, PrintsItsEndpointsAndAnswers)
{
    QProcess p;
    p.start(QStringLiteral(READERSIM_PROGRAM), {QStringLiteral("--number"), QStringLiteral("3"),
                                                QStringLiteral("--pty"), QStringLiteral("--stdin")});
    ASSERT_TRUE(p.waitForStarted(5000));
    QString out;
    ASSERT_TRUE(waitFor([&] {
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
        return out.contains(QLatin1String("control "));
    })) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("udp 127.0.0.1:30718")));
    EXPECT_TRUE(out.contains(QLatin1String("tcp 127.0.0.1:10001")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("pty /dev/pts/\\d+")).match(out).hasMatch());
    EXPECT_TRUE(out.contains(QLatin1String("number 3")));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 10001);
    ASSERT_TRUE(waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    ConsoleSide side;
    socket.write(side.command(0, 0x54, 0, 0));
    std::optional<ConsoleSide::Reply> reply;
    ASSERT_TRUE(waitFor([&] {
        if (socket.bytesAvailable())
            reply = side.receive(socket.readAll());
        return reply.has_value();
    }));
    EXPECT_EQ(reply->frame, UnescapeFrame(BuildFrame(QByteArray::fromHex("03540090"))));

    out.clear();
    p.write("readers\n");
    ASSERT_TRUE(waitFor([&] {
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
        return out.endsWith(QLatin1String("ok\n"));
    }));
    EXPECT_TRUE(out.startsWith(QLatin1String("1 number=3 ")));
    p.write("quit\n");
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(ReadersimProgram, RefusesBadOptions)
{
    for (const QStringList& args : {QStringList{QStringLiteral("--number"), QStringLiteral("0")},
                                    QStringList{QStringLiteral("--bind"), QStringLiteral("not-an-address")},
                                    QStringList{QStringLiteral("--readers"), QStringLiteral("300")}}) {
        QProcess p;
        p.start(QStringLiteral(READERSIM_PROGRAM), args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
