// The UDP discovery and tunnel against a small module responder. Runs in a
// network namespace of its own holding 10.77.0.20/24 and 10.77.0.21/24 on lo.
#include "readers/udp_discovery.h"
#include "readers/udp_tunnel.h"
#include "test_time.h"

#include "platform/clock.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace
{

// These are the /24 broadcast and the two addresses the namespace puts on lo; replies sent from
// kOther stand for a second module.
const QString kBroadcast = QStringLiteral("10.77.0.255");
const QString kOwn = QStringLiteral("10.77.0.20");
const QString kOther = QStringLiteral("10.77.0.21");

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Plays the modules' side of port 30718 on its own thread: every request is
// recorded and answered with the datagrams the handler returns, each sent
// from the address it names.
class ModuleResponder
{
public:
    // from is the local address the reply's socket binds to, which sets the source address the
    // client sees.
    struct Reply {
        QString from;
        QByteArray bytes;
    };
    using Handler = std::function<QList<Reply>(const QByteArray& request)>;

    // The constructor waits on the future until serve() reports whether kModuleUdpPort bound. So
    // the local promise is used only while the constructor waits, and ok() tells a test whether
    // the responder runs.
    explicit ModuleResponder(Handler handler) : handler_(std::move(handler))
    {
        std::promise<bool> bound;
        auto ready = bound.get_future();
        thread_ = std::thread([this, &bound] { serve(bound); });
        ok_ = ready.get();
    }
    // The serve loop sees stop_ within one 20 ms wait, and join waits for it to return.
    ~ModuleResponder()
    {
        stop_ = true;
        thread_.join();
    }
    [[nodiscard]] bool ok() const { return ok_; }
    // Returns a copy taken under the lock, since serve() appends from its own thread.
    [[nodiscard]] QList<QByteArray> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Binds the module port on every IPv4 address and then loops. Each datagram is recorded before
    // the handler runs. Each reply goes back to the request's sender address and port through a
    // socket bound to the reply's from address.
    void serve(std::promise<bool>& bound)
    {
        QUdpSocket in;
        if (!in.bind(QHostAddress(QHostAddress::AnyIPv4), kModuleUdpPort)) {
            bound.set_value(false);
            return;
        }
        // Keeps one outgoing socket per source address, created on first use and reused for later
        // replies.
        std::map<QString, std::unique_ptr<QUdpSocket>> out;
        bound.set_value(true);
        while (!stop_) {
            if (!in.waitForReadyRead(20))
                continue;
            while (in.hasPendingDatagrams()) {
                const QNetworkDatagram d = in.receiveDatagram();
                {
                    std::lock_guard lock(mutex_);
                    requests_ << d.data();
                }
                for (const Reply& r : handler_(d.data())) {
                    auto& s = out[r.from];
                    if (!s) {
                        s = std::make_unique<QUdpSocket>();
                        // Port 0 lets the system pick the port. Binding fails for an address the
                        // namespace lacks, and that is reported as a test failure.
                        if (!s->bind(QHostAddress(r.from), 0))
                            ADD_FAILURE() << "responder cannot bind " << r.from.toStdString();
                    }
                    s->writeDatagram(r.bytes, d.senderAddress(), static_cast<quint16>(d.senderPort()));
                }
            }
        }
    }

    Handler handler_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool ok_ = false;
    mutable std::mutex mutex_;
    QList<QByteArray> requests_;
};

// Same layout as the reply in the datagram tests, with 42 as filler and kDiscoveryReplyCode in
// byte 3.
QByteArray discoveryReply(const QByteArray& mac, int size = 30)
{
    QByteArray d(size, '\x42');
    d[0] = d[1] = d[2] = 0;
    d[3] = static_cast<char>(kDiscoveryReplyCode);
    d.replace(24, 6, mac);
    return d.left(size);
}

UdpOptions fastOptions()
{
    UdpOptions o;
    // A silent wait long enough for a loaded machine's replies.
    o.selectTimeoutMs = TestMs(1000);
    o.totalMs = TestMs(5000);
    return o;
}

TEST(UdpDiscoveryExchange, CollectsModulesAndDropsTheRest)
{
    // Only the F6 request is answered. Of the five replies, just the first and the last count; the
    // ignored MAC, the 29-byte reply and the F9 datagram are dropped.
    ModuleResponder modules([](const QByteArray& request) -> QList<ModuleResponder::Reply> {
        if (request != hex("000000F6"))
            return {};
        return {
            {kOwn, discoveryReply(hex("00204A0A0B0C"))},
            {kOther, discoveryReply(hex("00204ACA25B0"))},          // the ignored module
            {kOther, discoveryReply(hex("00204A0D0E0F")).left(29)}, // too short
            {kOther, hex("000000F9")},
            {kOther, discoveryReply(hex("00204A0D0E0F"))},
        };
    });
    ASSERT_TRUE(modules.ok());

    QList<UdpDiscovery::Hit> seen;
    QElapsedTimer t;
    t.start();
    // Each hit reaches the callback in arrival order, and the same list comes back in the result.
    const UdpDiscovery::Result r =
        UdpDiscovery(fastOptions()).run(kBroadcast, [&seen](const UdpDiscovery::Hit& h) { seen << h; });
    const qint64 elapsed = t.elapsed();

    EXPECT_EQ(r.failure, UdpDiscovery::Failure::None);
    const QList<UdpDiscovery::Hit> expected = {{kOwn, "00-20-4A-0A-0B-0C"}, {kOther, "00-20-4A-0D-0E-0F"}};
    EXPECT_EQ(r.hits, expected);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(modules.requests(), QList<QByteArray>{hex("000000F6")});
    EXPECT_LT(elapsed, fastOptions().totalMs); // one silent wait ends the collection
}

// No responder runs here, so the run lasts about one silent wait; the 50 ms covers timer slack.
TEST(UdpDiscoveryExchange, SilenceEndsAfterOneWait)
{
    QElapsedTimer t;
    t.start();
    const UdpDiscovery::Result r = UdpDiscovery(fastOptions()).run(kBroadcast);
    EXPECT_EQ(r.failure, UdpDiscovery::Failure::None);
    EXPECT_TRUE(r.hits.isEmpty());
    EXPECT_GE(t.elapsed(), fastOptions().selectTimeoutMs - 50);
    EXPECT_LT(t.elapsed(), fastOptions().totalMs);
}

// The 300 ms total cuts off a silent wait of 10 s.
TEST(UdpDiscoveryExchange, TotalTimeBoundsALongWait)
{
    UdpOptions o;
    o.selectTimeoutMs = 10000; // "timeout udp" at its maximum
    o.totalMs = 300;
    QElapsedTimer t;
    t.start();
    const UdpDiscovery::Result r = UdpDiscovery(o).run(kBroadcast);
    EXPECT_EQ(r.failure, UdpDiscovery::Failure::None);
    EXPECT_LT(t.elapsed(), o.selectTimeoutMs); // ended by the total, not by the select
}

// An address the namespace lacks fails the bind; a target that is not an address fails the send.
TEST(UdpDiscoveryExchange, BindAndSendFailures)
{
    UdpOptions notHere = fastOptions();
    notHere.bindAddress = QHostAddress(QStringLiteral("10.99.0.1"));
    EXPECT_EQ(UdpDiscovery(notHere).run(kBroadcast).failure, UdpDiscovery::Failure::Bind);

    EXPECT_EQ(UdpDiscovery(fastOptions()).run(QStringLiteral("no address")).failure,
              UdpDiscovery::Failure::Send);
}

// kFrame is the instruction-15 frame from the datagram tests. kReplyFrame has 7 bytes, the length
// the first tunnel test ends on.
const QByteArray kMac = hex("00204A010203");
const QByteArray kFrame = hex("FD0115000000EC");
const QByteArray kReplyFrame = hex("FD01150100907C");

QByteArray tunnelReply(const QByteArray& mac, const QByteArray& frame)
{
    return hex("000000F9") + mac + frame;
}

// Every F9 datagram of 5 bytes or more is handed on as a reply, in arrival
// order, until one ends the wait; the rest are only seen.
TEST(UdpTunnelExchange, TakesEveryTunnelReply)
{
    // Six datagrams follow the one request. The three-byte one is not seen at all, and the
    // discovery reply is seen but not handed on. The next three reach onReply in order, and the
    // last arrives after the exchange has ended.
    ModuleResponder modules([](const QByteArray& request) -> QList<ModuleResponder::Reply> {
        if (!request.startsWith(hex("000000F8")))
            return {};
        return {
            {kOther, hex("000000")},                       // under 5 bytes: not seen
            {kOther, discoveryReply(hex("00204A0D0E0F"))}, // not a tunnel reply
            {kOther, hex("000000F900")},                   // a tunnel reply without a frame
            {kOther, tunnelReply(hex("00204A0D0E0F"), hex("FD0215"))},
            {kOwn, tunnelReply(kMac, kReplyFrame)},
            {kOwn, tunnelReply(kMac, hex("FD"))}, // after the end: not read
        };
    });
    ASSERT_TRUE(modules.ok());

    platform::SteadyClock clock;
    UdpTunnel tunnel(clock, fastOptions());
    ASSERT_TRUE(tunnel.bind());
    QList<QByteArray> frames;
    QStringList senders;
    QList<UdpTunnel::Datagram> all;
    UdpTunnel::Callbacks cb;
    cb.onReply = [&](const TunnelReply& reply, const QString& sender, qint64 elapsedMs) {
        frames << reply.frame;
        senders << sender;
        EXPECT_GE(elapsedMs, 0);
        EXPECT_LT(elapsedMs, TestMs(5000));
        // Only the 7-byte frame returns true, which ends the exchange after three replies and four
        // datagrams seen.
        return reply.frame.size() >= 7;
    };
    cb.onDatagram = [&all](const UdpTunnel::Datagram& d) { all << d; };
    const UdpTunnel::Result r = tunnel.exchange(kBroadcast, kMac + kFrame, cb);

    EXPECT_TRUE(r.sent);
    // sendResult is the byte count written: 4 header bytes + 6 MAC bytes + 7 frame bytes = 17.
    EXPECT_EQ(r.sendResult, 4 + kMac.size() + kFrame.size());
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.replies, 3);
    EXPECT_EQ(frames, (QList<QByteArray>{QByteArray(), hex("FD0215"), kReplyFrame}));
    EXPECT_EQ(senders, (QStringList{kOther, kOther, kOwn}));
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.last().bytes, tunnelReply(kMac, kReplyFrame));
    EXPECT_EQ(all.first().sender, kOther);
    EXPECT_EQ(modules.requests(), QList<QByteArray>{hex("000000F800204A010203FD0115000000EC")});
}

