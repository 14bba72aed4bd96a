/*
 * Allows one live TCTLOneInstance per process through a file-level counter and, in Loaded, reacts
 * when TCTLApplication reports a previous instance of the program. Depending on the mode it
 * activates that instance, shows a message first, or hands over to a custom handler, and then asks
 * the application to quit.
 */
#include "controls/ctl_one_instance.h"

#include "controls/ctl_application.h"
#include "platform/dialog_prompter.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace
{

// Counts guards constructed and not yet destroyed; the constructor keeps it at most 1.
quint8 gLiveGuards = 0;

} // namespace

QString CTLEOneInstError::messageFor(const QString& className, int kind)
{
    // Kinds 0 and 1 pick fixed texts prefixed by the class name; any other kind gives an empty
    // message.
    switch (kind) {
    case 0:
        return className + QStringLiteral(":\rInvalid owner (<>TForm) or second instance on a form");
    case 1:
        return className + QStringLiteral(":\rAlready one ") + className +
               QStringLiteral(" control in this project!");
    default:
        return QString();
    }
}

CTLEOneInstError::CTLEOneInstError(const QString& className, int kind)
    : std::runtime_error(messageFor(className, kind).toStdString())
{
}

TCTLOneInstance::TCTLOneInstance(QObject* owner) : QObject(owner)
{
    ++gLiveGuards;
    if (gLiveGuards > 1) {
        --gLiveGuards; // the destructor does not run for a failed construction
        throw CTLEOneInstError(QStringLiteral("TCTLOneInstance"), 1);
    }
}

TCTLOneInstance::~TCTLOneInstance()
{
    --gLiveGuards;
}

int TCTLOneInstance::LiveCount()
{
    return gLiveGuards;
}

QString TCTLOneInstance::AlreadyStartedText(const QString& title)
{
    return QLatin1Char('"') + title + QStringLiteral("\" was already started...");
}

bool TCTLOneInstance::activatePrevious()
{
    return ActivatePreviousInstance();
}

bool TCTLOneInstance::Loaded()
{
    const TCTLApplication* app = TCTLApplication::Instance();
    // Nothing happens and false is returned unless the guard is enabled and the application
    // reports a previous instance.
    if (!enabled_ || !app || !app->PreviousInstance())
        return false;
    switch (mode_) {
    case oiActivateOnly:
        (void)ActivatePreviousInstance();
        break;
    case oiDefaultMessage: {
        const QString title = TCTLApplication::ApplicationTitle();
        if (prompter_) {
            prompter_->message(title, AlreadyStartedText(title));
        } else {
            platform::DialogPrompter dialogs;
            dialogs.message(title, AlreadyStartedText(title), platform::Prompter::Icon::Information);
        }
        (void)ActivatePreviousInstance();
        break;
    }
    case oiCustom:
        if (onCustom_)
            onCustom_(this);
        else
            (void)ActivatePreviousInstance();
        break;
    }
    // Quit is queued, so it runs once control returns to the event loop and the caller still
    // receives true.
    if (QCoreApplication* qapp = QCoreApplication::instance())
        QMetaObject::invokeMethod(qapp, &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}
