/*
 * Tests PlayListController on a PageForms window: loading and saving commandes.csv through the
 * grid, and running the grid's rows. A ScriptedPrompter answers the confirmations and file
 * dialogs, and a ScriptedSender that answers every step Ok records what is sent. A QTemporaryDir
 * holds the list file. The fixture shrinks the grid to 3 by 2 so that a load which leaves it alone
 * can be seen, checks all six option boxes, sets the reader number to 4, and collects every
 * debugLine the controller emits.
 */
#include "fifo_writer.h"
#include "firmware/play_list_controller.h"
#include "page_forms.h"
#include "print_helpers.h"
#include "scripted_sender.h"

#include "platform/desktop_alert.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace firmware;

namespace
{

class PlayListControllerTest : public testing::Test
{
protected:
    PlayListControllerTest()
        : sender(clock, [](const pages::OperationStep&) { return Ok(); }),
          controller({forms.ui.options(), forms.ui.cards(), forms.ui.readers(), forms.ui.debug()}, sender,
                     &prompter, &forms.window)
    {
        // Loads and saves go through the temporary directory, so each test starts with no list
        // file.
        controller.setFolder(dir.path());
        // A grid smaller than the form's, so a load that keeps it shows.
        grid.setRowCount(3);
        grid.setColumnCount(2);
        // All options start checked, so a run that unchecks them can be seen.
        for (QCheckBox* box : options)
            box->setChecked(true);
        eNumLect.setRange(0, 255);
        eNumLect.setValue(4);
        QObject::connect(&controller, &PlayListController::debugLine,
                         [this](const QString& t) { lines << t; });
    }

