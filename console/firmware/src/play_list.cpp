/*
 * Reads and writes the play list as semicolon-separated text with quoted cells, shapes its rows
 * for the grid, and runs its command rows. PlayListRun is given the command rows without the
 * header. Its next() turns each row that has an Ins into an operation step, and onResult() may
 * then stop the run. Each step carries the pause asked for by the row before it.
 */
#include "firmware/play_list.h"

#include "console/command_fields.h"

namespace firmware
{

namespace
{

constexpr QChar kSep = QLatin1Char(';');
constexpr QChar kQuote = QLatin1Char('"');

QString conversionError(const QString& text)
{
    return QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(text);
}

QString cell(const QStringList& row, int column)
{
    return column < row.size() ? row.at(column) : QString();
}

} // namespace

QString PlayListFileName()
{
    return QStringLiteral("commandes.csv");
}

QStringList PlayListHeader()
{
    return {QStringLiteral("Wait"), QStringLiteral("Ins"), QStringLiteral("P1"),
            QStringLiteral("P2"),   QStringLiteral("P3"),  QStringLiteral("Data")};
}

// A quote opens a quoted cell only as the cell's first character and is plain text anywhere else;
// CR, LF and CRLF each end a line. A negative bound means no bound. Cells past maxColumns are
// dropped but their row is kept. For example, a;"b""c" gives the cells a and b"c.
PlayListRows ReadPlayListCsv(const QString& text, int maxRows, int maxColumns)
{
    const auto addCell = [maxColumns](QStringList& row, const QString& cell) {
        if (maxColumns < 0 || row.size() < maxColumns)
            row << cell;
    };
    PlayListRows rows;
    QStringList row;
    QString current;
    bool quoted = false;   // inside a quoted cell
    bool cellStart = true; // nothing of the cell read yet
    bool lineOpen = false; // something of the line read
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c != kQuote) {
                current += c;
            } else if (i + 1 < n && text.at(i + 1) == kQuote) {
                current += kQuote;
                ++i;
            } else {
                // After the closing quote cellStart stays false, so any later text joins the same
                // cell and a later quote is literal.
                quoted = false;
            }
            continue;
        }
        if (c == kQuote && cellStart) {
            quoted = true;
            cellStart = false;
            lineOpen = true;
        } else if (c == kSep) {
            addCell(row, current);
            current.clear();
            cellStart = true;
            lineOpen = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            // An empty line still gives a row of one empty cell, because the current cell is added
            // before the row.
            addCell(row, current);
            rows << row;
            if (maxRows >= 0 && rows.size() >= maxRows)
                return rows;
            row.clear();
            current.clear();
            cellStart = true;
            lineOpen = false;
        } else {
            current += c;
            cellStart = false;
            lineOpen = true;
        }
    }
    // Text after the last line end forms a final row. Empty text, or text that ends in a line end,
    // adds no row.
    if ((lineOpen || quoted) && (maxRows < 0 || rows.size() < maxRows)) {
        addCell(row, current);
        rows << row;
    }
    return rows;
}

// Each row ends in CRLF, the last one included. A cell is quoted, with its quotes doubled, only
// when it holds the separator, a quote, CR or LF, so ReadPlayListCsv reads it back unchanged.
QString WritePlayListCsv(const PlayListRows& rows)
{
    QString out;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& c : row) {
            const bool quote = c.contains(kSep) || c.contains(kQuote) || c.contains(QLatin1Char('\n')) ||
                               c.contains(QLatin1Char('\r'));
            if (!quote) {
                cells << c;
                continue;
            }
            QString q = c;
            q.replace(kQuote, QStringLiteral("\"\""));
            cells << kQuote + q + kQuote;
        }
        out += cells.join(kSep) + QStringLiteral("\r\n");
    }
    return out;
}

