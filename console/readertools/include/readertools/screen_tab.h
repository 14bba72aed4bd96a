#pragma once

#include "actions/console_actions.h"
#include "readertools/screen_commands.h"
#include "readertools/tool_controller.h"

namespace Ui
{
class DisplayPage;
class OptionsPage;
} // namespace Ui

namespace readertools
{

// The tab "Afficheur": a text shown on the reader's screen, a local file
// stored on the reader in chunks, a stored picture shown or deleted.
class ScreenTab : public ToolController
{
    Q_OBJECT
public:
    // options: cbBip "Bip", the closing beeps only while checked.
    ScreenTab(Ui::DisplayPage& page, Ui::OptionsPage& options, pages::CommandSender& sender,
              platform::Prompter& prompter, QObject* parent = nullptr);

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

    Ui::DisplayPage& page_;
    Ui::OptionsPage& options_;
};

} // namespace readertools
