#include "cards/cards_controller.h"

#include "cards/card_grid_dialog.h"

#include "controls/ctl_check_group.h"

#include "link/frame_codec.h"
#include "pages/config_writes.h"
#include "platform/desktop_alert.h"
#include "platform/prompter.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTableWidget>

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
constexpr quint32 kGrey = 0x808080;

int itemOf(const QObject* o)
{
    bool ok = false;
    const int i = o->objectName().section(QLatin1Char('_'), -1).toInt(&ok);
    return ok ? i : -1;
}

void setEnabled(QWidget* w, bool on)
{
    if (w)
        w->setEnabled(on);
}

void stepBar(QProgressBar* bar)
{
    if (bar)
        bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}

void setColour(QLabel* label, quint32 colour)
{
    if (!label)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, platform::ColourFromValue(colour));
    label->setPalette(p);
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
                                 platform::Prompter* prompter, const SessionKey& key, Hooks hooks,
                                 QObject* parent)
    : QObject(parent), w_(widgets), sender_(sender), prompter_(prompter), key_(key), hooks_(std::move(hooks))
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
        w_.eCentre->installEventFilter(this);
    if (w_.Label16)
        w_.Label16->installEventFilter(this);
    setCentre(QStringLiteral("0000"));
}

CardsController::~CardsController()
{
    delete grid_;
}

bool CardsController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == w_.eCentre && event->type() == QEvent::MouseButtonDblClick) {
        eCentreDblClick();
        return true;
    }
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
    return hooks_.commandBusy && hooks_.commandBusy();
}

bool CardsController::linkOpen() const
{
    return !hooks_.openReaderLink || hooks_.openReaderLink();
}

void CardsController::warnNoCard()
{
    if (prompter_)
        prompter_->message(QString(), QStringLiteral("Aucune carte présente"),
                           platform::Prompter::Icon::Warning);
}

void CardsController::setCentre(const QString& code)
{
    if (w_.eCentre) {
        w_.eCentre->setProperty("code", code);
        w_.eCentre->display(code);
    }
    ShowCentreLed();
}

QString CardsController::centre() const
{
    return w_.eCentre ? w_.eCentre->property("code").toString() : QString();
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
    if (busy() || !linkOpen())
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
    QPalette p = w_.eCentre->palette();
    p.setColor(QPalette::WindowText, platform::ColourFromValue(CentreLedColour(centre())));
    w_.eCentre->setPalette(p);
}

void CardsController::RazCentres1Click()
{
    if (w_.bRazCentres)
        w_.bRazCentres->click();
}

void CardsController::Button10Click()
{
    if (w_.cbSynchro)
        w_.cbSynchro->setChecked(true);
    if (w_.cbVersionAuto)
        w_.cbVersionAuto->setChecked(true);
}

// --- configuration and administrator cards, grid ----------------------------

ConfigCardForm CardsController::configForm() const
{
    ConfigCardForm f;
    if (w_.eCCNumLectr)
        f.readerNumber = w_.eCCNumLectr->value();
    if (RadioIndex(w_.rgCCAppli) >= 0)
        f.application = RadioIndex(w_.rgCCAppli);
    if (w_.eCCVerMapp)
        f.mappingVersion = w_.eCCVerMapp->value();
    if (RadioIndex(w_.rgCCType) >= 0)
        f.type = RadioIndex(w_.rgCCType);
    if (w_.eCCVerCard)
        f.cardVersion = w_.eCCVerCard->value();
    f.centre = centre();
    const CheckGroupAccess group = configGroup();
    for (int i = 0; i < 16; ++i)
        if (group.itemChecked(i))
            f.configBits |= quint16(1u << i);
    f.points = w_.ePoints ? w_.ePoints->value() : 0;
    if (w_.eCCLibAuto)
        f.releaseMinutes = w_.eCCLibAuto->value();
    return f;
}

