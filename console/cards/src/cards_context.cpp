// What the card controllers share: how they run jobs and say lines.
#include "cards/cards_context.h"

#include "cards/card_widgets.h"

#include "platform/prompter.h"

#include <QCheckBox>
#include <QProgressBar>

namespace cards
{

// The sender, key and beep checkbox are kept by reference and must outlive this object; prompter
// and actions may be null.
CardsContext::CardsContext(pages::CommandSender& sender, platform::Prompter* prompter, const SessionKey& key,
                           const QCheckBox& beepOption, actions::ConsoleActions* actions, QObject* parent)
    : QObject(parent), sender_(sender), prompter_(prompter), key_(key), beepOption_(beepOption),
      actions_(actions)
{
}

void CardsContext::say(const pages::LogLine& line)
{
    // Any kind other than Debug or MainMemo goes to statusLine.
    if (line.kind == pages::LogLine::Debug)
        emit debugLine(line.text);
    else if (line.kind == pages::LogLine::MainMemo)
        emit mainMemoLine(line.text);
    else
        emit statusLine(line.text);
}

void CardsContext::sayAll(const pages::LogLines& lines)
{
    for (const auto& l : lines)
        say(l);
}

void CardsContext::alert(const pages::DesktopAlert& alert)
{
    emit desktopAlert(alert);
}

bool CardsContext::run(CardJob& job, QProgressBar* bar, int maximum)
{
    // Log lines are routed through say(), and progress ticks step the bar only when a bar is
    // given.
    job.setSink([this](const pages::LogLine& l) { say(l); });
    if (bar) {
        bar->setMaximum(maximum);
        bar->setValue(0);
        job.setProgress([bar] { StepProgress(bar); });
    }
    sender_.run(job);
    // Once sender_.run returns, the bar is reset and the job's alert is emitted. The result is
    // true only when the job ended in Done.
    if (bar)
        bar->setValue(0);
    if (job.alert())
        emit desktopAlert(*job.alert());
    return job.state() == pages::Operation::State::Done;
}

bool CardsContext::CheckCardPresent(bool showMessage)
{
    CardPresentJob job;
    // The presence check runs without a progress bar.
    const bool present = run(job);
    if (!present && showMessage)
        warnNoCard();
    return present;
}

void CardsContext::warnNoCard()
{
    if (prompter_)
        prompter_->message(QString(), QStringLiteral("Aucune carte présente"),
                           platform::Prompter::Icon::Warning);
}

void CardsContext::send(const pages::CommandBody& command, int pauseMs)
{
    pages::OperationStep step;
    step.command = command;
    step.pauseBefore = std::chrono::milliseconds(pauseMs);
    (void)sender_.send(step);
}

bool CardsContext::beep() const
{
    return beepOption_.isChecked();
}

bool CardsContext::busy() const
{
    // With no actions object, the console never counts as busy or refusing.
    return actions_ && actions_->busy();
}

bool CardsContext::refusedWhileBusy(const QString& what) const
{
    return actions_ && actions_->refusedWhileBusy(what);
}

bool CardsContext::refusedDuringUpdate(const QString& what) const
{
    return actions_ && actions_->refusedDuringUpdate(what);
}

bool CardsContext::linkOpen() const
{
    // With no actions object, the link counts as open.
    return !actions_ || actions_->openReaderLink();
}

SessionKey CardsContext::signingKey() const
{
    // The actions' session key takes precedence, and the key given to the constructor is the
    // fallback.
    return actions_ ? actions_->sessionKey() : key_;
}

} // namespace cards
