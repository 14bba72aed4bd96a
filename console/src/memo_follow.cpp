#include "memo_follow.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace
{

class MemoFollower : public QObject
{
public:
    explicit MemoFollower(QPlainTextEdit* memo) : QObject(memo), memo_(memo), bar_(memo->verticalScrollBar())
    {
        connect(memo, &QPlainTextEdit::textChanged, this, [this] {
            atEnd_ = true;
            follow();
        });
        // A new size or wrapping of the text.
        connect(bar_, &QScrollBar::rangeChanged, this, [this] {
            if (atEnd_)
                follow();
        });
        // The user scrolling up stops the following until the next change.
        connect(bar_, &QScrollBar::actionTriggered, this,
                [this] { atEnd_ = bar_->sliderPosition() >= bar_->maximum(); });
    }

private:
    void follow()
    {
        bar_->setValue(bar_->maximum());
        if (settling_ || queued_)
            return;
        // The range a change gives is known only once the change has been
        // laid out, and lines laid out later (wrapped lines, a new width) do
        // not always tell the scroll bar: it is asked again after the change.
        queued_ = true;
        QMetaObject::invokeMethod(this, &MemoFollower::settle, Qt::QueuedConnection);
    }

    void settle()
    {
        queued_ = false;
        if (!atEnd_)
            return;
        settling_ = true;
        QAbstractTextDocumentLayout* layout = memo_->document()->documentLayout();
        emit layout->documentSizeChanged(layout->documentSize()); // the memo sets its range again
        bar_->setValue(bar_->maximum());
        settling_ = false;
    }

    QPlainTextEdit* memo_;
    QScrollBar* bar_;
    bool atEnd_ = true;
    bool queued_ = false;
    bool settling_ = false;
};

} // namespace

void FollowNewestLines(QPlainTextEdit* memo)
{
    new MemoFollower(memo);
}
