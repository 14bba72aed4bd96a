/*
 * Implements the protocol side of one simulated reader. handleFrame, or handleDatagramFrame for
 * tunnel bytes, checks the start byte, checksum, address and up state, then unscrambles secured
 * commands with the session counter. The answer comes from a queued event, an injected status, or
 * execute, which dispatches on the instruction byte. sendFrame numbers and optionally scrambles
 * the reply, and applies pending silence and corruption before producing the wire bytes. Fault
 * setters only store state that the next matching command or reply uses up. Frames in, frames out
 * and notes all go into a bounded log in decoded form, and changed() informs the listener of
 * number, up-state and mode changes.
 */
#include "readersim/reader_engine.h"

#include "link/frame_codec.h"

namespace readersim
{

namespace
{

constexpr quint8 kStatusOk = 0x90;
constexpr quint8 kStatusBadInstruction = 0x52;
constexpr quint8 kStatusNoSession = 0x53;
constexpr quint8 kStatusBadP1P2 = 0x61;
constexpr quint8 kStatusBadP3 = 0x62;
constexpr quint8 kStatusNoCard = 0x71;
// The number used in replies, in place of the configured one, while the reader is in the boot
// loader over USB (see answerNumber).
constexpr quint8 kBootLoaderNumber = 129;
// Upper bound on the size of page 4 as written through writePage.
constexpr qsizetype kMaxCentreBytes = 244;

quint8 at(const QByteArray& b, qsizetype i)
{
    return static_cast<quint8>(b[i]);
}

QByteArray byte1(quint8 v)
{
    return QByteArray(1, static_cast<char>(v));
}

// Three bytes, big-endian: 10000 gives 00 27 10.
QByteArray be24(quint32 v)
{
    QByteArray out;
    out.append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v));
    return out;
}

// The start byte, body and body checksum with no escaping. This form is used for the log, while
// the wire form comes from BuildFrame.
QByteArray withChecksum(const QByteArray& body)
{
    return byte1(kFrameStart) + body + byte1(FrameChecksum(body));
}

QString hex2(quint8 v)
{
    return BytesToHex(byte1(v));
}

} // namespace

// Six bytes: a fixed four-byte prefix, the reader number, and the bitwise complement of the byte
// sum of those five bytes. For number 1 the sum is 0x6B, so the last byte is 0x94.
QByteArray DefaultMac(quint8 number)
{
    QByteArray mac = QByteArray::fromHex("00204A00");
    mac.append(static_cast<char>(number));
    quint8 sum = 0;
    for (char c : mac)
        sum = static_cast<quint8>(sum + static_cast<quint8>(c));
    mac.append(static_cast<char>(~sum));
    return mac;
}

// Uses incoming entries that are not marked "ignored". For each, it takes the instruction byte
// (offset 2, after the start and reader bytes) and, when the frame is longer than 7 bytes, the
// data from offset 6 up to the checksum. A 9-byte frame therefore adds two data bytes in uppercase
// hex.
QStringList TakenCommands(const QList<FrameLogEntry>& log)
{
    QStringList out;
    for (const FrameLogEntry& e : log) {
        if (e.kind != FrameLogEntry::Kind::In || e.text.contains(QLatin1String("ignored")))
            continue;
        QString t = BytesToHex(e.frame.mid(2, 1));
        if (e.frame.size() > 7)
            t += QLatin1Char(' ') +
                 QString::fromLatin1(e.frame.mid(6, e.frame.size() - 7).toHex(' ').toUpper());
        out << t;
    }
    return out;
}

// Gives, for example, "1500 note card inserted", or a time followed by "in" or "out" and the frame
// in colon hex.
QString FrameLogEntry::toLine() const
{
    QString line = QString::number(timeMs);
    switch (kind) {
    case Kind::In:
        line += QStringLiteral(" in ") + BytesToColonHex(frame);
        break;
    case Kind::Out:
        line += QStringLiteral(" out ") + BytesToColonHex(frame);
        break;
    case Kind::Note:
        line += QStringLiteral(" note");
        break;
    }
    if (!text.isEmpty())
        line += QLatin1Char(' ') + text;
    return line;
}