    // An ASSERT failing inside this void helper returns only from the helper, not from the test.
    void writeFile(const QByteArray& text)
    {
        QFile f(dir.filePath(QStringLiteral("commandes.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // A cell that has no item reads as an empty string.
    QString cell(int row, int col) const
    {
        const QTableWidgetItem* it = grid.item(row, col);
        return it ? it->text() : QString();
    }

    QTemporaryDir dir;
    PageForms forms;
    QTableWidget& grid = *forms.ui.sgCommandes;
    QWidget& btnLoadPL = *forms.ui.btnLoadPL;
    QWidget& btnSavePL = *forms.ui.btnSavePL;
    QPushButton& run = *forms.ui.btnCmdPlayList;
    QCheckBox& cbStopFail = *forms.ui.cbStopFail;
    QSpinBox& eNumLect = *forms.ui.eNumLect;
    QLineEdit& eData = *forms.ui.eData;
    // "Version auto", "Bip", "ID carte", "Verification indices", "Num Casier",
    // "Correction CHK points".
    QCheckBox* options[6] = {forms.ui.cbVersionAuto, forms.ui.cbBip,    forms.ui.cbCardId,
                             forms.ui.cbChkInd,      forms.ui.cbCasier, forms.ui.cbCorrPts};
    platform::ManualClock clock;
    platform::ScriptedPrompter prompter;
    ScriptedSender sender;
    PlayListController controller;
    QStringList lines;
};

TEST_F(PlayListControllerTest, GridFormattedWithoutAFile)
{
    // A header font the designed widths hold (a larger one widens them).
    QFont small = grid.horizontalHeader()->font();
    small.setPixelSize(8);
    grid.horizontalHeader()->setFont(small);
    // No file exists, so nothing is asked; the grid is formatted with 49 rows and six columns, and
    // gridRows() still starts with the header.
    controller.LoadPlayList(false);
    EXPECT_EQ(prompter.asked().size(), 0u); // nothing to confirm
    ASSERT_EQ(grid.columnCount(), 6);
    EXPECT_EQ(grid.rowCount(), 49);
    EXPECT_EQ(controller.gridRows().first(), PlayListHeader());
    // The five short columns are 25 px wide and the data column is 135 px.
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(grid.columnWidth(col), 25);
    EXPECT_EQ(grid.columnWidth(5), 135);
    EXPECT_EQ(grid.horizontalHeader()->height(), 15);
}

TEST_F(PlayListControllerTest, SavedGridLoadsBackIdentical)
{
    controller.LoadPlayList(false);
    const char* cells[][6] = {
        {"", "54", "0", "0", "0", ""},
        {"250", "A1", "0", "0", "3", ":01;:02"},
        {"0", "A1", "0", "0", "3", "say \"hi\"\nnext"},
    };
    // The third row's data holds both a quote and a line break.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            grid.setItem(r, c, new QTableWidgetItem(q(cells[r][c])));
    const PlayListRows saved = controller.gridRows();

    // The OK answer is used up by the save's confirmation.
    prompter.answerOk();
    QTest::mouseClick(&btnSavePL, Qt::LeftButton);
    ASSERT_EQ(prompter.count(q("confirm")), 1);
    EXPECT_EQ(prompter.asked().back().text, q("sauvegarder la playlist ?"));
    QFile f(dir.filePath(QStringLiteral("commandes.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Fifty CRLF line ends means every grid row is written exactly once.
    EXPECT_EQ(f.readAll().count("\r\n"), 50); // the line break inside a cell is quoted

    // Clearing the grid and then loading with the left button must bring back exactly the saved
    // rows.
    grid.clearContents();
    prompter.answerOk();
    QTest::mousePress(&btnLoadPL, Qt::LeftButton);
    EXPECT_EQ(prompter.asked().back().text, q("charger la playlist ?"));
    EXPECT_EQ(controller.gridRows(), saved);
}

TEST_F(PlayListControllerTest, LongFileCutAndBoxesCancelled)
{
    // Eighty lines, each ending with an empty sixth cell.
    QByteArray text;
    for (int i = 0; i < 80; ++i)
        text += QByteArray::number(i) + ";37;0;1;0;\r\n";
    writeFile(text);

    // "Annuler": the grid stays as it was.
    prompter.answerNo();
    // "Annuler" on the confirmation leaves the grid untouched at 3 rows.
    controller.LoadPlayList(false);
    EXPECT_EQ(grid.rowCount(), 3);

    // Right button: the dialog; cancelled, "commandes.csv" all the same,
    // without a question: 50 rows of 80.
    prompter.answerCancel();
    QTest::mousePress(&btnLoadPL, Qt::RightButton);
    EXPECT_EQ(prompter.asked().back().title, q("Chargement d'une liste de commandes"));
    EXPECT_EQ(grid.rowCount(), 49);
    // Row 0 shows the file's second line ("1"), since the first line takes the header's place; row
    // 48 holds "49", so 49 of the 80 lines are kept.
    EXPECT_EQ(cell(0, 0), q("1"));
    EXPECT_EQ(cell(48, 0), q("49"));
    grid.clearContents();

    // Right button with the file chosen: no question, 50 rows of 80.
    prompter.answerText(dir.filePath(QStringLiteral("commandes.csv")));
    // Counting the prompts first shows that only the file dialog is asked here, with no
    // confirmation.
    const auto asked = prompter.asked().size();
    QTest::mousePress(&btnLoadPL, Qt::RightButton);
    EXPECT_EQ(prompter.asked().size(), asked + 1);
    EXPECT_EQ(grid.rowCount(), 49);
    EXPECT_EQ(cell(0, 0), q("1"));
    EXPECT_EQ(cell(48, 0), q("49"));
    EXPECT_EQ(controller.gridRows().first(), PlayListHeader());
}

TEST_F(PlayListControllerTest, RunSendsTheRowsAndRestoresTheListing)
{
    controller.LoadPlayList(false);
    grid.setItem(0, ColIns, new QTableWidgetItem(QStringLiteral("54")));
    const char* row1[] = {"0", "37", "0", "2", "0", " :01 "};
    for (int c = 0; c < 6; ++c) {
        // Row 0 is the listing command 54 with zero fields; row 1 sends 37 without waiting, with
        // the data " :01 ".
        grid.setItem(0, c, new QTableWidgetItem(c == ColIns ? QStringLiteral("54") : QStringLiteral("0")));
        grid.setItem(1, c, new QTableWidgetItem(q(row1[c])));
    }
    // The listing check is turned off for the run and back on once it ends.
    QSignalSpy listing(&controller, &PlayListController::listingCheckChanged);
    run.click();
    EXPECT_EQ(sender.trace(4), (QStringList{"54@0", "37 01"}));
    EXPECT_EQ(lines, (QStringList{">playlist ", "<playlist"}));
    ASSERT_EQ(listing.size(), 2);
    EXPECT_FALSE(listing[0][0].toBool());
    EXPECT_TRUE(listing[1][0].toBool());
    // The run leaves all six option boxes unchecked and shows the trimmed data of the sent row.
    for (const QCheckBox* box : options)
        EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(eData.text(), q(":01"));
    EXPECT_TRUE(run.isEnabled());
}

TEST_F(PlayListControllerTest, AnEmptyFirstRowOnlyAlerts)
{
    controller.LoadPlayList(false);
    // Only the second row has an instruction, so the empty first row stops the run before anything
    // is sent or logged, and the options stay checked.
    grid.setItem(1, ColIns, new QTableWidgetItem(QStringLiteral("37")));
    run.click();
    EXPECT_TRUE(sender.sent.isEmpty());
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(options[0]->isChecked());
    int alerts = 0;
    // The alert is a top-level DesktopAlert; deleteLater takes it away once it has been checked.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* a = qobject_cast<platform::DesktopAlert*>(w)) {
            EXPECT_EQ(a->header(), q("PlayList"));
            EXPECT_EQ(a->text(), q("Aucune commande configurée"));
            ++alerts;
            a->deleteLater();
        }
    }
    EXPECT_EQ(alerts, 1);
}

TEST_F(PlayListControllerTest, AnUnreadableP3IsShownAndTheRunEnds)
{
    controller.LoadPlayList(false);
    // An empty P3 cell is reported through the prompter's message; the run starts and ends, but
    // sends nothing.
    grid.setItem(0, ColIns, new QTableWidgetItem(QStringLiteral("37")));
    run.click();
    EXPECT_TRUE(sender.sent.isEmpty());
    ASSERT_EQ(prompter.count(q("message")), 1);
    EXPECT_EQ(prompter.asked().back().text, q("'' n'est pas une valeur entière correcte"));
    EXPECT_EQ(lines, (QStringList{">playlist ", "<playlist"}));
}

// Answers the load's question "OK" after putting a pipe in the list's place,
// as another program could while the question is up.
class SwappingPrompter final : public platform::Prompter
{
public:
    explicit SwappingPrompter(QString path) : path_(std::move(path)) {}
    void message(const QString&, const QString&, Icon) override {}
    bool question(const QString&, const QString&) override { return false; }
    // Replaces the file with a FIFO of mode 0600, records whether mkfifo succeeded, and then
    // answers OK.
    bool confirm(const QString&, const QString&) override
    {
        QFile::remove(path_);
        swapped = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
        return true;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override { return {}; }
    bool swapped = false;

private:
    QString path_;
};

// A list replaced by a pipe while its question is up is refused unread: the
// load is never held up waiting for a writer, and the grid stays.
TEST_F(PlayListControllerTest, AListTurnedIntoAPipeDuringTheQuestionIsRefusedUnread)
{
    // A valid row, so a normal read would change the grid.
    writeFile("250;A1;0;0;3;:01\r\n");
    const QString path = dir.filePath(QStringLiteral("commandes.csv"));
    SwappingPrompter swapping(path);
    // A second controller on the same form, using the prompter that swaps the file.
    PlayListController other({forms.ui.options(), forms.ui.cards(), forms.ui.readers(), forms.ui.debug()},
                             sender, &swapping, &forms.window);
    other.setFolder(dir.path());
    QStringList said;
    QObject::connect(&other, &PlayListController::debugLine, [&](const QString& t) { said << t; });
    grid.setRowCount(3);
    grid.setColumnCount(2);
    // A marker cell that must still be there after the refused load.
    grid.setItem(0, 0, new QTableWidgetItem(q("kept")));
    FifoWriter writer(path); // ends a blocked open after a long while, so a fault fails
    other.LoadPlayList(false);
    ASSERT_TRUE(swapping.swapped);
    // The writer never saw a reader open the pipe, so the controller did not block opening it.
    EXPECT_FALSE(writer.unblocked());
    EXPECT_EQ(cell(0, 0), q("kept"));
    // The debug line names the path that was refused.
    EXPECT_TRUE(said.contains(q("!playlist non chargée, pas un fichier ordinaire : ") + path))
        << said.join('|').toStdString();
}

} // namespace
