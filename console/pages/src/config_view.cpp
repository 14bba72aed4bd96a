/*
 * Holds the captions of the configuration boxes and card types, and the rules the configuration
 * page follows when a box or a card type is clicked. Both tables are indexed by bit: a box's
 * position is its bit in the configuration word, and a card type's position is its bit in the
 * card-type word. The click functions read a ConfigView and return what the page should show,
 * without changing the view.
 */
#include "pages/config_view.h"

namespace pages
{

namespace
{

struct Box {
    const char* name;
    const char* caption;
};

// At positions 11 and 12 the names are cbCfg13 then cbCfg12, so a box name's number is not always
// its bit plus one.
constexpr Box kBoxes[kConfigBits] = {
    {"cbCfg1", "Coupleur"},
    {"cbCfg2", "FMI"},
    {"cbCfg3", "Btn manuel"},
    {"cbCfg4", "LCD"},
    {"cbCfg5", "MifareUL CB/1K"},
    {"cbCfg6", "tripode/eyes"},
    {"cbCfg7", "Emission retrait carte"},
    {"cbCfg8", "LCD"},
    {"cbCfg9", "Petite Antenne"},
    {"cbCfg10", "Relais 2 refus/clone"},
    {"cbCfg11", "Douche"},
    {"cbCfg13", "Transfert codebarre"},
    {"cbCfg12", "GPS"},
    {"cbCfg14", "Distributeur"},
    {"cbCfg15", "Mode dégradé"},
    {"cbCfg16", "avec log"},
};

constexpr const char* kCardTypes[kCardTypeItems] = {
    "SLE",       "PICOTAG *", "NFC_TAG4",  "TAGIT *", "TAGEM",   "ICODE",
    "MIFARE_UL", "MIFARE_1K", "MIFARE_4K", "HCE",     "DESFIRE", "HIDiClass",
};

} // namespace

// Only the enabled flags carry over; every check and value goes back to its default.
ConfigView ResetConfigView(const ConfigView& current)
{
    ConfigView v;
    v.cfgEnabled = current.cfgEnabled;
    return v;
}

QString ConfigBoxName(int bit)
{
    if (bit < 0 || bit >= kConfigBits)
        return {};
    return QString::fromLatin1(kBoxes[bit].name);
}

QString ConfigBoxCaption(int bit)
{
    if (bit < 0 || bit >= kConfigBits)
        return {};
    return QString::fromUtf8(kBoxes[bit].caption);
}

// Bit 3 gives "bit 4 (2^3 = 0x0008)": the one-based number, then the mask in four hex digits.
QString ConfigBoxHint(int bit)
{
    return QStringLiteral("bit %1 (2^%2 = 0x%3)")
        .arg(bit + 1)
        .arg(bit)
        .arg(QString::number(1u << bit, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QStringList CardTypeItemNames()
{
    QStringList out;
    for (const char* name : kCardTypes)
        out << QString::fromLatin1(name);
    return out;
}

// The FMI/GPS mark is judged only below version 500 and the LCD/GPS mark only above 556, so from
// 500 to 556 neither is set.
ConfigBoxStates ConfigBoxClicked(const ConfigView& view, qint32 versionNumber)
{
    ConfigBoxStates s;
    const auto& c = view.cfgChecked;
    if (versionNumber < 500)
        s.fmiGpsRed = c[cfg::Fmi] && c[cfg::Gps];
    if (versionNumber > 556)
        s.lcdGpsRed = c[cfg::Lcd] && c[cfg::Gps];
    s.rgMifareIndex = c[cfg::Mifare] ? 1 : 0;
    s.cfg16Enabled = view.cfgEnabled[cfg::Degrade];
    s.cfg16Checked = s.cfg16Enabled && c[cfg::AvecLog];
    return s;
}

bool MifareBoxFromRadio(int rgMifareIndex)
{
    return rgMifareIndex == 1;
}

// While the box reads Location, card type 2 or any card type from 5 to 11 checks it; nothing here
// ever unchecks it.
bool LocationAfterCardTypeClick(const ConfigView& view, bool locationCaptionIsLocation)
{
    if (!locationCaptionIsLocation)
        return view.location;
    bool wide = view.cardTypes[2];
    for (int i = 5; i < kCardTypeItems; ++i)
        wide = wide || view.cardTypes[i];
    return view.location || wide;
}

} // namespace pages
