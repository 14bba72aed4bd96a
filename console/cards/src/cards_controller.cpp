// The cards controller: its widgets, its helpers, the client card and the
// encoding panel.
#include "cards/cards_controller.h"

#include "cards/card_grid_dialog.h"

#include "controls/ctl_check_group.h"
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
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>

namespace cards
{

namespace
{

constexpr int kReadProgressMax = 4;
constexpr int kWriteProgressMax = 6;
constexpr int kResetProgressMax = 10;
constexpr int kResetPauses = 7;
constexpr int kResetPauseMs = 500;
constexpr int kEncodeLabelMs = 3000;
constexpr int kPointsTimerMs = 1000;
constexpr int kLockerBusyRetryMs = 250;

int itemOf(const QObject* o)
{
    bool ok = false;
    const int i = o->objectName().section(QLatin1Char('_'), -1).toInt(&ok);
    return ok ? i : -1;
}

void stepBar(QProgressBar* bar)
{
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}

} // namespace

bool CheckGroupAccess::itemChecked(int item) const
{
    return group_ && group_->GetItemChecked(item);
}

void CheckGroupAccess::setItemChecked(int item, bool checked)
{
    if (group_)
        group_->SetItemChecked(item, checked);
}

int RadioIndex(const QWidget* group)
{
    if (!group)
        return -1;
    for (const QRadioButton* b : group->findChildren<QRadioButton*>())
        if (b->isChecked())
            return itemOf(b);
    return -1;
}

void SetRadioIndex(QWidget* group, int index)
{
    if (!group)
        return;
    for (QRadioButton* b : group->findChildren<QRadioButton*>())
        if (itemOf(b) == index)
            b->setChecked(true);
}

CardsController::CardsController(const Pages& forms, pages::CommandSender& sender,
                                 platform::Prompter* prompter, const SessionKey& key,
                                 actions::ConsoleActions* actions, QObject* parent)
    : QObject(parent), pages_(forms), sender_(sender), prompter_(prompter), key_(key), actions_(actions)
{
    timerRWPts_.setSingleShot(true);
    timerRWPts_.setInterval(kPointsTimerMs);
    connect(&timerRWPts_, &QTimer::timeout, this, &CardsController::TimerRWPtsTimer);

    auto click = [this](QPushButton* b, void (CardsController::*handler)()) {
        connect(b, &QPushButton::clicked, this, handler);
    };
    click(pages_.readers.bCartePres, &CardsController::bCartePresClick);
    click(pages_.cards.bReadCard, &CardsController::bReadCardClick);
    click(pages_.cards.bWriteCard, &CardsController::bWriteCardClick);
    click(pages_.config2.btnEncoder, &CardsController::btnEncoderClick);
    click(pages_.config2.btnRestEncod, &CardsController::btnRestEncodClick);
    click(pages_.config2.bRAZMF, &CardsController::bRAZMFClick);
    click(pages_.config2.Button10, &CardsController::Button10Click);
    click(pages_.cards.bCarteConfig, &CardsController::bCarteConfigClick);
    connect(pages_.cards.bAffGrille, &QPushButton::clicked, this, [this] { bAffGrilleClick(); });
    for (QPushButton* b : {pages_.cards.bDoucheAdm, pages_.cards.bPlacardAdm, pages_.cards.bArmoireAdm})
        connect(b, &QPushButton::clicked, this, [this, b] { bDoucheAdmClick(b); });
    connect(pages_.frame.RAZCasier1, &QAction::triggered, this, &CardsController::RAZCasier1Click);
    connect(pages_.frame.RF1, &QAction::triggered, this, &CardsController::RF1Click);
    connect(pages_.frame.RazCentres1, &QAction::triggered, this, &CardsController::RazCentres1Click);
    connect(pages_.cards.ePoints, &QSpinBox::valueChanged, this, &CardsController::ePointsChange);
    for (QRadioButton* b : pages_.cards.rgCCType->findChildren<QRadioButton*>())
        connect(b, &QRadioButton::clicked, this, [this, b] { rgCCTypeClick(itemOf(b)); });
    connect(pages_.cards.eCentre, &TCTLLEDCustomLabel::doubleClicked, this,
            &CardsController::eCentreDblClick);
    pages_.cards.Label16->installEventFilter(this);
    setCentre(QStringLiteral("0000"));
    // A field that starts on a date the card cannot hold starts on the nearest one to today.
    if (!DateFitsCard(pages_.cards.eDateAcces->date()))
        pages_.cards.eDateAcces->setDate(NearestCardDate(QDate::currentDate()));
}

CardsController::~CardsController()
{
    delete grid_;
}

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

// --- helpers ---------------------------------------------------------------

void CardsController::say(const pages::LogLine& line)
{
    if (line.kind == pages::LogLine::Debug)
        emit debugLine(line.text);
    else if (line.kind == pages::LogLine::MainMemo)
        emit mainMemoLine(line.text);
    else
        emit statusLine(line.text);
}

void CardsController::sayAll(const pages::LogLines& lines)
{
    for (const auto& l : lines)
        say(l);
}

bool CardsController::run(CardJob& job, QProgressBar* bar, int maximum)
{
    job.setSink([this](const pages::LogLine& l) { say(l); });
    if (bar) {
        bar->setMaximum(maximum);
        bar->setValue(0);
        job.setProgress([bar] { stepBar(bar); });
    }
    sender_.run(job);
    if (bar)
        bar->setValue(0);
    if (job.alert())
        emit desktopAlert(*job.alert());
    return job.state() == pages::Operation::State::Done;
}

bool CardsController::beep() const
{
    return pages_.options.cbBip->isChecked();
}

bool CardsController::busy() const
{
    return actions_ && actions_->busy();
}

bool CardsController::linkOpen() const
{
    return !actions_ || actions_->openReaderLink();
}

void CardsController::warnNoCard()
{
    if (prompter_)
        prompter_->message(QString(), QStringLiteral("Aucune carte présente"),
                           platform::Prompter::Icon::Warning);
}

void CardsController::setCentre(const QString& code)
{
    pages_.cards.eCentre->SetCaption(code);
    ShowCentreLed();
}

QString CardsController::centre() const
{
    return pages_.cards.eCentre->Caption();
}

void CardsController::send(const pages::CommandBody& command, int pauseMs)
{
    pages::OperationStep step;
    step.command = command;
    step.pauseBefore = std::chrono::milliseconds(pauseMs);
    (void)sender_.send(step);
}

// --- client card -----------------------------------------------------------

bool CardsController::CheckCardPresent(bool showMessage)
{
    CardPresentJob job;
    const bool present = run(job);
    if (!present && showMessage)
        warnNoCard();
    return present;
}

void CardsController::bCartePresClick()
{
    if (CheckCardPresent(false)) {
        emit debugLine(QStringLiteral("  carte présente"));
        emit statusLine(QStringLiteral("  carte présente"));
    } else {
        emit debugLine(QStringLiteral("  pas de carte présente"));
        emit statusLine(QStringLiteral("  pas carte présente"));
    }
}

void CardsController::applyNameBlock(QLineEdit* edit, const std::optional<QString>& text)
{
    if (text)
        edit->setText(*text);
}

void CardsController::bReadCardClick()
{
    pages_.cards.bReadCard->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.cards.bReadCard->setEnabled(true); });
    ClientReadJob job(beep());
    run(job, pages_.readers.JvSpecialProgress1, kReadProgressMax);
    if (job.noCard()) {
        warnNoCard();
        return;
    }
    applyNameBlock(pages_.cards.eNom, job.name);
    applyNameBlock(pages_.cards.ePrenom, job.firstName);
    if (job.access) {
        pages_.cards.eAcces->setText(job.access->access);
        pages_.cards.eDateAcces->setDate(job.access->endDate.date());
        pages_.cards.eSeances->setValue(job.access->sessions);
    }
}

