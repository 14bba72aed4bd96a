#pragma once

// One Telnet session with the module's set-up menu: received text is logged
// and answered from the set-up dialogue, lines typed by the operator go out
// with one CR. The owner passes the client's data to onData (directly, or
// through the communication module's Telnet data handler).

#include "module/setup_dialogue.h"

#include <QObject>
#include <QStringList>

class TelnetClient;

namespace module
{

class SetupSession : public QObject
{
    Q_OBJECT
public:
    explicit SetupSession(TelnetClient& client, QObject* parent = nullptr);

    // Starts a dialogue with these choices (the table's replies start afresh).
    void begin(const SetupChoices& choices);
    [[nodiscard]] SetupDialogue& dialogue() { return dialogue_; }

    // Text from the module: logged, then answered when it ends a prompt.
    void onData(const QByteArray& data);
    // A line typed by the operator; nothing when the connection is not open.
    // A line typed after a password prompt is kept out of the log, also when
    // the module echoes it.
    void sendLine(const QString& text);

signals:
    void logLine(const QString& text, bool raw);
    // Emitted before the reply is written (the window shows it in its line).
    void answered(const module::ScriptAnswer& answer);

private:
    void send(const QByteArray& bytes);
    [[nodiscard]] QString masked(QString text) const;

    TelnetClient& client_;
    SetupDialogue dialogue_;
    bool passwordPrompt_ = false;
    QStringList secrets_;
};

// A password prompt of the module: "password" or "Password", but not the
// yes/no question whether to change it.
[[nodiscard]] bool AsksForPassword(const QByteArray& text);

} // namespace module
