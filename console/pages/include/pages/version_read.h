#pragma once

#include "pages/command_body.h"
#include "pages/log_lines.h"
#include "pages/reader_version.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace pages
{

inline constexpr int kInfoPageCount = 9;    // pages 0 to 8
inline constexpr int kVersionReadSteps = 9; // maximum of the version read's progress bar

// 15 page 00 00: read one information page.
[[nodiscard]] CommandBody PageReadCommand(int page);

// "-Lecture configuration 1/7 lecteur 3" for page 0 up to "7/7" for page 6.
[[nodiscard]] QString VersionReadDebugLine(int page, const QString& readerNumberText);
// "-Lecture UDP configuration 1 lecteur 3".
[[nodiscard]] QString UdpVersionReadDebugLine(const QString& readerNumberText);

// The pages the version read goes on with once page 0 is analysed: 1 to 6, or
// none when the reader is in its boot loader.
[[nodiscard]] QList<int> PagesAfterVersion(const ReaderVersion& version);

// How the version of the active antenna linked to a big reader is read.
struct AntennaVersionStep {
    enum Route {
        None,       // not a big reader with a linked antenna
        Forward,    // version above 580: the page-0 read forwarded in 0xA6
        Direct,     // a synchronisation with, then a page-0 read to, antennaNumber
        Unreachable // the reader number leaves no room for reader + 128
    };
    Route route = None;
    CommandBody command;      // Forward: A6 00 00 04 15 00 00 00; Direct: 15 00 00 00 to antennaNumber
    quint8 antennaNumber = 0; // Direct only
    LogLines lines;           // said before the command is sent
};

// The antenna answers as reader + 128, which only fits a byte for the reader
// numbers 1 to 127.
[[nodiscard]] std::optional<quint8> LinkedAntennaNumber(int readerNumber);

[[nodiscard]] AntennaVersionStep PlanAntennaVersion(const ReaderVersion& reader, int readerNumber);

// The antenna's page 0, from the data of a good 0xA6 reply (Forward) or of a
// good page-0 reply from reader + 128 (Direct). Only the antenna version comes
// out of it: the big reader keeps its own text, number and type, and its entry
// in the reader list is not touched.
struct AntennaVersionReply {
    QString text;              // the antenna's version text as received
    qint32 antennaVersion = 0; // its number when it names an active antenna, else 0
    LogLines lines;
};
// An antenna still in its boot loader gets "!!! Programmation (firmware)
// nécessaire !!!" as a reader does, unless a script step waits (scriptWaiting).
[[nodiscard]] AntennaVersionReply DecodeAntennaVersion(const QByteArray& data, bool scriptWaiting = false);

// Whether the version read ends with the Bluetooth level read.
[[nodiscard]] bool ReadBluetoothAfterVersion(const ReaderVersion& version, bool cfg3Checked);

// 15 08 00 00, forwarded in 0xA6 to the linked antenna when the big reader is
// addressed as itself (reader number at most 128).
[[nodiscard]] CommandBody BluetoothLevelReadCommand(const ReaderVersion& version, int readerNumber);

} // namespace pages
