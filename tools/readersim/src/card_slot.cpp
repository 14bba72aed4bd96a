/*
 * Holds a card's byte memory with per-block write locks, and answers the card instructions 0x11,
 * 0xA1, 0x20, 0x21 and 0x28 through execute, which returns no value for any other instruction.
 * insertionData builds the data of a 0x16 insertion event from that live memory, so edits made
 * with cardmem show in the next event. RunCardCommand parses control text commands for one
 * reader's card. It changes the engine's card and sends the 0x16, 0x17 or 0x1B event through
 * SimulatedReader::sendEvent. It answers "ok", an "error" line, or no value when the command or
 * its argument count is not one of its own.
 */
#include "readersim/card_slot.h"

#include "readersim/simulated_reader.h"

#include "link/frame_codec.h"

namespace readersim
{

namespace
{

constexpr quint8 kStatusOk = 0x90;
constexpr quint8 kStatusBadP1P2 = 0x61;
constexpr quint8 kStatusBadP3 = 0x62;
constexpr quint8 kStatusReadOnly = 0x65;
constexpr quint8 kStatusNoCard = 0x71;
// Longest barcode, in bytes, that the barcode command sends.
constexpr int kMaxEventData = 200;
// Locks and the serial rule both work on blocks of this many bytes.
constexpr int kBlockSize = 16;

} // namespace

CardSlot::CardSlot()
{
    // A serial of its own for every simulated card.
    const QByteArray serial = QByteArray::fromHex("04A1B2C3D4E5F607");
    setBytes(0, serial);
}

// Clips to the memory, so the result can be shorter than count: from -2 with count 4 gives bytes 0
// and 1.
QByteArray CardSlot::bytes(int from, int count) const
{
    QByteArray out;
    for (int i = from; i < from + count && i < kSize; ++i)
        if (i >= 0)
            out.append(static_cast<char>(memory_[static_cast<std::size_t>(i)]));
    return out;
}

// All or nothing: if any byte would fall outside kSize, nothing is written. Locks are not checked
// here, so this can also write the serial block.
bool CardSlot::setBytes(int from, const QByteArray& bytes)
{
    if (from < 0 || from + bytes.size() > kSize)
        return false;
    for (int i = 0; i < bytes.size(); ++i)
        memory_[static_cast<std::size_t>(from) + static_cast<std::size_t>(i)] = static_cast<quint8>(bytes[i]);
    return true;
}

std::optional<CardSlot::Answer> CardSlot::execute(quint8 ins, quint8 p1, quint8 p2, quint8 p3,
                                                  const QByteArray& data, bool present)
{
    // Instructions are filtered first so that a foreign instruction returns no value before the
    // no-card check can answer it.
    switch (ins) {
    case 0x11:
    case 0xA1:
    case 0x20:
    case 0x21:
    case 0x28:
        break;
    default:
        return std::nullopt;
    }
    Answer a;
    // Only 0x28 is answered without a card; every other card instruction gets 0x71 and no data.
    if (!present && ins != 0x28) {
        a.status = kStatusNoCard;
        return a;
    }
    // P1 is the high byte: P1 0x01 and P2 0x10 give address 272.
    const int address = p1 * 256 + p2;
    switch (ins) {
    case 0x11:
        // A zero P3 is reported as 0x62 even when the address is also out of range.
        if (p3 == 0 || address + p3 > kSize) {
            a.status = p3 == 0 ? kStatusBadP3 : kStatusBadP1P2;
            return a;
        }
        a.data = bytes(address, p3);
        return a;
    case 0xA1: {
        // P3 counts the data; a secured command's filler byte is not written.
        const QByteArray written = data.left(p3);
        if (written.isEmpty() || written.size() != p3) {
            a.status = kStatusBadP3;
            return a;
        }
        if (address + written.size() > kSize) {
            a.status = kStatusBadP1P2;
            return a;
        }
        // Block 0x00 holds the serial: a card refuses any write into it.
        for (int b = address / kBlockSize; b <= (address + written.size() - 1) / kBlockSize; ++b)
            if (b == 0 || locked_[static_cast<std::size_t>(b)]) {
                a.status = kStatusReadOnly;
                return a;
            }
        setBytes(address, written);
        return a;
    }
    case 0x20:
        encoded_ = true;
        return a;
    case 0x21:
        encoded_ = false;
        return a;
    case 0x28:
        // RF information: the coupler's field state and the card's kind.
        a.data = QByteArray::fromHex("01") + QByteArray(1, present ? 5 : 0);
        return a;
    default:
        return std::nullopt;
    }
}

// Any address inside a block locks the whole block: 0x25 locks 0x20 to 0x2F.
bool CardSlot::lockBlock(int address)
{
    if (address < 0 || address >= kSize)
        return false;
    locked_[static_cast<std::size_t>(address / kBlockSize)] = true;
    return true;
}

// The layout is chosen by the status. 0x90 to 0x93 give 21 bytes (3+2+16). 0x94, 0x95 and 0x98
// give 23 bytes, with a zero byte after the first 8. 0x97 gives 9 bytes, ending with kind. Any
// other status gives the first 8 bytes.
QByteArray CardSlot::insertionData(quint8 status, quint8 kind) const
{
    if (status >= 0x90 && status <= 0x93)
        return bytes(0, 3) + bytes(0x3B, 2) + bytes(0x30, 16);
    if (status == 0x94 || status == 0x95 || status == 0x98)
        return bytes(0, 8) + QByteArray(1, '\0') + bytes(0x3B, 2) + bytes(0x36, 1) + bytes(0x30, 2) +
               bytes(0x38, 3) + bytes(0xC0, 3) + bytes(0x32, 3);
    if (status == 0x97)
        return bytes(0, 8) + QByteArray(1, static_cast<char>(kind));
    return bytes(0, 8);
}

QStringList CardCommandsHelp()
{
    return {
        QStringLiteral("cardmem <id> <addr> <hex>      set card bytes (hex address; the serial too)"),
        QStringLiteral("cardread <id> <addr> <n>       the card bytes, in colon hex"),
        QStringLiteral("cardlock <id> <addr>           the card's block at addr refuses writes"),
        QStringLiteral("insert <id> [status] [kind]    put the card on and send 0x16 (status 90 by default)"),
        QStringLiteral("remove <id>                    take the card off and send 0x17"),
        QStringLiteral("barcode <id> <hex> [status]    send a barcode event 0x1B"),
    };
}

std::optional<QStringList> RunCardCommand(const QStringList& args, SimulatedReader& reader)
{
    // args[1] is the reader id; here it only counts in the size checks.
    const QString cmd = args.value(0).toLower();
    const QStringList ok = {QStringLiteral("ok")};
    auto fail = [](const QString& why) { return QStringList{QStringLiteral("error ") + why}; };
    // Fails on non-hex text or on a value above 0xFF, so "1FF" is refused.
    auto hexByte = [](const QString& text, bool* good) {
        const uint v = text.toUInt(good, 16);
        *good = *good && v <= 0xFF;
        return static_cast<quint8>(v);
    };
    ReaderEngine& engine = reader.engine();
    CardSlot& card = engine.card();

    if (cmd == QLatin1String("cardmem") && args.size() == 4) {
        bool good = false;
        // The address is hex, while cardread's count below is decimal.
        const int address = args[2].toInt(&good, 16);
        const QByteArray bytes = QByteArray::fromHex(args[3].toLatin1());
        if (!good || bytes.isEmpty() || !card.setBytes(address, bytes))
            return fail(QStringLiteral("cardmem <id> <addr> <hex>, within the 256 bytes"));
        return ok;
    }
    if (cmd == QLatin1String("cardread") && args.size() == 4) {
        bool good = false;
        bool goodCount = false;
        const int address = args[2].toInt(&good, 16);
        const int count = args[3].toInt(&goodCount);
        // Range is checked here because bytes() would silently return fewer bytes.
        if (!good || !goodCount || address < 0 || count < 1 || address + count > CardSlot::kSize)
            return fail(QStringLiteral("cardread <id> <addr> <n>, within the 256 bytes"));
        return QStringList{BytesToColonHex(card.bytes(address, count))} + ok;
    }
    if (cmd == QLatin1String("cardlock") && args.size() == 3) {
        bool good = false;
        const int address = args[2].toInt(&good, 16);
        if (!good || !card.lockBlock(address))
            return fail(QStringLiteral("cardlock <id> <addr>, within the 256 bytes"));
        return ok;
    }
    if (cmd == QLatin1String("insert") && args.size() >= 2 && args.size() <= 4) {
        bool good = true;
        const quint8 status = args.size() >= 3 ? hexByte(args[2], &good) : quint8(0x90);
        bool goodKind = true;
        const quint8 kind = args.size() == 4 ? hexByte(args[3], &goodKind) : quint8(5);
        if (!good || !goodKind)
            return fail(QStringLiteral("insert <id> [status] [kind], in hex"));
        // The card is made present before the event, so commands answered after the event find it.
        engine.setCardPresent(true);
        reader.sendEvent(0x16, card.insertionData(status, kind), status);
        return ok;
    }
    if (cmd == QLatin1String("remove") && args.size() == 2) {
        engine.setCardPresent(false);
        reader.sendEvent(0x17, {}, kStatusOk);
        return ok;
    }
    if (cmd == QLatin1String("barcode") && (args.size() == 3 || args.size() == 4)) {
        bool good = true;
        const quint8 status = args.size() == 4 ? hexByte(args[3], &good) : quint8(0x90);
        const QByteArray code = QByteArray::fromHex(args[2].toLatin1());
        if (!good || code.isEmpty() || code.size() > kMaxEventData)
            return fail(QStringLiteral("barcode <id> <hex> [status]"));
        reader.sendEvent(0x1B, code, status);
        return ok;
    }
    // An unknown command or a wrong argument count gives no value rather than an error line.
    return std::nullopt;
}

} // namespace readersim
