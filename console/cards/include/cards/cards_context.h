#pragma once

// What the card controllers share: the command sender, the prompter, the
// console's answers and the session key, how a card job is run, and the
// lines and alerts they say, sent out through its signals.

#include "actions/console_actions.h"
#include "cards/card_jobs.h"

#include "link/scrambling.h"
#include "pages/info_pages.h"
#include "pages/log_lines.h"
#include "pages/operation.h"

#include <QObject>

class QCheckBox;
class QProgressBar;

namespace platform
{
class Prompter;
}

namespace cards
{

class CardsContext : public QObject
{
    Q_OBJECT
public:
    // `beepOption` is the "Bip" box: jobs end with a beep while it is ticked.
    CardsContext(pages::CommandSender& sender, platform::Prompter* prompter, const SessionKey& key,
                 const QCheckBox& beepOption, actions::ConsoleActions* actions = nullptr,
                 QObject* parent = nullptr);

    void say(const pages::LogLine& line);
    void sayAll(const pages::LogLines& lines);
    void alert(const pages::DesktopAlert& alert);
    // Runs a job, its steps shown on the bar when one is given; true when it finished.
    bool run(CardJob& job, QProgressBar* bar = nullptr, int maximum = 0);
    // A card answers the presence command; else "Aucune carte présente" when asked.
    bool CheckCardPresent(bool showMessage);
    void warnNoCard();
    void send(const pages::CommandBody& command, int pauseMs = 0);

    [[nodiscard]] bool beep() const;
    [[nodiscard]] bool busy() const;
    // A click on `what` while busy: refused, the refusal logged and shown.
    [[nodiscard]] bool refusedWhileBusy(const QString& what) const;
    // A firmware update refuses the control `what` (no console: never).
    [[nodiscard]] bool refusedDuringUpdate(const QString& what) const;
    // The current reader's link, opened when it is not (no console: taken as open).
    [[nodiscard]] bool linkOpen() const;
    // The console's key at the time of signing; the given one without a console.
    [[nodiscard]] SessionKey signingKey() const;

    [[nodiscard]] pages::CommandSender& sender() const { return sender_; }
    [[nodiscard]] platform::Prompter* prompter() const { return prompter_; }
    [[nodiscard]] actions::ConsoleActions* actions() const { return actions_; }

signals:
    void debugLine(const QString& text);
    void statusLine(const QString& text);
    // A line for the main memo only, not copied to the tab's own memo.
    void mainMemoLine(const QString& text);
    void desktopAlert(const pages::DesktopAlert& alert);

private:
    pages::CommandSender& sender_;
    platform::Prompter* prompter_;
    SessionKey key_;
    const QCheckBox& beepOption_;
    actions::ConsoleActions* actions_; // what the rest of the console answers (none: defaults)
};

} // namespace cards
