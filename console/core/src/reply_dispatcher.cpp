/*
 * Drains the reply queue one entry at a time and acts on each by its instruction byte, going
 * through the host for anything outside the shared DispatchState. DispatchReplies logs the queue's
 * drop lines, then takes entries off the front until the queue is empty or a handler returns
 * Leave, which keeps later replies queued for the next call. A suspended dispatch is skipped once,
 * clearing the flag. Every non-event frame sets the host's reply-ok flag, failures are reported
 * for most instructions, and replies carrying a result store their data in LastData.
 */
#include "console/reply_dispatcher.h"

#include "link/frame_codec.h"

#include <QTime>

namespace
{

// Compared with the host's scriptState and scriptStep values.
constexpr int kScrOff = 0;
constexpr int kScrWaiting = 1;
constexpr int kScrpBtl = 1;
constexpr int kScrpListage = 2;
constexpr int kScrpSynchro = 3;
constexpr int kScrpReboot = 5;

// The same link codes as the host's currentLink.
constexpr int kLinkIp = -1;
constexpr int kLinkUsb = 0;

// " (x N)" after a line that stands for N > 1 frames.
QString repeated(qint64 count)
{
    // For example, a count of 3 gives " (x 3)" and a count of 1 gives nothing.
    return count > 1 ? QStringLiteral(" (x ") + QString::number(count) + QLatin1Char(')') : QString();
}

QString hex2(int v)
{
    return BytesToHex(QByteArray(1, static_cast<char>(v)));
}

} // namespace

quint8 ReplyDispatcher::Ins(const QByteArray& r)
{
    // Byte 1 is the reader, byte 2 the instruction, byte 3 the data length, data starts at 4, and
    // the status is the byte before the last. Frames too short for a part give 0.
    return r.size() > 2 ? static_cast<quint8>(r[2]) : 0;
}
quint8 ReplyDispatcher::Reader(const QByteArray& r)
{
    return r.size() > 1 ? static_cast<quint8>(r[1]) : 0;
}

quint8 ReplyDispatcher::Status(const QByteArray& r)
{
    return r.size() >= 2 ? static_cast<quint8>(r[r.size() - 2]) : 0;
}

QByteArray ReplyDispatcher::Data(const QByteArray& r)
{
    if (r.size() < 6)
        return {};
    const int n = static_cast<quint8>(r[3]);
    // The length byte is clipped to the bytes before the last two. A 10-byte frame claiming 8
    // gives 4 bytes; a frame under 6 bytes gives none.
    return r.mid(4, std::min<qsizetype>(n, r.size() - 6));
}

void ReplyDispatcher::DispatchReplies()
{
    // The suspension lasts for one call only: nothing is taken, and the next call dispatches.
    if (s_.DispatchSuspended) {
        s_.DispatchSuspended = false;
        return;
    }
    // What the queue's bound dropped is said first, with its count.
    for (const QString& line : s_.ReplyQueue.takeDropLines())
        host_.logDebug(line);
    while (!s_.ReplyQueue.isEmpty()) {
        // Taken off before it is handled: a nested dispatch never sees it again.
        const WaitingReplies::Entry item = s_.ReplyQueue.takeFirstEntry();
        if (dispatchOne(item) == Next::Leave)
            break;
    }
    // Also cleared after a Leave, so a suspension requested while handlers ran does not outlast
    // this call.
    s_.DispatchSuspended = false;
}

