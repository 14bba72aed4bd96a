/*
 * Decodes the information pages 0 to 8 that the version read fetches, and says what each one
 * holds. AnalyseInfoPage hands a good reply's data to the page's decoder. The decoder fills its
 * part of InfoPageResult, sets the outcome, and appends debug and status lines in the order they
 * are to be shown. Page 0 also works out the new reader version and the window's adaptation,
 * through SetReaderVersion and AdaptWindowToVersion. Fixed-layout pages check their length before
 * the byte helpers read them, because those helpers assume the bytes are present.
 */
#include "pages/info_pages.h"

#include "link/frame_codec.h"
#include "platform/codepage.h"
#include "text_helpers.h"

namespace pages
{

namespace
{

quint8 byteAt(const QByteArray& d, int i)
{
    return static_cast<quint8>(d[i]);
}

// High byte first: 01 2C gives 300.
quint16 word16(const QByteArray& d, int i)
{
    return static_cast<quint16>(byteAt(d, i) << 8 | byteAt(d, i + 1));
}

// Three bytes, high first: 01 00 00 gives 65536.
quint32 word24(const QByteArray& d, int i)
{
    return static_cast<quint32>(byteAt(d, i)) << 16 | static_cast<quint32>(byteAt(d, i + 1)) << 8 |
           byteAt(d, i + 2);
}

QString dotted(const QByteArray& d, int i)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(byteAt(d, i))
        .arg(byteAt(d, i + 1))
        .arg(byteAt(d, i + 2))
        .arg(byteAt(d, i + 3));
}

// Text of a page up to its first NUL (a missing LED letter is written as 00).
QString textUpToNul(const QByteArray& data)
{
    const qsizetype nul = data.indexOf('\0');
    return platform::fromWin1252(nul < 0 ? data : data.left(nul));
}

// A page shorter than its layout is not read past its end: nothing is
// decoded and nothing said.
void tooShort(InfoPageResult& r)
{
    r.outcome = PageOutcome::Malformed;
}

// An empty page ends the analysis early, without the closing steps.
bool endsEarlyWhenEmpty(InfoPageResult& r, const QByteArray& data)
{
    if (!data.isEmpty())
        return false;
    r.outcome = PageOutcome::Empty;
    r.closingSteps = false;
    return true;
}

// Page 0 is decoded as text whatever it holds. The version and window adaptation are worked out
// first, so even an empty page yields a version (for an empty text, "(inconnu)" and 0), but it
// then ends the read without closing steps.
void versionPage(InfoPageResult& r, const QByteArray& data, const InfoPageContext& ctx)
{
    VersionPage p;
    p.p0Text = platform::fromWin1252(data);
    r.lines << DebugLine(QStringLiteral("- analyse version P0"))
            << StatusLine(QStringLiteral("Info lecteur, version : ") + p.p0Text)
            << DebugLine(QStringLiteral("Version : ") + p.p0Text);
    const VersionUpdate update = SetReaderVersion(ctx.version, p.p0Text);
    p.version = update.version;
    p.view = AdaptWindowToVersion(p.version, ctx.readerNumber);
    r.lines << update.lines << p.view.lines();
    if (ctx.udpMode)
        p.udpAlert =
            DesktopAlert{QStringLiteral("UDP"), QStringLiteral("Version : ") + p.p0Text, 0x00FFFF, 3, 1};

    if (TrimBlanks(p.p0Text).isEmpty()) {
        r.outcome = PageOutcome::Empty;
        r.closingSteps = false;
        r.version = p;
        return;
    }
    // Any "mini" in the raw page text, in any case, asks for the selected reader entry to be
    // renamed.
    p.renameToMini = p.p0Text.contains(QLatin1String("mini"), Qt::CaseInsensitive);
    // The firmware warning follows the updated version text and is held back while a script step
    // waits.
    if (IsBootLoaderVersion(p.version.versionText) && !ctx.scriptWaiting) {
        p.firmwareNeeded = true;
        r.lines << StatusLine(QStringLiteral("!!! Programmation (firmware) nécessaire !!!"));
    }
    r.outcome = PageOutcome::Decoded;
    r.version = p;
}

void configPage(InfoPageResult& r, const QByteArray& data, qint32 versionNumber)
{
    // The debug line comes before the empty and length checks, so a too-short config page still
    // says it.
    r.lines << DebugLine(QStringLiteral("- analyse version P1 (config)"));
    if (endsEarlyWhenEmpty(r, data))
        return;
    if (data.size() < kConfigPageSize)
        return tooShort(r);
    ConfigPage p;
    // The card-type word comes first, then the configuration word, the same order
    // ConfigValue::bytes writes.
    p.cardTypeWord = word16(data, 0);
    p.configWord = word16(data, 2);
    // Above version 538, each of these three bits is announced on both the debug log and the
    // status bar.
    if (versionNumber > 538) {
        const auto both = [&r](const QString& text) { r.lines << DebugLine(text) << StatusLine(text); };
        if (p.bit(cfg::BtnManuel))
            both(QStringLiteral("- BLUETOOTH -"));
        if (p.bit(cfg::Afficheur))
            both(QStringLiteral("- AFFICHEUR -"));
        if (p.bit(cfg::Squash))
            both(QStringLiteral("- SQUASH -"));
    }
    r.outcome = PageOutcome::Decoded;
    r.config = p;
}

void strikePage(InfoPageResult& r, const QByteArray& data)
{
    r.lines << DebugLine(QStringLiteral("- analyse version P2 (gaches)"));
    // An empty strike page is only marked Empty; closingSteps is left as it was, so the read goes
    // on.
    if (data.isEmpty()) {
        r.outcome = PageOutcome::Empty;
        return;
    }
    if (data.size() < kStrikePageSize)
        return tooShort(r);
    StrikePage p{word16(data, 0), word16(data, 2)};
    r.lines << StatusLine(
                   QStringLiteral("Info lecteur, gache1 = %1s, gache2 = %2s").arg(p.strike1).arg(p.strike2))
            << DebugLine(QStringLiteral(" cfg : gache1 = %1, gache2 = %2").arg(p.strike1).arg(p.strike2));
    r.outcome = PageOutcome::Decoded;
    r.strikes = p;
}

void ledPage(InfoPageResult& r, const QByteArray& data)
{
    r.lines << DebugLine(QStringLiteral("- analyse version P3 (config)"));
    if (data.isEmpty()) {
        r.outcome = PageOutcome::Empty;
        return;
    }
    // The letters stop at the first NUL and are upper-cased, and no minimum length is asked.
    LedPage p{textUpToNul(data).toUpper()};
    r.lines << StatusLine(QStringLiteral("Info lecteur, led : ") + p.leds)
            << DebugLine(QStringLiteral(" cfg : ") + p.leds);
    r.outcome = PageOutcome::Decoded;
    r.leds = p;
}

void centrePage(InfoPageResult& r, const QByteArray& data)
{
    if (endsEarlyWhenEmpty(r, data))
        return;
    r.lines << DebugLine(QStringLiteral("- analyse version P4 (centres)"));
    CentrePage p;
    // Bytes are taken in pairs and an odd last byte is dropped, so a one-byte page decodes to no
    // centre and says no status.
    for (int i = 0; i + 1 < data.size(); i += 2) {
        const QString centre = BytesToHex(data.mid(i, 2));
        p.centres << centre;
        p.summary += QStringLiteral(" c") + centre;
    }
    if (!p.centres.isEmpty()) {
        r.lines << StatusLine(QStringLiteral("Info lecteur, centres : ") + p.summary)
                << DebugLine(QStringLiteral(" centres : ") + p.summary);
    }
    r.outcome = PageOutcome::Decoded;
    r.centres = p;
}

void macPage(InfoPageResult& r, const QByteArray& data)
{
    if (endsEarlyWhenEmpty(r, data))
        return;
    r.lines << DebugLine(QStringLiteral("- analyse version P5 (MAC)"));
    MacPage p;
    // Any other length fails the check.
    if (data.size() == kMacPageSize) {
        // The last byte must be the complement of the 8-bit sum of the others: a sum of 0x1F2
        // keeps F2, so the check byte must be 0D.
        quint8 sum = 0;
        for (int i = 0; i < kMacPageSize - 1; ++i)
            sum = static_cast<quint8>(sum + byteAt(data, i));
        p.checkOk = byteAt(data, kMacPageSize - 1) == static_cast<quint8>(~sum);
    }
    // A failed check still counts as Decoded, with checkOk false and no address kept. A good one
    // keeps the whole page, check byte included.
    if (!p.checkOk) {
        r.lines << StatusLine(QStringLiteral("Info lecteur, adresse MAC erreur CHK"))
                << DebugLine(QStringLiteral(" MAC erreur CHK"));
    } else {
        p.mac = data;
        p.colonHex = BytesToColonHex(data);
        p.listKey = BytesToHexSep(data, QLatin1Char('-')).mid(1);
        r.lines << StatusLine(QStringLiteral("Info lecteur, adresse MAC : ") + p.colonHex)
                << DebugLine(QStringLiteral(" MAC : ") + p.colonHex);
    }
    r.outcome = PageOutcome::Decoded;
    r.mac = p;
}

void networkPage(InfoPageResult& r, const QByteArray& data)
{
    if (endsEarlyWhenEmpty(r, data))
        return;
    r.lines << DebugLine(QStringLiteral("- analyse version P6 (réseau)"));
    if (data.size() < kNetworkPageSize)
        return tooShort(r);
    NetworkPage p;
    // Layout: byte 0 is the DHCP flag, bytes 1 to 6 the MAC, 7 to 10 the IP, 11 to 14 the mask,
    // and 15 to 18 the gateway.
    p.dhcp = byteAt(data, 0) != 0;
    p.mac = data.mid(1, 6);
    p.ip = dotted(data, 7);
    p.mask = dotted(data, 11);
    p.gateway = dotted(data, 15);
    p.text = (p.dhcp ? QStringLiteral("dhcp") : QStringLiteral("ip fixe")) + QStringLiteral(", mac=") +
             BytesToColonHex(p.mac) + QStringLiteral(", ip=") + p.ip + QStringLiteral(", mask=") + p.mask +
             QStringLiteral(", gateway=") + p.gateway;
    r.lines << StatusLine(QStringLiteral("Info lecteur, reseau : ") + p.text)
            << DebugLine(QStringLiteral(" reseau : ") + p.text);
    r.outcome = PageOutcome::Decoded;
    r.network = p;
}

void passagePage(InfoPageResult& r, const QByteArray& data)
{
    if (endsEarlyWhenEmpty(r, data))
        return;
    r.lines << DebugLine(QStringLiteral("- analyse version P7 (mémoire passages)"));
    if (data.size() < kPassagePageSize)
        return tooShort(r);
    // Four 24-bit counts at offsets 0, 3, 6 and 9, taken in the order PassagePage declares its
    // fields; the status bar shows only the free count.
    PassagePage p{word24(data, 0), word24(data, 3), word24(data, 6), word24(data, 9)};
    r.lines << StatusLine(QStringLiteral("mémoire passage libre: %1").arg(p.free))
            << DebugLine(QStringLiteral("mémoire totale : %1").arg(p.total))
            << DebugLine(QStringLiteral("mémoire passage libre: %1").arg(p.free))
            << DebugLine(QStringLiteral("mémoire id bloqués: %1").arg(p.blocked))
            << DebugLine(QStringLiteral("mémoire id occupés: %1").arg(p.occupied));
    r.outcome = PageOutcome::Decoded;
    r.passages = p;
}

void bluetoothPage(InfoPageResult& r, const QByteArray& data)
{
    if (endsEarlyWhenEmpty(r, data))
        return;
    r.lines << DebugLine(QStringLiteral("- analyse version P8 (bluetooth)"));
    if (data.size() < kBluetoothPageSize)
        return tooShort(r);
    // Two single bytes in the order BluetoothPage declares its fields, shown as "high-low".
    BluetoothPage p{byteAt(data, 0), byteAt(data, 1)};
    const QString levels = QStringLiteral("%1-%2").arg(p.high).arg(p.low);
    r.lines << StatusLine(QStringLiteral("Info lecteur, ble power : ") + levels)
            << DebugLine(QStringLiteral(" ble power : ") + levels);
    r.outcome = PageOutcome::Decoded;
    r.bluetooth = p;
}

} // namespace

