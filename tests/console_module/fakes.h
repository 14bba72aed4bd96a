#pragma once

// Scripted stand-ins for the command runner and the UDP tunnel.

#include "module/tunnel_sender.h"

#include "pages/operation.h"

#include <deque>
#include <vector>

class ScriptedSender final : public pages::CommandSender
{
public:
    std::deque<pages::CommandResult> results; // one per send; a time-out when none is left
    std::vector<pages::OperationStep> sent;

    pages::CommandResult send(const pages::OperationStep& step) override
    {
        sent.push_back(step);
        return next(results);
    }

    static pages::CommandResult next(std::deque<pages::CommandResult>& results)
    {
        if (results.empty()) {
            pages::CommandResult timeout;
            timeout.timedOut = true;
            return timeout;
        }
        pages::CommandResult r = results.front();
        results.pop_front();
        return r;
    }
};

class ScriptedTunnel final : public module::TunnelSender
{
public:
    std::deque<pages::CommandResult> results;
    std::vector<std::pair<QByteArray, QByteArray>> sent; // MAC, frame

    pages::CommandResult sendThroughTunnel(const QByteArray& mac, const QByteArray& frame) override
    {
        sent.emplace_back(mac, frame);
        return ScriptedSender::next(results);
    }
};

inline pages::CommandResult Replied(quint8 status = 0x90, const QByteArray& data = {})
{
    pages::CommandResult r;
    r.status = status;
    r.ok = status >= 0x90 && status <= 0x9F;
    r.data = data;
    return r;
}
