// Serial port link.
#include "link/serial_link.h"

SerialLink::SerialLink(QObject* parent) : Link(parent)
{
    port_.setBaudRate(kBaud);
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        const QByteArray chunk = port_.readAll();
        if (!chunk.isEmpty())
            emit bytesArrived(chunk);
    });
}

void SerialLink::takeArrived()
{
    // A read the system holds is signalled at once, and handed on by it.
    if (port_.isOpen() && port_.bytesAvailable() == 0)
        (void)port_.waitForReadyRead(0);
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
