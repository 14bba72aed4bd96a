// Reader version and information pages: the version read, the page analysis
// and the configuration display they fill.
#include "versionconfig/version_config_controller.h"

#include "console/reply_dispatcher.h"
#include "controls/ctl_check_group.h"
#include "link/frame_codec.h"
#include "pages/jobs.h"
#include "pages/version_read.h"
#include "runner/command_runner.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>

void ShowLamp(QWidget* lamp, bool on)
{
    lamp->setProperty("active", on);
    lamp->setStyleSheet(on ? QStringLiteral("color: #00c000;") : QStringLiteral("color: #606060;"));
}

VersionConfigController::VersionConfigController(const Widgets& widgets, CommandRunner& runner,
                                                 DispatchState& state, Window& window,
                                                 platform::Prompter* prompter, QObject* parent)
    : QObject(parent), w_(widgets), runner_(runner), state_(state), window_(window), prompter_(prompter)
{
    wire();
}

VersionConfigController::~VersionConfigController() = default;

void VersionConfigController::wire()
{
    connect(w_.bVersion, &QPushButton::clicked, this, [this] { bVersionClick(); });
    connect(w_.bVersion2, &QPushButton::clicked, this, [this] { bVersionClick(); });
    connect(w_.Version1, &QAction::triggered, this, [this] { bVersionClick(); });
    for (int bit = 0; bit < pages::kConfigBits; ++bit) {
        QCheckBox* box = w_.configBoxes[bit];
        if (!box)
            continue;
        box->setToolTip(pages::ConfigBoxHint(bit));
        connect(box, &QCheckBox::clicked, this, [this] { cbCfg1Click(); });
    }
    for (QRadioButton* r : {w_.rgMifare_0, w_.rgMifare_1})
        connect(r, &QRadioButton::clicked, this, [this] { rgMifareClick(); });
    connect(w_.cbxgCCartes, &TCTLCheckGroup::clicked, this, [this] { cbxgCCartesClick(); });

    connect(w_.bWriteCfg, &QPushButton::clicked, this, [this] { bWriteCfgClick(); });
    connect(w_.bWriteCfg2, &QPushButton::clicked, this, [this] { bWriteCfgClick(); });
    connect(w_.bWriteCfg3, &QPushButton::clicked, this, [this] { bWriteCfg3Click(); });
    connect(w_.bRazCentres, &QPushButton::clicked, this, [this] { bRazCentresClick(); });
    connect(w_.btnLEDs, &QPushButton::clicked, this, [this] { btnLEDsClick(); });
    connect(w_.bNum, &QPushButton::clicked, this, [this] { bNumClick(); });
    connect(w_.bGache, &QPushButton::clicked, this, [this] { bGacheClick(); });
    connect(w_.bBips, &QPushButton::clicked, this, [this] { bBipsClick(); });
    connect(w_.bSynchro, &QPushButton::clicked, this, [this] { bSynchroClick(); });
    connect(w_.actReboot, &QAction::triggered, this, [this] { RebootClick(); });
    connect(w_.actBootloader, &QAction::triggered, this, [this] { BootLoaderClick(); });
    connect(w_.btnLectSHT, &QPushButton::clicked, this, [this] { PresetClick(pages::Preset::LecteurPuce); });
    connect(w_.btnLectTSP, &QPushButton::clicked, this, [this] { PresetClick(pages::Preset::LecteurTsp); });
    connect(w_.btnLectEcran, &QPushButton::clicked, this,
            [this] { PresetClick(pages::Preset::LecteurEcran); });
    const auto recaption = [this] {
        w_.rgGache->setTitle(
            pages::StrikeGroupCaption(w_.JvSpinGache->value(), w_.rgGacheMul_1->isChecked()));
    };
    connect(w_.JvSpinGache, &QSpinBox::valueChanged, this, recaption);
    connect(w_.rgGacheMul_1, &QRadioButton::toggled, this, recaption);
}

// ---- State ----

pages::ReaderVersion VersionConfigController::CurrentVersion() const
{
    pages::ReaderVersion v;
    v.versionText = state_.VersionText;
    v.versionNumber = VersionNumber;
    v.antennaVersion = AntennaVersion;
    v.readerType = static_cast<pages::ReaderType>(state_.ReaderType);
    return v;
}

void VersionConfigController::storeVersion(const pages::ReaderVersion& version)
{
    state_.VersionText = version.versionText;
    VersionNumber = version.versionNumber;
    AntennaVersion = version.antennaVersion;
    state_.ReaderType = static_cast<int>(version.readerType);
}

