/*
 * Builds and shows the firmware-update confirmation: a French caption, and a mark-up body that
 * names the current version and the chosen file. SetUpFirmwareConfirmation gives a layered message
 * dialog its Annuler and Ok buttons, translucent fills and Tahoma fonts. ConfirmFirmwareUpdate
 * sets only the caption and the text, so the dialog keeps whatever look it already has, such as
 * the one the set-up gives it.
 */
#include "dialogs/firmware_confirmation.h"

#include <QFileInfo>

namespace dialogs
{

using platform::gdi::clBlack;
using platform::gdi::clBtnFace;
using platform::gdi::clWhite;

QString FirmwareConfirmationCaption()
{
    return QStringLiteral("*** Mise à jour du firmware ***");
}

QString FirmwareConfirmationText(const QString& currentVersion, const QString& fileName)
{
    // Both outside values pass through MarkupEscape, so a version or file name that contains "<"
    // or "&" shows as typed and cannot open tags; only the file's own name is shown, without its
    // folder.
    return QStringLiteral("<b>Mettre à jour le firmware ?</b><br><b>de:</b> ") +
           MarkupEscape(currentVersion) + QStringLiteral("<br><b>vers:</b> ") +
           MarkupEscape(QFileInfo(fileName).fileName()) +
           QStringLiteral("<br><i>vérifiez la compatibilité</i>");
}

namespace
{

void translucentFill(TGDIPFill& f, ColorRef from, ColorRef to, int opacity, int opacityTo,
                     TFillRoundingType type)
{
    // The six setters run inside one update, so the fill's OnChange fires once, at EndUpdate,
    // instead of once for each changed value.
    f.BeginUpdate();
    f.SetColor(from);
    f.SetColorTo(to);
    f.SetOpacity(opacity);
    f.SetOpacityTo(opacityTo);
    f.SetRounding(5);
    f.SetRoundingType(type);
    f.EndUpdate();
}

TGdipFont tahoma(int points)
{
    return TGdipFont{QFont(QStringLiteral("Tahoma"), points), clBlack};
}

} // namespace

void SetUpFirmwareConfirmation(TLayeredMessageDialog& d)
{
    d.SetMaximumWidth(0);
    // Clearing first keeps a repeated set-up from adding the buttons twice; the array order puts
    // Annuler before Ok.
    d.Buttons().Clear();
    const std::pair<const char*, int> buttons[] = {{"Annuler", mrCancel}, {"Ok", mrOk}};
    for (auto [caption, result] : buttons) {
        TLayeredMessageDialogButton& b = d.Buttons().Add();
        b.SetCaption(QString::fromLatin1(caption));
        b.SetButtonResult(result);
        b.SetColor(clBtnFace);
        b.SetColorDown(clBtnFace);
        b.SetColorFocused(0xCED5D8);
        b.SetHoverColor(0xF5F9FA);
        b.SetBorderColor(0xFCEBDC);
        b.SetSpacing(0);
    }
    d.SetButtonSpacing(10);
    translucentFill(d.Fill(), clBtnFace, clBtnFace, 240, 220, rtBoth);
    d.Fill().SetBorderColor(clBlack);
    // The caption band keeps the fill's own second colour.
    translucentFill(d.CaptionFill(), clWhite, TGDIPFill().ColorTo(), 100, 0, rtTop);
    translucentFill(d.ButtonAreaFill(), clWhite, clWhite, 0, 100, rtBottom);
    // Heights -13 and -11 at 96 dots per inch.
    d.SetCaptionFont(tahoma(10));
    d.SetButtonFont(tahoma(8));
    d.HTMLText().SetFont(tahoma(8));
    d.ProgressAppearance().SetFont(tahoma(8));
    d.SetPosition(poOwnerFormCenter);
    d.SetProgressVisible(false);
    d.ProgressAppearance().SetValueFormat(QStringLiteral("%.0f%%"));
}

bool ConfirmFirmwareUpdate(TLayeredMessageDialog& dialog, const QString& fileName,
                           const QString& currentVersion)
{
    dialog.SetCaption(FirmwareConfirmationCaption());
    dialog.HTMLText().SetText(FirmwareConfirmationText(currentVersion, fileName));
    // Returns true only when IsFirmwareConfirmed accepts the result that Execute returns.
    return IsFirmwareConfirmed(dialog.Execute());
}

} // namespace dialogs
