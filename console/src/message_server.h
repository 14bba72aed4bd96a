#pragma once

// The message server the window watches (its "srv" check box), as an area
// asks it to quit before it takes a reader's link.
class MessageServer
{
public:
    virtual ~MessageServer() = default;
    // With the box checked, quits a running message server.
    virtual void closeMessageServer() = 0;
};