void CardsController::bWriteCardClick()
{
    ClientFields f;
    f.index = pages_.cards.eIndice->value();
    f.access = pages_.cards.eAcces->text();
    f.endDate = pages_.cards.eDateAcces->date();
    f.sessions = pages_.cards.eSeances->value();
    f.name = pages_.cards.eNom->text();
    f.firstName = pages_.cards.ePrenom->text();
    f.points = pages_.cards.ePoints->value();
    const ClientWrite plan = PlanClientWrite(f);
    if (!plan.error.isEmpty()) {
        emit debugLine(QStringLiteral("*ecriture carte: ") + plan.error);
        if (prompter_)
            prompter_->message(QString(), plan.error, platform::Prompter::Icon::Error);
        return;
    }
    pages_.cards.bWriteCard->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.cards.bWriteCard->setEnabled(true); });
    ClientWriteJob job(plan, beep());
    run(job, pages_.readers.JvSpecialProgress1, kWriteProgressMax);
    if (job.noCard())
        warnNoCard();
}

void CardsController::TimerRWPtsTimer()
{
    timerRWPts_.stop();
    PointsCorrectionJob job(pages_.cards.ePoints->value());
    run(job);
    if (!job.noCard())
        pages_.cards.ePoints->setValue(job.points());
}

void CardsController::RAZCasier1Click()
{
    // A command in progress gets one short grace before the reset gives up.
    if (busy()) {
        const QPointer<CardsController> alive = this;
        (void)platform::PumpWait::wait(kLockerBusyRetryMs);
        if (!alive || busy())
            return;
    }
    if (!linkOpen())
        return;
    LockerResetJob job(beep());
    run(job);
    if (job.noCard()) {
        warnNoCard();
        return;
    }
    if (job.locker) {
        lockerNumber_ = job.locker->number;
        pages_.cards.eCCNumLectr->setValue(job.locker->number);
    }
}

