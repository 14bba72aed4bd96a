/*
 * Runs a private Xvfb for the test program. startServer forks a child that execs Xvfb with
 * -displayfd on a pipe, and the parent reads the display number back from that pipe. On success,
 * DISPLAY and the Qt platform point at that server, running becomes true and stopServer is queued
 * with atexit. On failure, absence keeps the reason and StartXDisplay falls back to the offscreen
 * platform. The three globals are the only shared state, and XDisplayRunning and XDisplayAbsence
 * only read them.
 */
#include "x_display.h"

#include "test_time.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

pid_t server = -1;
bool running = false;
std::string absence = "not started";

// Terminates and reaps the child; resetting server to -1 makes a second call, such as the atexit
// one, do nothing.
void stopServer()
{
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
    server = -1;
}

// The display number Xvfb writes once it listens; empty when it ended first.
std::string readDisplay(int fd)
{
    std::string number;
    QElapsedTimer clock;
    clock.start();
    const int ceiling = TestMs(30 * 1000); // against a hang only
    while (clock.elapsed() < ceiling) {
        pollfd p{fd, POLLIN, 0};
        // Waits at most 100 ms at a time so the ceiling is checked between waits; an interrupted
        // poll is simply retried.
        const int ready = poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            return {};
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        // End of file or a read error means Xvfb closed its end, for example by exiting or failing
        // to exec, before it sent a number.
        if (n <= 0)
            return {};
        if (c == '\n')
            return number;
        number += c;
    }
    return {};
}

bool startServer()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        absence = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    server = fork();
    if (server < 0) {
        absence = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (server == 0) {
        // The server goes with the test, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before the death signal was armed, nothing would stop the server; a
        // changed parent pid shows that case.
        if (getppid() != parent)
            _exit(1);
        const int out = dup(fds[1]); // without close-on-exec: the server writes to it
        const std::string fd = std::to_string(out);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its write end, so when the child exits the read sees end of file instead of
    // waiting out the ceiling.
    close(fds[1]);
    const std::string number = readDisplay(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        stopServer();
        absence = "Xvfb did not start (is it installed? scripts/deps.sh installs it)";
        return false;
    }
    std::atexit(stopServer);
    // A number such as 99 becomes DISPLAY=:99.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    running = true;
    absence.clear();
    return true;
}

} // namespace

bool StartXDisplay()
{
    if (startServer())
        return true;
    // The application still starts, without a screen: the tests skip.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return false;
}

bool XDisplayRunning()
{
    return running;
}

const std::string& XDisplayAbsence()
{
    return absence;
}
