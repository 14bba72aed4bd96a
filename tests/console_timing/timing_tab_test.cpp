/*
 * Drives TimingTab through its buttons against a TimingTable fed by AddTimingRow, and checks the
 * list view, the combo filter, the chart series and Y axis, the CSV export and the clear prompt.
 * TabFixture pins the clock and the locale so lines and captions compare as fixed text. Its
 * ScriptedPrompter replays queued answers, so an answer must be queued before the click that asks
 * for it. FillTimingFilter is called after rows are added so that the combo lists their
 * instructions. The long-table tests check that the list keeps every row and that the decimated
 * chart still shows each row's extremes.
 */
#include "timing/timing_tab.h"

#include "alloc_probe.h"
#include "full_disk.h"
#include "page_forms.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineSeries>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace
{

// The lines the list shows, in order.
QStringList shownLines(const QListView* list)
{
    QStringList lines;
    const QAbstractItemModel* m = list->model();
    // Reads column 0 of each model row through data(), so it sees every line the model holds, even
    // rows the view has not painted.
    for (int i = 0; i < m->rowCount(); ++i)
        lines.append(m->index(i, 0).data().toString());
    return lines;
}

// Members initialise in declaration order: time before the table whose clock reads it, and the
// table before the tab that takes it by reference.
struct TabFixture {
    QDateTime time{QDate(2026, 12, 12), QTime(14, 3, 27)};
    // The clock returns the same time for every row, so every line shows 14:03:27 and the export
    // proposes a name built from 14:03.
    TimingTable table{[this] { return time; }};
    platform::ScriptedPrompter prompter;
    TimingTab tab{table, prompter};

    // The tests compare the tab's text as formatted under this locale, such as the "Tout" item and
    // the "moyenne:" line.
    TabFixture() { tab.setLocale(QLocale(QLocale::French, QLocale::France)); }

    void click(const char* name)
    {
        auto* b = tab.page()->findChild<QPushButton*>(QString::fromLatin1(name));
        // A failed ASSERT here returns from click only; the calling test carries on after the
        // failure is recorded.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString memo() const { return shownLines(tab.mChrono()).join(QLatin1Char('\n')); }
};

} // namespace

TEST(TimingTab, ControlsCarryTheirNames)
{
    TabFixture f;
    QWidget* page = f.tab.page();
    EXPECT_EQ(page->findChild<QListView*>(QStringLiteral("mChrono")), f.tab.mChrono());
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("JvChart1")), f.tab.JvChart1());
    EXPECT_EQ(f.tab.chartView()->parentWidget(), f.tab.JvChart1());
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("ComboBox1")), f.tab.ComboBox1());
    for (auto [name, caption] : {std::pair{"bMemList", "List"},
                                 {"bMemExport", "Export"},
                                 {"bMemGraph", "Graph"},
                                 {"Button3", "Clear"}}) {
        auto* b = page->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromLatin1(caption));
    }
    // Before FillTimingFilter, the combo holds only the all-rows item.
    EXPECT_EQ(f.tab.ComboBox1()->count(), 1);
    EXPECT_EQ(f.tab.ComboBox1()->itemText(0), QStringLiteral("Tout"));
}

TEST(TimingTab, WorksOnControlsThatExist)
{
    // The main window's tab: the controls are there already; the tab adds only
    // the chart view, inside its place.
    PageForms forms;
    Ui::ChronosPage& c = forms.ui.chronos();
    QWidget& page = *forms.ui.tsChronos;
    TimingTable table;
    platform::ScriptedPrompter prompter;
    TimingTab tab(table, prompter, c);
    // Built on existing controls, the tab owns no page, and the counts below show that it added no
    // buttons or lists.
    EXPECT_EQ(tab.page(), nullptr);
    EXPECT_EQ(page.findChildren<QPushButton*>().size(), 4);
    EXPECT_EQ(page.findChildren<QListView*>().size(), 1);
    ASSERT_NE(tab.chartView(), nullptr);
    EXPECT_EQ(tab.chartView()->parentWidget(), c.JvChart1);
    EXPECT_EQ(c.JvChart1->layout()->indexOf(tab.chartView()), 0);

    table.AddTimingRow(0x15, 40, -1);
    tab.FillTimingFilter();
    // One distinct instruction plus "Tout" gives two items.
    EXPECT_EQ(c.ComboBox1->count(), 2);
    QTest::mouseClick(c.bMemList, Qt::LeftButton);
    // This table has no clock argument, so the time varies and only the end of the line is
    // compared.
    EXPECT_TRUE(shownLines(c.mChrono).join('\n').endsWith(QStringLiteral(" $15 : 40ms")));
}

