#pragma once

#include "link/console_port.h"

// The module's way to the main window. The window is released before the
// module, and the module's links may still speak while they close; once the
// window is detached, what they say goes nowhere and questions get neutral
// answers.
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
    void showDesktopAlert(const QString& header, const QString& text, quint32 colour, int seconds,
                          int position) override
    {
        if (target_)
            target_->showDesktopAlert(header, text, colour, seconds, position);
    }
    void delay(int ms) override
    {
        if (target_)
            target_->delay(ms);
    }
    [[nodiscard]] bool option(Option option) const override { return target_ && target_->option(option); }
    void setIndicator(Indicator indicator, bool on, const QString& hint) override
    {
        if (target_)
            target_->setIndicator(indicator, on, hint);
    }
    [[nodiscard]] int readerNumber() const override { return target_ ? target_->readerNumber() : 0; }
    void setReaderNumber(int number) override
    {
        if (target_)
            target_->setReaderNumber(number);
    }
    [[nodiscard]] bool scriptRunning() const override { return target_ && target_->scriptRunning(); }
    void usbReaderReturned() override
    {
        if (target_)
            target_->usbReaderReturned();
    }
    [[nodiscard]] int currentLink() const override { return target_ ? target_->currentLink() : -2; }
    void queueReply(const QByteArray& reply) override
    {
        if (target_)
            target_->queueReply(reply);
    }
    void clearUsbList() override
    {
        if (target_)
            target_->clearUsbList();
    }
    int addUsbItem(const QString& text) override { return target_ ? target_->addUsbItem(text) : -1; }
    void selectUsbItem(int index) override
    {
        if (target_)
            target_->selectUsbItem(index);
    }
    void resetConfigView() override
    {
        if (target_)
            target_->resetConfigView();
    }
    void setVersionText(const QString& text) override
    {
        if (target_)
            target_->setVersionText(text);
    }
    void removeUsbReaders() override
    {
        if (target_)
            target_->removeUsbReaders();
    }
    void synchronise(int reader) override
    {
        if (target_)
            target_->synchronise(reader);
    }
    void greetServerReader() override
    {
        if (target_)
            target_->greetServerReader();
    }

private:
    ConsolePort* target_ = nullptr;
};
