#pragma once

// The serial-to-Ethernet module's Telnet set-up menu answered from the
// prompt/answer table: text received from the module goes in, the answer to
// send (if any) comes out. No sockets, no widgets.

#include "module/address_fields.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace module
{

// What the operator prepared in the group before connecting. The rules read it
// when their prompt comes and consume the parts they answered.
struct SetupChoices {
    bool configureNetwork = false; // "Cfg Réseau"
    bool configureSerial = false;  // "Cfg Série"
    bool fixed = false;            // "Fixe" (else "Auto")
    Octets newOctets{0, 0, 0, 0};
    int hostBits = 8; // from the netmask class
    QString baudRate = QStringLiteral("57600");
};

struct ScriptEntry {
    enum class Rule { None, MainMenu, RemoteAddress, Address, Netmask, Baudrate };
    QByteArray prompt;
    QByteArray reply;
    Rule rule = Rule::None;
};

// The 28 prompts in the order they are looked for.
[[nodiscard]] QList<ScriptEntry> DefaultScript();

struct ScriptAnswer {
    int index = -1; // in the table, from 0
    QByteArray prompt;
    QByteArray reply;
    QString caption;          // new group caption, empty when unchanged
    bool networkDone = false; // "Cfg Réseau" answered: uncheck it, paint it green
    bool serialDone = false;  // "Cfg Série" answered: uncheck it, paint it green

    // <"prompt" -> "reply">, for the raw log (which shows CR as \r).
    [[nodiscard]] QString logLine() const;
};

class SetupDialogue
{
public:
    // Longest text kept while waiting for the end of a prompt.
    static constexpr qsizetype kMaxPending = 512;

    explicit SetupDialogue(const SetupChoices& choices = {});

    // The chunk as the log shows it: CR NUL -> CR, LF CR -> CR LF.
    [[nodiscard]] static QByteArray LogText(const QByteArray& chunk);

    // Adds a received chunk to the text not yet answered and answers the first
    // prompt of the table found in it; the text is then dropped. A prompt cut
    // over several chunks is found once its end arrives.
    [[nodiscard]] std::optional<ScriptAnswer> feed(const QByteArray& chunk);

    // The check boxes may change during the session: the rules read them here.
    [[nodiscard]] SetupChoices& choices() { return choices_; }
    [[nodiscard]] const SetupChoices& choices() const { return choices_; }
    [[nodiscard]] const QList<ScriptEntry>& table() const { return table_; }
    [[nodiscard]] const QByteArray& pending() const { return pending_; }

private:
    QByteArray replyFor(int index, ScriptAnswer& answer);

    SetupChoices choices_;
    QList<ScriptEntry> table_;
    QByteArray pending_;
};

// A line typed by the operator as it goes out: the text, with a CR added
// when it holds none, then one more CR.
[[nodiscard]] QByteArray TypedLine(const QString& text);

} // namespace module
