/*
 * Sends commands outside the current reader's link: through the modules' UDP tunnel, or through
 * the command runner to a reader on the console's TCP server. Command and SendFrameText build a
 * clear frame from the window's fields and put the MAC typed in eMac in front of it. SendFrame has
 * the frame secured by the runner, broadcasts it, and logs each reply and hands it to the receive
 * routine. It then ends the runner's tunnel exchange. A send is refused while an update runs or
 * the runner is busy; the Host supplies the prompter, the network info, the reply timing and the
 * queued-reply dispatch.
 */
#include "module_tunnel.h"

#include "ui_debug_page.h"
#include "ui_udp_client_page.h"

#include "link/frame_codec.h"
#include "link/tdm01.h"
#include "platform/clock.h"
#include "platform/network_info.h"
#include "platform/prompter.h"
#include "readers/broadcast_addresses.h"
#include "readers/udp_datagrams.h"
#include "readers/udp_discovery.h"
#include "readers/udp_tunnel.h"
#include "runner/command_runner.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>

ModuleTunnel::ModuleTunnel(Tdm01& module, CommandRunner& runner, const Pages& pages,
                           actions::ConsoleActions& console, Host& host)
    : dm_(module), runner_(runner), pages_(pages), console_(console), host_(host)
{
}

void ModuleTunnel::log(const QString& text) const
{
    console_.log(text, false);
}

// Parses eMac's colon text; a text that does not parse is logged together with the text itself and
// gives no MAC.
std::optional<QByteArray> ModuleTunnel::mac() const
{
    const QString text = pages_.udpClient.eMac->text();
    std::optional<QByteArray> bytes = MacFromColonText(text);
    if (!bytes)
        log(QStringLiteral("udp> : adresse MAC invalide (") + text + QLatin1Char(')'));
    return bytes;
}

