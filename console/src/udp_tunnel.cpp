// Two further senders: the UDP tunnel through the serial-to-Ethernet modules'
// port 30718, and the text-line send to a reader connected to the console's
// TCP server. Also the two buttons of the module set-up that belong here.
#include "tfprincipale.h"
#include "ui_tfprincipale.h"

#include "link/frame_codec.h"
#include "link/line_server.h"
#include "link/scrambling.h"
#include "link/tdm01.h"
#include "platform/clock.h"
#include "platform/network_info.h"
#include "platform/pump_wait.h"
#include "readers/broadcast_addresses.h"
#include "readers/udp_datagrams.h"
#include "readers/udp_discovery.h"
#include "readers/udp_tunnel.h"

bool TfPrincipale::tunnelMac(QByteArray& mac)
{
    // The MAC text is parsed as colon hex; an invalid one is logged with its text, and nothing is
    // sent.
    const std::optional<QByteArray> bytes = MacFromColonText(ui->eMac->text());
    if (!bytes) {
        LogDebug(QStringLiteral("udp> : adresse MAC invalide (") + ui->eMac->text() + QLatin1Char(')'));
        return false;
    }
    mac = *bytes;
    return true;
}

void TfPrincipale::SendUdpFrame(const QByteArray& macAndFrame)
{
    Tdm01& dm = *dm01_;
    // The input is the MAC followed by the frame; if it is shorter than a MAC, nothing happens.
    if (macAndFrame.size() < kMacSize)
        return;
    const std::optional<QString> computed = TunnelBroadcastAddress(*Network);
    if (!computed) {
        LogDebug(QString::fromUtf8(kBroadcastError));
        return;
    }
    QString broadcast = *computed;
    // With cbBroadcast checked the user may change the address; cancelling, or having no Prompter,
    // ends the send.
    if (ui->cbBroadcast->isChecked()) {
        const std::optional<QString> typed =
            Prompter ? Prompter->input(QStringLiteral("Broadcast"), QStringLiteral("adresse:"), broadcast)
                     : std::nullopt;
        if (!typed)
            return;
        broadcast = typed->trimmed();
    }
    // The module is put in UDP mode with no serial link, and its outcome fields are cleared so
    // that only this exchange's replies can set them.
    dm.UdpMode = true;
    CurrentReader.Link = kLinkNone;
    // The outcome is this exchange's alone.
    dm.ReplyOk = false;
    dm.LastStatus = 0;

    UdpOptions options;
    // The time-out edit is in seconds: a value of 3 gives a 3000 ms select wait.
    options.selectTimeoutMs = ui->jvUDPTimeOut->value() * 1000;
    const platform::SteadyClock clock;
    UdpTunnel tunnel(clock, options);
    if (!tunnel.bind()) {
        LogDebug(QString::fromUtf8(kBindSocketError));
        return;
    }
    const QByteArray mac = macAndFrame.left(kMacSize);
    // Only the frame after the MAC is secured, scrambled when cbSynchro is checked, using the
    // module's session counter and key and a random byte.
    const QByteArray frame = SecureTunnelFrame(macAndFrame.mid(kMacSize), ui->cbSynchro->isChecked(),
                                               dm.SessionCounter, SystemRandomByte(), dm.Key);
    const QByteArray sent = mac + frame;

    UdpTunnel::Callbacks callbacks;
    callbacks.onSent = [&] {
        LogDebug(TunnelSentLogLine(sent));
        dm.ReplyDone = false;
    };
    callbacks.onReply = [&](const TunnelReply& reply, const QString& sender, qint64 elapsedMs) {
        // Four zero bytes go first so the log line finds the MAC from byte 4 on, as in the
        // received datagram.
        const QByteArray datagram = QByteArray(4, '\0') + reply.mac + reply.frame; // from byte 4 on
        LogDebug(TunnelReplyLogLine(sender, datagram));
        ShowStatus(TunnelReplyStatusLine(sender));
        dm.ReceiveData(reply.frame);
        const QByteArray clear = UnescapeFrame(reply.frame);
        // Byte 2 of the unescaped frame is the instruction (start, reader, instruction, the order
        // SendUdpFrameText builds); shorter replies are not timed.
        if (clear.size() > 2)
            AddTimingRow(static_cast<quint8>(clear.at(2)), elapsedMs);
        // The module's ReplyDone, cleared on the send, is handed back to the exchange after each
        // reply.
        return dm.ReplyDone;
    };
    if (ui->cbLogUdpAll->isChecked())
        callbacks.onDatagram = [this](const UdpTunnel::Datagram& d) {
            LogDebug(TunnelAnyDatagramLogLine(d.sender, d.bytes));
        };
    const UdpTunnel::Result result = tunnel.exchange(broadcast, sent, callbacks);
    if (!result.sent) {
        LogDebug(TunnelSendFailedLogLine(result.sendResult));
        return;
    }
    // Replies queued during the exchange are dispatched unless dispatch is suspended.
    if (!DispatchSuspended && !ReplyQueue.isEmpty())
        DispatchReplies();
}