bool VersionConfigController::IsBootLoaderVersion() const
{
    return pages::IsBootLoaderVersion(state_.VersionText);
}

bool VersionConfigController::busy() const
{
    return runner_.busy();
}

QString VersionConfigController::title() const
{
    return w_.window ? w_.window->windowTitle() : QString();
}

void VersionConfigController::showLines(const pages::LogLines& lines)
{
    for (const pages::LogLine& line : lines) {
        if (line.kind == pages::LogLine::Status)
            window_.showStatus(line.text);
        else
            window_.logDebug(line.text);
    }
}

pages::CommandResult VersionConfigController::sendBody(const pages::CommandBody& command)
{
    return runner_.send(pages::OperationStep{command});
}

// ---- Configuration display ----

pages::ConfigView VersionConfigController::ConfigDisplay() const
{
    pages::ConfigView v;
    for (int bit = 0; bit < pages::kConfigBits; ++bit) {
        if (const QCheckBox* box = w_.configBoxes[bit]) {
            v.cfgChecked[bit] = box->isChecked();
            v.cfgEnabled[bit] = box->isEnabled();
        }
    }
    for (int i = 0; i < pages::kCardTypeItems; ++i)
        v.cardTypes[i] = w_.cbxgCCartes->GetItemChecked(i);
    v.location = w_.cbLocation->isChecked();
    v.writeLeds = w_.cbCfgL->isChecked();
    v.writeStrikes = w_.cbCfgG->isChecked();
    // A field that holds no time the page can take counts as -1: nothing is
    // written from it.
    const auto s1 = pages::ParseStrikeSeconds(w_.eGache1->text());
    const auto s2 = pages::ParseStrikeSeconds(w_.eGache2->text());
    v.strike1 = s1 ? *s1 : -1;
    v.strike2 = s2 ? *s2 : -1;
    return v;
}

void VersionConfigController::ShowConfigDisplay(const pages::ConfigView& view)
{
    for (int bit = 0; bit < pages::kConfigBits; ++bit) {
        if (QCheckBox* box = w_.configBoxes[bit])
            box->setChecked(view.cfgChecked[bit]);
    }
    // Each item fires OnClick, which may check cbLocation: the card types go
    // first so that the location read wins.
    for (int i = 0; i < pages::kCardTypeItems; ++i)
        w_.cbxgCCartes->SetItemChecked(i, view.cardTypes[i]);
    w_.cbLocation->setChecked(view.location);
    w_.cbCfgL->setChecked(view.writeLeds);
    w_.cbCfgG->setChecked(view.writeStrikes);
    w_.eGache1->setText(QString::number(view.strike1));
    w_.eGache2->setText(QString::number(view.strike2));
}

void VersionConfigController::ResetConfigView()
{
    w_.JvSpecialProgress1->setValue(0);
    w_.JvSpecialProgress2->setValue(0);
    ShowConfigDisplay(pages::ResetConfigView(ConfigDisplay()));
    state_.LastData.clear();
    runner_.pause(150);
}

void VersionConfigController::cbCfg1Click()
{
    const pages::ConfigBoxStates s = pages::ConfigBoxClicked(ConfigDisplay(), VersionNumber);
    const auto colour = [](QWidget* w, bool red) {
        w->setStyleSheet(red ? QStringLiteral("color: #ff0000;") : QStringLiteral("color: #000000;"));
    };
    if (s.fmiGpsRed) {
        colour(w_.cbCfg2, *s.fmiGpsRed);
        colour(w_.cbCfg12, *s.fmiGpsRed);
    }
    if (s.lcdGpsRed) {
        colour(w_.cbCfg4, *s.lcdGpsRed);
        colour(w_.cbCfg12, *s.lcdGpsRed);
    }
    (s.rgMifareIndex == 1 ? w_.rgMifare_1 : w_.rgMifare_0)->setChecked(true);
    w_.cbCfg16->setEnabled(s.cfg16Enabled);
    w_.cbCfg16->setChecked(s.cfg16Checked);
}

void VersionConfigController::rgMifareClick()
{
    w_.cbCfg5->setChecked(pages::MifareBoxFromRadio(w_.rgMifare_1->isChecked() ? 1 : 0));
}

void VersionConfigController::cbxgCCartesClick()
{
    const bool isLocation = w_.cbLocation->text() == QLatin1String("Location");
    if (pages::LocationAfterCardTypeClick(ConfigDisplay(), isLocation))
        w_.cbLocation->setChecked(true);
}

