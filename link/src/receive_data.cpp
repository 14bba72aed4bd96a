// Receive routine: every link hands its bytes here.
#include "link/tdm01.h"

#include "link/frame_codec.h"
#include "link/scrambling.h"

#include <utility>

namespace
{

constexpr int kFramePauseMs = 10;
// Frames in hand handled one after the other before one pauses all the same.
constexpr int kFramesPerTurn = 256;
constexpr quint8 kStatusLostSession = 0x53;
constexpr quint8 kInsPassageCounters = 0x18;
// Fewer bytes than this are never examined.
constexpr qsizetype kMinExamined = 6;
// Longest reply frame, unescaped: FD reader ins n data(255) status checksum.
constexpr qsizetype kMaxPlainFrame = 255 + 6;
// A logged buffer shows this many bytes at most, then its size.
constexpr qsizetype kLoggedBytes = 64;

quint8 byteAt(const QByteArray& b, qsizetype i)
{
    return static_cast<quint8>(b[i]);
}

QString sizeNote(qsizetype size)
{
    return QStringLiteral(" ...(") + QString::number(size) + QStringLiteral(" octets)");
}

// Colon hex of at most the first kLoggedBytes bytes, then the size when cut.
QString loggedBytes(const QByteArray& bytes)
{
    if (bytes.size() <= kLoggedBytes)
        return BytesToColonHex(bytes);
    return BytesToColonHex(bytes.left(kLoggedBytes)) + sizeNote(bytes.size());
}

// The same for the unescaped form of raw bytes; the size is the raw one.
QString loggedUnescaped(QByteArrayView raw)
{
    // Each unescaped byte takes at most two raw ones.
    const qsizetype take = std::min<qsizetype>(raw.size(), 2 * kLoggedBytes + 1);
    const QByteArray head = UnescapeFrame(raw.first(take).toByteArray());
    if (head.size() <= kLoggedBytes && take == raw.size())
        return BytesToColonHex(head);
    return BytesToColonHex(head.left(kLoggedBytes)) + sizeNote(raw.size());
}

} // namespace

void Tdm01::ClearRxBuffer()
{
    rxBuffer_.clear();
    rxPos_ = 0;
    resetFrameScan();
    // A frame of the link before waits out its pause: it must not end the
    // wait of the link that starts now.
    pausedPending_ = false;
    pausedRaw_.clear();
    pausedData_.clear();
    pausedSource_ = nullptr;
    sources_.clear();
    partialTimer_.stop();
}

void Tdm01::markSource(const QObject* source)
{
    const QObject* last = sources_.isEmpty() ? nullptr : sources_.last().source;
    if (source == last)
        return;
    if (!sources_.isEmpty() && sources_.last().at == rxBuffer_.size())
        sources_.last().source = source;
    else
        sources_.append({rxBuffer_.size(), source});
}

const QObject* Tdm01::sourceAt(qsizetype at) const
{
    const QObject* source = nullptr;
    for (const SourceMark& m : sources_) {
        if (m.at > at)
            break;
        source = m.source;
    }
    return source;
}

void Tdm01::dropSources(qsizetype n)
{
    // The mark in force at n stays, from 0.
    qsizetype keep = 0;
    while (keep + 1 < sources_.size() && sources_.at(keep + 1).at <= n)
        ++keep;
    sources_.remove(0, keep);
    for (SourceMark& m : sources_)
        m.at = std::max<qsizetype>(0, m.at - n);
}

void Tdm01::TakeLastWords(Link& link)
{
    finishPausedFrame();
    // Taken as inside a pause: no frame waits out one of its own.
    ++pausing_;
    link.takeArrived();
    --pausing_;
}

void Tdm01::ReceiveFrom(const QObject* source, const QByteArray& chunk)
{
    if (console_.option(ConsolePort::Option::LogDev2))
        console_.logDebug(QStringLiteral(" |") + loggedBytes(chunk) + QStringLiteral("|"));
    markSource(source);
    // Byte by byte (a serial line at low speed) the single-byte append is
    // the cheap one; room for a whole frame is kept between frames.
    if (chunk.size() != 1) {
        rxBuffer_.append(chunk);
    } else {
        const auto b = static_cast<quint8>(chunk.front());
        rxBuffer_.append(chunk.front());
        // Inside a frame scanned so far whose length is known, a byte that is
        // neither a start nor an escape and does not reach that length only
        // extends it.
        if (!pausedPending_ && examining_ == 0 && scanned_ > 0 && rxPos_ + scanned_ + 1 == rxBuffer_.size() &&
            b != kFrameStart && b != kFrameEscape && plainCount_ >= 4 &&
            plainCount_ + 1 < qsizetype(byteAt(plain_, 3)) + 6) {
            plain_.append(chunk.front());
            ++plainCount_;
            ++scanned_;
            ++rxExamined_;
            return;
        }
    }
    // Bytes after a frame that waits out its pause: that frame comes first.
    finishPausedFrame();
    // An examination at work takes these bytes in its turn.
    if (examining_ > 0)
        return;
    processBuffer();
}

