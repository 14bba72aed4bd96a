#pragma once

// The multi-command operations of the reader pages as jobs a CommandSender
// runs: the configuration write and the centre list (a fixed list of write
// steps), the version read (page 0, then the pages its version calls for)
// and the renumbering (wait for a card, then the new number). What the
// window shows around each step is done by the window's own subclass.

#include "pages/config_writes.h"
#include "pages/operation.h"

#include <QList>

namespace pages
{

// Sends its steps one after the other whatever their replies, and keeps
// whether each had a good reply. Done when every reply was good, Failed
// (with WriteFailedStatus) when one was not.
class WriteStepsJob : public Operation
{
public:
    explicit WriteStepsJob(QList<WriteStep> steps) : steps_(std::move(steps)) {}

    std::optional<OperationStep> next() override;
    void onResult(const CommandResult& result) override;
    [[nodiscard]] const QList<bool>& replies() const { return replies_; }

protected:
    // Before a step goes, and once its result is known.
    virtual void stepStarting(const WriteStep& /*step*/) {}
    virtual void stepDone(const WriteStep& /*step*/, const CommandResult& /*result*/) {}

private:
    QList<WriteStep> steps_;
    QList<bool> replies_;
    qsizetype at_ = 0;
};

// Reads page 0, then the pages morePages() gives once page 0 is handled.
class VersionReadJob : public Operation
{
public:
    std::optional<OperationStep> next() override;
    void onResult(const CommandResult& result) override;
    [[nodiscard]] int currentPage() const { return current_; }

protected:
    // Before a page's read goes (its debug line), and its reply.
    virtual void pageStarting(int /*page*/) {}
    virtual void pageDone(int page, const CommandResult& result) = 0;
    // The pages to read after page 0 (none: the job ends).
    [[nodiscard]] virtual QList<int> morePages() = 0;

private:
    QList<int> pages_{0};
    qsizetype at_ = 0;
    int current_ = -1;
};

// Asks for a card every kCardPollPauseMs until one is present (or the job is
// cancelled), then gives the reader its new number. Done when the reader
// took it; Failed with RenumberFailedMessage when it did not, with no text
// when cancelled before a card came.
class RenumberJob : public Operation
{
public:
    explicit RenumberJob(quint8 number) : number_(number) {}

    std::optional<OperationStep> next() override;
    void onResult(const CommandResult& result) override;
    [[nodiscard]] bool cardFound() const { return card_; }

protected:
    // A card is there: the new number goes next.
    virtual void cardArrived() {}

private:
    quint8 number_;
    int polls_ = 0;
    bool card_ = false;
    bool numberSent_ = false;
};

} // namespace pages
