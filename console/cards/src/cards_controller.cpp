// The cards controller: its widgets, the client card and the encoding panel.
#include "cards/cards_controller.h"

#include "controls/ctl_led.h"

#include "ui_cards_page.h"
#include "ui_config2_page.h"
#include "ui_debug_page.h"
#include "ui_main_window.h"
#include "ui_options_page.h"
#include "ui_readers_panel.h"

#include "pages/config_writes.h"
#include "platform/desktop_alert.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>

namespace cards
{

namespace
{

// Progress-bar maximum passed to context_.run for a client read; the write and the Mifare reset
// use their own maximums below.
constexpr int kReadProgressMax = 4;
constexpr int kWriteProgressMax = 6;
constexpr int kResetProgressMax = 10;
// After a Mifare reset the bar is set to 10 − 7 = 3 and stepped once per pause, so seven 500 ms
// ticks keep the reset button disabled for about 3.5 s.
constexpr int kResetPauses = 7;
constexpr int kResetPauseMs = 500;
// How long the encode result stays in Label31 before the label is cleared and the button is
// enabled again.
constexpr int kEncodeLabelMs = 3000;
constexpr int kPointsTimerMs = 1000;
// The single grace period RAZCasier1Click waits when another command is running, before it asks
// again.
constexpr int kLockerBusyRetryMs = 250;

} // namespace

// Connects each button and menu action of the card pages to its handler; those that go through the
// command wrapper are refused during a firmware update, while encoding and the locker reset do
// their own busy checks. It also starts the page in the state cardRemoved leaves it in: centre
// code "0000" and an end date the card can store.
CardsController::CardsController(const Pages& forms, CardsContext& context, QObject* parent)
    : QObject(parent), pages_(forms), context_(context)
{
    // Single-shot, so each start gives one correction; TimerRWPtsTimer restarts it itself while
    // the context is busy, which makes the correction retry once a second until it can run.
    timerRWPts_.setSingleShot(true);
    timerRWPts_.setInterval(kPointsTimerMs);
    connect(&timerRWPts_, &QTimer::timeout, this, &CardsController::TimerRWPtsTimer);

    // Plain connection, without the refusal that the command wrapper adds.
    auto click = [this](QPushButton* b, void (CardsController::*handler)()) {
        connect(b, &QPushButton::clicked, this, handler);
    };
    // The controls that send to the reader are refused while a firmware update runs.
    const auto command = [this](const char* what, void (CardsController::*handler)()) {
        return actions::UserCommand(&context_, what, this, handler);
    };
    connect(pages_.readers.bCartePres, &QPushButton::clicked, this,
            command("carte présente", &CardsController::bCartePresClick));
    connect(pages_.cards.bReadCard, &QPushButton::clicked, this,
            command("lecture carte", &CardsController::bReadCardClick));
    connect(pages_.cards.bWriteCard, &QPushButton::clicked, this,
            command("écriture carte", &CardsController::bWriteCardClick));
    // Encoding and the locker reset open the reader's link first, which the update refuses.
    click(pages_.config2.btnEncoder, &CardsController::btnEncoderClick);
    click(pages_.config2.btnRestEncod, &CardsController::btnRestEncodClick);
    connect(pages_.config2.bRAZMF, &QPushButton::clicked, this,
            command("RAZ Mifare", &CardsController::bRAZMFClick));
    click(pages_.config2.Button10, &CardsController::Button10Click);
    // Not wrapped: RAZCasier1Click handles a busy context itself with one retry.
    connect(pages_.frame.RAZCasier1, &QAction::triggered, this, &CardsController::RAZCasier1Click);
    connect(pages_.frame.RF1, &QAction::triggered, this, command("infos RF", &CardsController::RF1Click));
    connect(pages_.frame.RazCentres1, &QAction::triggered, this,
            command("RAZ centres", &CardsController::RazCentres1Click));
    // Keeps Label16 showing the points in decimal and hexadecimal after every change, including
    // the changes the card events make.
    connect(pages_.cards.ePoints, &QSpinBox::valueChanged, this, &CardsController::ePointsChange);
    connect(pages_.cards.eCentre, &TCTLLEDCustomLabel::doubleClicked, this,
            &CardsController::eCentreDblClick);
    // Lets eventFilter see the Enter and Leave events of Label16.
    pages_.cards.Label16->installEventFilter(this);
    SetCentreCode(pages_.cards, QStringLiteral("0000"));
    // A field that starts on a date the card cannot hold starts on the nearest one to today.
    if (!DateFitsCard(pages_.cards.eDateAcces->date()))
        pages_.cards.eDateAcces->setDate(NearestCardDate(QDate::currentDate()));
}

// Only Enter and Leave on Label16 are acted on, and every event is still passed to the base class,
// so nothing is consumed. Leave restores the style's standard base colour, not whatever colour the
// spin had before Enter.
bool CardsController::eventFilter(QObject* watched, QEvent* event)
{
    // The points spin is painted yellow while the mouse is over their label.
    if (watched == pages_.cards.Label16 &&
        (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QPalette p = pages_.cards.ePoints->palette();
        p.setColor(QPalette::Base,
                   event->type() == QEvent::Enter
                       ? QColor(Qt::yellow)
                       : pages_.cards.ePoints->style()->standardPalette().color(QPalette::Base));
        pages_.cards.ePoints->setPalette(p);
    }
    return QObject::eventFilter(watched, event);
}

// --- client card -----------------------------------------------------------

void CardsController::bCartePresClick()
{
    // Reports the card state only; no field of the page changes here.
    if (context_.CheckCardPresent(false)) {
        context_.say(pages::DebugLine(QStringLiteral("  carte présente")));
        context_.say(pages::StatusLine(QStringLiteral("  carte présente")));
    } else {
        context_.say(pages::DebugLine(QStringLiteral("  pas de carte présente")));
        context_.say(pages::StatusLine(QStringLiteral("  pas carte présente")));
    }
}

// An empty optional leaves the field as it was, so a block that could not be decoded keeps the
// earlier text instead of clearing it.
void CardsController::applyNameBlock(QLineEdit* edit, const std::optional<QString>& text)
{
    if (text)
        edit->setText(*text);
}

void CardsController::bReadCardClick()
{
    // The button is disabled for the run, and the scope guard enables it again on every way out,
    // including the no-card return. The job's results are read right after context_.run, so the
    // code relies on run returning only once the job has finished.
    pages_.cards.bReadCard->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.cards.bReadCard->setEnabled(true); });
    ClientReadJob job(context_.beep());
    context_.run(job, pages_.readers.JvSpecialProgress1, kReadProgressMax);
    // With no card, no field of the page is touched.
    if (job.noCard()) {
        context_.warnNoCard();
        return;
    }
    applyNameBlock(pages_.cards.eNom, job.name);
    applyNameBlock(pages_.cards.ePrenom, job.firstName);
    // Access text, end date and sessions come from one block, so they are set together or not at
    // all.
    if (job.access) {
        pages_.cards.eAcces->setText(job.access->access);
        pages_.cards.eDateAcces->setDate(job.access->endDate.date());
        pages_.cards.eSeances->setValue(job.access->sessions);
    }
}

