#pragma once

// Scripted stand-ins for the command runner and the UDP tunnel.

#include "command_results.h"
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
        if (results.empty())
            return NoReply();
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
