#pragma once

// What each area of the window is handed as it is built: the window's forms,
// the session, the mediator, the runner and the module. An area keeps what
// it needs of it and never reaches the window itself.

#include <QString>

#include <memory>

class CommandRunner;
class ConsoleMediator;
class ConsoleSession;
class QWidget;
class Tdm01;
class WindowPort;

namespace Ui
{
class TfPrincipale;
}

namespace platform
{
class NetworkInfo;
class Prompter;
} // namespace platform

struct AreaContext {
    Ui::TfPrincipale& forms; // the window's widgets, page by page (forms.cards(), forms.options(), ...)
    QWidget* window;         // parent of dialogs, title of messages
    WindowPort& port;        // log, status, alert, pause, eNumLect, options
    ConsoleSession& session;
    ConsoleMediator& actions; // what an area asks of another
    CommandRunner& runner;
    Tdm01& module;
    platform::Prompter* const& prompter; // the window's prompter as it is when asked
    const std::shared_ptr<platform::NetworkInfo>& network;
    const QString& desktopFolder;
};
