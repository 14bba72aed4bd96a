#pragma once

// What the reader-tool controllers share: the command sender, the prompter,
// the two output lines of the window and its pumping pause.

#include "actions/console_actions.h"
#include "pages/log_lines.h"
#include "pages/operation.h"

#include <QAbstractButton>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace platform
{
class Prompter;
}

namespace readertools
{

class ToolController : public QObject
{
    Q_OBJECT
public:
    using Pause = std::function<void(int ms)>;

    ToolController(pages::CommandSender& sender, platform::Prompter& prompter, QObject* parent = nullptr);

    // The pause between commands (default: a pumping wait of the GUI thread).
    void setPause(Pause pause) { pause_ = std::move(pause); }
    // What the rest of the console answers (unset: no command in progress,
    // no update, no scan).
    void setConsoleActions(actions::ConsoleActions* actions) { actions_ = actions; }
    // A firmware update refuses the control `what` (never while unset).
    [[nodiscard]] bool refusedDuringUpdate(const QString& what);

signals:
    // TfPrincipale.LogDebug and TfPrincipale.ShowStatus.
    void debugLine(const QString& text);
    void statusLine(const QString& text);

protected:
    void pause(int ms) const;
    void say(const pages::LogLines& lines);
    [[nodiscard]] pages::CommandResult send(const pages::CommandBody& command);
    // A button whose handler sends to the reader: its click is refused under
    // `what` while a firmware update runs.
    template <typename Tool>
    void connectCommand(QAbstractButton* button, const char* what, void (Tool::*handler)())
    {
        connect(button, &QAbstractButton::clicked, this,
                actions::UserCommand(this, what, static_cast<Tool*>(this), handler));
    }

    pages::CommandSender& sender_;
    platform::Prompter& prompter_;
    actions::ConsoleActions* actions_ = nullptr;

private:
    Pause pause_;
};

// Disables a widget for the length of a job and enables it again on every
// way out.
class DisabledWhile
{
public:
    explicit DisabledWhile(QWidget* widget);
    ~DisabledWhile();
    DisabledWhile(const DisabledWhile&) = delete;
    DisabledWhile& operator=(const DisabledWhile&) = delete;

private:
    QWidget* widget_;
};

} // namespace readertools
