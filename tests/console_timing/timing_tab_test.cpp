#include "timing/timing_tab.h"

#include "full_disk.h"
#include "page_forms.h"
#include "platform/prompter.h"

#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace
{

struct TabFixture {
    QDateTime time{QDate(2026, 12, 12), QTime(14, 3, 27)};
    TimingTable table{[this] { return time; }};
    platform::ScriptedPrompter prompter;
    TimingTab tab{table, prompter};

    TabFixture() { tab.setLocale(QLocale(QLocale::French, QLocale::France)); }

    void click(const char* name)
    {
        auto* b = tab.page()->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString memo() const { return tab.mChrono()->toPlainText(); }
};

} // namespace

TEST(TimingTab, ControlsCarryTheirNames)
{
    TabFixture f;
    QWidget* page = f.tab.page();
    EXPECT_EQ(page->findChild<QPlainTextEdit*>(QStringLiteral("mChrono")), f.tab.mChrono());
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
    EXPECT_EQ(tab.page(), nullptr);
    EXPECT_EQ(page.findChildren<QPushButton*>().size(), 4);
    EXPECT_EQ(page.findChildren<QPlainTextEdit*>().size(), 1);
    ASSERT_NE(tab.chartView(), nullptr);
    EXPECT_EQ(tab.chartView()->parentWidget(), c.JvChart1);
    EXPECT_EQ(c.JvChart1->layout()->indexOf(tab.chartView()), 0);

    table.AddTimingRow(0x15, 40, -1);
    tab.FillTimingFilter();
    EXPECT_EQ(c.ComboBox1->count(), 2);
    QTest::mouseClick(c.bMemList, Qt::LeftButton);
    EXPECT_TRUE(c.mChrono->toPlainText().endsWith(QStringLiteral(" $15 : 40ms")));
}

TEST(TimingTab, ListAndGraphFill)
{
    TabFixture f;
    f.table.AddTimingRow(0x15, 40, -1);
    f.table.AddTimingRow(0x54, 60, 3);
    f.table.AddTimingRow(0x15, 20, -1);
    f.tab.FillTimingFilter();
    ASSERT_EQ(f.tab.ComboBox1()->count(), 3);

    f.click("bMemList");
    EXPECT_EQ(f.memo(),
              QStringLiteral("[-1] 14:03:27 $15 : 40ms\n[3] 14:03:27 $54 : 60ms\n[-1] 14:03:27 $15 : 20ms"));

    f.click("bMemGraph");
    EXPECT_TRUE(f.memo().endsWith(QStringLiteral("\nmoyenne:40ms")));
    EXPECT_EQ(f.tab.chartSeries()->count(), 3);
    EXPECT_EQ(f.tab.chartSeries()->at(1), QPointF(1, 60));
    EXPECT_EQ(f.tab.chartAxisY()->min(), 0);
    EXPECT_EQ(f.tab.chartAxisY()->max(), 60);

    // Filtered to $15.
    f.tab.ComboBox1()->setCurrentIndex(1);
    f.click("bMemGraph");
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
    EXPECT_EQ(f.prompter.count(QStringLiteral("message")), 1);

    // On a full disk or in a read-only folder the file saved before stays
    // whole, and the reason is said.
    for (const DiskSpoil& spoilt : kDiskSpoils) {
        SCOPED_TRACE(spoilt.name);
        FullDisk disk;
        const QString full = disk.path(QStringLiteral("full.csv"));
        QFile::copy(chosen, full);
        const QString reason = spoilt.spoil(disk);
        if (reason.isEmpty())
            continue;
        f.prompter.clear();
        f.prompter.answerText(full);
        f.click("bMemExport");
        disk.free();
        ASSERT_EQ(f.prompter.count(QStringLiteral("message")), 1);
        EXPECT_EQ(f.prompter.asked().back().text,
                  QStringLiteral("Impossible d'enregistrer le fichier \"%1\" : %2").arg(full, reason));
        QFile kept(full);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(),
                  QByteArray("mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY\r\n1;12/12/2026 14:03:27;-1;21;42\r\n"));
        EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), QStringList{QStringLiteral("full.csv")});
    }
}

TEST(TimingTab, ClearAsksFirst)
{
    TabFixture f;
    f.table.AddTimingRow(0x15, 42, -1);
    f.click("bMemGraph");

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
    EXPECT_EQ(f.table.rows().front().mID, 2);
}

// However long the table, the list holds every row and the graph every point.
TEST(TimingTab, ALongTableIsListedAndDrawnWhole)
{
    TabFixture f;
    constexpr int kRows = 5000;
    for (int i = 0; i < kRows; ++i)
        f.table.AddTimingRow(0x15, i == 1234 ? 1999 : 10 + i % 7, -1);
    f.tab.FillTimingFilter();

    f.click("bMemGraph");
    const QStringList lines = f.memo().split('\n');
    // every row, then the mean
    ASSERT_EQ(lines.size(), kRows + 1);
    EXPECT_EQ(lines.front(), QStringLiteral("[-1] 14:03:27 $15 : 10ms"));
    EXPECT_EQ(lines[kRows - 1], QStringLiteral("[-1] 14:03:27 $15 : %1ms").arg(10 + (kRows - 1) % 7));

    const QLineSeries* s = f.tab.chartSeries();
    ASSERT_EQ(s->count(), kRows);
    EXPECT_EQ(s->at(1234), QPointF(1234, 1999));
    EXPECT_EQ(s->at(kRows - 1), QPointF(kRows - 1, 10 + (kRows - 1) % 7));
    EXPECT_EQ(f.tab.chartAxisY()->max(), 1999);

    QTemporaryDir dir;
    f.prompter.answerText(dir.filePath(QStringLiteral("long.csv")));
    f.click("bMemExport");
    EXPECT_EQ(f.memo().split('\n').size(), kRows + 1); // the header, then every row
}
