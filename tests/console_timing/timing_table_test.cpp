/*
 * Checks TimingTable on its own: which round trips AddTimingRow accepts and how the counter
 * numbers them, the filter items and filtering, and the list, CSV and graph data it derives. It
 * also covers clear and open, the static helpers graphPoints, decimatedPoints and exportPath, and
 * CsvWriter's quoting. Fixture's clock advances one second each time it is read, so successive
 * rows get 14:03:27, 14:03:28 and so on.
 */
#include "timing/csv_writer.h"
#include "timing/timing_table.h"

#include <gtest/gtest.h>

namespace
{

const QLocale kFrench(QLocale::French, QLocale::France);

// A table whose clock starts at 12/12/2026 14:03:27 and moves one second per row.
struct Fixture {
    QDateTime time{QDate(2026, 12, 12), QTime(14, 3, 27)};
    TimingTable table{[this] {
        QDateTime t = time;
        time = time.addSecs(1);
        return t;
    }};
};

QStringList q(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out.append(QString::fromUtf8(i));
    return out;
}

} // namespace

TEST(TimingTable, RoundTripsAboveTwoSecondsAreDropped)
{
    struct Case {
        qint64 ms;
        bool added;
    };
    // The limit is inclusive: 2000 ms is kept and 2001 ms is dropped.
    const Case cases[] = {{2001, false}, {2000, true}, {1999, true}, {0, true}, {1'000'000, false}};
    Fixture f;
    qint32 expectedId = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(f.table.AddTimingRow(0x15, c.ms, -1), c.added) << c.ms;
        // A dropped row does not advance the counter, so ids stay consecutive over the kept rows.
        expectedId += c.added;
        EXPECT_EQ(f.table.counter(), expectedId) << c.ms;
        if (c.added) {
            EXPECT_EQ(f.table.rows().back().mDELAY, c.ms);
        }
    }
    EXPECT_EQ(f.table.rows().size(), 3);
}

TEST(TimingTable, RowFields)
{
    Fixture f;
    ASSERT_TRUE(f.table.AddTimingRow(0xCC, 42, 3));
    ASSERT_TRUE(f.table.AddTimingRow(0x15, 7, -2));
    const TimingRow& r = f.table.rows().front();
    EXPECT_EQ(r.mID, 1);
    // The first row takes the clock's first reading.
    EXPECT_EQ(r.mTIMESTAMP, QDateTime(QDate(2026, 12, 12), QTime(14, 3, 27)));
    EXPECT_EQ(r.mCOMTYPE, 3);
    EXPECT_EQ(r.mINS, 0xCC);
    EXPECT_EQ(r.mDELAY, 42);
    EXPECT_EQ(f.table.rows().back().mID, 2);
}

TEST(TimingTable, FilterListAndFiltering)
{
    Fixture f;
    for (auto [ins, ms] : {std::pair{0x15, 10}, {0x54, 20}, {0x15, 30}, {0x05, 40}, {0x1A3, 50}})
        ASSERT_TRUE(f.table.AddTimingRow(static_cast<quint16>(ins), ms, -1));
    // Items follow first appearance, with a repeated instruction listed once, and hex is written
    // with at least two digits: 0x05 as $05, 0x1A3 as $1A3.
    EXPECT_EQ(f.table.filterItems(), q({"Tout", "$15", "$54", "$05", "$1A3"}));

    struct Case {
        const char* item;
        QList<qint32> delays;
    };
    const Case cases[] = {
        {"Tout", {10, 20, 30, 40, 50}},
        {"", {10, 20, 30, 40, 50}},
        {"$15", {10, 30}},
        {"$05", {40}},
        {"$1A3", {50}},
        {"$99", {}},
    };
    for (const auto& c : cases) {
        QList<qint32> got;
        for (const TimingRow& r : f.table.filtered(QString::fromUtf8(c.item)))
            got.append(r.mDELAY);
        EXPECT_EQ(got, c.delays) << c.item;
    }
    // Lower-case hex parses: "$cc" gives 0xCC. A non-code item gives no value.
    EXPECT_EQ(TimingTable::filterValue(QStringLiteral("$cc")), std::optional<quint16>(0xCC));
    EXPECT_EQ(TimingTable::filterValue(QStringLiteral("Tout")), std::nullopt);
}

TEST(TimingTable, ListLines)
{
    Fixture f;
    ASSERT_TRUE(f.table.AddTimingRow(0x15, 42, -1));
    ASSERT_TRUE(f.table.AddTimingRow(0x54, 1500, 3));
    ASSERT_TRUE(f.table.AddTimingRow(0x05, 0, 0));
    EXPECT_EQ(f.table.listLines(QStringLiteral("Tout"), kFrench),
              q({"[-1] 14:03:27 $15 : 42ms", "[3] 14:03:28 $54 : 1500ms", "[0] 14:03:29 $05 : 0ms"}));
    EXPECT_EQ(f.table.listLines(QStringLiteral("$54"), kFrench), q({"[3] 14:03:28 $54 : 1500ms"}));
    EXPECT_EQ(TimingTable::longTimeFormat(kFrench), QStringLiteral("HH:mm:ss"));
}

