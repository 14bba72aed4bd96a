/*
 * Shared base of the reader tool tabs. It holds the command sender, the prompter and a pause
 * function that waits through PumpWait by default. It routes analysed log lines to the status or
 * debug signal. send wraps one body in a single OperationStep for the sender. DisabledWhile
 * disables a widget for the lifetime of a scope.
 */
#include "readertools/tool_controller.h"

#include "platform/pump_wait.h"

#include <QWidget>

namespace readertools
{

ToolController::ToolController(pages::CommandSender& sender, platform::Prompter& prompter, QObject* parent)
    : QObject(parent), sender_(sender), prompter_(prompter),
      pause_([](int ms) { (void)platform::PumpWait::wait(ms); })
{
}

void ToolController::pause(int ms) const
{
    // A zero or negative pause is skipped without calling pause_.
    if (ms > 0)
        pause_(ms);
}

void ToolController::say(const pages::LogLines& lines)
{
    for (const pages::LogLine& line : lines) {
        if (line.kind == pages::LogLine::Status)
            emit statusLine(line.text);
        else
            emit debugLine(line.text);
    }
}

bool ToolController::refusedDuringUpdate(const QString& what)
{
    // With no actions_ set, this returns false.
    return actions_ && actions_->refusedDuringUpdate(what);
}

pages::CommandResult ToolController::send(const pages::CommandBody& command)
{
    return sender_.send(pages::OperationStep{command});
}

// A null widget is accepted and left alone.
DisabledWhile::DisabledWhile(QWidget* widget) : widget_(widget)
{
    if (widget_)
        widget_->setEnabled(false);
}

DisabledWhile::~DisabledWhile()
{
    // The widget is re-enabled at scope exit, even if it was disabled before the scope began.
    if (widget_)
        widget_->setEnabled(true);
}

} // namespace readertools
