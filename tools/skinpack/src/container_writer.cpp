/*
 * Builds a skin container from named entries and wraps it into a skin file. WriteContainer writes
 * little-endian fields (version, name-list length, two zeros), a zero block sized by the version,
 * the CRLF-ended names, each entry's size and then all entry bytes. PackSkinFile puts the
 * container's byte count before its compressed stream. IsPlainFileName screens names read from a
 * file before they become file names.
 */
#include "skinpack/container_writer.h"

#include "platform/codepage.h"
#include "skin/skin_reader.h"
#include "skinpack/lzh_encoder.h"

#include <QtEndian>

namespace skinpack
{
namespace
{

void appendInt32(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

} // namespace

std::optional<QByteArray> WriteContainer(const QList<SkinEntry>& entries, qint32 version)
{
    const int block = skin::SkinVersionBlockSize(version);
    if (block < 0 || entries.size() > skin::kSkinMaxEntries)
        return std::nullopt;
    QByteArray names;
    for (const SkinEntry& e : entries) {
        const QByteArray n = platform::toWin1252(e.name);
        // A name that does not come back unchanged from the code page, or that holds CR or LF,
        // would not read back as the same name.
        if (n.isEmpty() || n.contains('\r') || n.contains('\n') || platform::fromWin1252(n) != e.name)
            return std::nullopt;
        names += n + "\r\n";
    }
    QByteArray out;
    appendInt32(out, version);
    appendInt32(out, static_cast<qint32>(names.size()));
    appendInt32(out, 0);
    appendInt32(out, 0);
    out.append(QByteArray(block, '\0'));
    out += names;
    for (const SkinEntry& e : entries)
        appendInt32(out, static_cast<qint32>(e.bytes.size()));
    for (const SkinEntry& e : entries)
        out += e.bytes;
    return out;
}

QByteArray PackSkinFile(const QByteArray& container)
{
    QByteArray out;
    appendInt32(out, static_cast<qint32>(container.size()));
    return out + EncodeLzh(container);
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c == QLatin1Char(':'))
            return false;
    return true;
}

} // namespace skinpack
