/*
 * Turns reader event frames (card insertion, barcode read, card removal) into log lines, desktop
 * alerts and flags for the caller, and builds the follow-up commands. FrameData, FrameStatus and
 * FrameIns split a frame into its data, its status byte and its instruction byte. The status picks
 * the data layout: 0x90-0x93 short, 0x94/0x95/0x98 long, 0x97 identifier only. DecodeCardInsertion
 * reads each layout's fields at fixed offsets and only flags follow-up work (points correction,
 * locker read, index check). The caller sends those commands, built with CardReaction,
 * BarcodeReaction and IndexReadCommand, and checks the index read with IndexVerificationLines.
 */
#include "cards/card_event.h"

#include "cards/client_card.h"

#include "link/frame_codec.h"

#include <array>

namespace cards
{

namespace
{

// Sizes the data must reach before the fields of a layout are read; shorter data is reported as a
// malformed frame.
constexpr int kShortLayoutSize = 21; // 0x90-0x93: id (3), centre (2), block 0x30-0x3F
constexpr int kLongLayoutSize = 23;  // 0x94/0x95/0x98: id (8), -, centre (2), summary (12)
constexpr int kIdOnlySize = 8;
constexpr int kBottomRight = 1;
constexpr quint32 kGreen = 0x008000;
constexpr quint32 kYellow = 0x00FFFF;

// Indexed by the last data byte of a 0x97 event; any value from 13 up, other than 101, is
// "(unknown)".
const std::array<const char*, 13> kCardNames = {
    "picotag/MF_orvan", "tagit",   "tagem",   "icode",   "mifare_ul", "mifare_1k", "mifare_4k", "hce",
    "nfc_tag4",         "desfire", "ntag213", "ntag215", "ntag216"};

quint8 at(const QByteArray& b, int i)
{
    return static_cast<quint8>(b[i]);
}

bool shortLayout(quint8 status)
{
    return status >= 0x90 && status <= 0x93;
}

bool longLayout(quint8 status)
{
    return status == 0x94 || status == 0x95 || status == 0x98;
}

QString hex2(quint8 v)
{
    return BytesToHex(QByteArray(1, static_cast<char>(v)));
}

// Little-endian 16-bit value from two bytes that need not be next to each other, e.g. low 0x2C,
// high 0x01 gives 300.
int word(const QByteArray& d, int low, int high)
{
    return at(d, low) + 256 * at(d, high);
}

} // namespace

// Byte 3 is the data length n, and the data starts at byte 4. The frame must also hold two bytes
// after the data, the first of them the status, so at least n + 6 bytes are needed; otherwise
// there is no data.
std::optional<QByteArray> FrameData(const QByteArray& frame)
{
    if (frame.size() < 6)
        return std::nullopt;
    const int n = static_cast<quint8>(frame[3]);
    if (frame.size() < n + 6)
        return std::nullopt;
    return frame.mid(4, n);
}

// The status is the second-to-last byte; frames under 6 bytes give 0, which matches no layout.
quint8 FrameStatus(const QByteArray& frame)
{
    return frame.size() >= 6 ? static_cast<quint8>(frame[frame.size() - 2]) : 0;
}

quint8 FrameIns(const QByteArray& frame)
{
    return frame.size() > 2 ? static_cast<quint8>(frame[2]) : 0;
}

// Only the statuses listed get a name; 0x91, 0x92, 0x98 and any other status give an empty string.
QString CardTypeName(const QByteArray& frame)
{
    switch (FrameStatus(frame)) {
    case 0x90:
        return QStringLiteral("sht");
    case 0x93:
        return QStringLiteral("tsp");
    case 0x94:
        return QStringLiteral("ul/cb");
    case 0x95:
        return QStringLiteral("MF_orvan");
    case 0x96:
        return QStringLiteral("nfc");
    case 0x97: {
        const auto data = FrameData(frame);
        if (!data || data->isEmpty())
            return QStringLiteral("(unknown)");
        const int last = static_cast<quint8>(data->back());
        if (last == 101)
            return QStringLiteral("Bluetooth");
        if (last < static_cast<int>(kCardNames.size()))
            return QString::fromLatin1(kCardNames[static_cast<std::size_t>(last)]);
        return QStringLiteral("(unknown)");
    }
    default:
        return {};
    }
}

// Each byte keeps only its low nibble, written in decimal with a trailing space: bytes 31 32 give
// "1 2 ".
QString BarcodeToDigits(const QByteArray& bytes)
{
    QString out;
    for (char c : bytes)
        out += QString::number(static_cast<quint8>(c) & 0x0F) + QLatin1Char(' ');
    return out;
}

// Six index words, joined by spaces into text, with the first word also kept as a number. Too
// short a frame or any other layout gives the default result.
CardIndices FormatCardIndices(const QByteArray& frame, quint8 status)
{
    CardIndices r;
    const auto d = FrameData(frame);
    if (!d || frame.size() <= 11)
        return r;
    QList<int> words;
    if (shortLayout(status) && d->size() >= kShortLayoutSize) {
        // Low bytes at 0x30-0x35; high bytes at 0x3F, 0x3E, 0x3D, 0x3C, 0x3B, 0x37.
        const QByteArray b = d->mid(5, 16);
        static constexpr std::array<int, 6> high = {15, 14, 13, 12, 11, 7};
        for (int k = 0; k < 6; ++k)
            words << word(b, k, high[static_cast<std::size_t>(k)]);
    } else if (longLayout(status) && d->size() >= kLongLayoutSize) {
        // Five words from data bytes 12-13 to 20-21; the sixth pairs byte 22 as the low byte with
        // byte 11 as the high byte.
        for (int k = 12; k <= 20; k += 2)
            words << word(*d, k, k + 1);
        words << word(*d, 22, 11);
    } else {
        return r;
    }
    QStringList parts;
    for (int w : words)
        parts << QString::number(w);
    r.text = parts.join(QLatin1Char(' '));
    r.first = words.first();
    return r;
}

CardInsertion DecodeCardInsertion(const QByteArray& frame, const EventOptions& options)
{
    CardInsertion r;
    const quint8 status = FrameStatus(frame);
    const bool barcodeEvent = FrameIns(frame) == kInsBarcode;
    const auto data = FrameData(frame);
    // Marks the result malformed, adds the debug and status lines, and returns a copy of r as it
    // stands, so fields set before the failure stay in it.
    auto malformed = [&r] {
        r.malformed = true;
        r.lines << pages::DebugLine(QStringLiteral("*insertion carte: trame mal formée"))
                << pages::StatusLine(QStringLiteral(" insertion carte: trame mal formée"));
        return r;
    };
    if (!data)
        return malformed();
    const QByteArray& d = *data;
    r.typeName = CardTypeName(frame);

    auto barcode = [&] {
        r.centre = QStringLiteral("n/a");
        r.summary = QStringLiteral("n/a");
        r.barcode = BarcodeToDigits(d);
        r.lines << pages::DebugLine(QStringLiteral("Code Barre ") + r.barcode)
                << pages::StatusLine(QStringLiteral("-code Barre ") + r.barcode);
    };
    // Set only once a short or long layout has been fully read. Barcode, 0x97 and unknown events
    // leave it false, which later keeps them out of points correction.
    bool cardLayout = false; // the layout's points field was read
    if (shortLayout(status)) {
        if (barcodeEvent) {
            barcode();
        } else {
            if (d.size() < kShortLayoutSize)
                return malformed();
            cardLayout = true;
            // Bytes 5-20 hold the card block 0x30-0x3F, so b[8..10] is the points field at 0x38
            // and b[6] is address 0x36.
            const QByteArray b = d.mid(5, 16);
            r.identifier = BytesToHexSep(d.left(3), QLatin1Char(' '));
            r.centre = hex2(at(d, 3)) + hex2(at(d, 4));
            r.summary = BytesToHexSep(b, QLatin1Char(' '));
            // Points are taken only when their check byte is right; otherwise r.points keeps its
            // default.
            if (options.currentPoints < 0xFFFF && CheckByteOk(b.mid(8, 3)))
                r.points = at(b, 8) * 256 + at(b, 9);
            if (at(b, 6) == kAdminMarker)
                r.lockerNumber = at(b, 0) * 256 + at(b, 1);
            r.lockerText = LockerText(r.lockerNumber, CheckByteOk(b.left(3)));
            if (options.verifyIndices)
                r.expectedIndexBytes = b.left(6);
        }
    } else if (longLayout(status)) {
        // The 8-byte identifier is read first, so a long-layout barcode event also carries it.
        if (d.size() < kIdOnlySize)
            return malformed();
        r.identifier = BytesToHexSep(d.left(8), QLatin1Char(' '));
        if (barcodeEvent) {
            barcode();
        } else {
            if (d.size() < kLongLayoutSize)
                return malformed();
            cardLayout = true;
            r.centre = hex2(at(d, 9)) + hex2(at(d, 10));
            r.summary = BytesToHexSep(d.mid(11, 12), QLatin1Char(' '));
            if (options.currentPoints < 0xFFFF && CheckByteOk(d.mid(14, 3)))
                r.points = at(d, 14) * 256 + at(d, 15);
            r.lockerNumber = at(d, 17) * 256 + at(d, 18);
            r.lockerText = LockerText(r.lockerNumber, CheckByteOk(d.mid(17, 3)));
        }
    } else if (status == 0x97) {
        if (d.size() < kIdOnlySize)
            return malformed();
        r.identifier = BytesToHexSep(d.left(8), QLatin1Char(' '));
        r.centre = QStringLiteral("n/a");
        r.summary = QStringLiteral("n/a");
    } else {
        const QString unknown = QStringLiteral(" insertion carte inconnue / non gérée");
        r.lines << pages::DebugLine(unknown) << pages::StatusLine(unknown);
        r.summary = QStringLiteral("n/a");
    }
    // The expected bytes come only from a short-layout card, so long, barcode, 0x97 and unknown
    // events add this warning whenever verification is on.
    if (options.verifyIndices && r.expectedIndexBytes.isEmpty())
        r.lines << pages::DebugLine(
            QStringLiteral("!vérification indices: pas d'octets attendus dans cet événement"));

    r.cardIdLabel = options.showCardId ? QStringLiteral("cardID: ") + r.identifier : QString();
    const QString na = QStringLiteral("n/a");
    const QString head = QStringLiteral("insertion carte (") + r.typeName + QStringLiteral(") - ");
    // Barcode events set both fields to "n/a" and already have their own lines, so they get no
    // extra status line; 0x97 events get the identifier line instead.
    if (r.centre != na || r.summary != na) {
        r.indices = FormatCardIndices(frame, status);
        r.indicesShown = true;
        r.lines << pages::StatusLine(head + QStringLiteral("centre ") + r.centre +
                                     QStringLiteral(" - indices ") + r.indices.text);
    } else if (r.barcode.isEmpty()) {
        r.lines << pages::StatusLine(head + QStringLiteral("id ") + r.identifier);
    }
    if (options.showCardId)
        r.lines << pages::DebugLine(QStringLiteral("cardID: ") + r.identifier);

    // The field offsets match the points reads above (d[13] is b[8]). Correction starts when the
    // field reads FF FF (65535) or its check fails. Status 0x95 never starts it.
    if (cardLayout && options.correctPoints && status != 0x95) {
        const QByteArray field = shortLayout(status) ? d.mid(13, 3) : d.mid(14, 3);
        r.startPointsCorrection = r.points >= 0xFFFF || !CheckByteOk(field);
    }

    r.alert = {QStringLiteral("insertion carte ") + r.typeName, QStringLiteral("centre ") + r.centre, kGreen,
               2, kBottomRight};
    r.alertShown = true;

    if (options.lockers) {
        // For the short layout d[11] is b[6], the same admin marker test that decided the locker
        // number. When the test fails, the caller is asked to read the locker field instead.
        if (d.size() > 11 && at(d, 11) == kAdminMarker) {
            r.adminReaderNumber = r.lockerNumber;
            // The admin kind is byte 14, or -1 when absent; an unknown kind gives empty text and
            // the plain locker text stays.
            const QString admin = AdminLockerText(d.size() > 14 ? at(d, 14) : -1, r.lockerText);
            if (!admin.isEmpty())
                r.lockerText = admin;
            r.lines << pages::DebugLine(r.lockerText) << pages::StatusLine(r.lockerText);
        } else {
            r.readLocker = true;
        }
    }
    // Unknown statuses leave the default; 0x98 is long layout but falls outside 0x94-0x97.
    if (shortLayout(status))
        r.testsTopAddress = 255;
    else if (status >= 0x94 && status <= 0x97)
        r.testsTopAddress = 63;
    return r;
}

QString AdminLockerText(int kind, const QString& lockerText)
{
    switch (kind) {
    case 1:
        return QStringLiteral(" admin casier Numérotation, suivant #") + lockerText;
    case 2:
        return QStringLiteral(" admin casier Admin, dernier #") + lockerText;
    case 3:
        return QStringLiteral(" admin casier Ménage, dernier #") + lockerText;
    case 4:
        return QStringLiteral(" admin casier VIP");
    default:
        return {};
    }
}

// None gives an empty reaction with no pause. Every other option waits 100 ms, including PlayList,
// which sends no strike.
EventReaction CardReaction(pages::StrikeOption option, int strikeSeconds, bool minutes)
{
    using pages::StrikeOption;
    EventReaction r;
    if (option == StrikeOption::None)
        return r;
    r.pauseMs = 100;
    switch (option) {
    case StrikeOption::Ok:
    case StrikeOption::Nok:
        r.strike = pages::DoorStrikeCommand(option, strikeSeconds, minutes);
        break;
    case StrikeOption::OkDisplay:
    case StrikeOption::NokDisplay: {
        r.strike = pages::DoorStrikeCommand(option, strikeSeconds, minutes);
        const bool refused = option == StrikeOption::NokDisplay;
        r.backgroundItem = refused ? 1 : 0;
        r.screenText = refused ? QStringLiteral("Passage refusé") : QStringLiteral("Passage autorisé");
        break;
    }
    case StrikeOption::PlayList:
        r.runPlayList = true;
        break;
    case StrikeOption::None:
        break;
    }
    return r;
}

EventReaction BarcodeReaction(pages::StrikeOption option)
{
    using pages::StrikeOption;
    EventReaction r;
    // Both refusal options set p1 to 1 and both acceptance options to 0. No pause is set, unlike
    // CardReaction.
    if (option == StrikeOption::None || option == StrikeOption::PlayList)
        return r;
    pages::CommandBody c;
    c.ins = 0x34;
    c.p1 = (option == StrikeOption::Nok || option == StrikeOption::NokDisplay) ? 1 : 0;
    c.p2 = 1;
    r.strike = c;
    return r;
}

pages::CommandBody IndexReadCommand()
{
    // Eight bytes from 0x30, enough to cover the six bytes kept from a short-layout insertion.
    return CardReadCommand(addr::Index, 8);
}

pages::LogLines IndexVerificationLines(const QByteArray& expected, bool ok, const QByteArray& read)
{
    // Success needs the read to have succeeded and to start with the expected bytes; extra read
    // bytes are ignored, e.g. six expected and eight read.
    if (ok && read.size() >= expected.size() && read.left(expected.size()) == expected) {
        const QString line = QStringLiteral("Vérification indices ok");
        return {pages::DebugLine(line), pages::StatusLine(line)};
    }
    const QString head = QStringLiteral("Erreur vérification indices ");
    return {pages::DebugLine(head + BytesToColonHex(expected) + QLatin1Char('/') + BytesToColonHex(read)),
            pages::StatusLine(head + BytesToHexSep(read, QLatin1Char(' ')))};
}

pages::DesktopAlert RemovalAlert(qint64 count)
{
    return {QStringLiteral("retrait carte"), QString(), kYellow, 1, kBottomRight, count};
}

pages::LogLines RemovalLines(qint64 count)
{
    // The count appears only for a flood, e.g. 3 gives "retrait carte (x 3)".
    const QString times =
        count > 1 ? QStringLiteral(" (x ") + QString::number(count) + QLatin1Char(')') : QString();
    return {pages::StatusLine(QStringLiteral("retrait carte") + times),
            pages::DebugLine(QStringLiteral("-retrait carte") + times)};
}

} // namespace cards