ReplyDispatcher::Next ReplyDispatcher::dispatchOne(const WaitingReplies::Entry& entry)
{
    const QByteArray& item = entry.frame;
    const qint64 count = entry.count;
    const quint8 ins = Ins(item);
    const quint8 status = Status(item);
    // A status from 0x90 to 0x9F counts as success.
    const bool ok = status >= 0x90 && status <= 0x9F;
    // An event says nothing of the command sent last.
    if (!WaitingReplies::IsEvent(item))
        host_.setReplyOk(ok);
    // Status 0x71 and page reads are never reported as errors; a failed page read just stops the
    // dispatch below.
    if (!ok && status != 0x71 && static_cast<Instruction>(ins) != Instruction::ReadPage) {
        host_.showStatus(QStringLiteral("erreur: $") + hex2(status) + repeated(count));
        host_.logDebug(QStringLiteral("-erreur:") + CouplerStatusText(status) + QStringLiteral(" {") +
                       BytesToColonHex(item) + QStringLiteral("}"));
    }
    const QByteArray data = Data(item);

    switch (static_cast<Instruction>(ins)) {
    // These need no action beyond the status handling above.
    case Instruction::Reboot:
    case Instruction::Unused14:
    case Instruction::DoorStrike:
    case Instruction::Beeps:
    case Instruction::CardPresent:
    case Instruction::UnusedA4:
    case Instruction::DisplayText:
    case Instruction::DisplayFile:
    case Instruction::DisplayPicture:
    case Instruction::FirmwareData:
    case Instruction::FirmwareActivate:
        return Next::Continue;
    case Instruction::ReadCard:
        return reply11(entry);
    case Instruction::ReadPage:
        // A failed page read leaves LastData as it was and keeps the later replies queued.
        if (!ok)
            return Next::Leave;
        s_.LastData = data;
        return Next::Continue;
    case Instruction::CardInserted:
        host_.cardInserted(entry);
        return Next::Continue;
    case Instruction::CardRemoved:
        host_.cardRemoved(entry);
        return Next::Continue;
    case Instruction::FmiCounters: {
        // Data bytes 0 and 1 hold the passages in directions 1 and 2; zero counts are skipped, and
        // shorter data reports fewer directions.
        for (int dir = 0; dir < 2 && dir < data.size(); ++dir) {
            const int passages = static_cast<quint8>(data[dir]);
            if (passages == 0)
                continue;
            const QString n = QString::number(passages) + QStringLiteral("x") + repeated(count);
            host_.showStatus(QStringLiteral("FMI sens %1 :").arg(dir + 1) + n);
            host_.logDebug(QStringLiteral("-fmi sens %1 :").arg(dir + 1) + n);
        }
        return Next::Continue;
    }
    case Instruction::Barcode:
        if (!ok)
            return Next::Leave;
        host_.barcodeRead(entry);
        return Next::Continue;
    case Instruction::BluetoothId: {
        // A failed barcode or Bluetooth reply stops the dispatch.
        if (!ok)
            return Next::Leave;
        const QString line = QStringLiteral("<bluetooth, mac: ") + BytesToColonHex(data) + repeated(count);
        host_.logDebug(line);
        host_.showStatus(line);
        host_.bluetoothIdentified(entry);
        return Next::Continue;
    }
    case Instruction::EncodeCard:
        host_.logDebug(QStringLiteral("carte encodée ($") + hex2(status) + QStringLiteral(")"));
        return Next::Continue;
    case Instruction::RfInformation:
        // Logged only for reader type 0, but the data is kept for every type.
        if (s_.ReaderType == 0)
            host_.logDebug(QStringLiteral("-infos rf : ") + BytesToColonHex(data));
        s_.LastData = data;
        return Next::Continue;
    case Instruction::BootLoader:
        reply35(ok);
        return Next::Continue;
    case Instruction::Listing:
    case Instruction::ListingFmi:
        return replyListing(item, ok);
    case Instruction::WriteCard:
        // Writes acknowledged by another reader are none of the test's.
        if (!host_.fromReaderInUse(entry.source))
            return Next::Continue;
        // Each write a test counts, also those an entry stands for.
        for (qint64 i = 0; i < count; ++i) {
            if (s_.TestsRemaining < 1) {
                host_.testsEnded();
                break;
            }
            --s_.TestsRemaining;
            host_.testWriteAcknowledged();
        }
        return Next::Continue;
    case Instruction::ToAntenna:
        // Not decoded here, but a good reply's data is what the forwarded
        // command read.
        if (ok)
            s_.LastData = data;
        host_.logDebug(QStringLiteral("-**** Données non gérées. ****   INS = $") + hex2(ins));
        return Next::Continue;
    case Instruction::WriteClock:
    case Instruction::Echo:
        s_.LastData = data;
        return Next::Continue;
    case Instruction::WritePage:
        if (!ok)
            host_.showStatus(QStringLiteral("Erreur écriture configuration"));
        return Next::Continue;
    case Instruction::SetReaderNumber:
        // A failed numbering stops the dispatch without logging.
        if (!ok)
            return Next::Leave;
        host_.logDebug(QStringLiteral("-Numérotation lecteur ") + BytesToColonHex(data));
        return Next::Continue;
    case Instruction::Synchronise:
        replyE0(status, ok);
        return Next::Continue;
    default:
        host_.logDebug(QStringLiteral("-**** Données non gérées. ****   INS = $") + hex2(ins));
        return Next::Continue;
    }
}

ReplyDispatcher::Next ReplyDispatcher::reply11(const WaitingReplies::Entry& entry)
{
    // LastData is set before the source check, so any reader's read result is kept.
    const QByteArray data = Data(entry.frame);
    // The bytes read are the command's result for its sender.
    s_.LastData = data;
    if (!host_.fromReaderInUse(entry.source))
        return Next::Continue;
    // Once no tests remain, the read ends them and dispatch goes on. Otherwise the data is
    // compared and dispatch stops, leaving the rest queued.
    if (s_.TestsRemaining < 1) {
        host_.testsEnded();
        return Next::Continue;
    }
    --s_.TestsRemaining;
    host_.testCompare(data);
    return Next::Leave;
}