// Every card type, the location and every box check are set from the page; the enabled flags are
// left as they are.
void ConfigPage::applyTo(ConfigView& view) const
{
    for (int i = 0; i < kCardTypeItems; ++i)
        view.cardTypes[i] = cardType(i);
    view.location = location();
    for (int b = 0; b < kConfigBits; ++b)
        view.cfgChecked[b] = bit(b);
}

InfoPageResult AnalyseInfoPage(int page, bool replyOk, const QByteArray& data, const InfoPageContext& context)
{
    InfoPageResult r;
    r.page = page;
    // A failed reply, or a page outside 0 to 8, gives a result with only the page number set and
    // no line.
    if (!replyOk)
        return r;
    switch (page) {
    case 0:
        versionPage(r, data, context);
        break;
    case 1:
        configPage(r, data, context.version.versionNumber);
        break;
    case 2:
        strikePage(r, data);
        break;
    case 3:
        ledPage(r, data);
        break;
    case 4:
        centrePage(r, data);
        break;
    case 5:
        macPage(r, data);
        break;
    case 6:
        networkPage(r, data);
        break;
    case 7:
        passagePage(r, data);
        break;
    case 8:
        bluetoothPage(r, data);
        break;
    default:
        break;
    }
    return r;
}

} // namespace pages
