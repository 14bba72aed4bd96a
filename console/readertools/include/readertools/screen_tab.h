#pragma once

#include "actions/console_actions.h"
#include "readertools/screen_commands.h"
#include "readertools/tool_controller.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace readertools
{

// The tab "Afficheur": a text shown on the reader's screen, a local file
// stored on the reader in chunks, a stored picture shown or deleted.
class ScreenTab : public ToolController
{
    Q_OBJECT
public:
    struct Controls {
        QLineEdit* Edit1 = nullptr;
        QLabel* lLen = nullptr;
        QComboBox* cBgColor = nullptr;
        QSpinBox* JvSpinEdit2 = nullptr;
        QPushButton* bSendMsg = nullptr;
        QLineEdit* JvFilenameEdit1 = nullptr;
        QAbstractButton* JvFilenameEdit1Browse = nullptr; // "..."
        QLineEdit* Edit3 = nullptr;
        QSpinBox* JvSpinEdit3 = nullptr;
        QPushButton* bSendFile = nullptr;
        QProgressBar* jpFile = nullptr;
        QLineEdit* Edit2 = nullptr;
        QSpinBox* JvSpinEdit1 = nullptr;
        QPushButton* bShowPict = nullptr;
        QPushButton* bDelFile = nullptr;
        QCheckBox* cbBip = nullptr; // "Bip": the closing beeps only while checked (optional)
    };

    ScreenTab(const Controls& controls, pages::CommandSender& sender, platform::Prompter& prompter,
              QObject* parent = nullptr);

public slots:
    void Edit1Change();
    void cBgColorChange();
    void JvFilenameEdit1Change();
    // "...": the local file chosen in a file dialog.
    void JvFilenameEdit1Browse();
    // Also the card reactions "ok+aff" and "nok+aff".
    void bSendMsgClick();
    // Those reactions: the background item and the text into their fields,
    // then sent as by "Envoyer".
    void showCardMessage(const QString& text, int backgroundItem);
    void bSendFileClick();
    void bShowPictClick();
    void bDelFileClick();

public:
    // Where it asks whether a command is in progress (CommandBusy; never when unset).
    void setConsoleActions(actions::ConsoleActions* actions) { actions_ = actions; }
    // The readiness check: false at once while a command is in progress,
    // else one beep that must be answered.
    [[nodiscard]] bool AckScreenCommand();

private:
    [[nodiscard]] Background background() const;
    void errorDialog(const QString& text);
    // SendBips with 1: only while "Bip" is checked.
    void closingBeep();
    // The name of Edit2 once the reader answered its readiness beep.
    [[nodiscard]] std::optional<QByteArray> readyForStoredFile();

    Controls c_;
    actions::ConsoleActions* actions_ = nullptr;
};

} // namespace readertools
