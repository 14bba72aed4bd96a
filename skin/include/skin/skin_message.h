#pragma once
// The skin engine's private window messages, carried as one custom event
// type: the message number, two parameters and the result the receiver
// sets. A widget that does not handle a message leaves the result at 0.
#include <QEvent>

class QObject;

namespace skin
{

enum TSkinMessageId : int {
    SKINMSG_SKINCHANGED = 0x3401,
    SKINMSG_PAINTFRAME = 0x3502,
    SKINMSG_START = 0x3503,
    SKINMSG_ENABLE = 0x3506,
    SKINMSG_CUSTOMBUTTON = 0x3514,
    SKINMSG_BUTTONVISIBLE = 0x3515,
    SKINMSG_MDIREDRAW = 0x3516,
    SKINMSG_RESKINSCROLL = 0x3517,
    SKINMSG_MENUHIT = 0x3518,
    SKINMSG_ISSKINNED = 0x3523,
    SKINMSG_PAINTFRAMEDC = 0xBC4B,
    SKINMSG_QUERY = 0xBC4D,
    SKINMSG_NOTIFY = 0xBC4E,
};

// The answer of SKINMSG_PAINTFRAMEDC and SKINMSG_QUERY, and the lParam of
// SKINMSG_NOTIFY.
inline constexpr qintptr kSkinQueryAnswer = 0x41A2;
// The lParam the manager posts with SKINMSG_START.
inline constexpr qintptr kSkinStartParam = 1000;

class TSkinMessage : public QEvent
{
public:
    TSkinMessage(int msg, qintptr wParam, qintptr lParam);

    [[nodiscard]] static QEvent::Type eventType();

    int Msg;
    qintptr WParam;
    qintptr LParam;
    qintptr Result = 0;
};

// The message when the event is one, else null.
[[nodiscard]] TSkinMessage* AsSkinMessage(QEvent* event);
[[nodiscard]] const TSkinMessage* AsSkinMessage(const QEvent* event);

// Sends the message at once and returns the receiver's result.
qintptr SendSkinMessage(QObject* receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);
// Queues the message for the receiver's thread.
void PostSkinMessage(QObject* receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);

} // namespace skin
