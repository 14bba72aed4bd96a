/*
 * Splits a link's byte stream, arriving in any pieces, into unescaped command frames. feed drops
 * bytes before a start byte and restarts on each new start byte. It holds back a trailing escape
 * byte until its pair comes, and takes a frame once its unescaped length reaches 7 plus P3 (byte
 * 5). flushIdle, for quiet time, takes a pending frame only if its checksum is right. Dropped
 * bytes are reported through the notes callback.
 */
#include "readersim/command_stream.h"

#include "link/frame_codec.h"

namespace readersim
{

namespace
{

quint8 at(const QByteArray& b, qsizetype i)
{
    return static_cast<quint8>(b[i]);
}

bool checksumRight(const QByteArray& frame)
{
    // The checksum covers everything between the start byte and the last byte.
    return frame.size() >= 7 && FrameChecksum(frame.mid(1, frame.size() - 2)) == at(frame, frame.size() - 1);
}

} // namespace

void CommandStream::note(const QString& text) const
{
    if (notes_)
        notes_(text);
}

QList<QByteArray> CommandStream::feed(const QByteArray& chunk)
{
    QList<QByteArray> frames;
    QByteArray garbage;
    for (char c : chunk) {
        const auto b = static_cast<quint8>(c);
        if (pending_.isEmpty()) {
            if (b == kFrameStart)
                pending_.append(c);
            else
                garbage.append(c);
            continue;
        }
        if (b == kFrameStart) {
            note(QStringLiteral("unfinished frame dropped %1").arg(BytesToColonHex(pending_)));
            pending_ = QByteArray(1, c);
            continue;
        }
        pending_.append(c);
        // The last byte may open an escape pair; wait for its second byte.
        if (b == kFrameEscape) {
            qsizetype escapes = 0;
            // An odd run of trailing escape bytes means the last one still waits for its pair.
            for (qsizetype i = pending_.size() - 1; i > 0 && at(pending_, i) == kFrameEscape; --i)
                ++escapes;
            if (escapes % 2 == 1)
                continue;
        }
        const QByteArray plain = UnescapeFrame(pending_);
        // The clear screen text carries one byte more than its P3 (the time).
        const bool screenText = plain.size() >= 7 && plain.size() == 7 + at(plain, 5) &&
                                at(plain, 2) == 0xC1 && at(plain, 3) == 0xC1 && !checksumRight(plain);
        // With P3 3, the frame is taken at 10 unescaped bytes.
        if (plain.size() >= 6 && plain.size() >= 7 + at(plain, 5) && !screenText) {
            frames.append(plain);
            pending_.clear();
        } else if (pending_.size() > kMaxRawFrame) {
            note(QStringLiteral("overlong frame dropped"));
            pending_.clear();
        }
    }
    if (!garbage.isEmpty())
        note(QStringLiteral("bytes outside a frame dropped %1").arg(BytesToColonHex(garbage.left(64))));
    return frames;
}

QList<QByteArray> CommandStream::flushIdle()
{
    QList<QByteArray> frames;
    if (pending_.isEmpty())
        return frames;
    const QByteArray plain = UnescapeFrame(pending_);
    // A wrong checksum leaves the bytes pending, so later bytes can still complete the frame.
    if (checksumRight(plain)) {
        frames.append(plain);
        pending_.clear();
    }
    return frames;
}

} // namespace readersim