// ---- Version ----

void VersionConfigController::applyVersionView(const pages::VersionView& view)
{
    for (QWidget* w : {static_cast<QWidget*>(w_.bWTelnet), static_cast<QWidget*>(w_.Button7),
                       static_cast<QWidget*>(w_.gbLectIP), static_cast<QWidget*>(w_.bProgXport),
                       static_cast<QWidget*>(w_.btnLectSHT), static_cast<QWidget*>(w_.JvLED1)})
        w->setVisible(view.moduleControlsVisible);
    w_.Label19->setVisible(view.notAvailableLabelVisible);
    w_.btnLectEcran->setVisible(view.screenPresetVisible);
    w_.JvLED3->setVisible(view.screenPresetVisible);
    w_.pCentres->setVisible(view.centresPanelVisible);
    w_.pEncod->setVisible(view.encodingPanelVisible);
    w_.cbLocation->setText(view.cbLocationCaption);
    w_.cbCfg3->setText(view.cbCfg3Caption);
    w_.cbCfg14->setText(view.cbCfg14Caption);
    if (w_.window)
        w_.window->update();
}

void VersionConfigController::SetReaderVersion(const QString& text, bool updateWindow)
{
    const pages::VersionUpdate u = pages::SetReaderVersion(CurrentVersion(), text);
    storeVersion(u.version);
    showLines(u.lines);
    if (!updateWindow)
        return;
    const pages::VersionView view = pages::AdaptWindowToVersion(u.version, window_.readerNumber());
    showLines(view.lines());
    applyVersionView(view);
}

void VersionConfigController::AnalyseInfoPage(int page, bool ok)
{
    pages::InfoPageContext ctx;
    ctx.version = CurrentVersion();
    ctx.readerNumber = window_.readerNumber();
    ctx.udpMode = window_.udpMode();
    ctx.scriptWaiting = window_.scriptWaiting();
    const pages::InfoPageResult r = pages::AnalyseInfoPage(page, ok, state_.LastData, ctx);
    showLines(r.lines);

    if (r.version) {
        const pages::VersionPage& p = *r.version;
        P0Text = p.p0Text;
        storeVersion(p.version);
        applyVersionView(p.view);
        if (p.udpAlert)
            window_.showDesktopAlert(*p.udpAlert);
        if (p.renameToMini)
            window_.renameSelectedReaderToMini();
    }
    if (r.config) {
        pages::ConfigView v = ConfigDisplay();
        r.config->applyTo(v);
        ShowConfigDisplay(v);
    }
    if (r.strikes) {
        w_.eGache1->setText(QString::number(r.strikes->strike1));
        w_.eGache2->setText(QString::number(r.strikes->strike2));
    }
    if (r.leds)
        w_.eLeds->setText(r.leds->leds);
    if (r.centres)
        w_.mCentres->setPlainText(r.centres->centres.join(QLatin1Char('\n')));
    if (r.mac && r.mac->checkOk) {
        w_.eMac->setText(r.mac->colonHex);
        w_.lbMacs->setCurrentRow(-1);
        for (int i = 0; i < w_.lbMacs->count(); ++i) {
            if (w_.lbMacs->item(i)->text() == r.mac->listKey) {
                w_.lbMacs->setCurrentRow(i);
                break;
            }
        }
    }
    if (r.bluetooth) {
        w_.jvSpinBLE_H->setValue(r.bluetooth->high);
        w_.jvSpinBLE_L->setValue(r.bluetooth->low);
    }
    if (r.closingSteps) {
        w_.JvSpecialProgress1->setValue(
            std::min(w_.JvSpecialProgress1->value() + 1, w_.JvSpecialProgress1->maximum()));
        state_.LastData.clear();
        w_.cbCfgL->setChecked(false);
    }
}

