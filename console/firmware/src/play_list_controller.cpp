/*
 * Binds the play list part of the options page to files and to the command sender. The grid is
 * exchanged as rows whose first row holds the header texts. gridRows and setGridRows convert
 * between rows and grid, formatGrid reshapes them through FormatPlayList, and fitColumns sizes the
 * columns. Loading reads a bounded Win-1252 file into the grid, and saving writes the grid to
 * commandes.csv in folder_. Running hands the command rows to a PlayListRun driven by the sender,
 * and this object receives each row's data text.
 */
#include "firmware/play_list_controller.h"

#include "platform/codepage.h"
#include "platform/desktop_alert.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "platform/safe_file.h"
#include "platform/small_file.h"
#include "ui_cards_page.h"
#include "ui_debug_page.h"
#include "ui_options_page.h"
#include "ui_readers_panel.h"

#include <QCheckBox>
#include <QDir>

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>

namespace firmware
{

namespace
{

constexpr int kNarrowColumn = 25;
constexpr int kDataColumn = 135;
constexpr int kHeaderHeight = 15;
// A play list is a few lines; a bigger file is not one.
constexpr qint64 kMaxPlayListBytes = 1 << 20;

} // namespace

PlayListController::PlayListController(const Pages& forms, pages::CommandSender& sender,
                                       platform::Prompter* prompter, QWidget* alertOwner, QObject* parent)
    : QObject(parent), pages_(forms), alertOwner_(alertOwner), sender_(sender), prompter_(prompter),
      folder_(QDir::currentPath())
{
    Ui::OptionsPage& o = pages_.options;
    o.btnLoadPL->installEventFilter(this);
    o.btnSavePL->installEventFilter(this);
    connect(o.btnCmdPlayList, &QPushButton::clicked, this,
            actions::UserCommand(this, "playlist", this, &PlayListController::btnCmdPlayListClick));
    o.sgCommandes->horizontalHeader()->installEventFilter(this);
}

bool PlayListController::eventFilter(QObject* watched, QEvent* event)
{
    const Ui::OptionsPage& o = pages_.options;
    // A font change refits the columns, but the event is not consumed.
    if (watched == o.sgCommandes->horizontalHeader() && event->type() == QEvent::FontChange)
        fitColumns();
    // "Read" loads on a press, asking for a file on the right button; "Write"
    // saves on a click.
    if (watched == o.btnLoadPL && event->type() == QEvent::MouseButtonPress) {
        // The press is consumed, so the button's own click never happens. A right-button press
        // asks for a file.
        LoadPlayList(static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
        return true;
    }
    if (watched == o.btnSavePL && event->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Only a left-button release inside the button saves; releasing elsewhere cancels, and
        // every release is consumed.
        if (e->button() == Qt::LeftButton && o.btnSavePL->rect().contains(e->position().toPoint()))
            btnSavePLClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool PlayListController::refusedDuringUpdate(const QString& what)
{
    // Without actions_ nothing is refused.
    return actions_ && actions_->refusedDuringUpdate(what);
}

QString PlayListController::filePath() const
{
    return QDir(folder_).filePath(PlayListFileName());
}

PlayListRows PlayListController::gridRows() const
{
    // Row 0 holds the header texts and each table row follows it. Every row is as wide as the
    // table, with absent items read as empty strings.
    PlayListRows rows;
    QTableWidget* g = pages_.options.sgCommandes;
    QStringList header;
    for (int col = 0; col < g->columnCount(); ++col) {
        const QTableWidgetItem* h = g->horizontalHeaderItem(col);
        header << (h ? h->text() : QString());
    }
    rows << header;
    for (int r = 0; r < g->rowCount(); ++r) {
        QStringList row;
        for (int col = 0; col < g->columnCount(); ++col) {
            const QTableWidgetItem* it = g->item(r, col);
            row << (it ? it->text() : QString());
        }
        rows << row;
    }
    return rows;
}

void PlayListController::setGridRows(const PlayListRows& rows)
{
    QTableWidget* g = pages_.options.sgCommandes;
    qsizetype columns = 0;
    for (const QStringList& r : rows)
        columns = qMax(columns, r.size());
    g->clearContents();
    g->setColumnCount(static_cast<int>(columns));
    // Row 0 becomes the header items rather than a table row, so the table gets one row fewer than
    // rows. Cells that a shorter row lacks stay empty after clearContents, and the table takes
    // ownership of each new item.
    g->setRowCount(static_cast<int>(qMax<qsizetype>(0, rows.size() - 1)));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype col = 0; col < rows[r].size(); ++col) {
            if (r == 0)
                g->setHorizontalHeaderItem(static_cast<int>(col), new QTableWidgetItem(rows[r][col]));
            else
                g->setItem(static_cast<int>(r - 1), static_cast<int>(col),
                           new QTableWidgetItem(rows[r][col]));
        }
    }
}

void PlayListController::formatGrid()
{
    setGridRows(FormatPlayList(gridRows()));
    QTableWidget* g = pages_.options.sgCommandes;
    // Lowered to at most kNarrowColumn so that fitColumns can make the narrow columns that width.
    g->horizontalHeader()->setMinimumSectionSize(
        qMin(g->horizontalHeader()->minimumSectionSize(), kNarrowColumn));
    fitColumns();
}

void PlayListController::fitColumns()
{
    // The designed widths and height, or more where the header's font needs it.
    QTableWidget* g = pages_.options.sgCommandes;
    QHeaderView* h = g->horizontalHeader();
    const QFontMetrics fm(h->font());
    // For example, with a header margin of 4 pixels the margin is 10. A header text 24 pixels wide
    // then asks for 34, so its column gets 34 rather than 25.
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 2;
    for (int col = 0; col < g->columnCount(); ++col) {
        const QTableWidgetItem* item = g->horizontalHeaderItem(col);
        const int text = item ? fm.horizontalAdvance(item->text()) + margin : 0;
        g->setColumnWidth(col, qMax(col == ColData ? kDataColumn : kNarrowColumn, text));
    }
    // The height is the font's height plus 2, never less than kHeaderHeight.
    h->setFixedHeight(qMax(kHeaderHeight, fm.height() + 2));
}

void PlayListController::LoadPlayList(bool ask)
{
    QString file = filePath();
    // With ask, the chosen file loads without the confirmation below. Without a prompter, no
    // dialog is shown and commandes.csv loads as if it had been chosen.
    if (ask) {
        // A cancelled dialog keeps "commandes.csv".
        const auto chosen = prompter_
                                ? prompter_->openFile(QStringLiteral("Chargement d'une liste de commandes"),
                                                      folder_, QStringLiteral("PlayList (*.csv);;Tout (*.*)"))
                                : std::nullopt;
        if (chosen && !chosen->isEmpty())
            file = *chosen;
    }
    // A missing file leaves the grid as it was; one that cannot be read (a
    // pipe, a folder, a device, far more than the grid's 50 rows) is said,
    // without a question, and leaves it too.
    const platform::SmallFileStatus found = file.isEmpty()
                                                ? platform::SmallFileStatus::Missing
                                                : platform::CheckSmallFile(file, kMaxPlayListBytes);
    if (found != platform::SmallFileStatus::Missing && found != platform::SmallFileStatus::Read)
        refused(found, file);
    if (found == platform::SmallFileStatus::Read) {
        // Without a prompter only the asked path loads. Declining returns before formatGrid, so
        // the grid is left untouched.
        const bool go =
            ask || (prompter_ && prompter_->confirm(QString(), QStringLiteral("charger la playlist ?")));
        if (!go)
            return;
        // Read as it stands after the question: never waited for, nor more
        // than the bound, whatever was put in its place meanwhile.
        platform::SmallFileStatus status = platform::SmallFileStatus::Read;
        const std::optional<QByteArray> bytes = platform::ReadSmallFile(file, kMaxPlayListBytes, &status);
        if (!bytes) {
            refused(status, file);
        } else {
            // Rows and cells past the grid's are dropped before the grid sees them.
            PlayListRows rows =
                ReadPlayListCsv(platform::fromWin1252(*bytes), kPlayListRows, kPlayListMaxColumns);
            if (rows.isEmpty())
                rows << QStringList();
            // The file's first row lands in the header, and formatGrid then writes the fixed
            // header over its first cells.
            setGridRows(rows);
        }
    }
    // Also reached after a refusal or a missing file, so the grid is reshaped every time except
    // when the question was declined.
    formatGrid();
}

void PlayListController::refused(platform::SmallFileStatus status, const QString& file)
{
    const QString why = QStringLiteral("playlist non chargée, ") +
                        platform::SmallFileRefusal(status, kMaxPlayListBytes) + QStringLiteral(" : ") + file;
    // The same reason goes to the debug listing, marked with '!', and to the status line.
    emit debugLine(QLatin1Char('!') + why);
    emit statusLine(why);
}

void PlayListController::btnSavePLClick()
{
    // Saving always goes to commandes.csv in folder_, header row first. It does nothing without a
    // prompter or without a yes.
    if (!prompter_ || !prompter_->confirm(QString(), QStringLiteral("sauvegarder la playlist ?")))
        return;
    const QString path = filePath();
    // Encoded as Win-1252, the encoding LoadPlayList reads.
    const platform::FileWrite saved =
        platform::SaveFileSafely(path, platform::toWin1252(WritePlayListCsv(gridRows())));
    if (!saved)
        prompter_->message(QString(), platform::SaveFailedText(path, saved), platform::Prompter::Icon::Error);
}

void PlayListController::ClearCardEventOptions()
{
    const Ui::OptionsPage& o = pages_.options;
    for (QCheckBox* box : {o.cbVersionAuto, o.cbBip, o.cbCardId, o.cbChkInd, o.cbCasier, o.cbCorrPts})
        box->setChecked(false);
}

void PlayListController::setDataText(const QString& text)
{
    // Called by PlayListRun::next() with each row's trimmed data.
    pages_.debug.eData->setText(text);
}

void PlayListController::btnCmdPlayListClick()
{
    PlayListRows rows = gridRows();
    // The header row is dropped, so PlayListRun sees command rows only.
    rows.removeFirst();
    if (!PlayListHasCommands(rows)) {
        platform::ShowDesktopAlert(alertOwner_, QStringLiteral("PlayList"),
                                   QStringLiteral("Aucune commande configurée"), 0xFF, 5,
                                   platform::DesktopAlert::BottomRight);
        return;
    }
    ClearCardEventOptions();
    emit listingCheckChanged(false);
    emit debugLine(QStringLiteral(">playlist "));
    QPushButton* runButton = pages_.options.btnCmdPlayList;
    // The button stays disabled until the run and any final pause are over. The run's outcome is
    // read as soon as sender_.run returns.
    runButton->setEnabled(false);
    PlayListRun run(rows, pages_.readers.eNumLect->text(), pages_.cards.cbStopFail->isChecked(),
                    static_cast<PlayListOutput&>(*this));
    sender_.run(run);
    // A pause still asked for after the last command is waited here, before the button comes back.
    if (run.pauseAfterLast().count() > 0)
        platform::PumpWait::wait(static_cast<int>(run.pauseAfterLast().count()));
    // A stop on a failed reply sets no error text, so only conversion errors are shown in a box.
    if (run.state() == pages::Operation::State::Failed && !run.errorText().isEmpty() && prompter_)
        prompter_->message(QString(), run.errorText(), platform::Prompter::Icon::Error);
    emit debugLine(QStringLiteral("<playlist"));
    emit listingCheckChanged(true);
    runButton->setEnabled(true);
}

} // namespace firmware
