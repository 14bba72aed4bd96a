#pragma once

// Unsolicited card events: card inserted (0x16), barcode read (0x1B), card
// removed (0x17). The frame is a reply frame as queued: FD reader Ins n
// data(n) status checksum.

#include "pages/command_body.h"
#include "pages/config_writes.h"
#include "pages/info_pages.h"
#include "pages/log_lines.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace cards
{

inline constexpr quint8 kInsCardInserted = 0x16;
inline constexpr quint8 kInsCardRemoved = 0x17;
inline constexpr quint8 kInsBarcode = 0x1B;
inline constexpr quint8 kAdminMarker = 0xCA;

// The data bytes of a frame; empty when the frame is shorter than its length
// byte says (or has no room for one).
[[nodiscard]] std::optional<QByteArray> FrameData(const QByteArray& frame);
[[nodiscard]] quint8 FrameStatus(const QByteArray& frame);
[[nodiscard]] quint8 FrameIns(const QByteArray& frame);

// Technology by the status byte ("sht", "tsp", "ul/cb", "MF_orvan", "nfc"; for
// 0x97 the name of the last data byte).
[[nodiscard]] QString CardTypeName(const QByteArray& frame);
// "1 2 3 " for 31 32 33: each byte's low 4 bits and a blank.
[[nodiscard]] QString BarcodeToDigits(const QByteArray& bytes);

// The six access indices in decimal separated by blanks, or "n/a"; with the
// first one (1 for "n/a").
struct CardIndices {
    QString text = QStringLiteral("n/a");
    int first = 1;
};
[[nodiscard]] CardIndices FormatCardIndices(const QByteArray& frame, quint8 status);

// Options of the option panel the decoding reads.
struct EventOptions {
    bool showCardId = false;    // cbCardId "ID carte"
    bool lockers = false;       // cbCasier "Num Casier"
    bool correctPoints = false; // cbCorrPts "Correction CHK points"
    bool verifyIndices = false; // cbChkInd "Verification indices"
    int currentPoints = 0;      // ePoints before the event
};

// What an event does to the tab, and what follows it.
struct CardInsertion {
    bool malformed = false; // shorter than its layout: nothing decoded
    QString typeName;
    QString identifier; // " 01 02 03"
    QString centre;     // eCentre
    QString summary;
    QString barcode;
    int points = 0; // ePoints (0 when not valid)
    int lockerNumber = 0;
    QString lockerText;
    CardIndices indices;       // eIndice takes indices.first when the status line was formed
    bool indicesShown = false; // the status line with the indices was formed
    QString cardIdLabel;       // Label13
    bool startPointsCorrection = false;
    std::optional<int> adminReaderNumber; // eCCNumLectr, from an administrator card
    bool readLocker = false;              // 11 00 C0 3 follows (LockerNumber -1)
    QByteArray expectedIndexBytes;        // for "Verification indices"; empty: none
    std::optional<int> testsTopAddress;   // GroupBox7's tag
    pages::DesktopAlert alert;
    bool alertShown = false;
    pages::LogLines lines;
};

// DecodeCardInsertion for 0x16 and for a successful 0x1B.
[[nodiscard]] CardInsertion DecodeCardInsertion(const QByteArray& frame, const EventOptions& options);

// The reactions after a card event: the door strike and what "ok+aff",
// "nok+aff" and "playlist" add.
struct EventReaction {
    int pauseMs = 0;                          // before the strike
    std::optional<pages::CommandBody> strike; // 34 P1 time 00
    std::optional<QString> screenText;        // "Passage autorisé" / "Passage refusé"
    int backgroundItem = 0;                   // cBgColor: 0 "fond vert", 1 "fond rouge"
    bool runPlayList = false;
};
[[nodiscard]] EventReaction CardReaction(pages::StrikeOption option, int strikeSeconds, bool minutes);
// The barcode reaction: the same P1 as for a card, P2 1, no strike for "playlist".
[[nodiscard]] EventReaction BarcodeReaction(pages::StrikeOption option);

// 11 00 30 8: the read of the index bytes.
[[nodiscard]] pages::CommandBody IndexReadCommand();
// The comparison of that read with the expected bytes.
[[nodiscard]] pages::LogLines IndexVerificationLines(const QByteArray& expected, bool ok,
                                                     const QByteArray& read);

// What the removal of a card says and shows, for `count` removals.
[[nodiscard]] pages::DesktopAlert RemovalAlert(qint64 count = 1);
[[nodiscard]] pages::LogLines RemovalLines(qint64 count = 1);

// The "admin casier ..." text of an administrator card's kind, empty for an
// unknown kind (the locker text stays).
[[nodiscard]] QString AdminLockerText(int kind, const QString& lockerText);

} // namespace cards
