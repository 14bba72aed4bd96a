#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace pages
{

inline constexpr int kConfigBits = 16;
inline constexpr int kCardTypeItems = 12;
inline constexpr int kLocationBit = 12; // in the card-type word

// The configuration display of the main window, indexed by bit (the boxes'
// Tag); see ConfigBoxName for which box shows which bit.
struct ConfigView {
    std::array<bool, kConfigBits> cfgChecked{};
    std::array<bool, kConfigBits> cfgEnabled = allTrue();
    std::array<bool, kCardTypeItems> cardTypes{}; // items of cbxgCCartes, bit 0 first
    bool location = false;                        // cbLocation
    bool writeLeds = false;                       // cbCfgL "LEDs"
    bool writeStrikes = true;                     // cbCfgG "Gache"
    int strike1 = 0;                              // eGache1, seconds
    int strike2 = 3;                              // eGache2, seconds

    friend bool operator==(const ConfigView&, const ConfigView&) = default;

private:
    static constexpr std::array<bool, kConfigBits> allTrue()
    {
        std::array<bool, kConfigBits> a{};
        a.fill(true);
        return a;
    }
};

// What ResetConfigView leaves: every box and item unchecked, "LEDs" unchecked,
// "Gache" checked, strike times 0 s and 3 s; which boxes are enabled stays as
// in `current`. (The window also sets both progress bars to 0, empties
// LastData and pauses 150 ms.)
[[nodiscard]] ConfigView ResetConfigView(const ConfigView& current = {});

// Bits named by their boxes.
namespace cfg
{
inline constexpr int Coupleur = 0;   // cbCfg1
inline constexpr int Fmi = 1;        // cbCfg2
inline constexpr int BtnManuel = 2;  // cbCfg3 ("Bluetooth")
inline constexpr int Lcd = 3;        // cbCfg4
inline constexpr int Mifare = 4;     // cbCfg5
inline constexpr int Tripode = 5;    // cbCfg6
inline constexpr int Retrait = 6;    // cbCfg7
inline constexpr int Afficheur = 7;  // cbCfg8 ("LCD")
inline constexpr int PetiteAnt = 8;  // cbCfg9
inline constexpr int Relais2 = 9;    // cbCfg10
inline constexpr int Douche = 10;    // cbCfg11
inline constexpr int CodeBarre = 11; // cbCfg13
inline constexpr int Gps = 12;       // cbCfg12
inline constexpr int Squash = 13;    // cbCfg14 ("Distributeur")
inline constexpr int Degrade = 14;   // cbCfg15
inline constexpr int AvecLog = 15;   // cbCfg16
} // namespace cfg

// "cbCfg1" for bit 0 ... ; bit 11 is cbCfg13 and bit 12 cbCfg12.
[[nodiscard]] QString ConfigBoxName(int bit);
// The box's first caption ("Coupleur", "FMI", ...).
[[nodiscard]] QString ConfigBoxCaption(int bit);
// Hint given on every repaint: "bit 5 (2^4 = 0x0010)".
[[nodiscard]] QString ConfigBoxHint(int bit);
// Items of cbxgCCartes, bit 0 first ("SLE", "PICOTAG *", ...).
[[nodiscard]] QStringList CardTypeItemNames();

// What a click on any configuration box changes (cbCfg1Click).
struct ConfigBoxStates {
    // Captions of "FMI" and "GPS" in red ($0000FF) when true, black when false;
    // left as they are when empty (version 500 and above).
    std::optional<bool> fmiGpsRed;
    // The same for "LCD" (cbCfg4) and "GPS"; set above version 556 only.
    std::optional<bool> lcdGpsRed;
    int rgMifareIndex = 0; // rgMifare follows cbCfg5: 1 "1k" when checked, 0 "CB"
    bool cfg16Enabled = true;
    bool cfg16Checked = false; // cbCfg16 as it must be after the click

    friend bool operator==(const ConfigBoxStates&, const ConfigBoxStates&) = default;
};
[[nodiscard]] ConfigBoxStates ConfigBoxClicked(const ConfigView& view, qint32 versionNumber);

// rgMifare clicked: cbCfg5 follows it.
[[nodiscard]] bool MifareBoxFromRadio(int rgMifareIndex);

// A card-type item clicked while cbLocation reads "Location": the box becomes
// checked when "NFC_TAG4" or any of items 5 to 11 is checked; never unchecked.
[[nodiscard]] bool LocationAfterCardTypeClick(const ConfigView& view, bool locationCaptionIsLocation);

} // namespace pages