// A configured MAC is used only when it is exactly six bytes; otherwise DefaultMac builds one.
// With no random source given, the system one is used.
ReaderEngine::ReaderEngine(const ReaderConfig& config, const platform::Clock* clock, RandomByte rnd)
    : config_(config), clock_(clock), rnd_(rnd ? std::move(rnd) : SystemRandomByte()), number_(config.number),
      fmi_(config.fmi), scrambling_(config.scrambling), bootLoader_(config.startInBootLoader),
      cardPresent_(config.cardPresent), version_(config.versionText),
      mac_(config.mac.size() == 6 ? config.mac : DefaultMac(config.number))
{
    // With no clock supplied, the engine makes and owns a steady clock.
    if (!clock_) {
        ownClock_ = std::make_unique<platform::SteadyClock>();
        clock_ = ownClock_.get();
    }
    pages_[1] = QByteArray::fromHex("000A0001");
    pages_[2] = QByteArray::fromHex("00000003");
    pages_[3] = QByteArray("VBR");
    pages_[4] = QByteArray::fromHex("0102");
    pages_[5] = mac_;
    pages_[6] = byte1(0) + mac_ +
                QByteArray::fromHex("C0A86F6F"
                                    "FFFFFF00"
                                    "00000000");
    // Page 7 holds four 24-bit values, which start as 10000, 10000, 0 and 0.
    pages_[7] = be24(10000) + be24(10000) + be24(0) + be24(0);
    pages_[8] = QByteArray::fromHex("7873");
    // Configured pages replace the defaults only for keys 1 to 8; any other key is ignored.
    for (auto it = config.pages.cbegin(); it != config.pages.cend(); ++it) {
        if (it.key() >= 1 && it.key() <= 8)
            pages_[static_cast<std::size_t>(it.key())] = it.value();
    }
}

ReaderEngine::~ReaderEngine() = default;

qint64 ReaderEngine::nowMs() const
{
    return clock_->nowMs();
}

void ReaderEngine::changed()
{
    if (listener_)
        listener_();
}

void ReaderEngine::note(const QString& text)
{
    logFrame(FrameLogEntry::Kind::Note, {}, text);
}

void ReaderEngine::logFrame(FrameLogEntry::Kind kind, const QByteArray& frame, const QString& text)
{
    // A long fuzzing or soak run must not grow the log without end.
    constexpr qsizetype kMaxLog = 100000;
    // Once the log reaches the limit, each new entry pushes out the oldest one.
    if (log_.size() >= kMaxLog)
        log_.removeFirst();
    log_.append(FrameLogEntry{nowMs(), kind, frame, text});
}

quint8 ReaderEngine::answerNumber() const
{
    // Only a USB reader in the boot loader answers as 129; every other reader answers with its
    // current number.
    return bootLoader_ && config_.usb ? kBootLoaderNumber : number_;
}

bool ReaderEngine::addressedToMe(quint8 reader) const
{
    // Accepts the broadcast address 0, the configured number and the answer number. A USB reader
    // in the boot loader therefore takes frames sent to either 129 or its own number.
    return reader == 0 || reader == number_ || reader == answerNumber();
}

QByteArray ReaderEngine::versionText() const
{
    return bootLoader_ ? config_.bootVersionText : version_;
}

QByteArray ReaderEngine::page(int n) const
{
    if (n == 0)
        return versionText();
    if (n < 0 || n > 8)
        return {};
    return pages_[static_cast<std::size_t>(n)];
}

bool ReaderEngine::isUp() const
{
    // The reader is down while downForever_ is set, or until the clock reaches the end of a
    // reboot.
    return !downForever_ && nowMs() >= rebootEndsAt_;
}

qint64 ReaderEngine::rebootEndsAtMs() const
{
    // Returns 0 once the reboot has ended.
    return rebootEndsAt_ > nowMs() ? rebootEndsAt_ : 0;
}

void ReaderEngine::silenceNext(int count)
{
    // A negative count becomes 0.
    silence_ = qMax(0, count);
}

void ReaderEngine::corruptNext(Corruption kind)
{
    // Corruptions queue up; each sent frame takes the oldest one.
    corruptions_.append(kind);
}

void ReaderEngine::injectStatus(quint8 ins, quint8 status)
{
    injected_.insert(ins, status);
}

void ReaderEngine::answerWithEvent(quint8 ins, quint8 eventIns, const QByteArray& eventData)
{
    eventsInstead_.insert(ins, EventInstead{eventIns, eventData});
}

void ReaderEngine::injectRecordStatus(int record, quint8 status)
{
    // Only one faulty record is kept, so a new call replaces the previous one. Records are counted
    // from the last entry into the boot loader.
    faultyRecord_ = record;
    faultyRecordStatus_ = status;
}

