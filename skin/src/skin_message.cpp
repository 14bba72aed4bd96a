/*
 * Carries a message code and two pointer-sized parameters in a custom Qt event, whose type is
 * registered once on first use. The event is delivered either synchronously, returning the Result
 * the receiver set, or queued through the event loop. A null receiver is ignored.
 */
#include "skin/skin_message.h"

#include <QCoreApplication>

namespace skin
{

TSkinMessage::TSkinMessage(int msg, qintptr wParam, qintptr lParam)
    : QEvent(eventType()), Msg(msg), WParam(wParam), LParam(lParam)
{
}

QEvent::Type TSkinMessage::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TSkinMessage* AsSkinMessage(QEvent* event)
{
    return event && event->type() == TSkinMessage::eventType() ? static_cast<TSkinMessage*>(event) : nullptr;
}

const TSkinMessage* AsSkinMessage(const QEvent* event)
{
    return AsSkinMessage(const_cast<QEvent*>(event));
}

qintptr SendSkinMessage(QObject* receiver, int msg, qintptr wParam, qintptr lParam)
{
    if (!receiver)
        return 0;
    // A stack event is enough here because sendEvent returns only after delivery.
    TSkinMessage m(msg, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &m);
    return m.Result;
}

void PostSkinMessage(QObject* receiver, int msg, qintptr wParam, qintptr lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new TSkinMessage(msg, wParam, lParam));
}

} // namespace skin
