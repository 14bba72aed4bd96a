// Receive routine: every link hands its bytes here.
#include "link/tdm01.h"

#include "link/frame_codec.h"
#include "link/scrambling.h"

namespace
{

constexpr int kFramePauseMs = 10;
constexpr quint8 kStatusLostSession = 0x53;
constexpr quint8 kInsPassageCounters = 0x18;

quint8 byteAt(const QByteArray& b, qsizetype i)
{
    return static_cast<quint8>(b[i]);
}

// Number of raw (escaped) bytes that unescape to the first `count` bytes, or
// -1 when the raw buffer does not hold that many.
qsizetype rawLengthOf(const QByteArray& raw, qsizetype count)
{
    qsizetype i = 0;
    for (qsizetype n = 0; n < count; ++n) {
        if (i >= raw.size())
            return -1;
        i += (byteAt(raw, i) == kFrameEscape && i + 1 < raw.size()) ? 2 : 1;
    }
    return i;
}

} // namespace

void Tdm01::ClearRxBuffer()
{
    rxBuffer_.clear();
    held_.clear();
}

void Tdm01::ReceiveData(const QByteArray& chunk)
{
    if (console_.option(ConsolePort::Option::LogDev2))
        console_.logDebug(QStringLiteral(" |") + BytesToColonHex(chunk) + QStringLiteral("|"));
    if (inFrame_) {
        // A frame is being handled and its pause let this chunk in: keep it
        // for when that frame is done.
        held_.append(chunk);
        return;
    }
    rxBuffer_.append(chunk);
    processBuffer();
}

void Tdm01::processBuffer()
{
    while (true) {
        if (rxBuffer_.size() < 6)
            return;
        QByteArray data = UnescapeFrame(rxBuffer_);
        const bool escapeOpen = byteAt(rxBuffer_, rxBuffer_.size() - 1) == kFrameEscape;
        if (escapeOpen && byteAt(data, 0) == kFrameStart && data.size() <= qsizetype(byteAt(data, 3)) + 6)
            return; // the frame's last escape pair is not complete yet
        if (byteAt(data, 0) != kFrameStart) {
            console_.logDebug(QStringLiteral("-erreur reception : ") + BytesToColonHex(rxBuffer_));
            rxBuffer_.clear();
            return;
        }
        const qsizetype whole = qsizetype(byteAt(data, 3)) + 6;
        if (data.size() < whole)
            return;
        QByteArray raw = rxBuffer_;
        if (data.size() > whole) {
            const qsizetype rawEnd = rawLengthOf(rxBuffer_, whole);
            if (byteAt(rxBuffer_, rawEnd) != kFrameStart) {
                // Really longer than announced.
                if (console_.option(ConsolePort::Option::LogInOut))
                    console_.logDebug(QStringLiteral("- FLUSH - ") + BytesToColonHex(data));
                const qsizetype next = rxBuffer_.indexOf(char(kFrameStart), 1);
                if (next < 0)
                    rxBuffer_.clear();
                else
                    rxBuffer_.remove(0, next);
                return;
            }
            // The next frame follows: handle this one, keep the rest.
            raw = rxBuffer_.left(rawEnd);
            data.truncate(whole);
        }

        inFrame_ = true;
        handleFrame(raw, data);
        inFrame_ = false;
        // What was kept after the frame, then what came meanwhile.
        rxBuffer_ = rxBuffer_.mid(raw.size()) + held_;
        held_.clear();
    }
}

void Tdm01::handleFrame(const QByteArray& raw, QByteArray data)
{
    const int n = byteAt(data, 3);
    TimerTimeOut.stop();
    console_.delay(kFramePauseMs);

    ++SessionCounter;
    SessionCounterCopy = SessionCounter;
    if (console_.option(ConsolePort::Option::LogDev1))
        console_.logDebug(QStringLiteral("-<") + BytesToColonHex(data) + QStringLiteral(" #") +
                          QString::number(SessionCounter));

    const QByteArray rebuilt = BuildFrame(data.mid(1, data.size() - 2));
    if (rebuilt != raw) {
        console_.logDebug(QStringLiteral("-<ccmd<") + BytesToColonHex(raw));
        console_.logDebug(QStringLiteral("-<strame+chk<") + BytesToColonHex(rebuilt));
        console_.logDebug(QStringLiteral("---- ERREUR CHECKSUM ---"));
        ReplyDone = true;
        return;
    }

    const int reader = byteAt(data, 1);
    if (console_.readerNumber() != reader && !console_.firmwareFileChosen())
        console_.setReaderNumber(reader);

    ReplyDone = true;
    LastStatus = byteAt(data, n + 4);

    bool queue = true;
    if (LastStatus == kStatusLostSession) {
        console_.logDebug(QStringLiteral("-Erreur de synchro (lecteur)"));
        TimerReSynch.start();
        queue = false;
    } else if (console_.option(ConsolePort::Option::ResynchroAuto) && n > 0 &&
               byteAt(data, 2) != kInsPassageCounters) {
        if (UnsecureReply(data, SessionCounter, Key)) {
            data[3] = static_cast<char>(data.size() - 6);
        } else {
            console_.logDebug(QStringLiteral(">*>Erreur de synchro (pc)"));
            TimerReSynch.start();
            queue = false;
        }
    }
    if (console_.option(ConsolePort::Option::LogInOut))
        console_.logDebug(QStringLiteral("<< ") + BytesToColonHex(data));
    if (queue)
        console_.queueReply(data);
}
