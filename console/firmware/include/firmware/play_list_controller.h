#pragma once

// The play-list page: the grid sgCommandes, the "Read" and "Write" lamps, the
// "Run" button and "Arret si erreur".

#include "firmware/play_list.h"

#include <QList>
#include <QObject>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace platform
{
class Prompter;
}

namespace firmware
{

class PlayListController final : public QObject, private PlayListOutput
{
    Q_OBJECT

public:
    struct Controls {
        QTableWidget* sgCommandes = nullptr;
        QWidget* btnLoadPL = nullptr; // "Read": a press loads, the right button asks for a file
        QWidget* btnSavePL = nullptr; // "Write": a click saves
        QPushButton* btnCmdPlayList = nullptr;
        QCheckBox* cbStopFail = nullptr; // "Arret si erreur"
        QSpinBox* eNumLect = nullptr;
        QLineEdit* eData = nullptr;
        // "Version auto", "Bip", "ID carte", "Verification indices",
        // "Num Casier" and "Correction CHK points", unchecked before a run.
        QList<QCheckBox*> cardEventOptions;
        QWidget* alertOwner = nullptr;
    };

    PlayListController(const Controls& controls, pages::CommandSender& sender, platform::Prompter* prompter,
                       QObject* parent = nullptr);

    // Folder of "commandes.csv" (default: the current folder).
    void setFolder(const QString& folder) { folder_ = folder; }

    void LoadPlayList(bool ask);
    void btnSavePLClick();
    void btnCmdPlayListClick();
    void ClearCardEventOptions();

    // The grid's cells, header row first.
    [[nodiscard]] PlayListRows gridRows() const;
    void setGridRows(const PlayListRows& rows);

signals:
    void debugLine(const QString& text);
    // ListingCheck: false during a run (listing replies then add readers).
    void listingCheckChanged(bool check);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formatGrid();
    // Column widths and header height for the header's font.
    void fitColumns();
    [[nodiscard]] QString filePath() const;
    void setDataText(const QString& text) override;

    Controls c_;
    pages::CommandSender& sender_;
    platform::Prompter* prompter_;
    QString folder_;
};

} // namespace firmware
