#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One measured command round trip.
struct TimingRow {
    qint32 mID = 0;       // row number from the table's counter, from 1
    QDateTime mTIMESTAMP; // local time the row was added
    qint16 mCOMTYPE = 0;  // link of the current reader: -1 IP, 0 USB, n COM port, -2 none or UDP tunnel
    quint16 mINS = 0;     // instruction code (0xCC: TCP connection time)
    qint32 mDELAY = 0;    // round trip in milliseconds
};

// In-memory timing table of the console: rows of command round trips, the
// filter by instruction, and the texts of the list, the CSV export and the
// graph. Filter items are those of the filter list: "Tout" (no filter) or
// "$" and the instruction in hex.
class TimingTable
{
public:
    static constexpr qint64 kMaxDelayMs = 2000;
    static constexpr qint32 kInitialYMax = 10;

    using Now = std::function<QDateTime()>;
    // now: the local time (default: the system's).
    explicit TimingTable(Now now = {});

    // Appends a row unless ms is above 2000; true when a row was added.
    bool AddTimingRow(quint16 ins, qint64 ms, qint16 comType);
    // All rows gone; the row counter goes on.
    void clear();
    // The table opened afresh: no rows, row counter 0.
    void open();

    [[nodiscard]] const QList<TimingRow>& rows() const { return rows_; }
    [[nodiscard]] qint32 counter() const { return counter_; }
    [[nodiscard]] QDateTime now() const;

    // "Tout", then "$" + mINS in two upper-case hex digits for each
    // instruction, in the order of its first row.
    [[nodiscard]] QStringList filterItems() const;
    // The instruction a filter item stands for; none for "Tout".
    [[nodiscard]] static std::optional<quint16> filterValue(const QString& item);
    [[nodiscard]] QList<TimingRow> filtered(const QString& item) const;

    // Places in rows() of the rows a filter item keeps, in order.
    [[nodiscard]] std::vector<qint32> filteredPlaces(const QString& item) const;
    // One row's line of the list: "[-1] 14:03:27 $15 : 42ms" (timeFormat:
    // longTimeFormat(locale)).
    [[nodiscard]] static QString listLine(const TimingRow& r, const QLocale& locale,
                                          const QString& timeFormat);
    // The CSV export's header and one row's line.
    [[nodiscard]] static QString csvHeader();
    [[nodiscard]] static QString csvLine(const TimingRow& r, const QLocale& locale, const QString& dateFormat,
                                         const QString& timeFormat);
    // "[-1] 14:03:27 $15 : 42ms" per row.
    [[nodiscard]] QStringList listLines(const QString& item, const QLocale& locale = QLocale()) const;
    // Header "mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY", then one line per row.
    [[nodiscard]] QStringList csvLines(const QString& item, const QLocale& locale = QLocale()) const;

    struct Graph {
        QList<qint32> points;       // mDELAY of each row, in order
        qint32 yMax = kInitialYMax; // 10, or the largest delay above it
        std::optional<qint32> mean; // sum div count; none without rows
    };
    [[nodiscard]] Graph graph(const QString& item) const;
    // The points of a graph as drawn: x is the row's place in the list.
    [[nodiscard]] static QList<QPointF> graphPoints(const QList<qint32>& points);
    // The same points for a chart `columns` pixels wide: of each column's
    // points the first, the lowest, the highest and the last, in order, so
    // that the line drawn keeps every column's extremes; all points when
    // there are no more than four a column.
    [[nodiscard]] static QList<QPointF> decimatedPoints(const QList<qint32>& points, int columns);
    // "moyenne:40ms"
    [[nodiscard]] static QString meanLine(qint32 mean);

    // desktop + "/chronos-" + hhnn + ".csv"
    [[nodiscard]] static QString exportPath(const QString& desktopDir, const QTime& time);
    // The locale's long time format without its time-zone part.
    [[nodiscard]] static QString longTimeFormat(const QLocale& locale);

private:
    Now now_;
    QList<TimingRow> rows_;
    qint32 counter_ = 0;
};