void ReaderEngine::dropAfterRecord(int record)
{
    dropAfterRecord_ = record;
}

void ReaderEngine::takeDown()
{
    downForever_ = true;
    // Dropping the session means a secured command after bringUp needs a new sync first.
    sessionValid_ = false;
    note(QStringLiteral("down"));
    changed();
}

void ReaderEngine::bringUp()
{
    downForever_ = false;
    // Also ends any reboot wait in progress; the session stays invalid.
    rebootEndsAt_ = 0;
    note(QStringLiteral("up"));
    changed();
}

void ReaderEngine::setCardPresent(bool present)
{
    cardPresent_ = present;
    note(present ? QStringLiteral("card inserted") : QStringLiteral("card removed"));
}

void ReaderEngine::startReboot()
{
    // A negative reboot time means 0 ms of silence, but the reader stays down until bringUp.
    rebootEndsAt_ = nowMs() + qMax(0, config_.rebootMs);
    downForever_ = downForever_ || config_.rebootMs < 0;
    sessionValid_ = false;
    // The reader leaves the boot loader only if a D1 record activated the firmware; it then
    // reports newVersionText.
    if (bootLoader_ && activated_) {
        bootLoader_ = false;
        version_ = config_.newVersionText;
    }
    note(QStringLiteral("reboot, silent for %1 ms").arg(config_.rebootMs));
    changed();
}

QByteArray ReaderEngine::handleDatagramFrame(const QByteArray& raw)
{
    // A clear tunnel frame is not escaped; a scrambled one is. A frame as long
    // as its own length byte says, with a good checksum, is clear: an escaped
    // frame is longer than that, and its 8-bit checksum alone may match
    // either way. Bytes from 0xFB on never occur in an escaped frame.
    const bool clearLength = raw.size() >= 7 && raw.size() == 7 + at(raw, 5) &&
                             FrameChecksum(raw.mid(1, raw.size() - 2)) == at(raw, raw.size() - 1);
    bool clear = clearLength;
    for (qsizetype i = 1; i < raw.size() && !clear; ++i)
        clear = at(raw, i) > kFrameEscape;
    // The unescaped form is used only when it has a good checksum; otherwise the raw bytes go to
    // handleFrame, which notes the failure.
    if (!clear) {
        const QByteArray plain = UnescapeFrame(raw);
        if (plain.size() >= 7 && FrameChecksum(plain.mid(1, plain.size() - 2)) == at(plain, plain.size() - 1))
            return handleFrame(plain);
    }
    return handleFrame(raw);
}

