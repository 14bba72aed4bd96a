// Serial port link.
#include "link/serial_link.h"

#include "socket_backlog.h"

SerialLink::SerialLink(QObject* parent) : Link(parent)
{
    port_.setBaudRate(kBaud);
    // Read from the event loop, not inside the port's signal: a handler that
    // pumps events (the frame pause, a command's wait) would otherwise hold
    // the bytes that come meanwhile, which the port does not signal while its
    // signal is still running.
    connect(&port_, &QSerialPort::readyRead, this, [this] { queuedRead_.post(); });
}

void SerialLink::handOn()
{
    if (!port_.isOpen())
        return;
    const QByteArray chunk = port_.readAll();
    countTaken(chunk.size());
    if (!chunk.isEmpty())
        emit bytesArrived(chunk);
}

void SerialLink::takeArrived()
{
    // What the system holds goes into the port's buffer, then on with what
    // the buffer held already.
    if (port_.isOpen() && port_.bytesAvailable() == 0)
        (void)port_.waitForReadyRead(0);
    handOn();
}

qint64 SerialLink::heldBytes() const
{
    return port_.isOpen() ? port_.bytesAvailable() + BytesWaiting(int(port_.handle())) : 0;
}

SerialLink::~SerialLink()
{
    QObject::disconnect(&port_, nullptr, this, nullptr);
}

bool SerialLink::open()
{
    close();
    if (path_.isEmpty())
        return false;
    port_.setPortName(path_);
    port_.setBaudRate(kBaud);
    if (!port_.open(QIODevice::ReadWrite))
        return false;
    emit stateChanged(State::Open);
    return true;
}

void SerialLink::close()
{
    if (!port_.isOpen())
        return;
    port_.close();
    emit stateChanged(State::Closed);
}

qint64 SerialLink::write(const QByteArray& bytes)
{
    if (!port_.isOpen())
        return -1;
    const qint64 n = port_.write(bytes);
    port_.flush();
    return n;
}
