/*
 * Moves reader entries into and out of the edit dialog's fields and decides which dialog controls
 * show. ReaderDialogFromEntry fills the dialog from an entry; ApplyReaderDialog writes the edited
 * fields back, clamping them to the dialog's ranges.
 */
#include "readers/reader_dialog.h"

#include "readers/ip_text.h"

#include <algorithm>

bool CanOpenReaderDialog(bool ipChecked, bool usbChecked, bool comChecked)
{
    return ipChecked || usbChecked || comChecked;
}

bool DialogShowsIpEdit(ReaderDialogData::Communication comm)
{
    return comm == ReaderDialogData::Communication::Ip;
}

bool DialogShowsPortEdit(ReaderDialogData::Communication comm)
{
    return comm == ReaderDialogData::Communication::Com;
}

bool IpEditWarns(const QString& typed, const QString& ownAddress)
{
    return IPOctet(typed, 3) != IPOctet(ownAddress, 3);
}

ReaderDialogData ReaderDialogFromEntry(const TLecteur& entry)
{
    ReaderDialogData d;
    d.Nom = entry.Name;
    d.Numero = entry.Number;
    d.Mini = entry.Mini;
    d.Fmi = entry.Fmi;
    if (entry.Link == kLinkIp)
        d.Comm = ReaderDialogData::Communication::Ip;
    else if (IsSerialLink(entry.Link))
        d.Comm = ReaderDialogData::Communication::Com;
    else
        d.Comm = ReaderDialogData::Communication::Usb;
    d.Ip = entry.Ip;
    // A port above kDialogPortMax is shown as kDialogPortMax; for IP and USB entries Port keeps
    // its default.
    if (IsSerialLink(entry.Link))
        d.Port = std::min(entry.Link, kDialogPortMax);
    d.Mac = entry.Mac;
    return d;
}

void ApplyReaderDialog(const ReaderDialogData& data, TLecteur& entry)
{
    entry.Name = CutReaderName(data.Nom);
    entry.Number = std::clamp(data.Numero, 0, kDialogNumberMax);
    entry.Mini = data.Mini;
    entry.Fmi = data.Fmi;
    entry.Ip = data.Ip;
    switch (data.Comm) {
    case ReaderDialogData::Communication::Ip:
        entry.Link = kLinkIp;
        break;
    case ReaderDialogData::Communication::Usb:
        entry.Link = kLinkUsb;
        break;
    case ReaderDialogData::Communication::Com:
        // A port below 1 becomes 1, so the saved link stays within 1 to kDialogPortMax.
        entry.Link = std::clamp(data.Port, 1, kDialogPortMax);
        break;
    }
    entry.Mac = data.Mac;
}
