/*
 * Gives modules one way to log, set status, raise alerts, pause and ping through optional
 * services: each console call does nothing when no console is set, and ping returns false without
 * a pinger.
 */
#include "module/module_context.h"

#include "platform/pinger.h"

namespace module
{

void ModuleContext::log(const QString& text, bool raw) const
{
    if (s_.console)
        s_.console->log(text, raw);
}

void ModuleContext::status(const QString& text) const
{
    if (s_.console)
        s_.console->status(text);
}

void ModuleContext::alert(const QString& header, const QString& text, quint32 colour, int seconds) const
{
    if (s_.console)
        s_.console->alert(header, text, colour, seconds);
}

void ModuleContext::pause(int ms) const
{
    if (s_.console)
        s_.console->delay(ms);
}

bool ModuleContext::ping(const QString& address) const
{
    if (!s_.pinger)
        return false;
    const std::optional<int> replies = s_.pinger->ping(address, s_.pingTimeoutMs);
    // Success needs exactly one reply; no count (logged as 0), zero or several replies all give
    // the error log line and a two-second orange alert.
    const bool ok = replies && *replies == 1;
    if (ok) {
        log(QStringLiteral("-(%1)-test ping ok").arg(address));
        return true;
    }
    log(QStringLiteral("-(%1)-erreur, ping=%2").arg(address).arg(replies.value_or(0)));
    alert(QStringLiteral("Ping"), QStringLiteral("pas de réponse de ") + address, kOrange, 2);
    return false;
}

} // namespace module
