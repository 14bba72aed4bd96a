#pragma once

// Scripted stand-ins for the command runner (the shared ScriptedSender) and
// the UDP tunnel.

#include "scripted_sender.h"

#include "module/tunnel_sender.h"

#include "pages/operation.h"

#include <deque>
#include <vector>

class ScriptedTunnel final : public module::TunnelSender
{
public:
    std::deque<pages::CommandResult> results;
    std::vector<std::pair<QByteArray, QByteArray>> sent; // MAC, frame

    pages::CommandResult sendThroughTunnel(const QByteArray& mac, const QByteArray& frame) override
    {
        sent.emplace_back(mac, frame);
        return TakeResult(results);
    }
};