void CardsController::bWriteCardClick()
{
    // All fields are copied from the page before validation. The button is disabled only once the
    // plan has no error, so a refused write leaves it usable.
    ClientFields f;
    f.index = pages_.cards.eIndice->value();
    f.access = pages_.cards.eAcces->text();
    f.endDate = pages_.cards.eDateAcces->date();
    f.sessions = pages_.cards.eSeances->value();
    f.name = pages_.cards.eNom->text();
    f.firstName = pages_.cards.ePrenom->text();
    f.points = pages_.cards.ePoints->value();
    const ClientWrite plan = PlanClientWrite(f);
    // A refusal is logged and, when a prompter exists, shown in an error box; no command is sent.
    if (!plan.error.isEmpty()) {
        context_.say(pages::DebugLine(QStringLiteral("*ecriture carte: ") + plan.error));
        if (context_.prompter())
            context_.prompter()->message(QString(), plan.error, platform::Prompter::Icon::Error);
        return;
    }
    pages_.cards.bWriteCard->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.cards.bWriteCard->setEnabled(true); });
    ClientWriteJob job(plan, context_.beep());
    context_.run(job, pages_.readers.JvSpecialProgress1, kWriteProgressMax);
    if (job.noCard())
        context_.warnNoCard();
}

// Runs once after a card insertion that asked for a points correction. It sends the current spin
// value and, if a card answered, writes back the points the job reports, which also updates
// Label16 through ePointsChange.
void CardsController::TimerRWPtsTimer()
{
    timerRWPts_.stop();
    // Never inside another command's wait: the correction waits its turn.
    if (context_.busy()) {
        // Restarting the single-shot timer retries one second later, with no limit on the number
        // of retries.
        timerRWPts_.start();
        return;
    }
    PointsCorrectionJob job(pages_.cards.ePoints->value());
    context_.run(job);
    if (!job.noCard())
        pages_.cards.ePoints->setValue(job.points());
}

