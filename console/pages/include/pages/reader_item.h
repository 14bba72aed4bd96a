#pragma once

#include <QString>

namespace pages {

// What the item text of a reader needs of its entry (the reader list's
// TLecteur holds more).
struct ReaderItemFields {
    QString name;
    int number = 0;
    int link = -2; // -1 IP, 0 USB, n > 0 serial port COMn
    QString ip;
    bool mini = false;
};

// "IP - lecteur N (ip)", "com P - lecteur N", "usb - lecteur N (name)".
[[nodiscard]] QString ReaderItemText(const ReaderItemFields& reader);

// Page 0 named a mini reader: the selected entry is named "mini" and flagged
// mini, and its item is rewritten in the form of its own link. A " (fmi)"
// suffix of the current item stays.
struct MiniRename {
    ReaderItemFields reader;
    QString itemText;
};
[[nodiscard]] MiniRename RenameReaderToMini(const ReaderItemFields& reader, const QString& currentItemText);

} // namespace pages
