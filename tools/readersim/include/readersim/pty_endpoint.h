#pragma once

// A pseudo-terminal in place of the reader's serial port. The console opens
// the slave side (slavePath) as its COM port.

#include <QObject>
#include <QPointer>
#include <QString>

class QSocketNotifier;

namespace readersim
{

class ReaderLink;
class SimulatedReader;

class PtyEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit PtyEndpoint(SimulatedReader* reader, QObject* parent = nullptr);
    ~PtyEndpoint() override;

    [[nodiscard]] bool open();
    [[nodiscard]] QString slavePath() const { return slavePath_; }
    [[nodiscard]] bool isOpen() const { return master_ >= 0; }
    void close();

private:
    void readMaster();
    void write(const QByteArray& bytes);

    QPointer<SimulatedReader> reader_;
    int master_ = -1;
    int slave_ = -1; // kept open so the master never sees a hang-up
    QString slavePath_;
    QSocketNotifier* notifier_ = nullptr;
    ReaderLink* link_ = nullptr;
};

} // namespace readersim
