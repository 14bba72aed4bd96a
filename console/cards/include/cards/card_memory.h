#pragma once

// The whole card memory: 256 bytes in 16 blocks, shown as a 16 x 16 grid of
// hex cells, and the dump file of the grid.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <functional>
#include <optional>

namespace cards
{

inline constexpr int kCardSize = 256;
inline constexpr int kBlocks = 16;
inline constexpr int kGridSide = 17; // headers in row 0 and column 0

using CardMemory = std::array<quint8, kCardSize>;

// A cell's byte: one or two hex digits, blanks around allowed. Empty for
// anything else.
[[nodiscard]] std::optional<quint8> CellValue(const QString& cell);
[[nodiscard]] QString CellText(quint8 value);

// The 17 x 17 cells of sgCardMem (row-major, [row][column]).
class CardGrid
{
public:
    CardGrid(); // ClearCardGrid: every cell "0", the corner empty, headers "$00".."$0F"

    [[nodiscard]] QString cell(int column, int row) const { return cells_[row][column]; }
    void setCell(int column, int row, const QString& text) { cells_[row][column] = text; }

    void clear();
    // CardImageToGrid.
    void setImage(const CardMemory& image);
    // FillGrid: every data cell the value, or random values 0 to 254.
    void fill(quint8 value);
    void fillRandom(const std::function<quint8()>& random); // random() is taken modulo 255

    // The image the cells hold, once every cell is a byte; otherwise the first
    // bad cell ("ligne $10, colonne $03 : \"XY\"") in error.
    [[nodiscard]] std::optional<CardMemory> image(QString* error = nullptr) const;

    // The dump text: every cell with its headers, ';' between cells, '"'
    // quoting, CRLF between rows.
    [[nodiscard]] QByteArray toText() const;

    friend bool operator==(const CardGrid&, const CardGrid&) = default;

private:
    std::array<std::array<QString, kGridSide>, kGridSide> cells_;
};

// A dump file: the grid's text (17 rows of 17 cells, data cells bytes).
// Anything else is refused with a message and gives no grid.
[[nodiscard]] std::optional<CardGrid> LoadDump(const QByteArray& file, QString* error = nullptr);
// Largest dump file read.
inline constexpr qint64 kMaxDumpFile = 64 * 1024;
// The dump file at path, opened without blocking: a pipe or a device there
// is not read ("Lecture impossible, pas un fichier ordinaire : " + path), nor
// a file larger than kMaxDumpFile.
[[nodiscard]] std::optional<CardGrid> LoadDumpFile(const QString& path, QString* error = nullptr);

// Proposed path of "save" and "load": desktop + "/dump-" + hhnn + ".txt".
[[nodiscard]] QString DumpPath(const QString& desktop, const QTime& now);

// ShowChecksum, block 0x10-0x1F: empty when byte 0x0F or 0x2F is 0xCC;
// otherwise "chk ok", or "err chk" with the expected check in the hint ("$5A").
struct BlockCheck {
    QString text;
    QString hint;
};
[[nodiscard]] BlockCheck ShowChecksum(const CardMemory& image);

} // namespace cards
