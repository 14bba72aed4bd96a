#include "firmware/play_list_controller.h"

#include "platform/codepage.h"
#include "platform/desktop_alert.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "platform/safe_file.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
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

PlayListController::PlayListController(const Controls& controls, pages::CommandSender& sender,
                                       platform::Prompter* prompter, QObject* parent)
    : QObject(parent), c_(controls), sender_(sender), prompter_(prompter), folder_(QDir::currentPath())
{
    if (c_.btnLoadPL)
        c_.btnLoadPL->installEventFilter(this);
    if (c_.btnSavePL)
        c_.btnSavePL->installEventFilter(this);
    if (c_.btnCmdPlayList)
        connect(c_.btnCmdPlayList, &QPushButton::clicked, this, &PlayListController::btnCmdPlayListClick);
    if (c_.sgCommandes)
        c_.sgCommandes->horizontalHeader()->installEventFilter(this);
}

bool PlayListController::eventFilter(QObject* watched, QEvent* event)
{
    if (c_.sgCommandes && watched == c_.sgCommandes->horizontalHeader() &&
        event->type() == QEvent::FontChange)
        fitColumns();
    if (watched == c_.btnLoadPL && event->type() == QEvent::MouseButtonPress) {
        LoadPlayList(static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
        return true;
    }
    if (watched == c_.btnSavePL && event->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && c_.btnSavePL->rect().contains(e->position().toPoint()))
            btnSavePLClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QString PlayListController::filePath() const
{
    return QDir(folder_).filePath(PlayListFileName());
}

PlayListRows PlayListController::gridRows() const
{
    PlayListRows rows;
    QTableWidget* g = c_.sgCommandes;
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
    QTableWidget* g = c_.sgCommandes;
    qsizetype columns = 0;
    for (const QStringList& r : rows)
        columns = qMax(columns, r.size());
    g->clearContents();
    g->setColumnCount(static_cast<int>(columns));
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
    QTableWidget* g = c_.sgCommandes;
    g->horizontalHeader()->setMinimumSectionSize(
        qMin(g->horizontalHeader()->minimumSectionSize(), kNarrowColumn));
    fitColumns();
}

void PlayListController::fitColumns()
{
    // The designed widths and height, or more where the header's font needs it.
    QTableWidget* g = c_.sgCommandes;
    QHeaderView* h = g->horizontalHeader();
    const QFontMetrics fm(h->font());
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 2;
    for (int col = 0; col < g->columnCount(); ++col) {
        const QTableWidgetItem* item = g->horizontalHeaderItem(col);
        const int text = item ? fm.horizontalAdvance(item->text()) + margin : 0;
        g->setColumnWidth(col, qMax(col == ColData ? kDataColumn : kNarrowColumn, text));
    }
    h->setFixedHeight(qMax(kHeaderHeight, fm.height() + 2));
}

void PlayListController::LoadPlayList(bool ask)
{
    QString file = filePath();
    if (ask) {
        // A cancelled dialog keeps "commandes.csv".
        const auto chosen = prompter_
                                ? prompter_->openFile(QStringLiteral("Chargement d'une liste de commandes"),
                                                      folder_, QStringLiteral("PlayList (*.csv);;Tout (*.*)"))
                                : std::nullopt;
        if (chosen && !chosen->isEmpty())
            file = *chosen;
    }
    QFile f(file);
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        const bool go =
            ask || (prompter_ && prompter_->confirm(QString(), QStringLiteral("charger la playlist ?")));
        if (go && f.size() <= kMaxPlayListBytes && f.open(QIODevice::ReadOnly)) {
            // Rows and cells past the grid's are dropped before the grid sees them.
            PlayListRows rows = ReadPlayListCsv(platform::fromWin1252(f.read(kMaxPlayListBytes)),
                                                kPlayListRows, kPlayListMaxColumns);
            if (rows.isEmpty())
                rows << QStringList();
            setGridRows(rows);
        } else if (!go) {
            return;
        }
    }
    formatGrid();
}

void PlayListController::btnSavePLClick()
{
    if (!prompter_ || !prompter_->confirm(QString(), QStringLiteral("sauvegarder la playlist ?")))
        return;
    const QString path = filePath();
    const platform::FileWrite saved =
        platform::SaveFileSafely(path, platform::toWin1252(WritePlayListCsv(gridRows())));
    if (!saved)
        prompter_->message(QString(),
                           QStringLiteral("Impossible de créer le fichier \"%1\". %2").arg(path, saved.error),
                           platform::Prompter::Icon::Error);
}

void PlayListController::ClearCardEventOptions()
{
    for (QCheckBox* box : c_.cardEventOptions)
        if (box)
            box->setChecked(false);
}

void PlayListController::setDataText(const QString& text)
{
    if (c_.eData)
        c_.eData->setText(text);
}

void PlayListController::btnCmdPlayListClick()
{
    PlayListRows rows = gridRows();
    rows.removeFirst();
    if (!PlayListHasCommands(rows)) {
        platform::ShowDesktopAlert(c_.alertOwner, QStringLiteral("PlayList"),
                                   QStringLiteral("Aucune commande configurée"), 0xFF, 5,
                                   platform::DesktopAlert::BottomRight);
        return;
    }
    ClearCardEventOptions();
    emit listingCheckChanged(false);
    emit debugLine(QStringLiteral(">playlist "));
    if (c_.btnCmdPlayList)
        c_.btnCmdPlayList->setEnabled(false);
    const QString reader = c_.eNumLect ? c_.eNumLect->text() : QStringLiteral("1");
    PlayListRun run(rows, reader, c_.cbStopFail && c_.cbStopFail->isChecked(),
                    static_cast<PlayListOutput&>(*this));
    sender_.run(run);
    if (run.pauseAfterLast().count() > 0)
        platform::PumpWait::wait(static_cast<int>(run.pauseAfterLast().count()));
    if (run.state() == pages::Operation::State::Failed && !run.errorText().isEmpty() && prompter_)
        prompter_->message(QString(), run.errorText(), platform::Prompter::Icon::Error);
    emit debugLine(QStringLiteral("<playlist"));
    emit listingCheckChanged(true);
    if (c_.btnCmdPlayList)
        c_.btnCmdPlayList->setEnabled(true);
}

} // namespace firmware
