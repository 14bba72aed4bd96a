#pragma once

// Play lists: the grid sgCommandes, its file "commandes.csv", and a run of its
// rows against the reader.

#include "pages/operation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace firmware
{

inline constexpr int kPlayListRows = 50; // header row included
inline constexpr int kPlayListColumns = 6;
inline constexpr int kPlayListCommandRows = kPlayListRows - 1;

enum PlayListColumn { ColWait = 0, ColIns, ColP1, ColP2, ColP3, ColData };

using PlayListRows = QList<QStringList>;

[[nodiscard]] QString PlayListFileName();   // "commandes.csv"
[[nodiscard]] QStringList PlayListHeader(); // "Wait", "Ins", "P1", "P2", "P3", "Data"

// One row per line, cells split at the semicolons outside double quotes; a
// quoted cell loses its quotes and its doubled quotes become one, and may hold
// line breaks. Both CR LF and LF end a line.
// At most maxRows rows of at most maxColumns cells are kept (negative: all);
// what lies beyond is skipped as it is read.
[[nodiscard]] PlayListRows ReadPlayListCsv(const QString& text, int maxRows = -1, int maxColumns = -1);
// Cells kept of a loaded line: the six the run reads, and room besides.
inline constexpr int kPlayListMaxColumns = 16;
// Cells joined by ";", each line ended by CR LF. A cell holding ";", a double
// quote or a line break is quoted, so the text reads back to the same cells.
[[nodiscard]] QString WritePlayListCsv(const PlayListRows& rows);

// The grid as loading leaves it: the header row first (the file's first line
// is replaced by it), 50 rows in all (a longer list is cut), at least six
// columns, every row as wide as the widest.
[[nodiscard]] PlayListRows FormatPlayList(PlayListRows rows);

// Whether the first command row names an instruction; a run needs it.
[[nodiscard]] bool PlayListHasCommands(const PlayListRows& commandRows);

// The wait cell: -1 (send and wait for the reply) when empty or not a number.
[[nodiscard]] int PlayListWait(const QString& cell);

// What a run shows on the way.
class PlayListOutput
{
public:
    virtual ~PlayListOutput() = default;
    virtual void setDataText(const QString& text) = 0; // eData
};

// The rows of a play list sent in order. Rows without an instruction are
// skipped; "54" goes to reader 0, the others to readerText (eNumLect).
class PlayListRun final : public pages::Operation
{
public:
    // commandRows: the grid below its header row.
    PlayListRun(PlayListRows commandRows, QString readerText, bool stopOnError, PlayListOutput& output);

    [[nodiscard]] std::optional<pages::OperationStep> next() override;
    void onResult(const pages::CommandResult& result) override;

    // The pause the last row asked for after its send, which no row followed
    // to carry; the caller pauses that long before the run's end steps.
    [[nodiscard]] std::chrono::milliseconds pauseAfterLast() const
    {
        return state() == State::Done ? pause_ : std::chrono::milliseconds(0);
    }

private:
    PlayListRows rows_;
    QString readerText_;
    bool stopOnError_;
    PlayListOutput& out_;
    qsizetype row_ = 0;
    bool waiting_ = false; // the step given last waits for its reply
    std::chrono::milliseconds pause_{0};
};

} // namespace firmware