bool TfPrincipale::SendUdpCommand(const QString& reader, bool noData, const QString& ins, const QString& p1,
                                  const QString& p2, const QString& p3)
{
    Tdm01& dm = *dm01_;
    UdpCommandTexts texts;
    texts.reader = reader;
    texts.ins = ins;
    texts.p1 = p1;
    texts.p2 = p2;
    texts.p3 = p3;
    texts.noData = noData;
    texts.data = ui->eData->text();
    const std::optional<QByteArray> frame = UdpCommandFrame(texts);
    QByteArray mac;
    // A bad frame or MAC sends nothing and leaves ReplyOk false.
    if (!frame || !tunnelMac(mac)) {
        dm.ReplyOk = false;
        return false;
    }
    SendUdpFrame(mac + *frame);
    return dm.ReplyOk;
}

void TfPrincipale::SendUdpFrameText(const QString& text)
{
    const QByteArray fields = ColonHexToBytes(text);
    if (fields.isEmpty())
        return;
    const quint8 ins = static_cast<quint8>(fields.at(0));
    // Reader numbers below 1 become 1; instructions 0x54 and 0x55 go to reader 0 whatever the
    // number.
    int reader = readerNumber() >= 1 ? readerNumber() : 1;
    if (ins == 0x54 || ins == 0x55)
        reader = 0;
    QByteArray mac;
    if (!tunnelMac(mac))
        return;
    // Example: ":E0:00:00:00" with reader 2 gives the body 02 E0 00 00 00; the frame is then the
    // start byte, that body and FrameChecksum of the body.
    const QByteArray body = QByteArray(1, static_cast<char>(reader)) + fields;
    QByteArray frame(1, static_cast<char>(kFrameStart));
    frame += body;
    frame += static_cast<char>(FrameChecksum(body));
    SendUdpFrame(mac + frame);
}

bool TfPrincipale::SendTcpServerCommand(const QString& reader, const QString&, const QString& ins,
                                        const QString& p1, const QString& p2, const QString& p3, bool noData,
                                        QTcpSocket* connection)
{
    if (!runner_)
        return false;
    // Sent through the runner with the COM time-out edit's value; only the outcome's ok is
    // returned.
    return runner_->SendServerCommand(reader, ins, p1, p2, p3, noData, connection, ui->jvComTimeOut->value())
        .ok;
}

void TfPrincipale::Button8Click()
{
    // Shows the first page and clears the status, then scans through bScanIP's own click handler.
    ui->JvPageControl1->setCurrentIndex(0);
    ShowStatus(QString());
    ui->bScanIP->click();
}

void TfPrincipale::Button7Click()
{
    // "Xports Inits": nothing is done.
}
