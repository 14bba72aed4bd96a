#pragma once
// The firmware update question asked with the layered message dialog.
#include "dialogs/layered_message_dialog.h"

namespace dialogs
{

// "*** Mise à jour du firmware ***"
[[nodiscard]] QString FirmwareConfirmationCaption();
// The question's mark-up: old version and the file's name without folder,
// both escaped so they show as typed.
[[nodiscard]] QString FirmwareConfirmationText(const QString& currentVersion, const QString& fileName);
// The look the main window stores for its dialog: buttons "Annuler" (2) then
// "Ok" (1), translucent button-face fill, Tahoma fonts, centred on the owner.
void SetUpFirmwareConfirmation(TLayeredMessageDialog& dialog);
// Every result but "Annuler" (2) confirms, a time-out's too; Esc and a
// window-manager close answer 2.
[[nodiscard]] constexpr bool IsFirmwareConfirmed(int result)
{
    return result != mrCancel;
}
// Sets caption and text, runs the dialog and tells whether to update.
[[nodiscard]] bool ConfirmFirmwareUpdate(TLayeredMessageDialog& dialog, const QString& fileName,
                                         const QString& currentVersion);

} // namespace dialogs
