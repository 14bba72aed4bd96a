#pragma once

// The broadcast addresses the console sends its UDP datagrams to.

#include "readers/log_line.h"

#include "platform/network_info.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

inline constexpr auto kBroadcastError = "* err calcul adresse de broadcast";
inline constexpr int kInterfaceSlots = 21;

struct BroadcastList {
    QStringList addresses; // one per interface, in interface order
    QList<ReaderLogLine> lines;
};

// ListBroadcastAddresses: one address per local interface address (at most
// 21, skipping empty ones and 127.0.0.1), computed from the address class and
// narrowed to the address's /24 (NarrowBroadcast). confirm, when given, shows
// each address for editing ("Verif BroadCast") and returns the text to use.
// A failed computation logs kBroadcastError and ends the walk without the
// closing status line.
[[nodiscard]] BroadcastList
ListBroadcastAddresses(const platform::NetworkInfo& net,
                       const std::function<QString(const QString&)>& confirm = {});

// The tunnel's broadcast address: the PC's own address under its mask,
// narrowed like the above. No value (log kBroadcastError) when none can be had.
[[nodiscard]] std::optional<QString> TunnelBroadcastAddress(const platform::NetworkInfo& net);