QByteArray ReaderEngine::handleFrame(const QByteArray& frame)
{
    // Seven bytes is the smallest frame: start, reader, ins, P1, P2, P3 and checksum. A rejected
    // frame is shown in the note cut to 300 bytes.
    if (frame.size() < 7 || at(frame, 0) != kFrameStart) {
        note(QStringLiteral("unreadable frame %1").arg(BytesToColonHex(frame.left(300))));
        return {};
    }
    const QByteArray body = frame.mid(1, frame.size() - 2);
    if (FrameChecksum(body) != at(frame, frame.size() - 1)) {
        note(QStringLiteral("bad checksum %1").arg(BytesToColonHex(frame)));
        return {};
    }
    const quint8 reader = at(body, 0);
    if (!addressedToMe(reader)) {
        note(QStringLiteral("frame for reader %1 ignored").arg(reader));
        return {};
    }
    if (!isUp()) {
        logFrame(FrameLogEntry::Kind::In, frame, QStringLiteral("ignored: reader down"));
        return {};
    }

    QByteArray cmd = body.mid(1);
    const quint8 ins = at(cmd, 0);
    const quint8 p3 = at(cmd, 3);
    // A command is secured when scrambling is on, the instruction's top bit is set, and it carries
    // data (P3 not zero) or is the sync. The sync is unscrambled with counter 0, and the session
    // counter is taken from it.
    const bool secured = scrambling_ && (ins & 0x80) != 0 && (p3 != 0 || ins == kSyncInstruction);
    QString failure;
    if (secured) {
        if (ins == kSyncInstruction) {
            quint16 session = 0;
            if (UnsecureCommand(cmd, 0, config_.key, &session)) {
                sessionValid_ = true;
                counter_ = session;
            } else {
                failure = QStringLiteral("unscrambling failed");
            }
        } else if (!sessionValid_) {
            failure = QStringLiteral("no session");
        } else if (!UnsecureCommand(cmd, counter_, config_.key)) {
            failure = QStringLiteral("unscrambling failed");
        }
    }
    // Rebuilt from the unscrambled command so that the log shows the decoded bytes, under the
    // address the frame was sent to.
    const QByteArray plainFrame = withChecksum(byte1(reader) + cmd);
    if (!failure.isEmpty()) {
        logFrame(FrameLogEntry::Kind::In, frame, failure);
        // Any unscrambling failure gets the no-session status with no data, sent unscrambled.
        return sendFrame(ins, Reply{true, {}, kStatusNoSession}, false, answerNumber());
    }
    logFrame(FrameLogEntry::Kind::In, plainFrame, secured ? QStringLiteral("secured") : QString());

    // Replies carry the number the reader had when the command came.
    const quint8 answerAs = answerNumber();
    // A queued event wins over both an injected status and execution; the command itself is not
    // executed.
    if (auto it = eventsInstead_.find(ins); it != eventsInstead_.end()) {
        const EventInstead event = it.value();
        eventsInstead_.erase(it);
        note(QStringLiteral("event %1 instead of the reply to %2").arg(hex2(event.ins), hex2(ins)));
        return unsolicitedFrame(event.ins, event.data);
    }
    Reply reply;
    if (auto it = injected_.find(ins); it != injected_.end()) {
        reply.status = it.value();
        injected_.erase(it);
        note(QStringLiteral("injected status %1 for %2").arg(hex2(reply.status), hex2(ins)));
    } else {
        reply = execute(cmd);
    }
    if (!reply.send)
        return {};
    // An OK reply to a secured sync is scrambled even though it has no data.
    const bool syncProof = secured && ins == kSyncInstruction && reply.status == kStatusOk;
    const bool scramble = scrambling_ && ins != 0x18 && (!reply.data.isEmpty() || syncProof);
    // The length byte of a reply counts at most 255 data bytes.
    if (reply.data.size() + (scramble ? 10 : 0) > 255) {
        note(QStringLiteral("reply data too long"));
        return sendFrame(ins, Reply{true, {}, kStatusBadP3}, false, answerAs);
    }
    if (scramble && !sessionValid_) {
        // Data to scramble and no session to do it with.
        note(QStringLiteral("no session for the reply data"));
        reply = Reply{true, {}, kStatusNoSession};
        return sendFrame(ins, reply, false, answerAs);
    }
    return sendFrame(ins, reply, scramble, answerAs);
}

QByteArray ReaderEngine::unsolicitedFrame(quint8 ins, const QByteArray& data, quint8 status)
{
    // 245 plus the 10 bytes of scrambling still fits the 255 that the length byte can count.
    if (data.size() > 245) {
        note(QStringLiteral("event %1 not sent: data too long").arg(hex2(ins)));
        return {};
    }
    if (!isUp()) {
        note(QStringLiteral("event %1 not sent: reader down").arg(hex2(ins)));
        return {};
    }
    const bool scramble = scrambling_ && ins != 0x18 && !data.isEmpty();
    // No answer number is given, so the event carries the reader's current answer number.
    return sendFrame(ins, Reply{true, data, status}, scramble);
}

QByteArray ReaderEngine::sendFrame(quint8 ins, const Reply& reply, bool scrambleData, int answerAs)
{
    const quint8 n = answerAs >= 0 ? static_cast<quint8>(answerAs) : answerNumber();
    // The console advances its counter for the frame before checking it.
    const auto next = static_cast<quint16>(counter_ + 1);
    const QByteArray data = scrambleData ? SecureReplyData(reply.data, next, rnd_, config_.key) : reply.data;
    // The plain body carries the clear data and goes only to the log; body carries what goes on
    // the wire.
    const QByteArray plainBody = byte1(n) + byte1(ins) + byte1(static_cast<quint8>(reply.data.size())) +
                                 reply.data + byte1(reply.status);
    const QByteArray body =
        byte1(n) + byte1(ins) + byte1(static_cast<quint8>(data.size())) + data + byte1(reply.status);
    const QByteArray plainFrame = withChecksum(plainBody);

    // A silenced frame returns before the counter moves, so the next frame sent reuses the same
    // counter value.
    if (silence_ > 0) {
        --silence_;
        logFrame(FrameLogEntry::Kind::Out, plainFrame, QStringLiteral("silenced"));
        return {};
    }
    QByteArray wire = BuildFrame(body);
    QString fault;
    // Whether the console will take the frame as whole and so count it.
    bool counted = true;
    quint16 extra = 0;
    if (!corruptions_.isEmpty()) {
        switch (corruptions_.takeFirst()) {
        case Corruption::BadChecksum:
            wire =
                byte1(kFrameStart) + EscapeFrame(body + byte1(static_cast<quint8>(FrameChecksum(body) + 1)));
            fault = QStringLiteral("corrupted: bad checksum");
            break;
        case Corruption::CutShort:
            wire.chop(2);
            fault = QStringLiteral("corrupted: cut short");
            counted = false;
            break;
        case Corruption::GarbageBefore:
            // The console drops the garbage up to the start byte and takes the frame.
            wire.prepend(QByteArray::fromHex("00421337"));
            fault = QStringLiteral("corrupted: garbage before the start byte");
            break;
        case Corruption::Glued:
            // The console takes both copies whole: the second one counts too
            // (and, scrambled, fails its session check).
            wire += wire;
            fault = QStringLiteral("corrupted: two frames glued");
            extra = 1;
            break;
        }
    }
    // A cut frame leaves the counter as it was; glued frames move it by two.
    if (counted)
        counter_ = static_cast<quint16>(next + extra);
    logFrame(FrameLogEntry::Kind::Out, plainFrame, fault);
    return wire;
}

