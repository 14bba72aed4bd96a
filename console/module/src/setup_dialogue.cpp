/*
 * Answers a module's text setup menu from a script: received chunks are gathered until one of the
 * table's known prompts appears, and that entry's reply is returned for sending. Most entries
 * answer with a bare carriage return. Entries with a rule work out their reply from the
 * SetupChoices when matched, and write it back into the table. The Address and Baudrate rules
 * clear the network or serial flag once answered, so later visits to the main menu move on to the
 * next part and finally to validation.
 */
#include "module/setup_dialogue.h"

namespace module
{

namespace
{

constexpr char CR = '\r';

// Four zero octets, each on its own CR-terminated line, the same one-number-per-line shape the
// Address rule sends.
QByteArray zeroOctets()
{
    return QByteArrayLiteral("0\r0\r0\r0\r");
}

} // namespace

// Order matters because feed takes the first entry whose prompt occurs in the text: "Remote IP
// Address :" comes before "IP Address :", which it contains, so the remote prompt is never
// answered as the module's own address.
QList<ScriptEntry> DefaultScript()
{
    using R = ScriptEntry::Rule;
    const QByteArray cr(1, CR);
    // The Address entry starts with an empty reply, so when no network setup is asked that prompt
    // is answered with nothing.
    return {
        {"Press Enter for Setup Mode", cr, R::None},
        {"Change Setup:", cr, R::MainMenu},
        {"Set Gateway IP Address (N) ?", cr, R::None},
        {"Set Gateway IP Address (Y)", cr + zeroOctets(), R::None},
        {"Remote IP Address :", cr, R::RemoteAddress},
        {"IP Address :", QByteArray(), R::Address},
        {"(000)", cr, R::None},
        {"Netmask: Number of Bits for Host Part (0=default)", "0\r", R::Netmask},
        {"Set DNS Server IP addr  (N) ?", cr, R::None},
        {"Set DNS Server IP addr (Y)", cr + zeroOctets(), R::None},
        {"Change Telnet/Web Manager password (N) ?", cr, R::None},
        {"Change DHCP device name (not set) ? (N) ?", cr, R::None},
        {"Baudrate (", cr, R::Baudrate},
        {"I/F Mode (4C) ?", cr, R::None},
        {"Flow (00) ?", cr, R::None},
        {"Port No (10001) ?", cr, R::None},
        {"ConnectMode (C0) ?", cr, R::None},
        {"Send '+++' in Modem Mode  (Y) ?", cr, R::None},
        {"Show IP addr after 'RING'  (Y) ?", cr, R::None},
        {"Auto increment source port  (N) ?", cr, R::None},
        {"Remote Port  (0) ?", cr, R::None},
        {"DisConnMode (00) ?", cr, R::None},
        {"FlushMode   (00) ?", cr, R::None},
        {"DisConnTime (00:00) ?", cr + cr, R::None},
        {"SendChar 1  (00) ?", cr, R::None},
        {"SendChar 2  (00) ?", cr, R::None},
        {"Enable DHCP FQDN option", cr, R::None},
        {"unrecognized", cr, R::None},
    };
}

// Renders the pair as a less-than sign, the quoted prompt, an arrow and the quoted reply, both
// read as Latin-1 with any CR bytes left in the text.
QString ScriptAnswer::logLine() const
{
    return QStringLiteral("<\"") + QString::fromLatin1(prompt) + QStringLiteral("\" -> \"") +
           QString::fromLatin1(reply) + QLatin1Char('"');
}

// Each dialogue starts from a fresh copy of the script, so replies written into entries by an
// earlier dialogue do not carry over.
SetupDialogue::SetupDialogue(const SetupChoices& choices) : choices_(choices), table_(DefaultScript()) {}

// Turns each CR NUL pair into a single CR and each LF CR into CR LF; e.g. "A\r\0B\n\r" becomes
// "A\rB\r\n".
QByteArray SetupDialogue::LogText(const QByteArray& chunk)
{
    QByteArray text = chunk;
    text.replace(QByteArrayLiteral("\r\0"), QByteArray(1, CR));
    text.replace("\n\r", "\r\n");
    return text;
}

// Matching runs on the whole gathered buffer, not on the chunk alone, so a prompt split across two
// reads is still found.
std::optional<ScriptAnswer> SetupDialogue::feed(const QByteArray& chunk)
{
    pending_ += chunk;
    // NULs after CR do not split a prompt.
    const QByteArray text = LogText(pending_);
    // The first match in table order wins, and the buffer is emptied so the same prompt text is
    // not matched again by the next chunk.
    for (int i = 0; i < table_.size(); ++i) {
        if (!text.contains(table_.at(i).prompt))
            continue;
        ScriptAnswer answer;
        answer.index = i;
        answer.prompt = table_.at(i).prompt;
        answer.reply = replyFor(i, answer);
        pending_.clear();
        return answer;
    }
    // Without a match only the newest kMaxPending bytes are kept, where a partly received prompt
    // would be; the cut comes after the search, so the latest chunk is searched in full.
    if (pending_.size() > kMaxPending)
        pending_ = pending_.right(kMaxPending);
    return std::nullopt;
}

// Writes the computed reply into the table entry and sets caption or done flags on the answer; the
// rule cases may change choices_, which shapes later matches.
QByteArray SetupDialogue::replyFor(int index, ScriptAnswer& answer)
{
    ScriptEntry& entry = table_[index];
    const QByteArray cr(1, CR);
    switch (entry.rule) {
    case ScriptEntry::Rule::None:
        break;
    case ScriptEntry::Rule::MainMenu:
        // With both parts asked, the menu is answered 0, then 1 after the Address rule clears the
        // network flag, then 9 after the Baudrate rule clears the serial flag.
        if (choices_.configureNetwork) {
            entry.reply = "0\r";
            answer.caption = QStringLiteral("Lecteur IP [configuration réseau...]");
        } else if (choices_.configureSerial) {
            entry.reply = "1\r";
            answer.caption = QStringLiteral("Lecteur IP [configuration série...]");
        } else {
            entry.reply = "9\r";
            answer.caption = QStringLiteral("Lecteur IP [validation...]");
        }
        break;
    case ScriptEntry::Rule::RemoteAddress:
        // Any Address reply built after this point sends zero for every octet.
        choices_.newOctets = {0, 0, 0, 0};
        entry.reply = cr;
        break;
    case ScriptEntry::Rule::Address:
        if (choices_.configureNetwork) {
            QByteArray reply;
            // One CR-terminated decimal per octet; e.g. fixed with octets 192,168,1,20 gives
            // "192\r168\r1\r20\r", and dynamic gives "0\r" four times.
            for (const quint8 b : choices_.newOctets)
                reply += QByteArray::number(choices_.fixed ? b : 0) + cr;
            entry.reply = reply;
            // With the flag cleared, a second address prompt in this dialogue gets the stored
            // reply again, and the main menu moves past network setup.
            choices_.configureNetwork = false;
            answer.networkDone = true;
        }
        break;
    case ScriptEntry::Rule::Netmask:
        // Fixed mode sends hostBits in decimal, e.g. 8 gives "8\r"; otherwise 0, which the prompt
        // names as its default.
        entry.reply = choices_.fixed ? QByteArray::number(choices_.hostBits) + cr : QByteArray("0\r");
        break;
    case ScriptEntry::Rule::Baudrate:
        if (choices_.configureSerial) {
            // The text is trimmed and sent as Latin-1, e.g. " 9600 " becomes "9600\r"; it is not
            // checked here.
            entry.reply = choices_.baudRate.trimmed().toLatin1() + cr;
            choices_.configureSerial = false;
            answer.serialDone = true;
        } else {
            entry.reply = cr;
        }
        break;
    }
    return entry.reply;
}

// Adds a CR when the text has none, then one more; e.g. "abc" gives "abc\r\r" and "a\rb" gives
// "a\rb\r".
QByteArray TypedLine(const QString& text)
{
    QByteArray line = text.toLatin1();
    if (!line.contains(CR))
        line += CR;
    return line + CR;
}

} // namespace module
