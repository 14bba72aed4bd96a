#pragma once

// The data rules of the reader dialog (TfrmReader): the fields it shows, how
// they are filled from an entry and written back to it.

#include "readers/lecteur.h"

#include <QString>
#include <QtGlobal>

inline constexpr auto kReaderDialogCaption = "lecteur";
// Shown (warning, OK button) when no link check box is checked.
inline constexpr auto kNoLinkModeWarning = "activer un mode de communication";
inline constexpr int kDialogNumberMax = 252;
inline constexpr int kDialogPortMax = 255;
// Background of the IP edit when its address is outside the PC's /24 (0x00BBGGRR).
inline constexpr quint32 kIpEditWarnColour = 0x00AAAAFF;

struct ReaderDialogData {
    // Items of the "Communication" radio group, in their order.
    enum class Communication { Ip = 0, Usb = 1, Com = 2 };

    QString Nom;
    int Numero = 1;
    bool Mini = false;
    bool Fmi = false;
    Communication Comm = Communication::Usb;
    QString Ip;
    int Port = 1;
    QString Mac;

    bool operator==(const ReaderDialogData&) const = default;
};

// The dialog opens only when at least one link check box is checked.
[[nodiscard]] bool CanOpenReaderDialog(bool ipChecked, bool usbChecked, bool comChecked);

// "ip" shows only the IP edit, "com" only the port spin edit, "usb" neither.
[[nodiscard]] bool DialogShowsIpEdit(ReaderDialogData::Communication comm);
[[nodiscard]] bool DialogShowsPortEdit(ReaderDialogData::Communication comm);

// The IP edit turns light red when the third octet of the typed address
// differs from the third octet of the PC's own address (unreadable octets
// count as 255).
[[nodiscard]] bool IpEditWarns(const QString& typed, const QString& ownAddress);

// Fields for an existing entry: the link picks the item (-1 "ip", 0 "usb",
// a port number "com" with the port spin edit at it).
[[nodiscard]] ReaderDialogData ReaderDialogFromEntry(const TLecteur& entry);

// "OK": the fields written to the entry. The name is cut to 15 characters,
// the number kept within 0..252, and a "com" port within 1..255 (a port 0
// would read as the USB link).
void ApplyReaderDialog(const ReaderDialogData& data, TLecteur& entry);
