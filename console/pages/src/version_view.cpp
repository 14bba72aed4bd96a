/*
 * Derives from a reader's version and number which panels of the version window show, which
 * captions three check boxes take, and whether the linked-antenna warning lines are written. Each
 * flag compares the build with fixed per-type thresholds. For example, a build of exactly 500
 * already hides the module controls, and 570 on a big reader already counts as mifare encoding.
 */
#include "pages/version_view.h"

namespace pages
{

LogLines VersionView::lines() const
{
    LogLines out;
    if (linkedAntennaWarning) {
        out << StatusLine(QStringLiteral(" ! ANTENNE ACTIVE LIEE -> Configuration indépendante "))
            << DebugLine(QStringLiteral(" ANTENNE ACTIVE LIEE "));
    }
    return out;
}

VersionView AdaptWindowToVersion(const ReaderVersion& version, int readerNumber)
{
    const qint32 v = version.versionNumber;
    const ReaderType t = version.readerType;
    VersionView view;
    // Uses the same reader-number bound of 128 as BluetoothLevelReadCommand uses when it forwards
    // to the antenna.
    view.linkedAntennaWarning = t == ReaderType::BigLinkedAntenna && readerNumber <= 128;
    view.moduleControlsVisible = v < 500;
    view.notAvailableLabelVisible = v < 500;
    view.screenPresetVisible = v > 400;
    view.centresPanelVisible = v > 417;
    // Case is ignored, so any version text containing "Encod" shows the encoding panel.
    view.encodingPanelVisible = version.versionText.contains(QLatin1String("encod"), Qt::CaseInsensitive);

    const bool mifareEncoding = (t == ReaderType::Mini && v > 523) || (t == ReaderType::Big && v >= 570) ||
                                (t == ReaderType::ActiveAntenna && v > 534);
    view.cbLocationCaption = mifareEncoding ? QStringLiteral("Encodage mifare") : QStringLiteral("Location");

    const bool bluetooth = (t == ReaderType::Mini && v > 523) || (t == ReaderType::ActiveAntenna && v > 542);
    view.cbCfg3Caption = bluetooth ? QStringLiteral("Bluetooth") : QStringLiteral("Btn manuel");

    // A big reader with a linked antenna from 570 and an active antenna above 544 relabel cfg14
    // for squash mode.
    const bool squash =
        (t == ReaderType::BigLinkedAntenna && v >= 570) || (t == ReaderType::ActiveAntenna && v > 544);
    view.cbCfg14Caption = squash ? QStringLiteral("Mode squash") : QStringLiteral("Distributeur");
    return view;
}

} // namespace pages