TEST(TimingTab, ListAndGraphFill)
{
    TabFixture f;
    f.table.AddTimingRow(0x15, 40, -1);
    f.table.AddTimingRow(0x54, 60, 3);
    f.table.AddTimingRow(0x15, 20, -1);
    f.tab.FillTimingFilter();
    // Two distinct instructions, $15 and $54, plus "Tout" give three items.
    ASSERT_EQ(f.tab.ComboBox1()->count(), 3);

    f.click("bMemList");
    EXPECT_EQ(f.memo(),
              QStringLiteral("[-1] 14:03:27 $15 : 40ms\n[3] 14:03:27 $54 : 60ms\n[-1] 14:03:27 $15 : 20ms"));

    f.click("bMemGraph");
    // The graph also lists the rows, then the mean: (40 + 60 + 20) / 3 = 40.
    EXPECT_TRUE(f.memo().endsWith(QStringLiteral("\nmoyenne:40ms")));
    EXPECT_EQ(f.tab.chartSeries()->count(), 3);
    // x is the row's index in the filtered list, and y is its delay.
    EXPECT_EQ(f.tab.chartSeries()->at(1), QPointF(1, 60));
    EXPECT_EQ(f.tab.chartAxisY()->min(), 0);
    EXPECT_EQ(f.tab.chartAxisY()->max(), 60);

    // Filtered to $15.
    f.tab.ComboBox1()->setCurrentIndex(1);
    f.click("bMemGraph");
    // Mean of the two $15 rows: (40 + 20) / 2 = 30. The Y maximum falls to their largest delay,
    // 40.
    EXPECT_EQ(f.memo(), QStringLiteral("[-1] 14:03:27 $15 : 40ms\n[-1] 14:03:27 $15 : 20ms\nmoyenne:30ms"));
    EXPECT_EQ(f.tab.chartSeries()->count(), 2);
    EXPECT_EQ(f.tab.chartAxisY()->max(), 40);
}

TEST(TimingTab, GraphOfAnEmptyTableAddsNoMean)
{
    TabFixture f;
    f.click("bMemGraph");
    EXPECT_EQ(f.memo(), QString());
    EXPECT_EQ(f.tab.chartSeries()->count(), 0);
    // With no rows the axis still reaches 10, and no mean line is added.
    EXPECT_EQ(f.tab.chartAxisY()->max(), 10);
}

TEST(TimingTab, ExportSavesTheListedLines)
{
    TabFixture f;
    QTemporaryDir dir;
    f.tab.setDesktopDirectory(dir.path());
    f.table.AddTimingRow(0x15, 42, -1);
    f.tab.FillTimingFilter();

    // Cancelled: saved under the proposed name.
    f.prompter.answerCancel();
    f.click("bMemExport");
    ASSERT_EQ(f.prompter.count(QStringLiteral("input")), 1);
    EXPECT_EQ(f.prompter.asked().back().title, QStringLiteral("Enregistrer chronos"));
    const QString proposed = dir.filePath(QStringLiteral("chronos-1403.csv"));
    QFile saved(proposed);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file ends lines with CRLF while the list joins them with \n, and mINS is written in
    // decimal: 0x15 becomes 21.
    EXPECT_EQ(saved.readAll(),
              QByteArray("mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY\r\n1;12/12/2026 14:03:27;-1;21;42\r\n"));
    EXPECT_EQ(f.memo(),
              QStringLiteral("mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY\n1;12/12/2026 14:03:27;-1;21;42"));

    // A path given by the user; a path that cannot be written is reported.
    const QString chosen = dir.filePath(QStringLiteral("mine.csv"));
    f.prompter.answerText(chosen);
    f.click("bMemExport");
    EXPECT_TRUE(QFile::exists(chosen));
    f.prompter.answerText(dir.filePath(QStringLiteral("no/such/dir/x.csv")));
    f.click("bMemExport");
    // Only this unwritable path raises a message, so the count is exactly one.
    EXPECT_EQ(f.prompter.count(QStringLiteral("message")), 1);

    // On a full disk or in a read-only folder the file saved before stays
    // whole, and the reason is said.
    for (const DiskSpoil& spoilt : kDiskSpoils) {
        SCOPED_TRACE(spoilt.name);
        FullDisk disk;
        const QString full = disk.path(QStringLiteral("full.csv"));
        QFile::copy(chosen, full);
        const QString reason = spoilt.spoil(disk);
        // A spoil that returns no reason is skipped.
        if (reason.isEmpty())
            continue;
        // Clearing the prompter makes the message count below cover this round only.
        f.prompter.clear();
        f.prompter.answerText(full);
        f.click("bMemExport");
        // The disk is freed before the file is read back and the folder is listed.
        disk.free();
        ASSERT_EQ(f.prompter.count(QStringLiteral("message")), 1);
        EXPECT_EQ(f.prompter.asked().back().text,
                  QStringLiteral("Impossible d'enregistrer le fichier \"%1\" : %2").arg(full, reason));
        QFile kept(full);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(),
                  QByteArray("mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY\r\n1;12/12/2026 14:03:27;-1;21;42\r\n"));
        // Only full.csv remains in the folder, so no other file is left behind by the failed save.
        EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), QStringList{QStringLiteral("full.csv")});
    }
}

