#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

// One way to a reader: a serial port, a TCP connection, the USB HID device,
// a connection to our TCP server, or a fake in tests. Bytes that come in are
// handed on by bytesArrived; the frame codec and the receive routine are the
// module's business.
class Link : public QObject
{
    Q_OBJECT
public:
    enum class State { Closed, Opening, Open };
    Q_ENUM(State)

    using QObject::QObject;

    // Starts opening with the settings given to the link; false when that
    // fails at once.
    virtual bool open() = 0;
    virtual void close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // Writes bytes as they are; the count written, or -1.
    virtual qint64 write(const QByteArray& bytes) = 0;
    // The pieces one frame goes out in: the frame itself, or the USB reports
    // that carry it.
    [[nodiscard]] virtual QList<QByteArray> packets(const QByteArray& frame) const { return {frame}; }
    // Hands on at once what the system already holds for this link, without
    // waiting for the event loop's next pass (a reply time-out looks here
    // before it is judged).
    virtual void takeArrived() {}
    // Bytes the system and the link hold for the receive routine, not handed
    // on yet.
    [[nodiscard]] virtual qint64 heldBytes() const { return 0; }
    // Bytes taken so far from the system and the link's buffer (handed on or
    // dropped): what was held at one moment is through once this has grown
    // by as much.
    [[nodiscard]] virtual quint64 bytesTaken() const { return taken_; }

signals:
    void bytesArrived(const QByteArray& bytes);
    void stateChanged(Link::State state);

protected:
    void countTaken(qint64 bytes)
    {
        if (bytes > 0)
            taken_ += static_cast<quint64>(bytes);
    }

private:
    quint64 taken_ = 0;
};
