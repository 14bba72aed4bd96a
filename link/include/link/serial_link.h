#pragma once

#include "link/link.h"
#include "link/queued_read.h"

#include <QSerialPort>

// A serial port at the readers' speed (57600 baud, 8N1).
class SerialLink final : public Link
{
    Q_OBJECT
public:
    static constexpr int kBaud = 57600;

    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    void setPath(const QString& path) { path_ = path; }
    [[nodiscard]] QString path() const { return path_; }
    [[nodiscard]] qint32 baudRate() const { return port_.baudRate(); }

    bool open() override;
    void close() override;
    [[nodiscard]] bool isOpen() const override { return port_.isOpen(); }
    // Queued and flushed at once: the senders time their pauses from here.
    qint64 write(const QByteArray& bytes) override;
    void takeArrived() override;
    [[nodiscard]] qint64 heldBytes() const override;

private:
    void handOn();

    QSerialPort port_;
    QString path_;
    // Hands on what the port holds once the event loop has its turn.
    QueuedRead queuedRead_{this, [this] { handOn(); }};
};
