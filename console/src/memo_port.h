#pragma once

class QPlainTextEdit;
class QString;

// The window's memos as an area writes to them: a line goes with the next
// batch, in order with the log and status lines copied there.
class MemoPort
{
public:
    virtual ~MemoPort() = default;
    virtual void appendMemoLine(QPlainTextEdit* memo, const QString& line) = 0;
};
