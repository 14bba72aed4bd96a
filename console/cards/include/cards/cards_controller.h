#pragma once

// The controller of the client cards of the tab "Carte Client/Admin", the
// encoding panel, the card items of the reader menu, the centre code and the
// card events. It is given its page forms and the context it shares with the
// grid and configuration card controllers, through which it says what happens.

#include "actions/console_actions.h"
#include "cards/card_event.h"
#include "cards/card_jobs.h"
#include "cards/card_widgets.h"
#include "cards/cards_context.h"

#include <QObject>
#include <QTimer>

class QLineEdit;
class QPushButton;

namespace Ui
{
class CardsPage;
class Config2Page;
class OptionsPage;
class DebugPage;
class ReadersPanel;
class MainWindowFrame;
} // namespace Ui

namespace cards
{

class CardsController : public QObject
{
    Q_OBJECT
public:
    // The main window's forms whose widgets the controller uses.
    struct Pages {
        Ui::CardsPage& cards;       // tab "Carte Client/Admin"
        Ui::Config2Page& config2;   // encoding panel and Mifare reset
        Ui::OptionsPage& options;   // event options, strike
        Ui::DebugPage& debug;       // "Resynchro auto"
        Ui::ReadersPanel& readers;  // "Carte?" and the progress bars
        Ui::MainWindowFrame& frame; // the tab's page and the reader menu
    };

    // The centre code and index a launch mode expects (customer mode).
    using LaunchPreset = actions::LaunchPreset;

    CardsController(const Pages& forms, CardsContext& context, QObject* parent = nullptr);

    // Client card and encoding panel.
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

    [[nodiscard]] QTimer& timerRWPts() { return timerRWPts_; }

public slots:
    // Replies the dispatcher hands on; an event may stand for `count` events
    // of a flood (the last of them), which its alert and lines count.
    // Without react, a card is shown but nothing is sent for it (no strike,
    // screen text, play list, locker or index read, points correction): a
    // newer event of its reader came meanwhile, the card is no longer there.
    void cardInserted(const QByteArray& reply, qint64 count = 1, bool react = true);
    void cardRemoved(const QByteArray& reply, qint64 count = 1);
    void barcodeRead(const QByteArray& reply, qint64 count = 1, bool react = true);
    void lockerReadBack(const QByteArray& data);

signals:
    // "ok+aff" and "nok+aff": the screen text is sent as by "Envoyer".
    void screenMessageRequested(const QString& text, int backgroundItem);
    // "playlist": the play list runs as by "Run".
    void playListRequested();

private:
    void encode(bool decode, QPushButton* button);
    void applyNameBlock(QLineEdit* edit, const std::optional<QString>& text);
    bool applyInsertion(const CardInsertion& r, qint64 count, bool react);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Pages pages_;
    CardsContext& context_;
    QTimer timerRWPts_;
    QByteArray expectedIndexBytes_;
    int lockerNumber_ = 0;
};

} // namespace cards
