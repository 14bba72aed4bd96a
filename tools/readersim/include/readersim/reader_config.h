#pragma once

// What a simulated reader is when it starts: number, version texts, pages.

#include "link/scrambling.h"

#include <QByteArray>
#include <QMap>

namespace readersim
{

struct ReaderConfig {
    quint8 number = 1;
    bool fmi = false; // answers the FMI listing (0x55) instead of 0x54
    QByteArray versionText = "Reader V 5.70";
    QByteArray bootVersionText = "boot 1.02";
    QByteArray newVersionText = "Reader V 5.71"; // taken after an activated firmware
    int rebootMs = 3000;                         // silent time of a reboot
    bool scrambling = true;                      // false: the console runs with "Resynchro auto" off
    bool usb = false;                            // a USB reader answers as 129 in its boot loader
    bool startInBootLoader = false;
    bool cardPresent = false;
    QByteArray mac;              // 6 bytes; empty gives DefaultMac(number)
    QMap<int, QByteArray> pages; // overrides of the default pages 1 to 8
    // A linked active antenna behind a big reader: it answers the page reads
    // 15 00 and 15 08 forwarded in 0xA6 (its version text, the reader's page 8).
    // Empty: no antenna, 0xA6 is refused.
    QByteArray antennaVersionText;
    // The module's answer to 0xAC P1 1 (link information): interface byte,
    // then the TCP peer (address, port) and the UDP peer (address, port).
    QByteArray linkInfo = QByteArray::fromHex("04C0A8000A2711");
    SessionKey key;
};

// 00 20 4A 00 n c, c being the complement of the sum of the first five bytes
// (the check of page 5).
[[nodiscard]] QByteArray DefaultMac(quint8 number);

} // namespace readersim