pages::CommandResult ModuleTunnel::SendFrame(const QByteArray& macAndFrame)
{
    pages::CommandResult failed;
    failed.writeFailed = true;
    // The tunnel leaves the reader's link: not while an update runs on it,
    // nor inside another command's wait (the tunnel's own included).
    if (macAndFrame.size() < kMacSize || console_.refusedDuringUpdate(QStringLiteral("UDP")) ||
        console_.refusedWhileBusy(QStringLiteral("UDP")))
        return failed;
    const platform::NetworkInfo* network = host_.network();
    // No network info, or no broadcast address derived from it, ends the send before the runner is
    // touched.
    const std::optional<QString> computed = network ? TunnelBroadcastAddress(*network) : std::nullopt;
    if (!computed) {
        log(QString::fromUtf8(kBroadcastError));
        return failed;
    }
    QString broadcast = *computed;
    // With cbBroadcast checked, the computed address is offered for editing; no prompter or no
    // answer ends the send as not written.
    if (pages_.debug.cbBroadcast->isChecked()) {
        platform::Prompter* prompter = host_.prompter();
        const std::optional<QString> typed =
            prompter ? prompter->input(QStringLiteral("Broadcast"), QStringLiteral("adresse:"), broadcast)
                     : std::nullopt;
        if (!typed)
            return failed;
        broadcast = typed->trimmed();
    }
    // The runner secures only the frame part; the MAC goes in front of the secured bytes
    // unchanged. From here on every return goes through end, so tunnelEnded follows each begun
    // exchange.
    const std::optional<QByteArray> secured = runner_.beginTunnelExchange(macAndFrame.mid(kMacSize));
    if (!secured)
        return failed;
    host_.leaveReaderLink();
    const QByteArray sent = macAndFrame.left(kMacSize) + *secured;

    UdpOptions options;
    // jvUDPTimeOut is in seconds: a value of 3 gives a 3000 ms select time-out.
    options.selectTimeoutMs = pages_.debug.jvUDPTimeOut->value() * 1000;
    const platform::SteadyClock clock;
    UdpTunnel tunnel(clock, options);
    // Ends the exchange, then dispatches what came: what a reply starts (the
    // version read after a synchronisation) finds no command in flight.
    const auto end = [this](bool sent, qint64 elapsedMs) {
        pages::CommandResult r = runner_.tunnelResult(sent, elapsedMs);
        if (sent)
            host_.dispatchQueuedReplies();
        runner_.tunnelEnded(r);
        return r;
    };
    if (!tunnel.bind()) {
        log(QString::fromUtf8(kBindSocketError));
        return end(false, 0);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    UdpTunnel::Callbacks callbacks;
    callbacks.onSent = [&] { log(TunnelSentLogLine(sent)); };
    callbacks.onReply = [&](const TunnelReply& reply, const QString& sender, qint64 elapsedMs) {
        const QByteArray datagram = QByteArray(4, '\0') + reply.mac + reply.frame; // from byte 4 on
        log(TunnelReplyLogLine(sender, datagram));
        console_.status(TunnelReplyStatusLine(sender));
        dm_.ReceiveFrom(runner_.tunnelSource(), reply.frame);
        const QByteArray clear = UnescapeFrame(reply.frame);
        // Only an unescaped reply of at least three bytes is timed, with its byte 2 taken as the
        // instruction.
        if (clear.size() > 2)
            host_.commandTimed(static_cast<quint8>(clear.at(2)), elapsedMs);
        // Each reply reaches the receive routine before the runner is told of it; the runner's
        // answer is handed back to the tunnel.
        return runner_.tunnelReplied();
    };
    if (pages_.debug.cbLogUdpAll->isChecked())
        callbacks.onDatagram = [this](const UdpTunnel::Datagram& d) {
            log(TunnelAnyDatagramLogLine(d.sender, d.bytes));
        };
    const UdpTunnel::Result result = tunnel.exchange(broadcast, sent, callbacks);
    // A failed send is logged with its result and ends as not sent, so no queued replies are
    // dispatched.
    if (!result.sent) {
        log(TunnelSendFailedLogLine(result.sendResult));
        return end(false, elapsed.elapsed());
    }
    return end(true, elapsed.elapsed());
}

pages::CommandResult ModuleTunnel::Command(const QString& reader, bool noData, const QString& ins,
                                           const QString& p1, const QString& p2, const QString& p3,
                                           const QString& data)
{
    pages::CommandResult notWritten;
    notWritten.writeFailed = true;
    UdpCommandTexts texts;
    texts.reader = reader;
    texts.ins = ins;
    texts.p1 = p1;
    texts.p2 = p2;
    texts.p3 = p3;
    texts.noData = noData;
    texts.data = data;
    const std::optional<QByteArray> frame = UdpCommandFrame(texts);
    // The frame is built before the MAC is read, so bad command fields fail without an invalid-MAC
    // log line.
    if (!frame)
        return notWritten;
    const std::optional<QByteArray> to = mac();
    if (!to)
        return notWritten;
    return SendFrame(*to + *frame);
}

pages::CommandResult ModuleTunnel::SendFrameText(const QString& text)
{
    pages::CommandResult failed;
    failed.writeFailed = true;
    const QByteArray fields = ColonHexToBytes(text);
    if (fields.isEmpty())
        return failed;
    const quint8 ins = static_cast<quint8>(fields.at(0));
    const int number = console_.readerNumber();
    // Instructions 0x54 and 0x55 go to reader 0; any other goes to eNumLect's number, or to 1 when
    // that is below 1. With the number 0, ':E0:00:00:00' goes to reader 1.
    const int reader = ins == 0x54 || ins == 0x55 ? 0 : (number >= 1 ? number : 1);
    const std::optional<QByteArray> to = mac();
    if (!to)
        return failed;
    const QByteArray body = QByteArray(1, static_cast<char>(reader)) + fields;
    // The frame is kFrameStart, then the reader byte and the fields, then FrameChecksum computed
    // over those, without the start byte.
    QByteArray frame(1, static_cast<char>(kFrameStart));
    frame += body;
    frame += static_cast<char>(FrameChecksum(body));
    return SendFrame(*to + frame);
}

bool ModuleTunnel::SendServerCommand(const QString& reader, const QString& ins, const QString& p1,
                                     const QString& p2, const QString& p3, bool noData,
                                     QTcpSocket* connection, const QString& data)
{
    // jvComTimeOut is passed on as milliseconds; only the result's ok is returned.
    const int timeoutMs = pages_.debug.jvComTimeOut->value();
    return runner_.SendServerCommand(reader, ins, p1, p2, p3, noData, connection, timeoutMs, data).ok;
}