TfrmCCGrid* CardsController::bAffGrilleClick()
{
    if (!grid_) {
        QWidget* owner = w_.tsCarte ? w_.tsCarte->window() : nullptr;
        grid_ = new TfrmCCGrid(owner);
        connect(grid_->bReadFullCard, &QPushButton::clicked, this, &CardsController::bReadFullCardClick);
        connect(grid_->bWriteFullCard, &QPushButton::clicked, this, &CardsController::bWriteFullCardClick);
        connect(grid_->bFillGrid, &QPushButton::clicked, this, &CardsController::CardImageToGrid);
        connect(grid_->bInitGrid, &QPushButton::clicked, this, &CardsController::ClearCardGrid);
        connect(grid_->bInitArray, &QPushButton::clicked, this, &CardsController::ClearCardImage);
        connect(grid_->bFillArrayC, &QPushButton::clicked, this, [this] {
            if (FormToConfigCard())
                ShowChecksum();
        });
        connect(grid_->bUseArray, &QPushButton::clicked, this, &CardsController::ConfigCardToForm);
        connect(grid_->bMajGrille, &QPushButton::clicked, this, [this] {
            ClearCardGrid();
            if (FormToConfigCard())
                CardImageToGrid();
            ShowChecksum();
        });
        connect(grid_->bEcrireCarte, &QPushButton::clicked, this, &CardsController::quickConfigWrite);
        connect(grid_->bFillArrayG, &QPushButton::clicked, this, &CardsController::fillArrayFromGrid);
        connect(grid_->aSave, &QAction::triggered, this, &CardsController::saveGrid);
        connect(grid_->aLoad, &QAction::triggered, this, &CardsController::loadGrid);
        connect(grid_->aFill00, &QAction::triggered, this, [this] { FillGrid(0); });
        connect(grid_->aFillFF, &QAction::triggered, this, [this] { FillGrid(1); });
        connect(grid_->aFillRnd, &QAction::triggered, this, [this] { FillGrid(2); });
    }
    grid_->show();
    return grid_;
}

bool CardsController::FormToConfigCard()
{
    ConfigCardJob job(configForm(), image_, key_, ConfigCardJob::Write::None, false);
    run(job);
    if (job.noCard())
        warnNoCard();
    if (job.state() != pages::Operation::State::Done)
        return false;
    if (w_.eCCNumLectr)
        w_.eCCNumLectr->setValue(job.form.readerNumber);
    if (grid_)
        grid_->mTEALog->setPlainText(job.teaLog.join(QStringLiteral("\r\n")));
    return true;
}

void CardsController::ConfigCardToForm()
{
    const ConfigCardRead r = cards::ConfigCardToForm(image_);
    if (r.releaseMinutes && w_.eCCLibAuto)
        w_.eCCLibAuto->setValue(*r.releaseMinutes);
    if (r.readerNumber && w_.eCCNumLectr)
        w_.eCCNumLectr->setValue(*r.readerNumber);
    if (!r.main)
        return;
    if (r.main->application)
        SetRadioIndex(w_.rgCCAppli, *r.main->application);
    if (w_.eCCVerMapp)
        w_.eCCVerMapp->setValue(r.main->mappingVersion);
    if (r.main->type)
        SetRadioIndex(w_.rgCCType, *r.main->type);
    if (w_.eCCVerCard)
        w_.eCCVerCard->setValue(r.main->cardVersion);
    setCentre(r.main->centre);
    CheckGroupAccess group = configGroup();
    for (int i = 0; i < 16; ++i)
        group.setItemChecked(i, (r.main->configBits >> i) & 1);
    if (w_.ePoints)
        w_.ePoints->setValue(r.main->points);
}

void CardsController::CardImageToGrid()
{
    if (!grid_)
        return;
    CardGrid g = grid_->grid();
    g.setImage(image_);
    grid_->setGrid(g);
}

void CardsController::ClearCardImage()
{
    image_ = {};
    if (grid_)
        for (QLabel* l : {grid_->lSignature, grid_->Label3, grid_->lChkConfig})
            setColour(l, kGrey);
}

void CardsController::ClearCardGrid()
{
    if (grid_)
        grid_->setGrid(CardGrid());
}

void CardsController::setGridButtonsEnabled(bool on)
{
    gridLoop_ = !on;
    setEnabled(w_.bCarteConfig, on);
    if (grid_)
        for (QWidget* b :
             {static_cast<QWidget*>(grid_->bReadFullCard), static_cast<QWidget*>(grid_->bWriteFullCard),
              static_cast<QWidget*>(grid_->bEcrireCarte)})
            setEnabled(b, on);
}

void CardsController::bReadFullCardClick()
{
    if (gridLoop_ || !CheckCardPresent(true))
        return;
    ClearCardImage();
    ClearCardGrid();
    setGridButtonsEnabled(false);
    const auto enable = qScopeGuard([this] { setGridButtonsEnabled(true); });
    QElapsedTimer clock;
    clock.start();
    WholeCardReadJob job(image_, beep());
    run(job, w_.JvSpecialProgress1, kBlocks);
    if (grid_)
        grid_->lTimer->setText(QString::number(clock.elapsed()) + QStringLiteral("ms"));
    if (job.noCard()) {
        warnNoCard();
        return;
    }
    CardImageToGrid();
    ConfigCardToForm();
    ShowChecksum();
}

