// Command transport: the two senders, the synchronisation, the TCP connection
// of IP readers and the dispatch of queued replies.
#include "tfprincipale.h"
#include "ui_tfprincipale.h"

#include "link/frame_codec.h"
#include "link/scrambling.h"
#include "link/tdm01.h"
#include "platform/pump_wait.h"

namespace
{

QByteArray byte1(quint8 b)
{
    return QByteArray(1, static_cast<char>(b));
}

} // namespace

void TfPrincipale::setupTransport()
{
    ui->btnCommandes->setMenu(ui->pmCommandes);
    connect(ui->Synchro1, &QAction::triggered, this, &TfPrincipale::Synchro1Click);
    connect(ui->Button9, &QPushButton::clicked, this, &TfPrincipale::Button9Click);
}

int TfPrincipale::waitField(int which) const
{
    const QLineEdit* e = which == 1 ? ui->eWait1 : which == 2 ? ui->eWait2 : ui->eWait3;
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

std::optional<QByteArray> TfPrincipale::commandBody(const QString& reader, const QString& ins,
                                                    const QString& p1, const QString& p2, const QString& p3,
                                                    bool noData, quint8& readerByte)
{
    const auto number = DecimalByte(reader);
    auto body = BuildCommandBody(ins, p1, p2, p3, ui->eData->text(), noData);
    if (!number || !body) {
        const QString bad = !number ? reader : p3;
        if (Prompter)
            Prompter->message(windowTitle(),
                              QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(bad),
                              platform::Prompter::Icon::Error);
        return std::nullopt;
    }
    readerByte = *number;
    if (ui->cbLogInOut->isChecked())
        LogDebug(QStringLiteral(">> ") + BytesToColonHex(BuildFrame(byte1(readerByte) + *body)));
    return body;
}

QByteArray TfPrincipale::wireFrame(quint8 readerByte, QByteArray body, const QString& ins, quint16& session)
{
    const bool scrambled = ShouldScramble(ui->cbSynchro->isChecked(), body, ins);
    if (scrambled)
        SecureCommand(body, session, SystemRandomByte(), dm01_->Key);
    const QByteArray wire = BuildFrame(byte1(readerByte) + body);
    if (ui->cbLogDev1->isChecked())
        LogDebug(QStringLiteral("->") + QString::number(session) + QStringLiteral("> ") +
                 BytesToColonHex(wire));
    else if (ui->cbLogInOut->isChecked() && scrambled)
        LogDebug(QStringLiteral(">#> ") + BytesToColonHex(wire));
    return wire;
}

void TfPrincipale::writeOnLink(const QByteArray& wire, bool pauseAfter)
{
    Tdm01& dm = *dm01_;
    const int link = CurrentReader.Link;
    if (closed_)
        return; // the window is closing: its links stay closed
    Link* const out = dm.linkFor(link);
    if (!out)
        return; // -2: no link chosen, or the UDP tunnel: nothing is written here
    if (link == kLinkIp) {
        const QString address = ui->eAddrIpLect->text();
        if (!out->isOpen()) {
            if (!ConnectTcpReader(address)) {
                LogDebug(QStringLiteral("ip non connecté ") + address);
                return;
            }
            // The connection may take longer than the reply time-out: the
            // time-out and the round trip count from the write.
            if (dm.TimerTimeOut.isActive())
                dm.TimerTimeOut.start();
            sendTime_ = GetTickMs();
        }
        if (out->write(wire) < 1)
            LogDebug(QStringLiteral("erreur envoi (") + BytesToColonHex(wire) + QStringLiteral(")"));
        if (pauseAfter && waitField(2) > 0)
            Delay(waitField(2));
    } else if (IsSerialLink(link)) {
        if (!out->isOpen())
            return;
        const int wait1 = waitField(1);
        if (wait1 < 1) {
            out->write(wire);
        } else {
            out->write(wire.left(1));
            Delay(wait1);
            out->write(wire.mid(1));
        }
    } else if (link == kLinkUsb) {
        if (!dm.UsbReaderPresent || !out->isOpen())
            return;
        const QList<QByteArray> reports = out->packets(wire);
        if (reports.isEmpty())
            LogDebug(QStringLiteral("-Hid: erreur ecriture usb - nbr write=0"));
        for (const QByteArray& report : reports) {
            const qint64 written = out->write(report);
            if (written != report.size()) {
                LogDebug(QStringLiteral("-Hid: erreur ecriture usb - nbr write=") +
                         QString::number(std::max<qint64>(written, 0)));
                if (dm.ScriptState == SCR_OFF)
                    ShowStatus(QStringLiteral("Erreur ecriture usb"));
            }
            if (pauseAfter && waitField(2) >= 1)
                Delay(waitField(2));
        }
    }
}

void TfPrincipale::SendCommand(const QString& reader, const QString&, const QString& ins, const QString& p1,
                               const QString& p2, const QString& p3, bool noData)
{
    Tdm01& dm = *dm01_;
    dm.ReplyOk = false;
    dm.UdpMode = false;
    dm.LastStatus = 0;
    dm.ReplyDone = false;
    dm.TimerTimeOut.stop();
    dm.CommandBusy = true;

    if (DispatchSuspended)
        Delay(100);

    quint8 readerByte = 0;
    auto body = commandBody(reader, ins, p1, p2, p3, noData, readerByte);
    if (!body) {
        dm.CommandBusy = false;
        return;
    }

    const QByteArray wire = wireFrame(readerByte, *body, ins, dm.SessionCounter);

    sendTime_ = GetTickMs();
    dm.TimerTimeOut.start();
    writeOnLink(wire, true);

    // The reply or the time-out ends the wait; the bound only guards against a
    // time-out timer stopped by something nested.
    const int bound = dm.TimerTimeOut.interval() + 5000;
    (void)platform::PumpWait::wait(bound, [&dm] { return dm.ReplyDone; });
    dm.CommandBusy = false;

    const qint64 elapsed = GetTickMs() - sendTime_;
    ui->lChrono->setText(QString::number(elapsed) + QStringLiteral(" ms"));
    AddTimingRow(static_cast<quint8>(UnescapeFrame(wire).at(2)), elapsed);

    if (ui->cbAutoAdj->isChecked()) {
        const AutoAdjust::Result r = Adjust.add(elapsed);
        ui->eWait2->setText(QString::number(r.wait2));
        ui->eWait3->setText(QString::number(r.wait3));
        LogDebug(r.line, true);
    }
    if (waitField(3) > 0)
        Delay(waitField(3));
    if (!DispatchSuspended && !ReplyQueue.isEmpty())
        DispatchReplies();
}

void TfPrincipale::SendCommandNoWait(const QString& reader, const QString&, const QString& ins,
                                     const QString& p1, const QString& p2, const QString& p3, bool noData)
{
    Tdm01& dm = *dm01_;
    dm.ReplyOk = false;
    dm.UdpMode = false;
    dm.ReplyDone = false;
    dm.TimerTimeOut.stop();
    dm.CommandBusy = true;

    quint8 readerByte = 0;
    auto body = commandBody(reader, ins, p1, p2, p3, noData, readerByte);
    if (!body) {
        dm.CommandBusy = false;
        return;
    }

    quint16 q = std::max(dm.SessionCounter, dm.SessionCounterCopy);
    const QByteArray wire = wireFrame(readerByte, *body, ins, q);
    dm.SessionCounterCopy = static_cast<quint16>(q + 1);

    writeOnLink(wire, false);
    dm.CommandBusy = false;
}

void TfPrincipale::Synchronise(int reader)
{
    if (hooks.closeMessageServer)
        hooks.closeMessageServer();
    if (dm01_->CommandBusy)
        return;
    if (dm01_->UdpMode) {
        if (hooks.sendUdpFrame)
            hooks.sendUdpFrame(QStringLiteral(":E0:00:00:00"));
        return;
    }
    SendCommand(QString::number(reader), QStringLiteral("FD"), QStringLiteral("E0"), QStringLiteral("0"),
                QStringLiteral("0"), QStringLiteral("0"), true);
}

void TfPrincipale::Synchro1Click()
{
    if (hooks.frameTextToFields)
        hooks.frameTextToFields(QStringLiteral(":E0:00:00:00"));
}

void TfPrincipale::Button9Click()
{
    ui->cbSynchro->setChecked(false);
    ui->cbVersionAuto->setChecked(false);
}

bool TfPrincipale::ConnectTcpReader(const QString& ip)
{
    Tdm01& dm = *dm01_;
    LogDebug(QStringLiteral("Connecting socket ") + ip + QStringLiteral("..."));
    dm.UdpMode = false;
    ui->eAddrIpLect->setText(ip);
    ui->eIPfixe->setText(ip);

    TcpLink& tcp = dm.tcpLink();
    if (!tcp.isIdle()) {
        dm.CloseTcp();
        QElapsedTimer t;
        t.start();
        while (!tcp.isIdle() && t.elapsed() < 2000)
            if (platform::PumpWait::wait(150, [&tcp] { return tcp.isIdle(); }) ==
                platform::PumpWait::Result::Interrupted)
                return false;
    }

    QElapsedTimer t;
    t.start();
    dm.ConnectTcp(ip);
    while (!dm.TcpConnected() && t.elapsed() < 3000) {
        const int state = dm.TcpStateNumber();
        if (state != 3)
            LogDebug(QStringLiteral(" SocketState ") + QString::number(state));
        const int left = static_cast<int>(std::min<qint64>(500, 3000 - t.elapsed()));
        if (platform::PumpWait::wait(std::max(left, 1), [&dm] { return dm.TcpConnected(); }) ==
            platform::PumpWait::Result::Interrupted)
            break;
        if (!dm.TcpConnected() && tcp.isIdle()) {
            LogDebug(QStringLiteral(" SocketStateClosed "));
            dm.CloseTcp();
            dm.ConnectTcp(ip);
        }
    }
    if (dm.TcpConnected()) {
        AddTimingRow(204, t.elapsed());
        return true;
    }
    LogDebug(QStringLiteral("*error connect socket / ") + ip + QStringLiteral(" (") +
             QString::number(dm.TcpLastError()) + QStringLiteral(")"));
    return false;
}

void TfPrincipale::DispatchReplies()
{
    if (!dispatchHost_)
        return;
    ++dispatchDepth_;
    ReplyDispatcher(*this, *dispatchHost_).DispatchReplies();
    --dispatchDepth_;
}

bool TfPrincipale::Busy() const
{
    return operationDepth_ > 0 || detecting_ || (dm01_ && dm01_->CommandBusy);
}

void TfPrincipale::AddTimingRow(int ins, qint64 ms)
{
    if (hooks.addTimingRow)
        hooks.addTimingRow(ins, ms);
}