// Gives exactly kPlayListRows rows, each as wide as the widest row and at least kPlayListColumns
// wide. Writing the header into row 0 relies on those columns holding all six header names.
PlayListRows FormatPlayList(PlayListRows rows)
{
    if (rows.size() > kPlayListRows)
        rows.resize(kPlayListRows);
    while (rows.size() < kPlayListRows)
        rows << QStringList();
    qsizetype columns = kPlayListColumns;
    for (const QStringList& r : rows)
        columns = qMax(columns, r.size());
    for (QStringList& r : rows) {
        while (r.size() < columns)
            r << QString();
    }
    const QStringList header = PlayListHeader();
    for (int c = 0; c < header.size(); ++c)
        rows[0][c] = header.at(c);
    return rows;
}

// Only the first command row counts: a blank Ins there means no commands, whatever the later rows
// hold.
bool PlayListHasCommands(const PlayListRows& commandRows)
{
    return !commandRows.isEmpty() && !cell(commandRows.first(), ColIns).trimmed().isEmpty();
}

// Empty or non-numeric text gives -1, which next() takes as waiting for the reply.
int PlayListWait(const QString& text)
{
    bool ok = false;
    const int wait = text.trimmed().toInt(&ok, 10);
    return ok ? wait : -1;
}

PlayListRun::PlayListRun(PlayListRows commandRows, QString readerText, bool stopOnError,
                         PlayListOutput& output)
    : rows_(std::move(commandRows)), readerText_(std::move(readerText)), stopOnError_(stopOnError),
      out_(output)
{
    if (rows_.size() > kPlayListCommandRows)
        rows_.resize(kPlayListCommandRows);
}

std::optional<pages::OperationStep> PlayListRun::next()
{
    if (state() == State::Ready)
        start();
    if (state() != State::Running)
        return std::nullopt;
    while (row_ < rows_.size() && cell(rows_.at(row_), ColIns).trimmed().isEmpty())
        ++row_;
    if (row_ >= rows_.size()) {
        finish();
        return std::nullopt;
    }
    const QStringList& r = rows_.at(row_++);
    const QString ins = cell(r, ColIns);
    // Ins 54 always goes to reader 00, whatever the reader field holds.
    const QString reader = ins == QLatin1String("54") ? QStringLiteral("00") : readerText_;
    const QString data = cell(r, ColData).trimmed();
    out_.setDataText(data);
    const auto readerByte = DecimalByte(reader);
    const auto body =
        BuildCommandBody(ins, cell(r, ColP1), cell(r, ColP2), cell(r, ColP3), data, data.isEmpty());
    // A failed conversion ends the run. The message names the reader text if the reader failed,
    // else the P3 cell.
    if (!readerByte || !body) {
        fail(conversionError(!readerByte ? reader : cell(r, ColP3)));
        return std::nullopt;
    }

    pages::OperationStep step;
    step.command.reader = *readerByte;
    step.command.ins = static_cast<quint8>(body->at(0));
    step.command.p1 = static_cast<quint8>(body->at(1));
    step.command.p2 = static_cast<quint8>(body->at(2));
    step.command.p3 = static_cast<quint8>(body->at(3));
    step.command.data = body->mid(4);
    // A row's Wait delays the next step, not its own. Wait 200 sends this row without awaiting its
    // reply and sends the next one 200 ms later. An empty Wait awaits the reply with no pause. A
    // Wait of 0, or a negative number other than -1, does neither.
    step.pauseBefore = pause_;
    const int wait = PlayListWait(cell(r, ColWait));
    waiting_ = wait == -1;
    step.waitReply = waiting_;
    pause_ = std::chrono::milliseconds(wait > 0 ? wait : 0);
    return step;
}

// waiting_ belongs to the step last returned by next(), and this failure carries no text.
void PlayListRun::onResult(const pages::CommandResult& result)
{
    // Only the rows that wait for their reply are judged.
    if (waiting_ && stopOnError_ && !result.ok)
        fail(QString());
}

} // namespace firmware
