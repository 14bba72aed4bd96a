#pragma once

#include "pages/config_view.h"
#include "pages/log_lines.h"
#include "pages/reader_version.h"
#include "pages/version_view.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace pages
{

// Length of each page's layout (page 0 and page 3: any, page 4: two bytes per
// centre; page 5: exactly six, else its check fails).
inline constexpr int kConfigPageSize = 4;
inline constexpr int kStrikePageSize = 4;
inline constexpr int kMacPageSize = 6;
inline constexpr int kNetworkPageSize = 19;
inline constexpr int kPassagePageSize = 12;
inline constexpr int kBluetoothPageSize = 2;

// A desktop alert on the main window.
struct DesktopAlert {
    QString header;
    QString text;
    quint32 colour = 0; // 0x00BBGGRR
    int seconds = 0;
    int position = 0;
    qint64 count = 1; // events it stands for

    friend bool operator==(const DesktopAlert&, const DesktopAlert&) = default;
};

// P0: the reader's version text.
struct VersionPage {
    QString p0Text;        // P0Text: the data exactly as received
    ReaderVersion version; // VersionText, VersionNumber, AntennaVersion, ReaderType
    VersionView view;      // what the window shows for this version
    // The text contains "mini": when a reader is selected, its entry is named
    // "mini", its Mini flag and cbMini are set and its item is rewritten
    // (Readers::renameSelectedToMini).
    bool renameToMini = false;
    // Boot loader outside a script step: "!!! Programmation (firmware)
    // nécessaire !!!" (already among the lines).
    bool firmwareNeeded = false;
    std::optional<DesktopAlert> udpAlert; // in UDP mode
};

// P1: card types and configuration bits.
struct ConfigPage {
    quint16 cardTypeWord = 0; // bytes 0-1
    quint16 configWord = 0;   // bytes 2-3

    [[nodiscard]] bool cardType(int item) const { return (cardTypeWord >> item) & 1; }
    [[nodiscard]] bool location() const { return (cardTypeWord >> kLocationBit) & 1; }
    [[nodiscard]] bool bit(int n) const { return (configWord >> n) & 1; }
    // Card-type items, cbLocation and the sixteen boxes take the page's bits;
    // the rest of the view stays.
    void applyTo(ConfigView& view) const;
};

// P2: strike times in seconds (eGache1, eGache2).
struct StrikePage {
    int strike1 = 0;
    int strike2 = 0;
};

// P3: eLeds, upper case.
struct LedPage {
    QString leds;
};

// P4: the lines of mCentres ("0102") and the summary (" c0102 c0304").
struct CentrePage {
    QStringList centres;
    QString summary;
};

// P5: the MAC address with its check byte.
struct MacPage {
    bool checkOk = false;
    QByteArray mac;   // the six bytes
    QString colonHex; // eMac: ":00:20:4A:12:34:4F"
    QString listKey;  // the line of lbMacs to select: "00-20-4A-12-34-4F"
};

// P6: network settings.
struct NetworkPage {
    bool dhcp = false; // byte 0 not 0
    QByteArray mac;
    QString ip; // dotted decimal
    QString mask;
    QString gateway;
    QString text; // "dhcp, mac=:00:..., ip=..., mask=..., gateway=..."
};

// P7: passage memory counters.
struct PassagePage {
    quint32 total = 0;
    quint32 free = 0;
    quint32 blocked = 0;
    quint32 occupied = 0;
};

// P8: Bluetooth power levels (jvSpinBLE_H, jvSpinBLE_L).
struct BluetoothPage {
    int high = 0;
    int low = 0;
};

enum class PageOutcome {
    NotRead,   // the reply failed (or no such page): nothing decoded
    Empty,     // no data
    Malformed, // shorter than the page's layout: nothing decoded, nothing said
    Decoded,
};

// What the main window knows when it analyses a page.
struct InfoPageContext {
    ReaderVersion version; // the state before the page
    int readerNumber = 0;  // eNumLect
    bool udpMode = false;
    bool scriptWaiting = false; // the update script's state is SCR_WAITING
};

struct InfoPageResult {
    int page = 0;
    PageOutcome outcome = PageOutcome::NotRead;
    LogLines lines;
    // The closing steps: the progress bar JvSpecialProgress1 steps once,
    // LastData is emptied and cbCfgL is unchecked. False where a page ends
    // early (no data, or a blank version text).
    bool closingSteps = true;

    // Exactly the one of the page when decoded (page 0 also when its text is
    // empty: the version is then "(inconnu)").
    std::optional<VersionPage> version;
    std::optional<ConfigPage> config;
    std::optional<StrikePage> strikes;
    std::optional<LedPage> leds;
    std::optional<CentrePage> centres;
    std::optional<MacPage> mac;
    std::optional<NetworkPage> network;
    std::optional<PassagePage> passages;
    std::optional<BluetoothPage> bluetooth;
};

// AnalyseInfoPage: decodes the data of the reply to 15 page 00 00 (LastData).
// A page shorter than its layout is reported as malformed and never read
// past its end.
[[nodiscard]] InfoPageResult AnalyseInfoPage(int page, bool replyOk, const QByteArray& data,
                                             const InfoPageContext& context);

} // namespace pages
