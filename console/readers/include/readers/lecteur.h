#pragma once

// One reader as the console knows it, and the texts the reader list shows.

#include <QString>
#include <QtGlobal>

// How a reader is reached: -1 the TCP socket of its serial-to-Ethernet module,
// 0 the USB HID reader, n > 0 the serial port COMn, -2 no link (also the UDP
// tunnel mode).
using TReaderLink = qint32;
inline constexpr TReaderLink kLinkIp = -1;
inline constexpr TReaderLink kLinkUsb = 0;
inline constexpr TReaderLink kLinkNone = -2;

[[nodiscard]] constexpr bool IsSerialLink(TReaderLink link)
{
    return link > 0;
}

inline constexpr int kReaderNameMax = 15;

struct TLecteur {
    QString Name; // at most kReaderNameMax characters
    qint32 Number = -1;
    bool Mini = false;
    bool Fmi = false; // answered the FMI listing (0x55)
    TReaderLink Link = kLinkNone;
    QString Ip;  // dotted IPv4, IP readers only
    QString Mac; // as typed in the reader dialog; stored only

    bool operator==(const TLecteur&) const = default;
};

// Names cut to the 15 characters a reader record holds.
[[nodiscard]] QString CutReaderName(const QString& name);

// Item text of the reader list:
//   IP      "IP - lecteur N (ip)"
//   serial  "com P - lecteur N"
//   USB     "usb - lecteur N (name)"
// with " (fmi)" appended when withFmi and the reader answered the FMI listing.
// Links with no list form (-2 and below) give an empty text.
[[nodiscard]] QString ReaderItemText(const TLecteur& reader, bool withFmi);

// Names the connection indicators give their entries.
inline constexpr auto kIpIndicatorName = "Q6/7 IP";
inline constexpr auto kComIndicatorName = "Q6/7";
