#pragma once

#include "link/console_port.h"

// The module's way to the main window. The window is released before the
// module, and the module's links may still speak while they close; once the
// window is detached, what they say goes nowhere and options read unchecked.
class ConsoleRelay final : public ConsolePort
{
public:
    void attach(ConsolePort* target) { target_ = target; }
    [[nodiscard]] bool attached() const { return target_ != nullptr; }

    void logDebug(const QString& text, bool raw) override
    {
        if (target_)
            target_->logDebug(text, raw);
    }
    void showStatus(const QString& text) override
    {
        if (target_)
            target_->showStatus(text);
    }
    using ConsolePort::showDesktopAlert;
    void showDesktopAlert(const QString& header, const QString& text, quint32 colour, int seconds,
                          int position, qint64 count) override
    {
        if (target_)
            target_->showDesktopAlert(header, text, colour, seconds, position, count);
    }
    [[nodiscard]] bool option(Option option) const override { return target_ && target_->option(option); }

private:
    ConsolePort* target_ = nullptr;
};