TEST(TimingTab, ClearAsksFirst)
{
    TabFixture f;
    f.table.AddTimingRow(0x15, 42, -1);
    f.click("bMemGraph");

    // A cancelled confirm must leave both the table and the list untouched.
    f.prompter.answerCancel(); // "Annuler"
    f.click("Button3");
    EXPECT_EQ(f.prompter.asked().back().kind, QStringLiteral("confirm")); // OK and Annuler
    EXPECT_EQ(f.prompter.asked().back().text, QStringLiteral("effacer toutes les valeurs ?"));
    EXPECT_EQ(f.table.rows().size(), 1);
    EXPECT_FALSE(f.memo().isEmpty());

    f.prompter.answerOk();
    f.click("Button3");
    EXPECT_TRUE(f.table.rows().isEmpty());
    EXPECT_TRUE(f.memo().isEmpty());
    EXPECT_EQ(f.tab.chartSeries()->count(), 0);
    f.table.AddTimingRow(0x15, 1, -1);
    // Clear keeps the counter, so the row added after two clicks is numbered 2.
    EXPECT_EQ(f.table.rows().front().mID, 2);
}

// However long the table, the list holds every row in order, and the graph
// every row's point up to four a pixel column: each column's first, lowest,
// highest and last.
TEST(TimingTab, ALongTableIsListedAndDrawnWhole)
{
    TabFixture f;
    constexpr int kRows = 100'000;
    // Rows 1234 and 77,777 stand out from the 10 to 16 around them, so decimation must keep them
    // as their columns' highest and lowest.
    const auto delay = [](int i) { return i == 1234 ? 1999 : i == 77'777 ? 0 : 10 + i % 7; };
    for (int i = 0; i < kRows; ++i)
        f.table.AddTimingRow(0x15, delay(i), i % 3 - 1);
    f.tab.FillTimingFilter();

    // A click allocates a few bytes a row (the rows' places and delays, the
    // list's layout), not their text.
    const qint64 listed = BytesAllocatedDuring([&] { f.click("bMemGraph"); });
    // At 100,000 rows the bound is 4,000,000 bytes, well below what one string per row would take.
    EXPECT_LT(listed, 40 * kRows) << "bytes allocated by \"Graph\" at " << kRows << " rows";
    const QStringList lines = shownLines(f.tab.mChrono());
    // Graph lists each row and then the mean, so there are kRows + 1 lines.
    ASSERT_EQ(lines.size(), kRows + 1); // every row, then the mean
    for (int i = 0; i < kRows; ++i)
        ASSERT_EQ(lines[i], QStringLiteral("[%1] 14:03:27 $15 : %2ms").arg(i % 3 - 1).arg(delay(i))) << i;
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("moyenne:")));

    const QLineSeries* s = f.tab.chartSeries();
    // The screen's width bounds the plot's columns, and each column keeps at most four points.
    const int columns = f.tab.chartView()->screen()->geometry().width();
    EXPECT_LE(s->count(), 4 * columns);
    EXPECT_EQ(s->at(0), QPointF(0, delay(0)));
    EXPECT_EQ(s->at(s->count() - 1), QPointF(kRows - 1, delay(kRows - 1)));
    EXPECT_TRUE(s->points().contains(QPointF(1234, 1999)));
    EXPECT_TRUE(s->points().contains(QPointF(77'777, 0)));
    // Strictly rising x shows that each point is kept once, in row order.
    for (int i = 1; i < s->count(); ++i)
        ASSERT_LT(s->at(i - 1).x(), s->at(i).x()) << "points in the rows' order";
    EXPECT_EQ(f.tab.chartAxisY()->max(), 1999);

    QTemporaryDir dir;
    f.prompter.answerText(dir.filePath(QStringLiteral("long.csv")));
    f.click("bMemExport");
    const QStringList csv = shownLines(f.tab.mChrono());
    ASSERT_EQ(csv.size(), kRows + 1); // the header, then every row
    EXPECT_EQ(csv[1], QStringLiteral("1;12/12/2026 14:03:27;-1;21;%1").arg(delay(0)));
    // The last row has mID kRows and mCOMTYPE (99,999 % 3) - 1 = -1.
    EXPECT_EQ(csv[kRows], QStringLiteral("%1;12/12/2026 14:03:27;%2;21;%3")
                              .arg(kRows)
                              .arg((kRows - 1) % 3 - 1)
                              .arg(delay(kRows - 1)));
    QFile saved(dir.filePath(QStringLiteral("long.csv")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // One CRLF for the header and one for each row.
    EXPECT_EQ(saved.readAll().count("\r\n"), kRows + 1);
}

namespace
{

// The widget's pixels as the screen has them, once the loop has painted.
QImage onScreen(QWidget* w)
{
    QWidget* top = w->window();
    // Pending layout and paint events are handled before and after the forced repaint, so the grab
    // sees the finished frame.
    QApplication::processEvents();
    w->repaint();
    QApplication::processEvents();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    // grabWindow takes a native window, so the top-level window is grabbed at w's offset and cut
    // to w's size.
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
}

} // namespace

// The chart drawn from the decimated points looks as drawn from every point;
// the list shows the rows in order as the user scrolls through it.
TEST(TimingTab, LongTableOnScreen)
{
    TabFixture f;
    constexpr int kRows = 30'000;
    const auto delay = [](int i) { return (i * 7919) % 101 == 0 ? 400 + i % 900 : 20 + (i * 31) % 50; };
    for (int i = 0; i < kRows; ++i)
        f.table.AddTimingRow(0x15, delay(i), -1);
    f.tab.FillTimingFilter();
    QWidget* page = f.tab.page();
    page->resize(900, 500);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));

    f.click("bMemGraph");
    const QImage decimated = onScreen(f.tab.chartView());
    // Fewer than half the rows as points shows that decimation took place before the grab.
    ASSERT_LT(f.tab.chartSeries()->count(), kRows / 2);
    QList<qint32> all;
    for (const TimingRow& r : f.table.rows())
        all.append(r.mDELAY);
    // The series is redrawn from every row's point, as the reference image.
    f.tab.chartSeries()->replace(TimingTable::graphPoints(all));
    const QImage whole = onScreen(f.tab.chartView());
    ASSERT_EQ(decimated.size(), whole.size());
    qint64 differ = 0;
    qint64 inked = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            differ += decimated.pixel(x, y) != whole.pixel(x, y);
            // Pixels unlike the corner pixel count as ink, so differences are measured against the
            // chart's drawn part.
            inked += whole.pixel(x, y) != whole.pixel(0, 0);
        }
    EXPECT_GT(inked, 1000);
    // At most 1% of the inked pixels may differ between the two charts.
    EXPECT_LE(differ, inked / 100) << "pixels that differ from the chart of every point";

    // Scrolled to its end, the list shows the last rows, then the mean.
    QListView* list = f.tab.mChrono();
    list->scrollToBottom();
    QApplication::processEvents();
    // Index kRows is the mean line, which follows rows 0 to kRows - 1.
    const QModelIndex last = list->model()->index(kRows, 0);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(last)));
    EXPECT_EQ(list->indexAt(list->visualRect(last).center()), last);
    EXPECT_TRUE(last.data().toString().startsWith(QStringLiteral("moyenne:")));
    const QModelIndex top = list->indexAt(QPoint(2, 2));
    ASSERT_TRUE(top.isValid());
    // The top visible row lies among the last hundred, and its text matches its own row's delay.
    EXPECT_GT(top.row(), kRows - 100);
    EXPECT_EQ(top.data().toString(), QStringLiteral("[-1] 14:03:27 $15 : %1ms").arg(delay(top.row())));
}
