/*
 * Puts one simulated reader on a pseudo-terminal. open creates a master/slave pair, sets it to raw
 * mode at 57600 baud, records the slave's path, and places a ReaderLink between the reader and the
 * master descriptor. When the event loop reports the master readable, readMaster feeds the bytes
 * to the link, and the link sends its output back through write. close deletes the notifier and
 * the link, then closes both descriptors; the destructor calls it, and open can run again after
 * close.
 */
#include "readersim/pty_endpoint.h"

#include "readersim/reader_link.h"
#include "readersim/simulated_reader.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace readersim
{

PtyEndpoint::PtyEndpoint(SimulatedReader* reader, QObject* parent) : QObject(parent), reader_(reader) {}

PtyEndpoint::~PtyEndpoint()
{
    close();
}

bool PtyEndpoint::open()
{
    // If the endpoint is already open this returns true; with no reader it returns false and
    // creates nothing.
    if (master_ >= 0 || !reader_)
        return master_ >= 0;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        ::close(master);
        return false;
    }
    char name[128] = {};
    if (ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    // The slave descriptor is held until close, and its terminal settings are changed through it.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    // Raw bytes both ways: no echo, no line discipline.
    termios tio{};
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B57600);
        cfsetospeed(&tio, B57600);
        tcsetattr(slave, TCSANOW, &tio);
    }
    // A non-blocking master lets readMaster loop until read has nothing left, and keeps write from
    // stalling the event loop.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    slave_ = slave;
    slavePath_ = QString::fromLocal8Bit(name);
    link_ = new ReaderLink(
        reader_, [this](const QByteArray& bytes) { write(bytes); }, this);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PtyEndpoint::readMaster);
    return true;
}

void PtyEndpoint::close()
{
    // The notifier and the link go before the descriptors, so no activation or link callback can
    // touch a closed descriptor.
    delete notifier_;
    notifier_ = nullptr;
    delete link_;
    link_ = nullptr;
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

void PtyEndpoint::readMaster()
{
    char buffer[4096];
    for (;;) {
        // Keeps reading in 4096-byte chunks until a read returns 0, or fails with anything other
        // than EINTR.
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            link_->receive(QByteArray(buffer, static_cast<qsizetype>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // EAGAIN: all read
    }
}

void PtyEndpoint::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    int retries = 0;
    // retries counts failures over the whole call, not in a row: the first three failures each
    // wait 1 ms, and the fourth gives up. Checking master_ stops the loop once the endpoint is
    // closed.
    while (done < bytes.size() && master_ >= 0) {
        const ssize_t n =
            ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The terminal's buffer is full: nobody reads the slave side. Drop
        // the rest rather than block the event loop.
        if (++retries > 3) {
            if (reader_)
                reader_->engine().note(QStringLiteral("serial output dropped: nobody reads the port"));
            return;
        }
        usleep(1000);
    }
}

} // namespace readersim
