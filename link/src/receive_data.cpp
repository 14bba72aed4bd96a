// Receive routine: every link hands its bytes here.
#include "link/tdm01.h"

#include "link/frame_codec.h"
#include "link/scrambling.h"

#include "source_framing.h"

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

QByteArray Tdm01::RxBuffer() const
{
    QByteArray all;
    framings_->forEach([&all](const SourceFraming& f) { all += f.view().sliced(f.pos); });
    return all;
}

QByteArray Tdm01::RxBuffer(const QObject* source) const
{
    const SourceFraming* f = framings_->find(source);
    return f ? f->view().sliced(f->pos).toByteArray() : QByteArray();
}

void Tdm01::ClearRxBuffer()
{
    // A frame of the link before waits out its pause: it must not end the
    // wait of the link that starts now.
    framings_->forEach([](SourceFraming& f) { f.clear(); });
    framings_->paused.reset();
}

void Tdm01::ClearRxBuffer(const QObject* source)
{
    SourceFraming* f = framings_->find(source);
    if (!f)
        return;
    f->clear();
    if (framings_->paused.get() == f)
        framings_->paused.reset();
}

void Tdm01::TakeLastWords(Link& link)
{
    finishPausedFrame();
    // Taken as inside a pause: no frame waits out one of its own.
    ++pausing_;
    link.takeArrived();
    --pausing_;
}

void Tdm01::ReceiveFrom(const QObject* source, const QByteArray& chunk, bool moreInHand)
{
    if (console_.option(ConsolePort::Option::LogDev2))
        console_.logDebug(QStringLiteral(" |") + loggedBytes(chunk) + QStringLiteral("|"));
    SourceFraming& f = framings_->of(source);
    // Byte by byte (a serial line at low speed) the single-byte append is
    // the cheap one; room for a whole frame is kept between frames.
    if (chunk.size() != 1) {
        f.buffer.append(chunk.constData(), size_t(chunk.size()));
    } else {
        const auto b = static_cast<quint8>(chunk.front());
        f.buffer.push_back(chunk.front());
        // Inside a frame scanned so far whose length is known, a byte that is
        // neither a start nor an escape and does not reach that length only
        // extends it.
        if (!framings_->paused && f.examining == 0 && f.scanned > 0 && f.pos + f.scanned + 1 == f.size() &&
            b != kFrameStart && b != kFrameEscape && f.plainCount >= 4 &&
            f.plainCount + 1 < qsizetype(quint8(f.plain[3])) + 6) {
            f.plain.push_back(chunk.front());
            ++f.plainCount;
            ++f.scanned;
            ++rxExamined_;
            return;
        }
    }
    // Held while frames are handled: a handler may see its source go.
    const std::shared_ptr<SourceFraming> held = f.shared_from_this();
    // Bytes after a frame that waits out its pause: that frame comes first.
    finishPausedFrame();
    // An examination at work takes these bytes in its turn.
    if (f.examining > 0)
        return;
    processBuffer(f, moreInHand);
}

void Tdm01::finishPausedFrame()
{
    const std::shared_ptr<SourceFraming> f = std::move(framings_->paused);
    framings_->paused.reset();
    if (!f || !f->paused)
        return;
    const SourceFraming::Paused frame = f->takePaused();
    finishFrame(frame.raw, frame.data, f->source);
}