void CardsController::bWriteFullCardClick()
{
    if (gridLoop_ || !grid_)
        return;
    QString error;
    const auto image = grid_->grid().image(&error);
    if (!image) {
        const QString text = QStringLiteral("Grille non valide, carte non écrite : ") + error;
        emit debugLine(QStringLiteral("*") + text);
        if (prompter_)
            prompter_->message(QString(), text, platform::Prompter::Icon::Error);
        return;
    }
    setGridButtonsEnabled(false);
    const auto enable = qScopeGuard([this] { setGridButtonsEnabled(true); });
    QElapsedTimer clock;
    clock.start();
    WholeCardWriteJob job(*image, beep());
    run(job, w_.JvSpecialProgress2, kBlocks);
    grid_->lTimer->setText(QString::number(clock.elapsed()) + QStringLiteral("ms"));
    if (job.noCard())
        warnNoCard();
}

void CardsController::bCarteConfigClick()
{
    if (gridLoop_ || !CheckCardPresent(true))
        return;
    bAffGrilleClick();
    ClearCardImage();
    ClearCardGrid();
    setGridButtonsEnabled(false);
    const auto enable = qScopeGuard([this] { setGridButtonsEnabled(true); });
    ConfigCardJob job(configForm(), image_, key_, ConfigCardJob::Write::WholeCard, beep());
    run(job, w_.JvSpecialProgress2, kBlocks);
    if (job.noCard()) {
        warnNoCard();
        return;
    }
    if (w_.eCCNumLectr)
        w_.eCCNumLectr->setValue(job.form.readerNumber);
    grid_->mTEALog->setPlainText(job.teaLog.join(QStringLiteral("\r\n")));
    CardImageToGrid();
}

void CardsController::quickConfigWrite()
{
    if (gridLoop_)
        return;
    setGridButtonsEnabled(false);
    const auto enable = qScopeGuard([this] { setGridButtonsEnabled(true); });
    ConfigCardJob job(configForm(), image_, key_, ConfigCardJob::Write::ConfigBlocks, beep());
    run(job, w_.JvSpecialProgress2, 2);
    if (job.noCard()) {
        warnNoCard();
        return;
    }
    CardImageToGrid();
}

void CardsController::FillGrid(int kind)
{
    if (!grid_)
        return;
    CardGrid g = grid_->grid();
    if (kind == 0)
        g.fill(0x00);
    else if (kind == 1)
        g.fill(0xFF);
    else
        g.fillRandom([] { return static_cast<quint8>(QRandomGenerator::global()->bounded(255)); });
    grid_->setGrid(g);
}

void CardsController::fillArrayFromGrid()
{
    if (!grid_)
        return;
    QString error;
    const auto image = grid_->grid().image(&error);
    if (!image) {
        if (prompter_)
            prompter_->message(QString(), QStringLiteral("Grille non valide : ") + error,
                               platform::Prompter::Icon::Error);
        return;
    }
    image_ = *image;
    ShowChecksum();
}

void CardsController::ShowChecksum()
{
    if (!grid_)
        return;
    const BlockCheck check = cards::ShowChecksum(image_);
    grid_->Label3->setText(check.text);
    grid_->Label3->setToolTip(check.hint);
}

std::optional<QString> CardsController::askDumpPath(const QString& title)
{
    if (!grid_ || !prompter_)
        return std::nullopt;
    const QString desktop = hooks_.desktopPath
                                ? hooks_.desktopPath()
                                : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return prompter_->input(title, QStringLiteral("path:"), DumpPath(desktop, QTime::currentTime()));
}

void CardsController::saveGrid()
{
    const auto path = askDumpPath(QStringLiteral("Enregistrer grille"));
    if (!path)
        return;
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(grid_->grid().toText()) < 0 || !file.commit()) {
        prompter_->message(QString(), QStringLiteral("Enregistrement impossible : ") + *path,
                           platform::Prompter::Icon::Error);
        return;
    }
    emit debugLine(QStringLiteral("-grille enregistrée ") + *path);
}