TEST(TimingTable, CsvExport)
{
    Fixture f;
    EXPECT_EQ(f.table.csvLines(QStringLiteral("Tout"), kFrench), q({"mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY"}));
    ASSERT_TRUE(f.table.AddTimingRow(0x15, 42, -1));
    ASSERT_TRUE(f.table.AddTimingRow(0xCC, 250, 4));
    // mINS is written in decimal in the CSV: 0xCC becomes 204.
    EXPECT_EQ(f.table.csvLines(QStringLiteral("Tout"), kFrench),
              q({"mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY", "1;12/12/2026 14:03:27;-1;21;42",
                 "2;12/12/2026 14:03:28;4;204;250"}));
    EXPECT_EQ(f.table.csvLines(QStringLiteral("$CC"), kFrench),
              q({"mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY", "2;12/12/2026 14:03:28;4;204;250"}));
    // Hours and minutes are zero-padded to four digits: 9:05:59 gives 0905, and the seconds are
    // dropped.
    EXPECT_EQ(TimingTable::exportPath(QStringLiteral("/home/u/Desktop"), QTime(9, 5, 59)),
              QStringLiteral("/home/u/Desktop/chronos-0905.csv"));
}

TEST(TimingTable, Graph)
{
    struct Case {
        const char* name;
        QList<qint32> delays;
        const char* filter;
        qint32 yMax;
        std::optional<qint32> mean;
    };
    const Case cases[] = {
        {"mean and Y maximum", {40, 60, 20}, "Tout", 60, 40},
        {"small values keep the axis at 10", {3, 4}, "Tout", 10, 3},
        {"mean rounds down", {1, 2, 2}, "Tout", 10, 1},
        {"empty table", {}, "Tout", 10, std::nullopt},
        {"filtered to nothing", {40}, "$54", 10, std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture f;
        for (qint32 d : c.delays)
            ASSERT_TRUE(f.table.AddTimingRow(0x15, d, -1));
        const TimingTable::Graph g = f.table.graph(QString::fromUtf8(c.filter));
        EXPECT_EQ(g.yMax, c.yMax) << c.name;
        EXPECT_EQ(g.mean, c.mean) << c.name;
        // With no rows left after filtering there is no mean and no points.
        EXPECT_EQ(g.points.size(), c.mean ? c.delays.size() : 0) << c.name;
    }
    EXPECT_EQ(TimingTable::meanLine(40), QStringLiteral("moyenne:40ms"));
}

TEST(TimingTable, ClearKeepsTheCounter)
{
    Fixture f;
    ASSERT_TRUE(f.table.AddTimingRow(0x15, 1, -1));
    ASSERT_TRUE(f.table.AddTimingRow(0x15, 2, -1));
    f.table.clear();
    EXPECT_TRUE(f.table.rows().isEmpty());
    EXPECT_EQ(f.table.filterItems(), q({"Tout"}));
    ASSERT_TRUE(f.table.AddTimingRow(0x15, 3, -1));
    // Clear empties the rows but keeps the counter, so the next id is 3.
    EXPECT_EQ(f.table.rows().front().mID, 3);

    // Opening the table again starts the count afresh.
    f.table.open();
    EXPECT_TRUE(f.table.rows().isEmpty());
    EXPECT_EQ(f.table.counter(), 0);
    ASSERT_TRUE(f.table.AddTimingRow(0x15, 4, -1));
    EXPECT_EQ(f.table.rows().front().mID, 1);
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt)
{
    const CsvWriter csv(QLatin1Char(';'));
    struct Case {
        QStringList fields;
        const char* line;
    };
    const Case cases[] = {
        {q({"a", "b"}), "a;b"},
        {q({"", ""}), ";"},
        {q({"a;b"}), "\"a;b\""},
        {q({"say \"hi\""}), "\"say \"\"hi\"\"\""},
        {q({"two\nlines", "cr\r"}), "\"two\nlines\";\"cr\r\""},
        {q({"a,b", " x "}), "a,b; x "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csv.line(c.fields), QString::fromUtf8(c.line)) << c.line;
    EXPECT_EQ(CsvWriter(QLatin1Char(',')).line(q({"a,b", "c;d"})), QStringLiteral("\"a,b\",c;d"));
}

TEST(TimingTable, GraphPointsAreEveryRowInOrder)
{
    EXPECT_EQ(TimingTable::graphPoints({5, 9, 1}), (QList<QPointF>{{0, 5}, {1, 9}, {2, 1}}));
    EXPECT_TRUE(TimingTable::graphPoints({}).isEmpty());
}

// Of each column's points: the first, the lowest, the highest and the last,
// in the rows' order, each once; few points a column are kept whole.
TEST(TimingTable, DecimatedPointsKeepEachColumnsExtremes)
{
    struct Case {
        const char* what;
        QList<qint32> points;
        int columns;
        QList<QPointF> want;
    };
    const QList<qint32> twelve{5, 9, 1, 7, 3, 4, /**/ 2, 2, 8, 0, 6, 6};
    const Case cases[] = {
        {"four a column or fewer", {5, 9, 1, 7, 3}, 2, TimingTable::graphPoints({5, 9, 1, 7, 3})},
        {"no columns", {5, 9}, 0, TimingTable::graphPoints({5, 9})},
        {"two columns of six", twelve, 2, {{0, 5}, {1, 9}, {2, 1}, {5, 4}, {6, 2}, {8, 8}, {9, 0}, {11, 6}}},
        {"high before low",
         {1, 9, 5, 0, 4, 4, 4, 4, 4, 4},
         2,
         {{0, 1}, {1, 9}, {3, 0}, {4, 4}, {5, 4}, {9, 4}}},
        {"one column", twelve, 1, {{0, 5}, {1, 9}, {9, 0}, {11, 6}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimingTable::decimatedPoints(c.points, c.columns), c.want) << c.what;
}
