/*
 * Converts card memory between three forms: raw CardMemory bytes, the text cells of a CardGrid (a
 * row and a column of "$XX" headers around data cells, 16 bytes per row), and a ';'-separated text
 * dump. setImage and image() map byte i to the cell at row i/16+1, column i%16+1. Each data cell
 * must be one or two hex digits before it converts to a byte. LoadDump keeps only the data cells
 * of a file, rebuilds the headers itself, and refuses the file unless the line count, every cell
 * count and every cell value check out. ShowChecksum compares one block's check byte.
 */
#include "cards/card_memory.h"

#include "cards/client_card.h"
#include "platform/small_file.h"

namespace cards
{

namespace
{

QString header(int i)
{
    // For example, header(10) gives "$0A".
    return QStringLiteral("$") + CellText(static_cast<quint8>(i));
}

// One line of ';'-separated cells with '"' quoting; empty when a quote is not closed.
std::optional<QStringList> splitCsvLine(const QString& line)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote stands for one quote. For example, "a;""b";c
                // splits into the two cells a;"b and c.
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (quoted)
        return std::nullopt;
    out << cur;
    return out;
}

QString csvCell(const QString& text)
{
    // Quotes are added only when the text holds a separator, a quote or a line break, so plain
    // cells are written bare.
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString q = text;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

std::optional<quint8> CellValue(const QString& cell)
{
    // The cell is trimmed first. "7" gives 7 and "ff" gives 255, while an empty cell or anything
    // longer than two characters, such as "100", is refused.
    const QString t = cell.trimmed();
    if (t.isEmpty() || t.size() > 2)
        return std::nullopt;
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return static_cast<quint8>(v);
}

QString CellText(quint8 value)
{
    // The value is zero-padded and upper-cased, so 10 gives "0A".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

CardGrid::CardGrid()
{
    clear();
}

void CardGrid::clear()
{
    for (int r = 0; r < kGridSide; ++r)
        for (int c = 0; c < kGridSide; ++c)
            cells_[r][c] = QStringLiteral("0");
    cells_[0][0].clear();
    for (int i = 1; i < kGridSide; ++i) {
        cells_[0][i] = header(i - 1);
        cells_[i][0] = header(i - 1);
    }
}

void CardGrid::setImage(const CardMemory& image)
{
    for (int i = 0; i < kCardSize; ++i)
        cells_[i / 16 + 1][i % 16 + 1] = CellText(image[static_cast<std::size_t>(i)]);
}

void CardGrid::fill(quint8 value)
{
    for (int r = 1; r < kGridSide; ++r)
        for (int c = 1; c < kGridSide; ++c)
            cells_[r][c] = CellText(value);
}

void CardGrid::fillRandom(const std::function<quint8()>& random)
{
    for (int r = 1; r < kGridSide; ++r)
        for (int c = 1; c < kGridSide; ++c)
            cells_[r][c] = CellText(static_cast<quint8>(random() % 255));
}

std::optional<CardMemory> CardGrid::image(QString* error) const
{
    CardMemory m{};
    for (int i = 0; i < kCardSize; ++i) {
        const QString& text = cells_[i / 16 + 1][i % 16 + 1];
        const auto v = CellValue(text);
        // The first bad cell ends the conversion. Its error names the row and column headers and
        // the first 16 characters of the cell; a bad byte 0x25 reads "ligne $02, colonne $05".
        if (!v) {
            if (error)
                *error = QStringLiteral("ligne %1, colonne %2 : \"%3\"")
                             .arg(header(i / 16), header(i % 16), text.left(16));
            return std::nullopt;
        }
        m[static_cast<std::size_t>(i)] = *v;
    }
    return m;
}

QByteArray CardGrid::toText() const
{
    QByteArray out;
    for (int r = 0; r < kGridSide; ++r) {
        QStringList row;
        for (int c = 0; c < kGridSide; ++c)
            row << csvCell(cells_[r][c]);
        // Every row is written, headers included, in UTF-8 with CRLF line ends.
        out += row.join(QLatin1Char(';')).toUtf8() + "\r\n";
    }
    return out;
}

namespace
{
std::optional<CardGrid> RefuseDump(QString* error, const QString& why)
{
    if (error)
        *error = QStringLiteral("Fichier refusé, ce n'est pas une carte : ") + why;
    return std::nullopt;
}
} // namespace

std::optional<CardGrid> LoadDumpFile(const QString& path, QString* error)
{
    platform::SmallFileStatus status = platform::SmallFileStatus::Read;
    const std::optional<QByteArray> bytes = platform::ReadSmallFile(path, kMaxDumpFile, &status);
    if (bytes)
        return LoadDump(*bytes, error);
    // A file over the size limit gets the same refusal as an oversized dump; any other read
    // failure reports its reason and the path.
    if (status == platform::SmallFileStatus::TooLarge)
        return RefuseDump(error, QStringLiteral("trop grand"));
    if (error)
        *error = QStringLiteral("Lecture impossible, ") + platform::SmallFileRefusal(status, kMaxDumpFile) +
                 QStringLiteral(" : ") + path;
    return std::nullopt;
}

std::optional<CardGrid> LoadDump(const QByteArray& file, QString* error)
{
    auto refuse = [error](const QString& why) { return RefuseDump(error, why); };
    // The size is checked again because LoadDump can be called directly with bytes that did not
    // come from a file.
    if (file.size() > kMaxDumpFile)
        return refuse(QStringLiteral("trop grand"));
    // The grid as the save writes it: 17 lines of 17 cells.
    QString text = QString::fromUtf8(file);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Trailing empty lines are dropped, so a file ending in CRLF still counts kGridSide lines.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString why;
    if (lines.size() == kGridSide) {
        CardGrid grid;
        bool good = true;
        for (int r = 0; r < kGridSide && good; ++r) {
            const auto cells = splitCsvLine(lines[r]);
            if (!cells || cells->size() != kGridSide) {
                // A line with an unclosed quote is reported as having 0 cells.
                why = QStringLiteral("ligne %1 : %2 cellules").arg(r + 1).arg(cells ? cells->size() : 0);
                good = false;
                break;
            }
            // Data cells as written; the headers stay ours.
            for (int c = 1; c < kGridSide && r > 0; ++c)
                grid.setCell(c, r, (*cells)[c]);
        }
        if (good) {
            QString bad;
            // The whole grid is refused when any data cell fails to convert, with image()'s
            // message as the reason.
            if (grid.image(&bad))
                return grid;
            why = bad;
        }
    } else {
        why = QStringLiteral("%1 lignes").arg(lines.size());
    }
    return refuse(why);
}

QString DumpPath(const QString& desktop, const QTime& now)
{
    // For example, a dump saved at 14:05 goes to desktop + "/dump-1405.txt", so saves made in the
    // same minute share a name.
    return desktop + QStringLiteral("/dump-") + now.toString(QStringLiteral("hhmm")) + QStringLiteral(".txt");
}

BlockCheck ShowChecksum(const CardMemory& image)
{
    BlockCheck r;
    // When byte 0x0F or 0x2F is 0xCC, the result is returned with its fields left unset.
    if (image[0x0F] == 0xCC || image[0x2F] == 0xCC)
        return r;
    QByteArray block;
    // The check covers the 15 bytes 0x10 to 0x1E, and the check byte itself is 0x1F.
    for (int i = 0x10; i <= 0x1E; ++i)
        block.append(static_cast<char>(image[static_cast<std::size_t>(i)]));
    const quint8 expected = CheckByte(block);
    if (expected == image[0x1F]) {
        r.text = QStringLiteral("chk ok");
    } else {
        r.text = QStringLiteral("err chk");
        // On a mismatch, the hint shows the expected check byte as "$XX".
        r.hint = QStringLiteral("$") + CellText(expected);
    }
    return r;
}

} // namespace cards
