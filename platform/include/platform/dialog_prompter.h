#pragma once

#include "platform/prompter.h"

class QWidget;

namespace platform
{

// The real Prompter: Qt's standard dialogs, parented to the given window.
class DialogPrompter final : public Prompter
{
public:
    explicit DialogPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const QString& title, const QString& text, Icon icon) override;
    bool question(const QString& title, const QString& text) override;
    bool confirm(const QString& title, const QString& text) override;
    std::optional<QString> input(const QString& title, const QString& label, const QString& initial) override;
    std::optional<QString> openFile(const QString& title, const QString& dir, const QString& filter) override;
    std::optional<QString> saveFile(const QString& title, const QString& path,
                                    const QString& filter) override;

private:
    QWidget* parent_;
};

} // namespace platform
