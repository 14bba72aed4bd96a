#pragma once

#include "platform/app_settings.h"
#include "platform/prompter.h"

#include <functional>

class QWidget;

namespace platform
{

// The real Prompter: Qt's standard dialogs, parented to the given window.
// The file dialogs' own settings are read and written through
// QtDialogSettings; what it sets aside is said through the notes' receiver,
// once, and a failed write of them each time.
class DialogPrompter final : public Prompter
{
public:
    using NoteReceiver = std::function<void(const AppSettings::Note&)>;

    explicit DialogPrompter(QWidget* parent = nullptr, NoteReceiver notes = {})
        : parent_(parent), notes_(std::move(notes))
    {
    }
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const QString& title, const QString& text, Icon icon) override;
    bool question(const QString& title, const QString& text) override;
    bool confirm(const QString& title, const QString& text) override;
    std::optional<QString> input(const QString& title, const QString& label, const QString& initial) override;
    std::optional<QString> openFile(const QString& title, const QString& dir, const QString& filter) override;
    std::optional<QString> saveFile(const QString& title, const QString& path,
                                    const QString& filter) override;

private:
    // Says what the dialog settings set aside.
    void say(const QtDialogSettings& settings);
    // Ends the dialog settings; says a failed write of them.
    void sayFinished(QtDialogSettings& settings);

    QWidget* parent_;
    NoteReceiver notes_;
    AppSettingsNotes said_;
};

} // namespace platform
