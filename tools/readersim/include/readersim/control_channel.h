#pragma once

// Text commands that steer the simulated readers, from a loopback socket or
// standard input. "help" lists them. Every answer ends with a line "ok" or
// "error <reason>". Readers are named by their position, from 1.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QSocketNotifier;
class QTcpServer;

namespace readersim
{

class SimulatedReader;

class ControlChannel : public QObject
{
    Q_OBJECT
public:
    explicit ControlChannel(QObject* parent = nullptr);
    ~ControlChannel() override;

    void addReader(SimulatedReader* reader);

    // Runs one command line; returns the answer lines.
    [[nodiscard]] QStringList execute(const QString& line);

    // Loopback socket: one command per line.
    [[nodiscard]] bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    [[nodiscard]] quint16 port() const;
    // Commands from standard input, answers on standard output.
    void attachStdin();

signals:
    void quitRequested();

private:
    [[nodiscard]] SimulatedReader* readerAt(const QString& id, QString& error) const;
    void readStdin();

    QList<QPointer<SimulatedReader>> readers_;
    QTcpServer* server_ = nullptr;
    QSocketNotifier* stdin_ = nullptr;
    QByteArray stdinBuffer_;
};

} // namespace readersim