void CardsController::loadGrid()
{
    const auto path = askDumpPath(QStringLiteral("Charger grille"));
    if (!path)
        return;
    QFile file(*path);
    QString error = QStringLiteral("Lecture impossible : ") + *path;
    std::optional<CardGrid> grid;
    if (file.open(QIODevice::ReadOnly))
        grid = LoadDump(file.read(kMaxDumpFile + 1), &error);
    if (!grid) {
        prompter_->message(QString(), error, platform::Prompter::Icon::Error);
        return;
    }
    grid_->setGrid(*grid);
    emit debugLine(QStringLiteral("-grille chargée ") + *path);
}

void CardsController::bDoucheAdmClick(QPushButton* button)
{
    if (!button)
        return;
    setEnabled(button, false);
    const auto enable = qScopeGuard([button] { button->setEnabled(true); });
    const QString proposal = centre();
    auto askPin = [this, proposal]() -> std::optional<QString> {
        if (!prompter_)
            return std::nullopt;
        for (;;) {
            const auto answer =
                prompter_->input(QStringLiteral("carte admin"), QStringLiteral("code pin:"), proposal);
            if (!answer)
                return std::nullopt;
            if (const auto pin = ParseAdminPin(*answer))
                return pin;
        }
    };
    AdminCardJob job(button->text(), askPin, beep());
    run(job);
    if (job.noCard())
        warnNoCard();
}

void CardsController::rgCCTypeClick(int item)
{
    const TypeDefaults d = DefaultsForType(item);
    if (w_.eCCNumLectr)
        w_.eCCNumLectr->setValue(d.readerNumber);
    if (w_.eCCLibAuto)
        w_.eCCLibAuto->setValue(d.releaseMinutes);
}

// --- replies handed on by the dispatcher ------------------------------------

namespace
{

EventOptions optionsOf(const CardsController::Widgets& w)
{
    EventOptions o;
    o.showCardId = w.cbCardId && w.cbCardId->isChecked();
    o.lockers = w.cbCasier && w.cbCasier->isChecked();
    o.correctPoints = w.cbCorrPts && w.cbCorrPts->isChecked();
    o.verifyIndices = w.cbChkInd && w.cbChkInd->isChecked();
    o.currentPoints = w.ePoints ? w.ePoints->value() : 0;
    return o;
}

pages::StrikeOption strikeOf(const QGroupBox* group)
{
    const int i = RadioIndex(group);
    return i >= 0 && i <= 5 ? static_cast<pages::StrikeOption>(i) : pages::StrikeOption::None;
}

} // namespace

void CardsController::cardInserted(const QByteArray& reply)
{
    expectedIndexBytes_.clear();
    lockerNumber_ = 0;
    const CardInsertion r = DecodeCardInsertion(reply, optionsOf(w_));
    if (!applyInsertion(r))
        return;
    const EventReaction reaction = CardReaction(
        strikeOf(w_.rgGache), w_.JvSpinGache ? w_.JvSpinGache->value() : 2, RadioIndex(w_.rgGacheMul) == 1);
    if (reaction.strike)
        send(*reaction.strike, reaction.pauseMs);
    if (reaction.screenText)
        emit screenMessageRequested(*reaction.screenText, reaction.backgroundItem);
    if (reaction.runPlayList) {
        if (isSignalConnected(QMetaMethod::fromSignal(&CardsController::playListRequested)))
            emit playListRequested();
        else
            emit debugLine(QStringLiteral("!playlist: pas de liste de commandes disponible"));
    }
    if (const auto preset = hooks_.launchPreset ? hooks_.launchPreset() : std::nullopt) {
        auto paint = [](QWidget* w, bool differs) {
            if (!w)
                return;
            QPalette p = w->palette();
            p.setColor(QPalette::Base,
                       differs ? QColor(Qt::red) : w->style()->standardPalette().color(QPalette::Base));
            p.setColor(QPalette::Window,
                       differs ? QColor(Qt::red) : w->style()->standardPalette().color(QPalette::Window));
            w->setAutoFillBackground(true);
            w->setPalette(p);
        };
        paint(w_.eIndice, w_.eIndice && w_.eIndice->value() != preset->index);
        paint(w_.eCentre, centre() != preset->centre);
    }
    if (!r.expectedIndexBytes.isEmpty()) {
        expectedIndexBytes_ = r.expectedIndexBytes;
        pages::OperationStep step;
        step.command = IndexReadCommand();
        const pages::CommandResult result = sender_.send(step);
        if (!expectedIndexBytes_.isEmpty())
            sayAll(IndexVerificationLines(expectedIndexBytes_, result.ok, result.data));
        expectedIndexBytes_.clear();
    }
}