void Tdm01::finishPausedFrame()
{
    if (!pausedPending_)
        return;
    pausedPending_ = false;
    const QByteArray raw = std::exchange(pausedRaw_, {});
    finishFrame(raw, std::exchange(pausedData_, {}), std::exchange(pausedSource_, nullptr));
}

void Tdm01::resetFrameScan()
{
    plain_.resize(0); // keeps its room
    plainCount_ = 0;
    scanned_ = 0;
}

qsizetype Tdm01::scanFrame(qsizetype at, bool& broken)
{
    // A start byte never travels escaped, so the frame that starts at `at`
    // ends at the latest where the next one starts.
    const char* raw = rxBuffer_.constData();
    const qsizetype size = rxBuffer_.size();
    auto keep = [this](quint8 b) {
        if (plain_.size() <= kMaxPlainFrame)
            plain_.append(static_cast<char>(b));
        ++plainCount_;
    };
    if (scanned_ == 0) {
        keep(kFrameStart);
        scanned_ = 1;
    }
    const qsizetype from = at + scanned_;
    qsizetype i = from;
    while (i < size) {
        const auto b = static_cast<quint8>(raw[i]);
        if (b == kFrameStart)
            break;
        if (b == kFrameEscape) {
            if (i + 1 >= size)
                break; // the pair is not complete yet
            const auto k = static_cast<quint8>(raw[i + 1]);
            if (k == kFrameStart) {
                // An escape cut short by the next frame: this one is broken.
                broken = true;
                ++i;
                break;
            }
            keep(static_cast<quint8>(kFrameEscape + k));
            i += 2;
        } else {
            keep(b);
            ++i;
        }
    }
    rxExamined_ += quint64(i - from);
    scanned_ = i - at;
    return i < size && static_cast<quint8>(raw[i]) == kFrameStart ? i : -1;
}

void Tdm01::processBuffer()
{
    // Examined from rxPos_ on; the bytes before it are done with and go at
    // the end, in one move, so the work stays linear in the bytes received.
    ++examining_;
    bool restarted = false;
    // Frames dropped one after the other give one log line.
    qsizetype dropFrom = -1;
    auto dropUpTo = [&](qsizetype end) {
        if (dropFrom < 0)
            dropFrom = rxPos_;
        rxPos_ = end;
        resetFrameScan();
    };
    auto logDrops = [&] {
        if (dropFrom < 0)
            return;
        if (console_.option(ConsolePort::Option::LogInOut))
            console_.logDebug(QStringLiteral("- FLUSH - ") +
                              loggedUnescaped(QByteArrayView(rxBuffer_).sliced(dropFrom)));
        dropFrom = -1;
    };

    while (rxBuffer_.size() - rxPos_ >= kMinExamined) {
        const qsizetype pos = rxPos_;
        if (byteAt(rxBuffer_, pos) != kFrameStart) {
            // Only the very first byte can be anything else. What comes before
            // the next start byte goes: a reply glued behind junk is kept.
            const qsizetype next = rxBuffer_.indexOf(static_cast<char>(kFrameStart), pos + 1);
            const qsizetype end = next < 0 ? rxBuffer_.size() : next;
            rxExamined_ += quint64(end - pos);
            console_.logDebug(QStringLiteral("-erreur reception : ") +
                              loggedBytes(rxBuffer_.mid(pos, end - pos)));
            rxPos_ = end;
            resetFrameScan();
            continue;
        }
        if (scanned_ == 0 && byteAt(rxBuffer_, pos + 1) == kFrameStart) {
            ++rxExamined_;
            dropUpTo(pos + 1); // a lone start byte
            continue;
        }
        bool broken = false;
        const qsizetype next = scanFrame(pos, broken);
        const qsizetype whole = plainCount_ >= 4 ? qsizetype(byteAt(plain_, 3)) + 6 : -1;
        qsizetype end = next;
        if (next < 0) {
            // Up to the end of what came so far.
            const bool escapeOpen = pos + scanned_ == rxBuffer_.size() - 1;
            const qsizetype count = plainCount_ + (escapeOpen ? 1 : 0);
            if (whole < 0 || count < whole || (escapeOpen && count == whole))
                break; // wait for the rest
            end = rxBuffer_.size();
            if (count > whole) {
                dropUpTo(end); // longer than announced
                continue;
            }
        } else if (broken || plainCount_ != whole) {
            // Shorter or longer than announced, and the next frame starts:
            // it cannot be completed any more.
            dropUpTo(next);
            continue;
        }

        logDrops();
        const QByteArray raw = rxBuffer_.mid(pos, end - pos);
        const QByteArray data = plain_;
        const QObject* source = sourceAt(pos);
        // Consumed before it is handled: what comes during its pause is
        // examined from its end on.
        rxPos_ = end;
        resetFrameScan();
        restarted = true;
        --examining_;
        // Bytes in hand behind it end its pause at once, as bytes that come
        // during the pause do: a read of many frames is not handled one
        // pause after the other. Every so many frames one pauses all the
        // same, so that the event loop has its turn within a long read.
        handleFrame(raw, data, source, rxPos_ < rxBuffer_.size() && unpausedFrames_ < kFramesPerTurn);
        ++examining_;
    }
    logDrops();
    --examining_;

    if (examining_ == 0 && rxPos_ > 0) {
        dropSources(rxPos_);
        rxBuffer_.remove(0, rxPos_);
        rxPos_ = 0;
        restarted = true;
    }
    // A partial frame goes if the reply time-out passes before its end.
    if (rxBuffer_.size() == rxPos_)
        partialTimer_.stop();
    else if (restarted || !partialTimer_.isActive())
        partialTimer_.start(std::max(1, sink_->replyTimeoutMs()));
}

