#pragma once

#include "pages/log_lines.h"
#include "pages/reader_version.h"

#include <QString>

namespace pages
{

// How the main window adapts itself to the reader's version and type.
struct VersionView {
    // Status " ! ANTENNE ACTIVE LIEE -> Configuration indépendante " and debug
    // " ANTENNE ACTIVE LIEE ": a big reader with a linked antenna addressed as
    // itself (reader number at most 128).
    bool linkedAntennaWarning = false;
    // bWTelnet, Button7, gbLectIP, bProgXport, btnLectSHT, JvLED1 visible.
    bool moduleControlsVisible = false;
    // Label19 "Non disponible pour cette version de lecteur" visible.
    bool notAvailableLabelVisible = false;
    // btnLectEcran and JvLED3 visible.
    bool screenPresetVisible = false;
    // pCentres visible.
    bool centresPanelVisible = false;
    // pEncod visible.
    bool encodingPanelVisible = false;
    QString cbLocationCaption; // "Location" or "Encodage mifare"
    QString cbCfg3Caption;     // "Btn manuel" or "Bluetooth"
    QString cbCfg14Caption;    // "Distributeur" or "Mode squash"

    [[nodiscard]] LogLines lines() const;

    friend bool operator==(const VersionView&, const VersionView&) = default;
};

// The window part of SetReaderVersion (with the update flag).
[[nodiscard]] VersionView AdaptWindowToVersion(const ReaderVersion& version, int readerNumber);

} // namespace pages
