/*
 * Builds the reader-list item text from a reader's link and number, and the entry and text for a
 * reader renamed to the mini form.
 */
#include "pages/reader_item.h"

namespace pages {

QString ReaderItemText(const ReaderItemFields& reader)
{
    const QString n = QString::number(reader.number);
    if (reader.link == -1)
        return QStringLiteral("IP - lecteur ") + n + QStringLiteral(" (") + reader.ip + QLatin1Char(')');
    if (reader.link == 0)
        return QStringLiteral("usb - lecteur ") + n + QStringLiteral(" (") + reader.name + QLatin1Char(')');
    if (reader.link > 0)
        return QStringLiteral("com %1 - lecteur ").arg(reader.link) + n;
    // Links below -1 have no list form and give an empty text, which RenameReaderToMini treats as
    // a sign to keep the old item.
    return {};
}

MiniRename RenameReaderToMini(const ReaderItemFields& reader, const QString& currentItemText)
{
    MiniRename out;
    out.reader = reader;
    out.reader.name = QStringLiteral("mini");
    out.reader.mini = true;
    out.itemText = ReaderItemText(out.reader);
    const QString fmi = QStringLiteral(" (fmi)");
    // The " (fmi)" suffix is carried over from the old text because ReaderItemText never adds it,
    // e.g. "usb - lecteur 3 (x) (fmi)" becomes "usb - lecteur 3 (mini) (fmi)".
    if (out.itemText.isEmpty())
        out.itemText = currentItemText; // no link: leave the item as it is
    else if (currentItemText.endsWith(fmi))
        out.itemText += fmi;
    return out;
}

} // namespace pages
