// The cards controller: its widgets, its helpers, the client card and the
// encoding panel.
#include "cards/cards_controller.h"

#include "cards/card_grid_dialog.h"

#include "cards_controller_util.h"

#include "controls/ctl_check_group.h"
#include "controls/ctl_led.h"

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

using detail::setEnabled;

int itemOf(const QObject* o)
{
    bool ok = false;
    const int i = o->objectName().section(QLatin1Char('_'), -1).toInt(&ok);
    return ok ? i : -1;
}

void stepBar(QProgressBar* bar)
{
    if (bar)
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

CardsController::CardsController(const Widgets& widgets, pages::CommandSender& sender,
                                 platform::Prompter* prompter, const SessionKey& key,
                                 actions::ConsoleActions* actions, QObject* parent)
    : QObject(parent), w_(widgets), sender_(sender), prompter_(prompter), key_(key), actions_(actions)
{
    timerRWPts_.setSingleShot(true);
    timerRWPts_.setInterval(kPointsTimerMs);
    connect(&timerRWPts_, &QTimer::timeout, this, &CardsController::TimerRWPtsTimer);

    auto click = [this](QPushButton* b, void (CardsController::*handler)()) {
        if (b)
            connect(b, &QPushButton::clicked, this, handler);
    };
    click(w_.bCartePres, &CardsController::bCartePresClick);
    click(w_.bReadCard, &CardsController::bReadCardClick);
    click(w_.bWriteCard, &CardsController::bWriteCardClick);
    click(w_.btnEncoder, &CardsController::btnEncoderClick);
    click(w_.btnRestEncod, &CardsController::btnRestEncodClick);
    click(w_.bRAZMF, &CardsController::bRAZMFClick);
    click(w_.Button10, &CardsController::Button10Click);
    click(w_.bCarteConfig, &CardsController::bCarteConfigClick);
    if (w_.bAffGrille)
        connect(w_.bAffGrille, &QPushButton::clicked, this, [this] { bAffGrilleClick(); });
    for (QPushButton* b : {w_.bDoucheAdm, w_.bPlacardAdm, w_.bArmoireAdm})
        if (b)
            connect(b, &QPushButton::clicked, this, [this, b] { bDoucheAdmClick(b); });
    if (w_.RAZCasier1)
        connect(w_.RAZCasier1, &QAction::triggered, this, &CardsController::RAZCasier1Click);
    if (w_.RF1)
        connect(w_.RF1, &QAction::triggered, this, &CardsController::RF1Click);
    if (w_.RazCentres1)
        connect(w_.RazCentres1, &QAction::triggered, this, &CardsController::RazCentres1Click);
    if (w_.ePoints)
        connect(w_.ePoints, &QSpinBox::valueChanged, this, &CardsController::ePointsChange);
    if (w_.rgCCType)
        for (QRadioButton* b : w_.rgCCType->findChildren<QRadioButton*>())
            connect(b, &QRadioButton::clicked, this, [this, b] { rgCCTypeClick(itemOf(b)); });
    if (w_.eCentre)
        connect(w_.eCentre, &TCTLLEDCustomLabel::doubleClicked, this, &CardsController::eCentreDblClick);
    if (w_.Label16)
        w_.Label16->installEventFilter(this);
    setCentre(QStringLiteral("0000"));
    // A field that starts on a date the card cannot hold starts on the nearest one to today.
    if (w_.eDateAcces && !DateFitsCard(w_.eDateAcces->date()))
        w_.eDateAcces->setDate(NearestCardDate(QDate::currentDate()));
}

CardsController::~CardsController()
{
    delete grid_;
}

bool CardsController::eventFilter(QObject* watched, QEvent* event)
{
    // The points spin is painted yellow while the mouse is over their label.
    if (watched == w_.Label16 && w_.ePoints &&
        (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QPalette p = w_.ePoints->palette();
        p.setColor(QPalette::Base, event->type() == QEvent::Enter
                                       ? QColor(Qt::yellow)
                                       : w_.ePoints->style()->standardPalette().color(QPalette::Base));
        w_.ePoints->setPalette(p);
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
    return w_.cbBip && w_.cbBip->isChecked();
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
    if (w_.eCentre)
        w_.eCentre->SetCaption(code);
    ShowCentreLed();
}

QString CardsController::centre() const
{
    return w_.eCentre ? w_.eCentre->Caption() : QString();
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
    if (edit && text)
        edit->setText(*text);
}

void CardsController::bReadCardClick()
{
    setEnabled(w_.bReadCard, false);
    const auto enable = qScopeGuard([this] { setEnabled(w_.bReadCard, true); });
    ClientReadJob job(beep());
    run(job, w_.JvSpecialProgress1, kReadProgressMax);
    if (job.noCard()) {
        warnNoCard();
        return;
    }
    applyNameBlock(w_.eNom, job.name);
    applyNameBlock(w_.ePrenom, job.firstName);
    if (job.access) {
        if (w_.eAcces)
            w_.eAcces->setText(job.access->access);
        if (w_.eDateAcces)
            w_.eDateAcces->setDate(job.access->endDate.date());
        if (w_.eSeances)
            w_.eSeances->setValue(job.access->sessions);
    }
}

void CardsController::bWriteCardClick()
{
    ClientFields f;
    f.index = w_.eIndice ? w_.eIndice->value() : 1;
    f.access = w_.eAcces ? w_.eAcces->text() : QString();
    f.endDate = w_.eDateAcces ? w_.eDateAcces->date() : QDate();
    f.sessions = w_.eSeances ? w_.eSeances->value() : 0;
    f.name = w_.eNom ? w_.eNom->text() : QString();
    f.firstName = w_.ePrenom ? w_.ePrenom->text() : QString();
    f.points = w_.ePoints ? w_.ePoints->value() : 0;
    const ClientWrite plan = PlanClientWrite(f);
    if (!plan.error.isEmpty()) {
        emit debugLine(QStringLiteral("*ecriture carte: ") + plan.error);
        if (prompter_)
            prompter_->message(QString(), plan.error, platform::Prompter::Icon::Error);
        return;
    }
    setEnabled(w_.bWriteCard, false);
    const auto enable = qScopeGuard([this] { setEnabled(w_.bWriteCard, true); });
    ClientWriteJob job(plan, beep());
    run(job, w_.JvSpecialProgress1, kWriteProgressMax);
    if (job.noCard())
        warnNoCard();
}

void CardsController::TimerRWPtsTimer()
{
    timerRWPts_.stop();
    PointsCorrectionJob job(w_.ePoints ? w_.ePoints->value() : 0);
    run(job);
    if (w_.ePoints && !job.noCard())
        w_.ePoints->setValue(job.points());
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
        if (w_.eCCNumLectr)
            w_.eCCNumLectr->setValue(job.locker->number);
    }
}

void CardsController::encode(bool decode, QPushButton* button)
{
    if (busy() || !linkOpen())
        return;
    setEnabled(button, false);
    EncodeJob job(decode);
    run(job);
    if (job.noCard()) {
        setEnabled(button, true);
        return;
    }
    if (w_.Label31) {
        w_.Label31->setText(job.label);
        w_.Label31->setToolTip(job.hint);
    }
    QPointer<QPushButton> b = button;
    QTimer::singleShot(kEncodeLabelMs, this, [this, b] {
        if (w_.Label31)
            w_.Label31->clear();
        if (b)
            b->setEnabled(true);
    });
}

void CardsController::btnEncoderClick()
{
    encode(false, w_.btnEncoder);
}

void CardsController::btnRestEncodClick()
{
    encode(true, w_.btnRestEncod);
}

void CardsController::bRAZMFClick()
{
    setEnabled(w_.bRAZMF, false);
    MifareResetJob job;
    run(job, w_.JvSpecialProgress1, kResetProgressMax);
    if (job.noCard()) {
        setEnabled(w_.bRAZMF, true);
        warnNoCard();
        return;
    }
    // Seven pauses of half a second while the card settles, shown on the bar.
    if (w_.JvSpecialProgress1) {
        w_.JvSpecialProgress1->setMaximum(kResetProgressMax);
        w_.JvSpecialProgress1->setValue(kResetProgressMax - kResetPauses);
    }
    auto* pause = new QTimer(this);
    pause->setInterval(kResetPauseMs);
    auto count = std::make_shared<int>(0);
    connect(pause, &QTimer::timeout, this, [this, pause, count] {
        stepBar(w_.JvSpecialProgress1);
        if (++*count < kResetPauses)
            return;
        pause->deleteLater();
        setEnabled(w_.bRAZMF, true);
        if (w_.JvSpecialProgress1)
            w_.JvSpecialProgress1->setValue(0);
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
    if (w_.Label16 && w_.ePoints)
        w_.Label16->setText(PointsLabel(w_.ePoints->value()));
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
    if (!w_.eCentre)
        return;
    w_.eCentre->LED()->SetActiveColor(CentreLedColour(centre()));
}

void CardsController::RazCentres1Click()
{
    if (actions_)
        actions_->resetCentres();
}

void CardsController::Button10Click()
{
    if (w_.cbSynchro)
        w_.cbSynchro->setChecked(true);
    if (w_.cbVersionAuto)
        w_.cbVersionAuto->setChecked(true);
}

} // namespace cards
