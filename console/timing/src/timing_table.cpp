/*
 * Keeps the console's timing rows in a QList with counter-based ids, and works out every view from
 * them on each call. These views are filter items from the instructions seen, places or copies of
 * the rows a filter item keeps, list and CSV lines in a given locale, and graph points with their
 * maximum and mean. Nothing is cached, so each result reflects the rows at the time of the call.
 */
#include "timing/timing_table.h"

#include "timing/csv_writer.h"

#include "platform/clock.h"

#include <QRegularExpression>

namespace
{

// At least two upper-case hex digits: 0x15 gives "15", 0xCC gives "CC" and 0x1A2 gives "1A2".
QString hex2(quint16 v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TimingTable::TimingTable(Now now) : now_(std::move(now)) {}

QDateTime TimingTable::now() const
{
    return now_ ? now_() : platform::LocalDateTimeNow();
}

bool TimingTable::AddTimingRow(quint16 ins, qint64 ms, qint16 comType)
{
    // Delays above 2000 ms are dropped without using a counter number; exactly 2000 is kept.
    if (ms > kMaxDelayMs)
        return false;
    ++counter_;
    rows_.append(
        TimingRow{counter_, now(), comType, ins, static_cast<qint32>(std::max<qint64>(ms, INT32_MIN))});
    return true;
}

void TimingTable::open()
{
    rows_.clear();
    counter_ = 0;
}

void TimingTable::clear()
{
    rows_.clear();
}

QStringList TimingTable::filterItems() const
{
    QStringList items{QStringLiteral("Tout")};
    // One flag for each possible 16-bit instruction, so each instruction is listed once, at its
    // first row, in one pass.
    std::vector<bool> seen(0x10000);
    for (const TimingRow& r : rows_) {
        if (seen[r.mINS])
            continue;
        seen[r.mINS] = true;
        items.append(QLatin1Char('$') + hex2(r.mINS));
    }
    return items;
}

std::optional<quint16> TimingTable::filterValue(const QString& item)
{
    if (!item.startsWith(QLatin1Char('$')))
        return std::nullopt;
    bool ok = false;
    // The text after '$' is parsed as hex, so "$cc" and "$CC" both give 204. Empty text, text that
    // is not hex, or a value above FFFF gives none, which callers treat as no filter.
    const uint v = item.mid(1).toUInt(&ok, 16);
    if (!ok || v > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(v);
}

QList<TimingRow> TimingTable::filtered(const QString& item) const
{
    const std::optional<quint16> ins = filterValue(item);
    if (!ins)
        return rows_;
    QList<TimingRow> out;
    for (const TimingRow& r : rows_)
        if (r.mINS == *ins)
            out.append(r);
    return out;
}

QString TimingTable::longTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Qt's long time formats end in a time-zone name ("t"); the table's times do not.
    format.remove(QRegularExpression(QStringLiteral("\\s*\\(?\\bt+\\b\\)?")));
    return format.trimmed();
}

std::vector<qint32> TimingTable::filteredPlaces(const QString& item) const
{
    const std::optional<quint16> ins = filterValue(item);
    std::vector<qint32> places;
    places.reserve(static_cast<size_t>(rows_.size()));
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (!ins || rows_[i].mINS == *ins)
            places.push_back(static_cast<qint32>(i));
    return places;
}

QString TimingTable::listLine(const TimingRow& r, const QLocale& locale, const QString& timeFormat)
{
    // Example: COM type -1, time 14:03:27, instruction 0x15 and 42 ms give "[-1] 14:03:27 $15 :
    // 42ms".
    return QStringLiteral("[%1] %2 $%3 : %4ms")
        .arg(r.mCOMTYPE)
        .arg(locale.toString(r.mTIMESTAMP.time(), timeFormat), hex2(r.mINS))
        .arg(r.mDELAY);
}

QString TimingTable::csvHeader()
{
    return CsvWriter(QLatin1Char(';'))
        .line({QStringLiteral("mID"), QStringLiteral("mTIMESTAMP"), QStringLiteral("mCOMTYPE"),
               QStringLiteral("mINS"), QStringLiteral("mDELAY")});
}

QString TimingTable::csvLine(const TimingRow& r, const QLocale& locale, const QString& dateFormat,
                             const QString& timeFormat)
{
    // The date and time share one field, joined by a space; CsvWriter quotes that field only when
    // a format puts ';' or a quote in it.
    return CsvWriter(QLatin1Char(';'))
        .line({QString::number(r.mID),
               locale.toString(r.mTIMESTAMP.date(), dateFormat) + QLatin1Char(' ') +
                   locale.toString(r.mTIMESTAMP.time(), timeFormat),
               QString::number(r.mCOMTYPE), QString::number(r.mINS), QString::number(r.mDELAY)});
}

QStringList TimingTable::listLines(const QString& item, const QLocale& locale) const
{
    const QString timeFormat = longTimeFormat(locale);
    const QList<TimingRow> rows = filtered(item);
    QStringList lines;
    lines.reserve(rows.size());
    for (const TimingRow& r : rows)
        lines.append(listLine(r, locale, timeFormat));
    return lines;
}

QStringList TimingTable::csvLines(const QString& item, const QLocale& locale) const
{
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    const QString timeFormat = longTimeFormat(locale);
    QStringList lines{csvHeader()};
    for (const TimingRow& r : filtered(item))
        lines.append(csvLine(r, locale, dateFormat, timeFormat));
    return lines;
}

TimingTable::Graph TimingTable::graph(const QString& item) const
{
    Graph g;
    qint64 sum = 0;
    const QList<TimingRow> rows = filtered(item);
    g.points.reserve(rows.size());
    for (const TimingRow& r : rows) {
        g.points.append(r.mDELAY);
        sum += r.mDELAY;
        if (r.mDELAY > g.yMax)
            g.yMax = r.mDELAY;
    }
    // Example: delays 30, 50 and 41 give a qint64 sum of 121, a mean of 40 (integer division) and
    // a yMax of 50.
    if (!g.points.isEmpty())
        g.mean = static_cast<qint32>(sum / g.points.size());
    return g;
}

QList<QPointF> TimingTable::graphPoints(const QList<qint32>& points)
{
    QList<QPointF> out;
    out.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i)
        out.append(QPointF(static_cast<qreal>(i), points[i]));
    return out;
}

QList<QPointF> TimingTable::decimatedPoints(const QList<qint32>& points, int columns)
{
    const qsizetype n = points.size();
    // Decimation starts only above four points per column, because that is how many it keeps per
    // column; with fewer than 1 column every point is kept.
    if (columns < 1 || n <= 4 * qsizetype(columns))
        return graphPoints(points);
    QList<QPointF> out;
    out.reserve(4 * columns);
    for (qsizetype c = 0; c < columns; ++c) {
        // Column c covers [n*c/columns, n*(c+1)/columns); for example, n = 10 and columns = 2 give
        // 0..4 and 5..9. No column is empty, since n > 4*columns.
        const qsizetype from = n * c / columns;
        const qsizetype to = n * (c + 1) / columns;
        qsizetype low = from;
        qsizetype high = from;
        for (qsizetype i = from + 1; i < to; ++i) {
            if (points[i] < points[low])
                low = i;
            if (points[i] > points[high])
                high = i;
        }
        qsizetype last = -1;
        // The order is first, earlier extreme, later extreme, last, so x keeps increasing. Equal
        // neighbouring indexes are written once, so a column whose first point is its lowest
        // yields three points.
        for (const qsizetype i : {from, std::min(low, high), std::max(low, high), to - 1}) {
            if (i != last)
                out.append(QPointF(static_cast<qreal>(i), points[i]));
            last = i;
        }
    }
    return out;
}

QString TimingTable::meanLine(qint32 mean)
{
    return QStringLiteral("moyenne:%1ms").arg(mean);
}

QString TimingTable::exportPath(const QString& desktopDir, const QTime& time)
{
    return desktopDir + QStringLiteral("/chronos-") + time.toString(QStringLiteral("HHmm")) +
           QStringLiteral(".csv");
}