bool CardsController::applyInsertion(const CardInsertion& r)
{
    sayAll(r.lines);
    if (r.malformed)
        return false;
    if (w_.Label13)
        w_.Label13->setText(r.cardIdLabel);
    setCentre(r.centre);
    if (r.indicesShown && w_.eIndice)
        w_.eIndice->setValue(r.indices.first);
    if (w_.ePoints)
        w_.ePoints->setValue(r.points);
    if (r.startPointsCorrection)
        timerRWPts_.start();
    setEnabled(w_.bWriteCard, true);
    if (r.alertShown)
        emit desktopAlert(r.alert);
    lockerNumber_ = r.lockerNumber;
    if (r.adminReaderNumber && w_.eCCNumLectr)
        w_.eCCNumLectr->setValue(*r.adminReaderNumber);
    if (r.readLocker) {
        lockerNumber_ = -1;
        pages::OperationStep step;
        step.command = CardReadCommand(addr::Locker, 3);
        const pages::CommandResult result = sender_.send(step);
        if (result.ok && lockerNumber_ == -1)
            lockerReadBack(result.data);
    }
    return true;
}

void CardsController::barcodeRead(const QByteArray& reply)
{
    lockerNumber_ = 0;
    const CardInsertion r = DecodeCardInsertion(reply, optionsOf(w_));
    if (!applyInsertion(r))
        return;
    const EventReaction reaction = BarcodeReaction(strikeOf(w_.rgGache));
    if (reaction.strike)
        send(*reaction.strike);
}

void CardsController::cardRemoved(const QByteArray&)
{
    if (w_.ePoints)
        w_.ePoints->setValue(0);
    lockerNumber_ = 0;
    setCentre(QStringLiteral("0000"));
    if (w_.eIndice)
        w_.eIndice->setValue(1);
    for (QLineEdit* e : {w_.eAcces, w_.eNom, w_.ePrenom})
        if (e)
            e->clear();
    if (w_.Label13)
        w_.Label13->clear();
    if (w_.eDateAcces)
        w_.eDateAcces->setDate(QDate::currentDate());
    if (w_.eSeances)
        w_.eSeances->setValue(0);
    if (w_.tsCarte)
        w_.tsCarte->update();
    emit desktopAlert(RemovalAlert());
    sayAll(RemovalLines());
}

void CardsController::cardSerialRead(const QByteArray& data)
{
    if (data.size() < 8) {
        emit debugLine(MalformedReadLine(0, static_cast<int>(data.size())));
        return;
    }
    for (int i = 0; i < 8; ++i)
        image_[static_cast<std::size_t>(i)] = static_cast<quint8>(data[i]);
    emit debugLine(QStringLiteral(" serial : ") + BytesToColonHex(data.left(8)));
}

void CardsController::lockerReadBack(const QByteArray& data)
{
    const auto locker = DecodeLocker(data);
    if (!locker) {
        emit debugLine(MalformedReadLine(addr::Locker, static_cast<int>(data.size())));
        return;
    }
    lockerNumber_ = locker->number;
    if (w_.eCCNumLectr)
        w_.eCCNumLectr->setValue(locker->number);
    const QString line = QStringLiteral(" casier #") + locker->text;
    emit debugLine(line);
    emit statusLine(line);
}

void CardsController::indexVerification(const QByteArray& reply)
{
    if (expectedIndexBytes_.isEmpty())
        return;
    const quint8 status = FrameStatus(reply);
    sayAll(IndexVerificationLines(expectedIndexBytes_, status >= 0x90 && status <= 0x9F,
                                  FrameData(reply).value_or(QByteArray())));
    expectedIndexBytes_.clear();
}

void CardsController::clientCardReadBack(int address, const QByteArray& data, bool ok)
{
    if (!ok)
        return;
    if (address == addr::Access) {
        const auto page = DecodeAccessPage(data);
        if (!page) {
            emit debugLine(MalformedReadLine(address, static_cast<int>(data.size())));
            return;
        }
        if (w_.eAcces)
            w_.eAcces->setText(page->access);
        if (w_.eDateAcces)
            w_.eDateAcces->setDate(page->endDate.date());
        if (w_.eSeances)
            w_.eSeances->setValue(page->sessions);
        return;
    }
    QLineEdit* edit = address == addr::Name ? w_.eNom : address == addr::FirstName ? w_.ePrenom : nullptr;
    if (!edit)
        return;
    const auto text = DecodeNameBlock(data);
    if (!text) {
        emit debugLine(MalformedReadLine(address, static_cast<int>(data.size())));
        return;
    }
    edit->setText(*text);
}

} // namespace cards
