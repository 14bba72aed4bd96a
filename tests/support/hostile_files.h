// Files put where a loader expects one (a FIFO, a device, a sparse file of
// gigabytes), and a load run in a child process of its own, timed and
// measured, so that a load that blocks, reads without end or fills the
// memory fails the test instead of stopping it.
#pragma once

#include "process_probes.h"
#include "test_time.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <exception>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The hostile files of one test, in a folder of their own.
class HostileFiles
{
public:
    // A FIFO nobody writes to: opening it for reading waits for a writer.
    QString fifo(const QString& name)
    {
        const QString path = dir_.filePath(name);
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }
    // A device that never ends.
    static QString endless() { return QStringLiteral("/dev/zero"); }
    // A sparse file of `size` bytes beginning with `head`.
    QString sparse(const QString& name, qint64 size, const QByteArray& head = {})
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size() || !f.resize(size))
            return {};
        return path;
    }
    // A regular file holding the bytes.
    QString file(const QString& name, const QByteArray& bytes) { return sparse(name, bytes.size(), bytes); }

private:
    QTemporaryDir dir_;
};

// What a load in a child process did.
struct ChildLoad {
    bool ended = false;      // it ended before the ceiling
    QByteArray said;         // what the work returned, or "threw: " and the message
    qint64 ms = 0;           // wall time of the work (for the record only)
    qint64 cpuMs = 0;        // the child's CPU time for the work
    qint64 readKb = 0;       // what the work read
    qint64 peakGrowthKb = 0; // growth of the peak resident memory during the work
};

// Runs work (returning a QByteArray) in a forked child. A generous ceiling
// against a hang, not a measurement: a child still running then is killed.
// What the work cost is its CPU time, the bytes it read and its memory,
// which a busy machine does not stretch.
template <typename Work> ChildLoad LoadInChild(Work&& work, int ceilingMs = TestMs(30000))
{
    ChildLoad result;
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (child == 0) {
        ::close(fds[0]);
        ResetPeakResident();
        const qint64 before = ResidentKb();
        const qint64 readBefore = BytesRead();
        const qint64 cpuBefore = ProcessCpuNs();
        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        try {
            said = work();
        } catch (const std::exception& e) {
            said = QByteArray("threw: ") + e.what();
        }
        const qint64 ms = clock.elapsed();
        const qint64 cpuMs = (ProcessCpuNs() - cpuBefore) / 1'000'000;
        const qint64 readKb = (BytesRead() - readBefore) / 1024;
        const QByteArray report = QByteArray::number(ms) + ' ' +
                                  QByteArray::number(PeakResidentKb() - before) + ' ' +
                                  QByteArray::number(cpuMs) + ' ' + QByteArray::number(readKb) + '\n' + said;
        qint64 done = 0;
        while (done < report.size()) {
            const ssize_t n = ::write(fds[1], report.constData() + done, size_t(report.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    QByteArray report;
    const auto drain = [&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            report.append(buffer, n);
    };
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && clock.elapsed() < ceilingMs) {
        drain();
        ::usleep(10 * 1000);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    drain();
    ::close(fds[0]);
    const qsizetype eol = report.indexOf('\n');
    if (ended == 0 || !WIFEXITED(status) || eol < 0)
        return result;
    const QList<QByteArray> figures = report.left(eol).split(' ');
    result.ended = true;
    result.ms = figures.value(0).toLongLong();
    result.peakGrowthKb = figures.value(1).toLongLong();
    result.cpuMs = figures.value(2).toLongLong();
    result.readKb = figures.value(3).toLongLong();
    result.said = report.mid(eol + 1);
    return result;
}
