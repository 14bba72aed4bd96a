#pragma once

// The results a test's command sender answers with.

#include "pages/operation.h"

#include <QByteArray>

// The console's rule for a reply's status: 0x90 to 0x9F is success.
inline bool GoodStatus(qint32 status)
{
    return status >= 0x90 && status <= 0x9F;
}

// A good reply (status 0x90) carrying `data`.
inline pages::CommandResult Ok(const QByteArray& data = {})
{
    pages::CommandResult r;
    r.ok = true;
    r.status = 0x90;
    r.data = data;
    return r;
}

// A reply with `status`, judged as the runner does.
inline pages::CommandResult Replied(qint32 status = 0x90, const QByteArray& data = {})
{
    pages::CommandResult r;
    r.ok = GoodStatus(status);
    r.status = status;
    r.data = data;
    return r;
}

// A reply whose status refuses the command, without data.
inline pages::CommandResult Refused(qint32 status)
{
    pages::CommandResult r;
    r.status = status;
    return r;
}

// No reply before the time-out.
inline pages::CommandResult NoReply()
{
    pages::CommandResult r;
    r.timedOut = true;
    return r;
}