// The callback joins partial frames. The first 3 bytes return false; the next 4 reach 7 and end
// the exchange after two replies.
TEST(UdpTunnelExchange, ReplyInTwoDatagrams)
{
    ModuleResponder modules([](const QByteArray&) -> QList<ModuleResponder::Reply> {
        return {{kOwn, tunnelReply(kMac, kReplyFrame.left(3))},
                {kOwn, tunnelReply(kMac, kReplyFrame.mid(3))}};
    });
    ASSERT_TRUE(modules.ok());
    platform::SteadyClock clock;
    UdpTunnel tunnel(clock, fastOptions());
    ASSERT_TRUE(tunnel.bind());
    QByteArray received;
    UdpTunnel::Callbacks cb;
    cb.onReply = [&received](const TunnelReply& reply, const QString&, qint64) {
        received += reply.frame;
        return received.size() >= kReplyFrame.size();
    };
    const UdpTunnel::Result r = tunnel.exchange(kBroadcast, kMac + kFrame, cb);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.replies, 2);
    EXPECT_EQ(received, kReplyFrame);
}

// onReply never ends the wait, so 100 ms silent waits repeat until the 400 ms total. The 380
// allows 20 ms slack, and the upper bound leaves room for a loaded machine.
TEST(UdpTunnelExchange, IncompleteReplyWaitsOutTheTotal)
{
    ModuleResponder modules([](const QByteArray&) -> QList<ModuleResponder::Reply> {
        return {{kOwn, tunnelReply(kMac, kReplyFrame.left(4))}};
    });
    ASSERT_TRUE(modules.ok());
    platform::SteadyClock clock;
    UdpOptions o = fastOptions();
    o.selectTimeoutMs = 100; // silent waits go round again
    o.totalMs = 400;
    UdpTunnel tunnel(clock, o);
    ASSERT_TRUE(tunnel.bind());
    UdpTunnel::Callbacks cb;
    cb.onReply = [](const TunnelReply&, const QString&, qint64) { return false; };
    QElapsedTimer t;
    t.start();
    const UdpTunnel::Result r = tunnel.exchange(kBroadcast, kMac + kFrame, cb);
    EXPECT_TRUE(r.sent);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.replies, 1);
    EXPECT_GE(t.elapsed(), 380);
    EXPECT_LT(t.elapsed(), o.totalMs + TestMs(3000));
}

// These are three ways to send nothing: a bind that failed, a tunnel never bound, and a target
// that is not an address. The last one's send result of -1 yields the failure log line.
TEST(UdpTunnelExchange, NothingSentWithoutASocket)
{
    platform::SteadyClock clock;
    UdpOptions notHere = fastOptions();
    notHere.bindAddress = QHostAddress(QStringLiteral("10.99.0.1"));
    UdpTunnel tunnel(clock, notHere);
    EXPECT_FALSE(tunnel.bind());
    const UdpTunnel::Result r = tunnel.exchange(kBroadcast, kMac + kFrame, {});
    EXPECT_FALSE(r.sent);

    UdpTunnel unbound(clock, fastOptions());
    EXPECT_FALSE(unbound.exchange(kBroadcast, kMac + kFrame, {}).sent);

    UdpTunnel bad(clock, fastOptions());
    ASSERT_TRUE(bad.bind());
    const UdpTunnel::Result failed = bad.exchange(QStringLiteral("no address"), kMac + kFrame, {});
    EXPECT_FALSE(failed.sent);
    EXPECT_EQ(TunnelSendFailedLogLine(failed.sendResult), "udp> : echec (-1)");
}

} // namespace
