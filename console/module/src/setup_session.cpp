/*
 * Connects a telnet client to a SetupDialogue: each received chunk is logged, checked for a
 * password prompt and fed to the dialogue, whose answer is logged, emitted and sent back one
 * character at a time. Lines the user types while a password prompt is open are remembered and
 * shown as asterisks in later log lines. begin resets the dialogue, the prompt flag and the
 * remembered secrets, so it must run before each session.
 */
#include "module/setup_session.h"

#include "link/telnet_client.h"

namespace module
{

bool AsksForPassword(const QByteArray& text)
{
    const QByteArray lower = text.toLower();
    const qsizetype at = lower.lastIndexOf("password");
    if (at < 0)
        return false;
    // "Change Telnet/Web Manager password (N) ?" is a question, not the prompt.
    return !lower.mid(at).contains('?');
}

SetupSession::SetupSession(TelnetClient& client, QObject* parent) : QObject(parent), client_(client) {}

void SetupSession::begin(const SetupChoices& choices)
{
    dialogue_ = SetupDialogue(choices);
    passwordPrompt_ = false;
    secrets_.clear();
}

QString SetupSession::masked(QString text) const
{
    for (const QString& s : secrets_)
        text.replace(s, QString(s.size(), QLatin1Char('*')));
    return text;
}

void SetupSession::onData(const QByteArray& data)
{
    emit logLine(masked(QString::fromLatin1(SetupDialogue::LogText(data))), false);
    // The prompt stays open across chunks that are only whitespace, such as an echoed CR, and
    // closes on any other text.
    passwordPrompt_ = AsksForPassword(data) || (passwordPrompt_ && data.trimmed().isEmpty());
    const std::optional<ScriptAnswer> answer = dialogue_.feed(data);
    if (!answer)
        return;
    emit logLine(answer->logLine(), true);
    emit answered(*answer);
    send(answer->reply);
}

void SetupSession::sendLine(const QString& text)
{
    if (!client_.isConnected())
        return;
    const QByteArray line = TypedLine(text);
    if (passwordPrompt_ && line.size() > 1)
        secrets_ << QString::fromLatin1(line.chopped(1));
    send(line);
}

void SetupSession::send(const QByteArray& bytes)
{
    for (const char c : bytes)
        client_.sendChar(c);
}

} // namespace module
