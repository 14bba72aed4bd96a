#pragma once

#include <QString>

#include <deque>
#include <optional>

namespace platform
{

// One ICMP echo to an IPv4 address, waited for on the calling thread.
class Pinger
{
public:
    virtual ~Pinger() = default;
    // Sends one echo request with dataBytes of payload and waits up to timeoutMs.
    // Result: the number of echo replies received (0 or 1); no value when the
    // echo could not be sent at all (bad address, no socket).
    [[nodiscard]] virtual std::optional<int> ping(const QString& address, int timeoutMs,
                                                  int dataBytes = 56) = 0;
};

// The real one. It first tries an unprivileged ICMP datagram socket
// (net.ipv4.ping_group_range), then a raw socket (root or CAP_NET_RAW).
class IcmpPinger final : public Pinger
{
public:
    [[nodiscard]] std::optional<int> ping(const QString& address, int timeoutMs, int dataBytes = 56) override;
};

// Answers given in advance, one per ping; records the addresses asked.
// Without answers left it reports 0 replies.
class FakePinger final : public Pinger
{
public:
    std::deque<std::optional<int>> answers;
    std::deque<QString> asked;

    [[nodiscard]] std::optional<int> ping(const QString& address, int, int) override
    {
        asked.push_back(address);
        if (answers.empty())
            return 0;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

} // namespace platform