void ReplyDispatcher::reply35(bool ok)
{
    // The script position is logged only while a script runs.
    if (host_.scriptState() > kScrOff)
        host_.logDebug(QStringLiteral("$35 ") + host_.scriptPosition());
    if (!ok) {
        host_.logDebug(QStringLiteral("-bootloader erreur "));
        return;
    }
    // Unless the number field holds 129, a good bootloader reply clears the USB-reader-present
    // flag before scanning restarts.
    if (host_.readerNumberField() != 129 && host_.usbReaderPresent())
        host_.setUsbReaderPresent(false);
    host_.logDebug(QStringLiteral("-mode bootloader"));
    host_.startTimerScan();
    host_.logDebug(QStringLiteral("- hid autoscan activated -2"));
}

ReplyDispatcher::Next ReplyDispatcher::replyListing(const QByteArray& item, bool ok)
{
    const quint8 ins = Ins(item);
    // Logged even for a failed listing, which then stops the dispatch.
    host_.logDebug(QStringLiteral("$") + hex2(ins) + QStringLiteral(" ") + host_.scriptPosition());
    if (!ok)
        return Next::Leave;
    host_.stopTimerScan();
    host_.delay(10);
    const bool fmi = static_cast<Instruction>(ins) == Instruction::ListingFmi;
    // The FMI box follows which listing instruction answered.
    host_.setFmiChecked(fmi);

    const int link = host_.currentLink();
    const int number = Reader(item);
    const bool scriptOff = host_.scriptState() == kScrOff;
    // Entries are added only when no script runs and no listing check is on; link -2 adds nothing.
    if (scriptOff && !host_.listingCheck()) {
        if (link == kLinkIp) {
            const QString address = host_.tcpAddress();
            host_.addReaderEntry(QStringLiteral("Q6/7 IP"), link, number, fmi, false, address);
            host_.logDebug(QStringLiteral("+ ip ") + address);
        } else if (link > 0) {
            host_.addReaderEntry(QStringLiteral("Q6/7"), link, number, fmi, false, QString());
            host_.logDebug(QStringLiteral("+ com") + QString::number(link));
        } else if (link == kLinkUsb) {
            const bool mini = s_.VersionText.toLower().contains(QLatin1String("mini"));
            const QString name = mini ? QStringLiteral("mini") : QStringLiteral("Q6/7");
            host_.addReaderEntry(name, link, number, fmi, mini, QString());
            host_.logDebug(name);
        }
    }
    // The status line shows the time, the link and the reader number; link -2 gets no link text.
    if (host_.listingCheck() || host_.scriptStep() == kScrpListage) {
        QString where;
        if (link == kLinkIp)
            where = QStringLiteral("->ip, lecteur n°");
        else if (link > 0)
            where = QStringLiteral("->com ") + QString::number(link) + QStringLiteral(", lecteur n°");
        else if (link == kLinkUsb)
            where = QStringLiteral("->usb, lecteur n°");
        host_.showStatus(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + where +
                         QString::number(number));
    }
    const int step = host_.scriptStep();
    // This only logs; no script or timer state is changed here.
    if (!scriptOff && (step == kScrpBtl || step == kScrpListage || step == kScrpReboot) &&
        ((host_.usbReaderPresent() && host_.readerNumberField() != 129) ||
         host_.readerNumberField() == host_.currentReaderNumber())) {
        host_.logDebug(QStringLiteral("- com autoscan desactivated -1"));
        host_.logDebug(QStringLiteral("-script:ok SCRP_BTL/SCRP_LISTAGE/2/SCRP_REBOOT"));
    }
    if (host_.listingCheck()) {
        host_.logDebug(QStringLiteral("-Listage OK, synchro..."));
        // A listing check goes on to a resynchronisation.
        host_.startTimerReSynch();
    }
    return Next::Continue;
}

void ReplyDispatcher::replyE0(quint8 status, bool ok)
{
    if (ok) {
        // Any success resets the failure count; outside the waiting script state it may read the
        // version, over UDP or not as the host's mode says.
        s_.SynchroFailures = 0;
        host_.logDebug(QStringLiteral("-Synchro OK"));
        if (host_.scriptState() != kScrWaiting) {
            if (host_.versionAuto())
                host_.readVersion(host_.udpMode());
        } else if (host_.scriptStep() == kScrpSynchro) {
            host_.logDebug(QStringLiteral("-script:ok SCRP_SYNCHRO/SCRP_SYNCHRO2"));
        }
        return;
    }
    const QString text = CouplerStatusText(status);
    // Failures with a count of 0, 1 or 2 retry through the timer. The fourth resets the count and
    // asks, and answering yes turns resynchro auto off.
    if (s_.SynchroFailures < 3) {
        ++s_.SynchroFailures;
        host_.logDebug(QStringLiteral("-Erreur synchro (") + text + QStringLiteral("), resynchro..."));
        host_.startTimerReSynch();
        return;
    }
    s_.SynchroFailures = 0;
    host_.showStatus(QStringLiteral("Impossible de synchroniser"));
    host_.logDebug(QStringLiteral("-Erreur synchro (") + text + QStringLiteral(")"));
    const bool yes =
        host_.ask(QStringLiteral("Impossible de synchroniser, désactiver la synchro pour ce lecteur ?"));
    host_.setResynchroAuto(!yes);
}
