/*
 * Forwards each prompter call to whichever prompter the referenced pointer holds at the moment of
 * the call, since it keeps a reference to the pointer rather than the pointer itself. With no
 * prompter, messages are dropped, question and confirm return false, and input and file asks
 * return nullopt. The referenced pointer must outlive this object.
 */
#pragma once

#include "platform/prompter.h"

// Asks through whatever prompter the window has at the time.
class WindowPrompter final : public platform::Prompter
{
public:
    explicit WindowPrompter(platform::Prompter* const& current) : current_(current) {}
    void message(const QString& title, const QString& text, Icon icon) override
    {
        if (current_)
            current_->message(title, text, icon);
    }
    bool question(const QString& title, const QString& text) override
    {
        return current_ && current_->question(title, text);
    }
    bool confirm(const QString& title, const QString& text) override
    {
        return current_ && current_->confirm(title, text);
    }
    std::optional<QString> input(const QString& title, const QString& label, const QString& initial) override
    {
        return current_ ? current_->input(title, label, initial) : std::nullopt;
    }
    std::optional<QString> openFile(const QString& title, const QString& dir, const QString& filter) override
    {
        return current_ ? current_->openFile(title, dir, filter) : std::nullopt;
    }
    std::optional<QString> saveFile(const QString& title, const QString& path, const QString& filter) override
    {
        return current_ ? current_->saveFile(title, path, filter) : std::nullopt;
    }

private:
    platform::Prompter* const& current_;
};