// If the context is busy, events are pumped for 250 ms once. The QPointer detects the controller
// being destroyed during that pump, and refusedWhileBusy decides whether to give up after the
// wait. The reader's link must then be open. A locker found on the card is stored in lockerNumber_
// and shown in eCCNumLectr.
void CardsController::RAZCasier1Click()
{
    // A command in progress gets one short grace before the reset gives up.
    if (context_.busy()) {
        const QPointer<CardsController> alive = this;
        (void)platform::PumpWait::wait(kLockerBusyRetryMs);
        if (!alive || context_.refusedWhileBusy(QStringLiteral("RAZ casier")))
            return;
    }
    if (!context_.linkOpen())
        return;
    LockerResetJob job(context_.beep());
    context_.run(job);
    if (job.noCard()) {
        context_.warnNoCard();
        return;
    }
    if (job.locker) {
        lockerNumber_ = job.locker->number;
        pages_.cards.eCCNumLectr->setValue(job.locker->number);
    }
}

// Shared by encoding and decoding: decode chooses the job and the name used in the busy refusal.
// With no card the button is enabled again at once; otherwise the result stays in Label31 for 3 s
// and the button stays disabled until then.
void CardsController::encode(bool decode, QPushButton* button)
{
    if (context_.refusedWhileBusy(decode ? QStringLiteral("décodage") : QStringLiteral("encodage")) ||
        !context_.linkOpen())
        return;
    button->setEnabled(false);
    EncodeJob job(decode);
    context_.run(job);
    if (job.noCard()) {
        button->setEnabled(true);
        return;
    }
    pages_.config2.Label31->setText(job.label);
    pages_.config2.Label31->setToolTip(job.hint);
    // A QPointer, because the button could be destroyed before the 3 s timer fires; the context
    // object this drops the lambda if the controller is destroyed first.
    QPointer<QPushButton> b = button;
    QTimer::singleShot(kEncodeLabelMs, this, [this, b] {
        pages_.config2.Label31->clear();
        if (b)
            b->setEnabled(true);
    });
}

void CardsController::btnEncoderClick()
{
    encode(false, pages_.config2.btnEncoder);
}

void CardsController::btnRestEncodClick()
{
    encode(true, pages_.config2.btnRestEncod);
}

void CardsController::bRAZMFClick()
{
    pages_.config2.bRAZMF->setEnabled(false);
    MifareResetJob job;
    context_.run(job, pages_.readers.JvSpecialProgress1, kResetProgressMax);
    if (job.noCard()) {
        pages_.config2.bRAZMF->setEnabled(true);
        context_.warnNoCard();
        return;
    }
    // Seven pauses of half a second while the card settles, shown on the bar.
    pages_.readers.JvSpecialProgress1->setMaximum(kResetProgressMax);
    pages_.readers.JvSpecialProgress1->setValue(kResetProgressMax - kResetPauses);
    // The timer is parented to this and removed with deleteLater after its last tick. The tick
    // count lives in a shared_ptr so that the lambda copied into the connection updates a single
    // counter.
    auto* pause = new QTimer(this);
    pause->setInterval(kResetPauseMs);
    auto count = std::make_shared<int>(0);
    connect(pause, &QTimer::timeout, this, [this, pause, count] {
        StepProgress(pages_.readers.JvSpecialProgress1);
        // Ticks 1 to 6 only step the bar; the seventh stops the pauses, enables the button and
        // clears the bar.
        if (++*count < kResetPauses)
            return;
        pause->deleteLater();
        pages_.config2.bRAZMF->setEnabled(true);
        pages_.readers.JvSpecialProgress1->setValue(0);
    });
    pause->start();
}

void CardsController::RF1Click()
{
    context_.say(pages::DebugLine(QStringLiteral("infos RF")));
    // Only the request is sent; nothing from the reply is read in this method.
    context_.send(RfInfoCommand());
}

void CardsController::ePointsChange()
{
    // For example, 300 gives "300 ($012C)".
    pages_.cards.Label16->setText(PointsLabel(pages_.cards.ePoints->value()));
}

// Double-clicking the centre LED asks for a new code, prefilled with the current one. Cancelling,
// or having no prompter, changes nothing; text without exactly four digits is refused with an
// error box and the code is kept.
void CardsController::eCentreDblClick()
{
    platform::Prompter* prompter = context_.prompter();
    if (!prompter)
        return;
    const auto typed =
        prompter->input(QStringLiteral("Centre"), QStringLiteral("code:"), CentreCode(pages_.cards));
    if (!typed)
        return;
    const auto code = ParseCentreCode(*typed);
    if (!code) {
        prompter->message(QString(), QStringLiteral("code non valide (4 chiffres)"),
                          platform::Prompter::Icon::Error);
        return;
    }
    SetCentreCode(pages_.cards, *code);
}

void CardsController::ShowCentreLed()
{
    ColourCentreLed(pages_.cards);
}

void CardsController::RazCentres1Click()
{
    // Does nothing when the context has no actions object.
    if (context_.actions())
        context_.actions()->resetCentres();
}

// Only sets two options on other pages; nothing is sent to the reader.
void CardsController::Button10Click()
{
    pages_.debug.cbSynchro->setChecked(true);
    pages_.options.cbVersionAuto->setChecked(true);
}

} // namespace cards