void CardsController::encode(bool decode, QPushButton* button)
{
    if (busy() || !linkOpen())
        return;
    button->setEnabled(false);
    EncodeJob job(decode);
    run(job);
    if (job.noCard()) {
        button->setEnabled(true);
        return;
    }
    pages_.config2.Label31->setText(job.label);
    pages_.config2.Label31->setToolTip(job.hint);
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
    run(job, pages_.readers.JvSpecialProgress1, kResetProgressMax);
    if (job.noCard()) {
        pages_.config2.bRAZMF->setEnabled(true);
        warnNoCard();
        return;
    }
    // Seven pauses of half a second while the card settles, shown on the bar.
    pages_.readers.JvSpecialProgress1->setMaximum(kResetProgressMax);
    pages_.readers.JvSpecialProgress1->setValue(kResetProgressMax - kResetPauses);
    auto* pause = new QTimer(this);
    pause->setInterval(kResetPauseMs);
    auto count = std::make_shared<int>(0);
    connect(pause, &QTimer::timeout, this, [this, pause, count] {
        stepBar(pages_.readers.JvSpecialProgress1);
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
    emit debugLine(QStringLiteral("infos RF"));
    send(RfInfoCommand());
}

void CardsController::ePointsChange()
{
    pages_.cards.Label16->setText(PointsLabel(pages_.cards.ePoints->value()));
}

void CardsController::eCentreDblClick()
{
    if (!prompter_)
        return;
    const auto typed = prompter_->input(QStringLiteral("Centre"), QStringLiteral("code:"), centre());
    if (!typed)
        return;
    const auto code = ParseCentreCode(*typed);
    if (!code) {
        prompter_->message(QString(), QStringLiteral("code non valide (4 chiffres)"),
                           platform::Prompter::Icon::Error);
        return;
    }
    setCentre(*code);
}

void CardsController::ShowCentreLed()
{
    pages_.cards.eCentre->LED()->SetActiveColor(CentreLedColour(centre()));
}

void CardsController::RazCentres1Click()
{
    if (actions_)
        actions_->resetCentres();
}

void CardsController::Button10Click()
{
    pages_.debug.cbSynchro->setChecked(true);
    pages_.options.cbVersionAuto->setChecked(true);
}

} // namespace cards
