#pragma once

// The dialogs the communication module holds for the console: the progress
// dialog while waiting for a card, and the file dialogs of the firmware file
// and of the play list.

#include <QProgressDialog>
#include <QString>

#include <memory>
#include <optional>

class QFileDialog;

namespace platform
{
class Prompter;
}

namespace module
{

// "Attente de carte..." / "Passez une carte": its progress advances by one at
// each tick until the maximum, where the wait ends.
class CardWaitProgress
{
public:
    explicit CardWaitProgress(QWidget* parent = nullptr, int maximum = 100);

    [[nodiscard]] QProgressDialog& dialog() { return dialog_; }
    // Position + 1 while below the maximum; true while the wait goes on.
    bool tick();

private:
    QProgressDialog dialog_;
};

struct OpenDialogSettings {
    QString title;
    QString filter; // in the "Text|*.ext|Text|*.*" form
    QString defaultSuffix;
    QString acceptLabel;
};

[[nodiscard]] OpenDialogSettings FirmwareOpenDialog();
[[nodiscard]] OpenDialogSettings PlayListOpenDialog();

// "Firmware Orvan|*.fvrn" -> "Firmware Orvan (*.fvrn)", pairs joined by ";;".
[[nodiscard]] QString QtFileFilter(const QString& pairs);

// A dialog for an existing file (path and file must exist), resizable.
[[nodiscard]] std::unique_ptr<QFileDialog> MakeOpenDialog(const OpenDialogSettings& settings, QWidget* parent,
                                                          const QString& dir = {});

// Through the prompter (tests answer it); a name without extension gets the
// default one. None when cancelled.
[[nodiscard]] std::optional<QString> ChooseFile(platform::Prompter& prompter,
                                                const OpenDialogSettings& settings, const QString& dir = {});

} // namespace module
