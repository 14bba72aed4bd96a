/*
 * Builds the simulated readers and the endpoints that expose them, all parented to the Simulator
 * so they are deleted with it. Each reader is registered with the one control channel as it is
 * added. TCP and PTY endpoints are made per reader and are deleted again, returning null, if they
 * cannot listen or open. The UDP endpoint and the HID backend are single shared objects made on
 * first use.
 */
#include "readersim/simulator.h"

#include "readersim/control_channel.h"
#include "readersim/pty_endpoint.h"
#include "readersim/simulated_hid_backend.h"
#include "readersim/simulated_reader.h"
#include "readersim/tcp_endpoint.h"
#include "readersim/udp_endpoint.h"

namespace readersim
{

Simulator::Simulator(QObject* parent) : QObject(parent), control_(new ControlChannel(this)) {}

Simulator::~Simulator() = default;

SimulatedReader* Simulator::addReader(const ReaderConfig& config)
{
    auto* reader = new SimulatedReader(config, this);
    readers_.append(reader);
    control_->addReader(reader);
    return reader;
}

TcpEndpoint* Simulator::addTcp(SimulatedReader* reader, const QHostAddress& address, quint16 port)
{
    auto* tcp = new TcpEndpoint(reader, this);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return nullptr;
    }
    return tcp;
}

PtyEndpoint* Simulator::addPty(SimulatedReader* reader)
{
    auto* pty = new PtyEndpoint(reader, this);
    if (!pty->open()) {
        delete pty;
        return nullptr;
    }
    return pty;
}

// Only the first successful call binds; later calls return that endpoint and ignore their address
// and port. A failed bind keeps nothing, so the next call tries again.
UdpEndpoint* Simulator::udp(const QHostAddress& address, quint16 port)
{
    if (!udp_) {
        auto* udp = new UdpEndpoint(this);
        if (!udp->bind(address, port)) {
            delete udp;
            return nullptr;
        }
        udp_ = udp;
    }
    return udp_;
}

FakeHidBackend* Simulator::hid()
{
    if (!hid_)
        hid_ = new FakeHidBackend(this);
    return hid_;
}

void Simulator::addHid(SimulatedReader* reader, quint16 productId)
{
    hid()->addDevice(reader, productId);
}

} // namespace readersim
