#pragma once

// The window's sends that do not go over the current reader's link: through
// the UDP tunnel of the serial-to-Ethernet modules (port 30718), scrambled as
// secured commands are, their replies given to the receive routine and then
// dispatched; and to a reader connected to the console's TCP server.

#include "actions/console_actions.h"
#include "module/tunnel_sender.h"
#include "pages/operation.h"

#include <QByteArray>
#include <QString>

#include <optional>

class CommandRunner;
class QTcpSocket;
class Tdm01;

namespace Ui
{
class DebugPage;
class UdpClientPage;
} // namespace Ui

namespace platform
{
class NetworkInfo;
class Prompter;
} // namespace platform

class ModuleTunnel final : public module::TunnelSender
{
public:
    // The module's MAC (eMac, colon form) is on the UDP client's page; the
    // broadcast question, the datagram log and the time-outs (UDP in s, the
    // TCP server's replies in ms) on the debug page.
    struct Pages {
        Ui::UdpClientPage& udpClient;
        Ui::DebugPage& debug;
    };
    // What the sends need of the window beside the console's asks.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void commandTimed(int ins, qint64 ms) = 0; // the timing table
        virtual void leaveReaderLink() = 0;                // the tunnel is no reader link
        virtual void dispatchQueuedReplies() = 0;          // the replies queued meanwhile
        [[nodiscard]] virtual platform::Prompter* prompter() const = 0;
        [[nodiscard]] virtual const platform::NetworkInfo* network() const = 0;
    };

    ModuleTunnel(Tdm01& module, CommandRunner& runner, const Pages& pages, actions::ConsoleActions& console,
                 Host& host);

    // The 6 MAC bytes then a clear frame (FD reader Ins P1 P2 P3 ... checksum).
    pages::CommandResult SendFrame(const QByteArray& macAndFrame);
    [[nodiscard]] pages::CommandResult sendThroughTunnel(const QByteArray& mac,
                                                         const QByteArray& frame) override
    {
        return SendFrame(mac + frame);
    }
    // A command from the command fields' texts to the module of eMac; true
    // when its reply was judged good. data: colon hex, unused with noData.
    bool SendCommand(const QString& reader, bool noData, const QString& ins, const QString& p1,
                     const QString& p2, const QString& p3, const QString& data)
    {
        return Command(reader, noData, ins, p1, p2, p3, data).ok;
    }
    // The same, with its outcome (no frame, or no MAC: not written).
    pages::CommandResult Command(const QString& reader, bool noData, const QString& ins, const QString& p1,
                                 const QString& p2, const QString& p3, const QString& data);
    // A frame text such as ":E0:00:00:00" to the reader of eNumLect (0 for a listing).
    pages::CommandResult SendFrameText(const QString& text);
    // connection null: the server's last connection; data as SendCommand's.
    bool SendServerCommand(const QString& reader, const QString& ins, const QString& p1, const QString& p2,
                           const QString& p3, bool noData, QTcpSocket* connection, const QString& data);

private:
    [[nodiscard]] std::optional<QByteArray> mac() const;
    void log(const QString& text) const;

    Tdm01& dm_;
    CommandRunner& runner_;
    Pages pages_;
    actions::ConsoleActions& console_;
    Host& host_;
};