void Tdm01::dropStalePartialFrame()
{
    // During a frame's pause the rest is frames not examined yet, not a
    // partial one: the examination re-arms the timer when it ends.
    if (examining_ > 0 || pausing_ > 0 || rxBuffer_.size() == rxPos_)
        return;
    const QByteArray rest = rxBuffer_.sliced(rxPos_);
    if (byteAt(rest, 0) != kFrameStart)
        console_.logDebug(QStringLiteral("-erreur reception : ") + loggedBytes(rest));
    else if (console_.option(ConsolePort::Option::LogInOut))
        console_.logDebug(QStringLiteral("- FLUSH - ") + loggedUnescaped(rest));
    rxBuffer_.clear();
    sources_.clear();
    rxPos_ = 0;
    resetFrameScan();
}

void Tdm01::handleFrame(const QByteArray& raw, const QByteArray& data, const QObject* source, bool followed)
{
    sink_->frameArrived();
    if (pausing_ > 0 || followed) {
        // Bytes that came during another frame's pause: the event loop has
        // its turn there already. Bytes behind it: the frame's pause would
        // only hold them up.
        if (pausing_ == 0)
            ++unpausedFrames_;
        finishFrame(raw, data, source);
        return;
    }
    unpausedFrames_ = 0;
    pausedPending_ = true;
    pausedRaw_ = raw;
    pausedData_ = data;
    pausedSource_ = source;
    ++pausing_;
    pause_->wait(kFramePauseMs);
    --pausing_;
    // Unless bytes after it finished it already, or a new link dropped it.
    finishPausedFrame();
}

void Tdm01::finishFrame(const QByteArray& raw, QByteArray data, const QObject* source)
{
    const int n = byteAt(data, 3);
    ReplyFrame frame;
    frame.source = source;
    const ReplySink::FrameCount count = sink_->countFrame(source);
    frame.session = count.session;
    frame.counted = count.counted;
    frame.reader = byteAt(data, 1);
    frame.data = data;
    if (console_.option(ConsolePort::Option::LogDev1))
        console_.logDebug(QStringLiteral("-<") + BytesToColonHex(data) + QStringLiteral(" #") +
                          QString::number(frame.session));

    const QByteArray rebuilt = BuildFrame(data.mid(1, data.size() - 2));
    if (rebuilt != raw) {
        console_.logDebug(QStringLiteral("-<ccmd<") + loggedBytes(raw));
        console_.logDebug(QStringLiteral("-<strame+chk<") + loggedBytes(rebuilt));
        console_.logDebug(QStringLiteral("---- ERREUR CHECKSUM ---"));
        sink_->frameChecked(frame);
        return;
    }

    // A server reader's frame names the reader only when it answers the
    // command sent to that connection.
    if (servers_.frameNamesReader())
        emit replyReaderNumber(frame.reader);

    frame.checksumOk = true;
    frame.status = byteAt(data, n + 4);
    sink_->frameChecked(frame);

    bool queue = true;
    if (frame.status == kStatusLostSession) {
        console_.logDebug(QStringLiteral("-Erreur de synchro (lecteur)"));
        // A frame outside the reader's session does not resynchronise it.
        if (frame.counted)
            resynch_.startResynchronisation();
        queue = false;
    } else if (console_.option(ConsolePort::Option::ResynchroAuto) && n > 0 &&
               byteAt(data, 2) != kInsPassageCounters) {
        if (UnsecureReply(data, frame.session, Key)) {
            data[3] = static_cast<char>(data.size() - 6);
        } else {
            console_.logDebug(QStringLiteral(">*>Erreur de synchro (pc)"));
            if (frame.counted)
                resynch_.startResynchronisation();
            queue = false;
        }
    }
    if (console_.option(ConsolePort::Option::LogInOut))
        console_.logDebug(QStringLiteral("<< ") + BytesToColonHex(data));
    if (queue)
        emit replyQueued(data);
}