ReaderEngine::Reply ReaderEngine::execute(const QByteArray& cmd)
{
    const quint8 ins = at(cmd, 0);
    const quint8 p1 = at(cmd, 1);
    const quint8 p2 = at(cmd, 2);
    const QByteArray data = cmd.mid(4);
    Reply r;

    if (bootLoader_) {
        switch (ins) {
        case 0x54:
        case 0x55:
        case 0x15:
        case kSyncInstruction:
        case 0xD0:
        case 0xD1:
        case 0x01:
        case 0x35:
            break;
        default:
            r.status = kStatusBadInstruction;
            return r;
        }
    }

    // The tools handler runs after the boot-loader filter and before the instruction switch, so
    // anything it handles never reaches the switch.
    if (auto done = tools_.execute(cmd, pages_, !config_.antennaVersionText.isEmpty(), nowMs())) {
        if (!done->note.isEmpty())
            note(done->note);
        r.status = done->status;
        r.data = done->data;
        return r;
    }

    switch (ins) {
    case 0x54:
    case 0x55:
        // Each kind of reader answers its own listing only.
        if ((ins == 0x55) != fmi_) {
            note(QStringLiteral("listing %1 not answered").arg(hex2(ins)));
            r.send = false;
        }
        return r;
    case 0x15:
        return readPage(p1);
    case kSyncInstruction:
        return r;
    case 0xA9:
        return writePage(p1, p2, data);
    case 0xD7:
        // Number 0 is refused because addressedToMe treats 0 as the broadcast address.
        if (p2 == 0) {
            r.status = kStatusBadP1P2;
            return r;
        }
        number_ = p2;
        note(QStringLiteral("renumbered %1").arg(p2));
        changed();
        return r;
    case 0x37:
        note(QStringLiteral("beep x%1").arg(p2));
        return r;
    case 0x34: {
        if (p1 > 1) {
            r.status = kStatusBadP1P2;
            return r;
        }
        // P2 below 128 is seconds; from 128 up it is minutes after subtracting 128, so 130 means 2
        // mn.
        const QString time =
            p2 < 128 ? QStringLiteral("%1 s").arg(p2) : QStringLiteral("%1 mn").arg(p2 - 128);
        note(QStringLiteral("door strike %1 %2")
                 .arg(p1 == 0 ? QStringLiteral("accepted") : QStringLiteral("refused"), time));
        return r;
    }
    case 0x01:
        startReboot();
        return r;
    case 0x35:
        // Entering the boot loader clears the stored firmware, the record count and the
        // activation; sending 0x35 again while in the boot loader changes nothing.
        if (!bootLoader_) {
            bootLoader_ = true;
            firmware_.clear();
            records_ = 0;
            activated_ = false;
            sessionValid_ = false;
            note(QStringLiteral("boot loader"));
            changed();
        }
        return r;
    case 0xD0:
    case 0xD1:
        if (!bootLoader_) {
            r.status = kStatusBadInstruction;
            return r;
        }
        // The count goes up before the fault checks, so a refused record still uses up a number.
        // The up-state check for this frame has already passed, so this reply still goes out, and
        // later frames are ignored until bringUp.
        ++records_;
        if (records_ == dropAfterRecord_) {
            dropAfterRecord_ = 0;
            downForever_ = true; // after this reply
            sessionValid_ = false;
            note(QStringLiteral("link dropped after record %1").arg(records_));
            changed();
        }
        // The same record may both drop the link and be refused; a refused record is not stored.
        if (records_ == faultyRecord_) {
            faultyRecord_ = 0;
            r.status = faultyRecordStatus_;
            note(QStringLiteral("record %1 refused with %2").arg(records_).arg(hex2(r.status)));
            return r;
        }
        firmware_.append(FirmwareRecord{ins, data});
        if (ins == 0xD1)
            activated_ = true;
        return r;
    case 0x64:
        if (!cardPresent_)
            r.status = kStatusNoCard;
        return r;
    case 0xAC:
        // P1 1 returns the configured link info; any other P1 echoes the command's data.
        r.data = p1 == 1 ? config_.linkInfo : data;
        return r;
    case 0xA6:
        // Forwarded to the linked antenna: Ins P1 P2 P3 of the inner command.
        if (config_.antennaVersionText.isEmpty()) {
            r.status = kStatusBadInstruction;
            return r;
        }
        // The inner command must be a page read (0x15) with P1 0 or 8: 0 answers with the antenna
        // version, 8 with page 8.
        if (data.size() < 4 || at(data, 0) != 0x15 || (at(data, 1) != 0 && at(data, 1) != 8)) {
            r.status = kStatusBadP1P2;
            return r;
        }
        r.data = at(data, 1) == 0 ? config_.antennaVersionText : pages_[8];
        note(QStringLiteral("forwarded to the antenna: %1").arg(BytesToColonHex(data.left(4))));
        return r;
    default:
        // Unknown instructions go to the card emulation; if it declines, the reply is a
        // bad-instruction status.
        if (const auto card = card_.execute(ins, p1, p2, at(cmd, 3), data, cardPresent_)) {
            r.status = card->status;
            r.data = card->data;
            return r;
        }
        r.status = kStatusBadInstruction;
        return r;
    }
}

