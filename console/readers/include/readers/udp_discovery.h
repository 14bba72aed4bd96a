#pragma once

// The UDP discovery of serial-to-Ethernet modules on one broadcast address.

#include "readers/udp_options.h"

#include <QList>
#include <QString>

#include <functional>

inline constexpr auto kBindSocketError = "* err bind socket";
inline constexpr auto kSendSocketError = "* err send socket";

class UdpDiscovery
{
public:
    struct Hit {
        QString address; // sender of the reply
        QString mac;     // dash form
        bool operator==(const Hit&) const = default;
    };
    enum class Failure {
        None,
        Bind, // log kBindSocketError
        Send, // log kSendSocketError
    };
    struct Result {
        Failure failure = Failure::None;
        QList<Hit> hits; // in order of answer, duplicates kept
    };

    explicit UdpDiscovery(UdpOptions options = {}) : options_(std::move(options)) {}

    // Sends the request to broadcast and collects replies: each wait lasts the
    // select time-out (bounded by what is left of the total); a wait without a
    // datagram ends the collection. Replies shorter than 30 bytes and those of
    // the ignored module are dropped. onHit sees each hit as it arrives.
    // Blocks the calling thread for at most the total time.
    [[nodiscard]] Result run(const QString& broadcast,
                             const std::function<void(const Hit&)>& onHit = {}) const;

private:
    UdpOptions options_;
};
