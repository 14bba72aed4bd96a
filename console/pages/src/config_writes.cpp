/*
 * Builds the reader's configuration writes. These are the 0xA9 commands for the configuration
 * word, the LED letters and the strike times, plus the short commands (card present, beep, reboot,
 * boot loader, door strike) and the preset views. PlanConfigWrite turns the page's view into a
 * ConfigValue and an ordered list of write steps, each with its status and debug texts.
 * ApplyPreset fills a view that such a plan can then write. Multi-byte values go out high byte
 * first.
 */
#include "pages/config_writes.h"

#include "link/frame_codec.h"
#include "platform/codepage.h"

namespace pages
{

namespace
{

// P3 is set from the data length, so a command built here always matches its data.
CommandBody command(quint8 ins, quint8 p1, quint8 p2, const QByteArray& data = {})
{
    CommandBody c;
    c.ins = ins;
    c.p1 = p1;
    c.p2 = p2;
    c.p3 = static_cast<quint8>(data.size());
    c.data = data;
    return c;
}

void appendWord(QByteArray& out, quint16 w)
{
    out.append(static_cast<char>(w >> 8));
    out.append(static_cast<char>(w & 0xFF));
}

QString writeDebug(const QString& text)
{
    return QStringLiteral("-write cfg:\"") + text + QLatin1Char('"');
}

} // namespace

QString ConfigValue::text() const
{
    return BytesToHex(bytes());
}

QString ConfigValue::maskedText() const
{
    return BytesToColonHex(bytes()).mid(1);
}

// Six bytes: the card-type word, the configuration word, then a zero word. Card types 0x000A with
// bits 0x0001 give 00 0A 00 01 00 00.
QByteArray ConfigValue::bytes() const
{
    QByteArray out;
    appendWord(out, cardTypes);
    appendWord(out, bits);
    appendWord(out, 0);
    return out;
}

// A box counts only when it is both checked and enabled. Card type i sets bit i, and Location sets
// kLocationBit of that same card-type word.
ConfigValue ConfigChecksToValue(const ConfigView& view)
{
    ConfigValue v;
    for (int b = 0; b < kConfigBits; ++b) {
        if (view.cfgChecked[b] && view.cfgEnabled[b])
            v.bits |= static_cast<quint16>(1u << b);
    }
    for (int i = 0; i < kCardTypeItems; ++i) {
        if (view.cardTypes[i])
            v.cardTypes |= static_cast<quint16>(1u << i);
    }
    if (view.location)
        v.cardTypes |= static_cast<quint16>(1u << kLocationBit);
    return v;
}

CommandBody ConfigWriteCommand(const ConfigValue& value)
{
    return command(0xA9, 0x00, 0x00, value.bytes());
}

CommandBody StrikeTimesWriteCommand(quint16 strike1, quint16 strike2)
{
    QByteArray data;
    appendWord(data, strike1);
    appendWord(data, strike2);
    return command(0xA9, 0x01, 0x00, data);
}

// Upper-cased, cut to three characters and padded with NULs: "ab" gives 'A' 'B' 00.
QByteArray LedBytes(const QString& text)
{
    QByteArray out = platform::toWin1252(text.toUpper().left(3));
    out.append(QByteArray(3 - out.size(), '\0'));
    return out;
}

CommandBody LedWriteCommand(const QString& text)
{
    return command(0xA9, 0x02, 0x00, LedBytes(text));
}

// Accepts a whole number from 0 to 65535 after trimming, the range of a strike word; anything else
// gives none.
std::optional<quint16> ParseStrikeSeconds(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(v);
}

CommandBody CardPresentCommand()
{
    return command(0x64, 0, 0);
}
CommandBody BeepCommand(quint8 count)
{
    return command(0x37, 0, count);
}
CommandBody RebootCommand()
{
    return command(0x01, 0, 0);
}
CommandBody BootLoaderCommand()
{
    return command(0x35, 0, 0);
}

// Below 128 in seconds mode, the byte is the time itself; otherwise bit 7 marks minutes. In
// minutes mode a value under 128 is already minutes, and any value of 128 or more is read as
// seconds and divided by 60. So 90 s gives 90, 200 s gives 128 + 3 = 131, 5 in minutes gives 133,
// and 7800 s (130 min) is refused.
std::optional<quint8> EncodeStrikeTime(int seconds, bool minutes)
{
    if (seconds < 0)
        return std::nullopt;
    if (!minutes && seconds < 128)
        return static_cast<quint8>(seconds);
    const int m = seconds < 128 ? seconds : seconds / 60;
    if (m > 127)
        return std::nullopt;
    return static_cast<quint8>(128 + m);
}

std::optional<CommandBody> DoorStrikeCommand(StrikeOption option, int seconds, bool minutes)
{
    const auto time = EncodeStrikeTime(seconds, minutes);
    if (!time)
        return std::nullopt;
    // P1 is 1 for the refusal options and 0 for all others; P2 carries the encoded time, and there
    // is no data.
    const bool refused = option == StrikeOption::Nok || option == StrikeOption::NokDisplay;
    return command(0x34, refused ? 1 : 0, *time);
}

QString DoorStrikeStatus(const QString& spinText, StrikeOption option)
{
    const bool refused = option == StrikeOption::Nok || option == StrikeOption::NokDisplay;
    return QStringLiteral("gache ") + spinText + QStringLiteral("s, autorisation:") +
           (refused ? QStringLiteral("False") : QStringLiteral("True"));
}

QString StrikeGroupCaption(int spinValue, bool minutes)
{
    return (minutes ? QStringLiteral("Gache %1mn au passage") : QStringLiteral("Gache %1s au passage"))
        .arg(spinValue);
}

// (0, 5) needs no correction, while (2, 3) and (0, 6) do; CorrectStrikeTimes then sets 0 and 3 and
// marks the strikes for writing.
bool StrikeTimesNeedCorrection(int strike1, int strike2)
{
    return strike1 > 0 || strike2 >= 6;
}

QString StrikeCorrectionQuestion(int strike1, int strike2)
{
    return QStringLiteral("Corriger temps de gache ?\n\r%1s / %2s").arg(strike1).arg(strike2);
}

ConfigView CorrectStrikeTimes(ConfigView view)
{
    view.strike1 = 0;
    view.strike2 = 3;
    view.writeStrikes = true;
    return view;
}

std::optional<ConfigWritePlan> PlanConfigWrite(const ConfigView& view, const QString& ledText,
                                               qint32 versionNumber)
{
    // Strike times go out as 16-bit words, so a value outside 0..65535 refuses the whole plan.
    if (view.strike1 < 0 || view.strike1 > 0xFFFF || view.strike2 < 0 || view.strike2 > 0xFFFF)
        return std::nullopt;
    ConfigWritePlan plan;
    plan.view = view;
    // Below version 535, a strike write checks the manual-button box in the plan's view; it still
    // reaches the word only if that box is enabled.
    if (plan.view.writeStrikes && versionNumber < 535)
        plan.view.cfgChecked[cfg::BtnManuel] = true;
    plan.value = ConfigChecksToValue(plan.view);
    plan.lines << DebugLine(QStringLiteral("->cfg=") + plan.value.maskedText());

    WriteStep config;
    config.status = QStringLiteral("Ecriture de la configuration du lecteur (0)");
    config.debug = writeDebug(plan.value.maskedText());
    config.command = ConfigWriteCommand(plan.value);
    plan.steps << config;

    // Steps go in the order configuration, LEDs, strikes. writeLeds is cleared in the returned
    // view once planned, while writeStrikes stays as given.
    if (plan.view.writeLeds) {
        WriteStep leds;
        leds.status = QStringLiteral("Ecriture de la configuration des LEDs du lecteur");
        leds.command = LedWriteCommand(ledText);
        leds.debug = writeDebug(leds.command.dataText());
        leds.uncheckLedsAfter = true;
        plan.steps << leds;
        plan.view.writeLeds = false;
    }
    if (plan.view.writeStrikes) {
        WriteStep strikes;
        strikes.status = QStringLiteral("Ecriture des temps de gache du lecteur");
        strikes.command = StrikeTimesWriteCommand(static_cast<quint16>(plan.view.strike1),
                                                  static_cast<quint16>(plan.view.strike2));
        strikes.debug = writeDebug(strikes.command.dataText());
        plan.steps << strikes;
    }
    return plan;
}

QString WriteFailedStatus()
{
    return QStringLiteral("Erreur");
}

// Each preset builds on the one before. All start from a reset view with PICOTAG and TAGIT, LCD
// below version 557, and LED and strike writes; LecteurPuce stops there. LecteurTsp drops the LED
// write and adds Coupleur and the FFFF centres, which WriteCentreList turns into an erase. Any
// other preset also adds GPS. Each preset lights only its own lamp.
PresetResult ApplyPreset(Preset preset, const ConfigView& current, qint32 versionNumber)
{
    PresetResult r;
    ConfigView& v = r.view;
    v = ResetConfigView(current);
    if (versionNumber < 535)
        v.cfgChecked[cfg::BtnManuel] = true;
    v.cfgChecked[cfg::Lcd] = versionNumber < 557;
    v.writeLeds = true;
    v.writeStrikes = true;
    v.cardTypes[1] = true; // PICOTAG
    v.cardTypes[3] = true; // TAGIT
    r.lamps = {true, false, false};
    if (preset == Preset::LecteurPuce)
        return r;

    v.writeLeds = false;
    r.centres = QStringLiteral("FFFF");
    v.cfgChecked[cfg::Coupleur] = true;
    r.lamps = {false, true, false};
    if (preset == Preset::LecteurTsp)
        return r;

    v.cfgChecked[cfg::Gps] = true;
    r.lamps = {false, false, true};
    return r;
}

} // namespace pages
