#pragma once

// A set of simulated readers with their links, owned together: what the
// program runs, and what a test can start in-process in a few lines.
//
//   readersim::Simulator sim;
//   auto* r = sim.addReader(config);
//   sim.addTcp(r, QHostAddress::LocalHost, 0);      // the module's TCP port
//   sim.addPty(r);                                  // ->slavePath()
//   sim.udp(QHostAddress::LocalHost, 0)->addModule(r);

#include "readersim/reader_config.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

namespace readersim
{

class ControlChannel;
class FakeHidBackend;
class PtyEndpoint;
class SimulatedReader;
class TcpEndpoint;
class UdpEndpoint;

class Simulator : public QObject
{
    Q_OBJECT
public:
    explicit Simulator(QObject* parent = nullptr);
    ~Simulator() override;

    // Each reader is also known to the control channel, by its position from 1.
    SimulatedReader* addReader(const ReaderConfig& config = {});
    // Null when the port cannot be had.
    TcpEndpoint* addTcp(SimulatedReader* reader, const QHostAddress& address = QHostAddress::LocalHost,
                        quint16 port = 10001);
    PtyEndpoint* addPty(SimulatedReader* reader);
    // The shared UDP endpoint, bound on first use; null when binding fails.
    UdpEndpoint* udp(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 30718);
    // The HID backend holding every reader given to addHid.
    FakeHidBackend* hid();
    void addHid(SimulatedReader* reader, quint16 productId = 0x0001);

    [[nodiscard]] ControlChannel* control() { return control_; }
    [[nodiscard]] const QList<SimulatedReader*>& readers() const { return readers_; }

private:
    QList<SimulatedReader*> readers_;
    ControlChannel* control_;
    UdpEndpoint* udp_ = nullptr;
    FakeHidBackend* hid_ = nullptr;
};

} // namespace readersim
