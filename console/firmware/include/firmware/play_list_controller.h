#pragma once

// The play-list page: the grid sgCommandes, the "Read" and "Write" lamps, the
// "Run" button and "Arret si erreur".

#include "actions/console_actions.h"
#include "firmware/play_list.h"

#include <QObject>

class QWidget;

namespace Ui
{
class CardsPage;
class DebugPage;
class OptionsPage;
class ReadersPanel;
} // namespace Ui

namespace platform
{
class Prompter;
enum class SmallFileStatus;
} // namespace platform

namespace firmware
{

class PlayListController final : public QObject, private PlayListOutput
{
    Q_OBJECT

public:
    // The forms that hold its widgets: the grid, the lamps, "Run" and the card
    // event options ("Version auto", "Bip", "ID carte", "Verification
    // indices", "Num Casier", "Correction CHK points", unchecked before a run)
    // on the options page, "Arret si erreur" on the cards page, the reader
    // number on the reader panel, eData on the debug page.
    struct Pages {
        Ui::OptionsPage& options;
        Ui::CardsPage& cards;
        Ui::ReadersPanel& readers;
        Ui::DebugPage& debug;
    };

    // `alertOwner`: the window the "PlayList" alert belongs to.
    PlayListController(const Pages& forms, pages::CommandSender& sender, platform::Prompter* prompter,
                       QWidget* alertOwner, QObject* parent = nullptr);

    // Folder of "commandes.csv" (default: the current folder).
    void setFolder(const QString& folder) { folder_ = folder; }
    // What the rest of the console answers (unset: no update refuses "Run").
    void setConsoleActions(actions::ConsoleActions* actions) { actions_ = actions; }
    // A firmware update refuses the control `what`.
    [[nodiscard]] bool refusedDuringUpdate(const QString& what);

    void LoadPlayList(bool ask);
    void btnSavePLClick();
    void btnCmdPlayListClick();
    void ClearCardEventOptions();

    // The grid's cells, header row first.
    [[nodiscard]] PlayListRows gridRows() const;
    void setGridRows(const PlayListRows& rows);

signals:
    void debugLine(const QString& text);
    void statusLine(const QString& text);
    // ListingCheck: false during a run (listing replies then add readers).
    void listingCheckChanged(bool check);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formatGrid();
    // Column widths and header height for the header's font.
    void fitColumns();
    [[nodiscard]] QString filePath() const;
    // A chosen file that is not loaded: why, in the log and the status line.
    void refused(platform::SmallFileStatus status, const QString& file);
    void setDataText(const QString& text) override;

    Pages pages_;
    QWidget* alertOwner_;
    pages::CommandSender& sender_;
    platform::Prompter* prompter_;
    actions::ConsoleActions* actions_ = nullptr;
    QString folder_;
};

} // namespace firmware