ReaderEngine::Reply ReaderEngine::readPage(quint8 p1)
{
    Reply r;
    // Pages 0 to 8 can be read; the boot loader allows only page 0, the version text.
    if (p1 > 8 || (bootLoader_ && p1 != 0)) {
        r.status = kStatusBadP1P2;
        return r;
    }
    r.data = page(p1);
    return r;
}

ReaderEngine::Reply ReaderEngine::writePage(quint8 p1, quint8 p2, const QByteArray& data)
{
    Reply r;
    // P1 of a write -> page, and the bytes the page keeps. Secured data of odd
    // length arrives with its filler byte; only the page's own bytes are kept.
    int pageNo = -1;
    int length = 0;
    switch (p1) {
    case 0x00:
        pageNo = 1;
        length = 4;
        break;
    case 0x01:
        pageNo = 2;
        length = 4;
        break;
    case 0x02:
        pageNo = 3;
        length = 3;
        break;
    case 0x03:
        pageNo = 6;
        length = 19;
        break;
    case 0x08:
        pageNo = 8;
        length = 2;
        break;
    case 0x04:
        // Even, and short enough to be read back scrambled.
        if (data.size() % 2 != 0 || data.size() > kMaxCentreBytes) {
            r.status = kStatusBadP3;
            return r;
        }
        // Page 4 is replaced whole; empty data erases it.
        pages_[4] = data;
        note(data.isEmpty() ? QStringLiteral("centres erased") : QStringLiteral("centres written"));
        return r;
    case 0x07:
        if (p2 > 1) {
            r.status = kStatusBadP1P2;
            return r;
        }
        // Clearing the user or the log memory frees the passages again.
        pages_[7] = pages_[7].left(3) + pages_[7].left(3) + be24(0) + be24(0);
        note(p2 == 0 ? QStringLiteral("passage memory cleared (user)")
                     : QStringLiteral("passage memory cleared (log)"));
        return r;
    default:
        r.status = kStatusBadP1P2;
        return r;
    }
    // Short data is refused, and longer data is trimmed: writing 4 bytes to page 3 keeps only 3.
    if (data.size() < length) {
        r.status = kStatusBadP3;
        return r;
    }
    pages_[static_cast<std::size_t>(pageNo)] = data.left(length);
    note(QStringLiteral("page %1 written").arg(pageNo));
    return r;
}

} // namespace readersim
