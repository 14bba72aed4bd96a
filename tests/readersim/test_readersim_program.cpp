// The readersim program as a user starts it: endpoints printed, frames
// answered, commands on standard input. Runs in its own network namespace.
#include "console_side.h"
#include "test_time.h"

#include "link/frame_codec.h"
#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using platform::PumpWait;
using readersim::testing::ConsoleSide;

namespace
{

// Ceilings against a hang around a sanitizer-built program starting.
const int kProcessMs = TestMs(120000);

// Turns the PumpWait result into a bool the tests can assert on. Only Done counts as success, so a
// timeout or any other result fails. The default ceiling is kProcessMs.
bool waitFor(const std::function<bool()>& done, int ms = kProcessMs)
{
    return PumpWait::wait(ms, done) == PumpWait::Result::Done;
}

TEST(ReadersimProgram, HelpDocumentsTheOptions)
{
    QProcess p;
    p.start(QStringLiteral(READERSIM_PROGRAM), {QStringLiteral("--help")});
    // The ceiling makes a program that never exits fail the assert instead of blocking the test
    // run.
    ASSERT_TRUE(p.waitForFinished(kProcessMs));
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Each name is matched as a substring, so "--pty" would also be satisfied by the text
    // "--pty-link".
    for (const char* option : {"--number", "--tcp-port", "--pty", "--udp-port", "--control-port", "--stdin",
                               "--reboot-ms", "--clear", "--bind", "--pty-link"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

TEST(ReadersimProgram, PrintsItsEndpointsAndAnswers)
{
    QProcess p;
    p.start(QStringLiteral(READERSIM_PROGRAM), {QStringLiteral("--number"), QStringLiteral("3"),
                                                QStringLiteral("--pty"), QStringLiteral("--stdin")});
    ASSERT_TRUE(p.waitForStarted(kProcessMs));
    QString out;
    // Standard output arrives in pieces, so it is accumulated across polls. The checks below
    // assume every other endpoint line is printed before the "control " line.
    ASSERT_TRUE(waitFor([&] {
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
        return out.contains(QLatin1String("control "));
    })) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("udp 127.0.0.1:30718")));
    EXPECT_TRUE(out.contains(QLatin1String("tcp 127.0.0.1:10001")));
    // The pty number differs from run to run, so only its shape is matched.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("pty /dev/pts/\\d+")).match(out).hasMatch());
    EXPECT_TRUE(out.contains(QLatin1String("number 3")));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 10001);
    ASSERT_TRUE(waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    ConsoleSide side;
    // The reply is compared with a frame built from fixed bytes and then unescaped, the form that
    // ConsoleSide::receive hands back.
    socket.write(side.command(0, 0x54, 0, 0));
    std::optional<ConsoleSide::Reply> reply;
    // Polls until receive yields a reply; each read passes on only the bytes that have arrived so
    // far.
    ASSERT_TRUE(waitFor([&] {
        if (socket.bytesAvailable())
            reply = side.receive(socket.readAll());
        return reply.has_value();
    }));
    EXPECT_EQ(reply->frame, UnescapeFrame(BuildFrame(QByteArray::fromHex("03540090"))));

    // Clearing out means the endsWith check sees only the answer to "readers", whose listing ends
    // with "ok".
    out.clear();
    p.write("readers\n");
    ASSERT_TRUE(waitFor([&] {
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
        return out.endsWith(QLatin1String("ok\n"));
    }));
    EXPECT_TRUE(out.startsWith(QLatin1String("1 number=3 ")));
    // quit on standard input must end the process normally with exit code 0.
    p.write("quit\n");
    ASSERT_TRUE(p.waitForFinished(kProcessMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(ReadersimProgram, RefusesBadOptions)
{
    // Each argument set must be refused with exit code 2 rather than start the simulator.
    for (const QStringList& args : {QStringList{QStringLiteral("--number"), QStringLiteral("0")},
                                    QStringList{QStringLiteral("--bind"), QStringLiteral("not-an-address")},
                                    QStringList{QStringLiteral("--readers"), QStringLiteral("300")}}) {
        QProcess p;
        p.start(QStringLiteral(READERSIM_PROGRAM), args);
        ASSERT_TRUE(p.waitForFinished(kProcessMs));
        EXPECT_EQ(p.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

// A listing sent through path (a serial line) is answered by reader 3.
bool answersThrough(const QString& path)
{
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal. O_NONBLOCK makes read
    // return at once, because poll decides when there is data.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Raw mode stops the terminal line discipline from echoing or translating the binary frame
    // bytes.
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    ConsoleSide side;
    const QByteArray command = side.command(0, 0x54, 0, 0);
    std::optional<ConsoleSide::Reply> reply;
    // The line is no event of this loop: its bytes are waited for on the line.
    QElapsedTimer waited;
    waited.start();
    // A short write skips the wait entirely, so the function returns false.
    if (::write(fd, command.constData(), size_t(command.size())) == command.size())
        while (!reply && waited.elapsed() < kProcessMs) {
            pollfd p{fd, POLLIN, 0};
            // A poll timeout or error just loops again; only the elapsed ceiling ends the wait
            // without a reply.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                reply = side.receive(QByteArray(buf, int(n)));
        }
    ::close(fd);
    // The descriptor is closed before the result is judged, so it is released on every path.
    return reply && reply->frame == UnescapeFrame(BuildFrame(QByteArray::fromHex("03540090")));
}

// --pty-link: a stale link of an earlier run is replaced, the link leads to
// the printed pty, and it goes however the program ends.
TEST(ReadersimProgram, PtyLinkLastsTheRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("reader"));
    // Runs once ending with quit and once with SIGTERM. Each pass first plants a dangling link
    // that the program has to replace.
    for (const bool quitCommand : {true, false}) {
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/pts/no-such-pty"), link));
        QProcess p;
        p.start(QStringLiteral(READERSIM_PROGRAM),
                {QStringLiteral("--number"), QStringLiteral("3"), QStringLiteral("--no-tcp"),
                 QStringLiteral("--no-udp"), QStringLiteral("--pty-link"), link, QStringLiteral("--stdin")});
        QString out;
        ASSERT_TRUE(waitFor([&] {
            out += QString::fromLocal8Bit(p.readAllStandardOutput());
            return out.contains(QLatin1String("control "));
        })) << out.toStdString();
        const QRegularExpressionMatch pty =
            QRegularExpression(QStringLiteral("pty (/dev/pts/\\d+)")).match(out);
        ASSERT_TRUE(pty.hasMatch()) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("pty link %1").arg(link)));
        // The link must point at the exact pty path the program printed.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), pty.captured(1));
        EXPECT_TRUE(answersThrough(link));

        if (quitCommand)
            p.write("quit\n");
        else
            p.terminate();
        ASSERT_TRUE(p.waitForFinished(kProcessMs));
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << (quitCommand ? "quit" : "SIGTERM");
        // Removes whatever is left so that QFile::link in the next pass, which fails on an
        // existing path, can create the stale link again.
        QFile::remove(link);
    }
}

TEST(ReadersimProgram, PtyLinkLeavesAFileAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file already at the link path must make the program exit with code 2 and keep the
    // file's content "mine".
    const QString path = dir.filePath(QStringLiteral("notes"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    QProcess p;
    p.start(QStringLiteral(READERSIM_PROGRAM),
            {QStringLiteral("--no-tcp"), QStringLiteral("--no-udp"), QStringLiteral("--pty-link"), path});
    ASSERT_TRUE(p.waitForFinished(kProcessMs));
    EXPECT_EQ(p.exitCode(), 2);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "mine");
}

} // namespace