bool VersionConfigController::readAntennaVersion()
{
    const int readerBefore = window_.readerNumber();
    const pages::AntennaVersionStep step = pages::PlanAntennaVersion(CurrentVersion(), readerBefore);
    if (step.route == pages::AntennaVersionStep::None)
        return false;
    showLines(step.lines);
    if (step.route == pages::AntennaVersionStep::Unreachable)
        return true;

    if (step.route == pages::AntennaVersionStep::Direct) {
        w_.cbVersionAuto->setChecked(false);
        window_.synchronise(step.antennaNumber);
    }
    state_.LastData.clear();
    const pages::CommandResult result = sendBody(step.command);
    if (result.ok && !state_.LastData.isEmpty()) {
        // Only the antenna's number is kept: the big reader stays what it is.
        const pages::AntennaVersionReply reply = pages::DecodeAntennaVersion(state_.LastData);
        showLines(reply.lines);
        AntennaVersion = reply.antennaVersion;
    } else {
        window_.showStatus(QStringLiteral("   pas de réponse."));
    }
    state_.LastData.clear();
    if (window_.readerNumber() != readerBefore)
        window_.synchronise(readerBefore);
    return true;
}

void VersionConfigController::bVersionClick()
{
    if (!window_.hasReaders() || busy() || !w_.bVersion->isEnabled() || versionReading_)
        return;
    // Taken before the first pause: nothing may start a second read meanwhile.
    versionReading_ = true;
    w_.bVersion->setEnabled(false);
    const bool versionAuto = w_.cbVersionAuto->isChecked();
    const auto closing = qScopeGuard([this, versionAuto] {
        w_.cbVersionAuto->setChecked(versionAuto);
        window_.updateControlStates();
        w_.JvSpecialProgress1->setValue(0);
        SendBips(1);
        w_.bVersion->setEnabled(true);
        window_.closeSplash();
        versionReading_ = false;
    });
    const OperationScope operation(window_); // ends before the closing steps
    window_.skinOff();
    ResetConfigView();
    w_.JvSpecialProgress1->setMaximum(pages::kVersionReadSteps);
    window_.showSplash(QStringLiteral("Lecture informations..."));

    // Each page's debug line before it goes, its reply shown as it comes.
    class PageReads final : public pages::VersionReadJob
    {
    public:
        explicit PageReads(VersionConfigController& c)
            : c_(c), number_(QString::number(c.window_.readerNumber()))
        {
        }
        bool more = false; // page 0 called for more pages

    private:
        void pageStarting(int page) override
        {
            c_.window_.logDebug(pages::VersionReadDebugLine(page, number_));
        }
        void pageDone(int page, const pages::CommandResult& result) override
        {
            c_.AnalyseInfoPage(page, result.ok);
        }
        QList<int> morePages() override
        {
            QList<int> pages = pages::PagesAfterVersion(c_.CurrentVersion());
            more = !pages.isEmpty();
            return pages;
        }
        VersionConfigController& c_;
        QString number_;
    } reads(*this);
    runner_.run(reads);
    if (!reads.more)
        return;

    (void)readAntennaVersion();
    w_.cbVersionAuto->setChecked(versionAuto);
    if (pages::ReadBluetoothAfterVersion(CurrentVersion(), w_.cbCfg3->isChecked()))
        emit bluetoothLevelDue();
}

void VersionConfigController::ReadVersionUdp()
{
    if (busy())
        return;
    ResetConfigView();
    window_.showSplash(QStringLiteral("Lecture informations..."));
    const auto closing = qScopeGuard([this] {
        w_.JvSpecialProgress1->setValue(0);
        window_.closeSplash();
    });
    window_.logDebug(pages::UdpVersionReadDebugLine(QString::number(window_.readerNumber())));
    const bool ok = window_.sendUdpFrameText(BytesToColonHex(pages::PageReadCommand(0).bytes()));
    AnalyseInfoPage(0, ok);
}

bool VersionConfigController::requestSynchronisation()
{
    if (!w_.bSynchro || !w_.bSynchro->isEnabled())
        return false;
    bSynchroClick();
    return true;
}

bool VersionConfigController::requestConfigurationWrite()
{
    if (!w_.bWriteCfg || !w_.bWriteCfg->isEnabled())
        return false;
    bWriteCfgClick();
    return true;
}

bool VersionConfigController::requestCentresReset()
{
    if (!w_.bRazCentres || !w_.bRazCentres->isEnabled())
        return false;
    bRazCentresClick();
    return true;
}

bool VersionConfigController::requestPreset(pages::Preset preset)
{
    const QWidget* button = preset == pages::Preset::LecteurPuce  ? w_.btnLectSHT
                            : preset == pages::Preset::LecteurTsp ? w_.btnLectTSP
                                                                  : w_.btnLectEcran;
    if (!button || !button->isEnabled())
        return false;
    PresetClick(preset);
    return true;
}

void VersionConfigController::checkVersionAuto()
{
    if (w_.cbVersionAuto)
        w_.cbVersionAuto->setChecked(true);
}