void Tdm01::processBuffer(SourceFraming& f, bool moreInHand)
{
    // Examined from f.pos on; the bytes before it are done with and go at
    // the end, in one move, so the work stays linear in the bytes received.
    ++f.examining;
    ++f.active;
    bool restarted = false;
    // Frames dropped one after the other give one log line.
    qsizetype dropFrom = -1;
    auto dropUpTo = [&](qsizetype end) {
        if (dropFrom < 0)
            dropFrom = f.pos;
        f.pos = end;
        f.resetScan();
    };
    auto logDrops = [&] {
        if (dropFrom < 0)
            return;
        if (console_.option(ConsolePort::Option::LogInOut))
            console_.logDebug(QStringLiteral("- FLUSH - ") + loggedUnescaped(f.view().sliced(dropFrom)));
        dropFrom = -1;
    };

    while (f.pending() >= kMinExamined) {
        const qsizetype pos = f.pos;
        if (quint8(f.buffer[size_t(pos)]) != kFrameStart) {
            // Only the very first byte can be anything else. What comes before
            // the next start byte goes: a reply glued behind junk is kept.
            const size_t found = f.buffer.find(static_cast<char>(kFrameStart), size_t(pos + 1));
            const qsizetype end = found == std::string::npos ? f.size() : qsizetype(found);
            rxExamined_ += quint64(end - pos);
            console_.logDebug(QStringLiteral("-erreur reception : ") +
                              loggedBytes(f.view().sliced(pos, end - pos).toByteArray()));
            f.pos = end;
            f.resetScan();
            continue;
        }
        if (f.scanned == 0 && quint8(f.buffer[size_t(pos + 1)]) == kFrameStart) {
            ++rxExamined_;
            dropUpTo(pos + 1); // a lone start byte
            continue;
        }
        bool broken = false;
        const qsizetype next = f.scanFrame(broken, rxExamined_);
        const qsizetype whole = f.plainCount >= 4 ? qsizetype(quint8(f.plain[3])) + 6 : -1;
        qsizetype end = next;
        if (next < 0) {
            // Up to the end of what came so far.
            const bool escapeOpen = pos + f.scanned == f.size() - 1;
            const qsizetype count = f.plainCount + (escapeOpen ? 1 : 0);
            if (whole < 0 || count < whole || (escapeOpen && count == whole))
                break; // wait for the rest
            end = f.size();
            if (count > whole) {
                dropUpTo(end); // longer than announced
                continue;
            }
        } else if (broken || f.plainCount != whole) {
            // Shorter or longer than announced, and the next frame starts:
            // it cannot be completed any more.
            dropUpTo(next);
            continue;
        }

        logDrops();
        const QByteArray raw = f.view().sliced(pos, end - pos).toByteArray();
        const QByteArray data(f.plain.data(), qsizetype(f.plain.size()));
        // Consumed before it is handled: what comes during its pause is
        // examined from its end on.
        f.pos = end;
        f.resetScan();
        restarted = true;
        --f.examining;
        // Bytes in hand behind it end its pause at once, as bytes that come
        // during the pause do: a read of many frames is not handled one
        // pause after the other. Every so many frames one pauses all the
        // same, so that the event loop has its turn within a long read.
        const bool inHand = f.pos < f.size() || moreInHand;
        handleFrame(f, raw, data, inHand && unpausedFrames_ < kFramesPerTurn);
        ++f.examining;
    }
    logDrops();
    --f.examining;
    --f.active;

    if (f.examining == 0 && f.pos > 0) {
        // All of it handled (the common case): its room stays for the next.
        if (f.pos == f.size())
            f.buffer.clear();
        else
            f.buffer.erase(0, size_t(f.pos));
        f.pos = 0;
        restarted = true;
    }
    // A partial frame goes if the reply time-out passes before its end. The
    // timer is not stopped between frames: it only looks at the age then.
    if (f.pending() == 0) {
        f.partialSinceMs = -1;
    } else {
        const bool fresh = restarted || f.partialSinceMs < 0;
        if (fresh || !f.partialTimer.isActive()) {
            const qint64 now = framings_->nowMs();
            if (fresh)
                f.partialSinceMs = now;
            if (!f.partialTimer.isActive())
                f.partialTimer.start(
                    int(std::max<qint64>(1, sink_->replyTimeoutMs() - (now - f.partialSinceMs))));
        }
    }
}

void Tdm01::dropStalePartialFrame(SourceFraming& f)
{
    // While its examination is on the stack (its frame's pause included)
    // the rest is frames not examined yet, not a partial one: the
    // examination re-arms the timer when it ends.
    if (f.active > 0 || f.pending() == 0 || f.partialSinceMs < 0)
        return;
    // Younger than the time-out (it began after the timer did): looked at again.
    const qint64 age = framings_->nowMs() - f.partialSinceMs;
    const int timeoutMs = std::max(1, sink_->replyTimeoutMs());
    if (age < timeoutMs) {
        f.partialTimer.start(int(timeoutMs - age));
        return;
    }
    const QByteArray rest = f.view().sliced(f.pos).toByteArray();
    if (byteAt(rest, 0) != kFrameStart)
        console_.logDebug(QStringLiteral("-erreur reception : ") + loggedBytes(rest));
    else if (console_.option(ConsolePort::Option::LogInOut))
        console_.logDebug(QStringLiteral("- FLUSH - ") + loggedUnescaped(rest));
    f.buffer.clear();
    f.pos = 0;
    f.partialSinceMs = -1;
    f.resetScan();
}

void Tdm01::handleFrame(SourceFraming& f, const QByteArray& raw, const QByteArray& data, bool followed)
{
    sink_->frameArrived();
    if (pausing_ > 0 || followed) {
        // Bytes that came during another frame's pause: the event loop has
        // its turn there already. Bytes behind it: the frame's pause would
        // only hold them up.
        if (pausing_ == 0)
            ++unpausedFrames_;
        finishFrame(raw, data, f.source);
        return;
    }
    unpausedFrames_ = 0;
    f.paused = true;
    f.pausedRaw = raw;
    f.pausedData = data;
    framings_->paused = f.shared_from_this();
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

    // A server reader's frame names the reader only when it answers a
    // command in flight on that connection.
    if (servers_.frameNamesReader(source, byteAt(data, 2)))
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
        emit replyQueued(data, source);
}
