#pragma once

// The controller of the tab "Carte Client/Admin", the encoding panel, the
// card items of the reader menu, the card events and the card-memory grid.
// It is given its page forms, the command sender and a prompter; it says what
// happens through its signals.

#include "actions/console_actions.h"
#include "cards/card_event.h"
#include "cards/card_grid_dialog.h"
#include "cards/card_jobs.h"
#include "cards/card_memory.h"
#include "cards/config_card.h"

#include "link/scrambling.h"
#include "pages/info_pages.h"
#include "pages/operation.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TCTLCheckGroup;

namespace Ui
{
class CardsPage;
class Config2Page;
class OptionsPage;
class DebugPage;
class ReadersPanel;
class MainWindowFrame;
} // namespace Ui

namespace platform
{
class Prompter;
}

namespace cards
{

// Item i of a check group; a missing group reads every item unchecked.
class CheckGroupAccess
{
public:
    explicit CheckGroupAccess(TCTLCheckGroup* group = nullptr) : group_(group) {}
    [[nodiscard]] bool itemChecked(int item) const;
    void setItemChecked(int item, bool checked);

private:
    TCTLCheckGroup* group_;
};

// Index of the checked radio button <group>_<i> of a box; -1 when none.
[[nodiscard]] int RadioIndex(const QWidget* group);
void SetRadioIndex(QWidget* group, int index);

class CardsController : public QObject
{
    Q_OBJECT
public:
    // The main window's forms whose widgets the controller uses.
    struct Pages {
        Ui::CardsPage& cards;       // tab "Carte Client/Admin"
        Ui::Config2Page& config2;   // encoding panel and Mifare reset
        Ui::OptionsPage& options;   // event options, strike, beep
        Ui::DebugPage& debug;       // "Resynchro auto"
        Ui::ReadersPanel& readers;  // "Carte?" and the progress bars
        Ui::MainWindowFrame& frame; // the tab's page and the reader menu
    };

    // The centre code and index a launch mode expects (customer mode).
    using LaunchPreset = actions::LaunchPreset;

    CardsController(const Pages& forms, pages::CommandSender& sender, platform::Prompter* prompter,
                    const SessionKey& key, actions::ConsoleActions* actions = nullptr,
                    QObject* parent = nullptr);
    ~CardsController() override;

    // Client card and encoding panel.
    bool CheckCardPresent(bool showMessage);
    void bCartePresClick();
    void bReadCardClick();
    void bWriteCardClick();
    void TimerRWPtsTimer();
    void RAZCasier1Click();
    void btnEncoderClick();
    void btnRestEncodClick();
    void bRAZMFClick();
    void RF1Click();
    void ePointsChange();
    void eCentreDblClick();
    void ShowCentreLed();
    void RazCentres1Click();
    void Button10Click();

    // Configuration and administrator cards, grid.
    TfrmCCGrid* bAffGrilleClick();
    void bCarteConfigClick();
    bool FormToConfigCard();
    void ConfigCardToForm();
    void CardImageToGrid();
    void ClearCardImage();
    void ClearCardGrid();
    void bReadFullCardClick();
    void bWriteFullCardClick();
    void FillGrid(int kind);  // 0 "fill 00", 1 "fill FF", 2 "fill rnd"
    void fillArrayFromGrid(); // "fill array /g"
    void ShowChecksum();
    void saveGrid();
    void loadGrid();
    void bDoucheAdmClick(QPushButton* button);
    void rgCCTypeClick(int item);

    [[nodiscard]] const CardMemory& cardImage() const { return image_; }
    [[nodiscard]] TfrmCCGrid* gridDialog() const { return grid_; }
    [[nodiscard]] QTimer& timerRWPts() { return timerRWPts_; }
    [[nodiscard]] CheckGroupAccess configGroup() const;
    [[nodiscard]] ConfigCardForm configForm() const;

public slots:
    // Replies the dispatcher hands on.
    void cardInserted(const QByteArray& reply);
    void cardRemoved(const QByteArray& reply);
    void barcodeRead(const QByteArray& reply);
    void lockerReadBack(const QByteArray& data);

signals:
    void debugLine(const QString& text);
    void statusLine(const QString& text);
    // A line for the main memo only, not copied to the tab's own memo.
    void mainMemoLine(const QString& text);
    void desktopAlert(const pages::DesktopAlert& alert);
    // "ok+aff" and "nok+aff": the screen text is sent as by "Envoyer".
    void screenMessageRequested(const QString& text, int backgroundItem);
    // "playlist": the play list runs as by "Run".
    void playListRequested();

private:
    void say(const pages::LogLine& line);
    void sayAll(const pages::LogLines& lines);
    bool run(CardJob& job, QProgressBar* bar = nullptr, int maximum = 0);
    [[nodiscard]] bool beep() const;
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool linkOpen() const;
    void warnNoCard();
    void setCentre(const QString& code);
    [[nodiscard]] QString centre() const;
    void setGridButtonsEnabled(bool on);
    [[nodiscard]] std::optional<QString> askDumpPath(const QString& title);
    void encode(bool decode, QPushButton* button);
    void applyNameBlock(QLineEdit* edit, const std::optional<QString>& text);
    bool applyInsertion(const CardInsertion& r);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void send(const pages::CommandBody& command, int pauseMs = 0);
    [[nodiscard]] SessionKey signingKey() const;

    Pages pages_;
    pages::CommandSender& sender_;
    platform::Prompter* prompter_;
    SessionKey key_;
    actions::ConsoleActions* actions_; // what the rest of the console answers (none: defaults)
    CardMemory image_{};
    QPointer<TfrmCCGrid> grid_;
    QTimer timerRWPts_;
    QByteArray expectedIndexBytes_;
    int lockerNumber_ = 0;
    bool gridLoop_ = false;
};

} // namespace cards
