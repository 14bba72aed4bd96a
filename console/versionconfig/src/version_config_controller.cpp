// Reader version and information pages: the version read, the page analysis
// and the configuration display they fill.
#include "versionconfig/version_config_controller.h"

#include "actions/console_actions.h"
#include "console/reply_dispatcher.h"
#include "controls/ctl_check_group.h"
#include "link/frame_codec.h"
#include "pages/jobs.h"
#include "pages/version_read.h"
#include "runner/command_runner.h"
#include "ui_ble_page.h"
#include "ui_config2_page.h"
#include "ui_config_network_page.h"
#include "ui_main_window.h"
#include "ui_options_page.h"
#include "ui_readers_panel.h"
#include "ui_udp_client_page.h"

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

// Marks a lamp widget through its "active" property and colours it green when on and grey when
// off.
void ShowLamp(QWidget* lamp, bool on)
{
    lamp->setProperty("active", on);
    lamp->setStyleSheet(on ? QStringLiteral("color: #00c000;") : QStringLiteral("color: #606060;"));
}

namespace
{

// The configuration boxes of the page, by bit (cbCfg13 shows bit 11).
std::array<QCheckBox*, pages::kConfigBits> configBoxesByBit(Ui::ConfigNetworkPage& page)
{
    // The array is indexed by bit, so bits 11 and 12 hold cbCfg13 and cbCfg12 in that swapped
    // order.
    const std::array<QCheckBox*, pages::kConfigBits> boxes{
        page.cbCfg1,  page.cbCfg2,  page.cbCfg3,  page.cbCfg4,  page.cbCfg5,  page.cbCfg6,
        page.cbCfg7,  page.cbCfg8,  page.cbCfg9,  page.cbCfg10, page.cbCfg11, page.cbCfg13,
        page.cbCfg12, page.cbCfg14, page.cbCfg15, page.cbCfg16};
    for (int bit = 0; bit < pages::kConfigBits; ++bit)
        Q_ASSERT(boxes[bit]->objectName() == pages::ConfigBoxName(bit));
    return boxes;
}

} // namespace

// configBoxes_ is filled from the forms in the initializer list, before wire() attaches tooltips
// and handlers to those boxes. The prompter may be null, and the methods that use it check for
// that.
VersionConfigController::VersionConfigController(const Pages& forms, QWidget& mainWindow,
                                                 CommandRunner& runner, DispatchState& state, Window& window,
                                                 platform::Prompter* prompter, QObject* parent)
    : QObject(parent), pages_(forms), mainWindow_(mainWindow),
      configBoxes_(configBoxesByBit(forms.configNetwork)), runner_(runner), state_(state), window_(window),
      prompter_(prompter)
{
    wire();
}

VersionConfigController::~VersionConfigController() = default;

void VersionConfigController::wire()
{
    // The controls that send to the reader are refused while a firmware update runs.
    const auto command = [this](const char* what, void (VersionConfigController::*handler)()) {
        // Each handler is wrapped once and the wrapper is shared: the version read, for example,
        // is reached from three controls.
        return actions::UserCommand(&window_, what, this, handler);
    };
    const auto version = command("version", &VersionConfigController::bVersionClick);
    connect(pages_.readers.bVersion, &QPushButton::clicked, this, version);
    connect(pages_.config2.bVersion2, &QPushButton::clicked, this, version);
    connect(pages_.frame.Version1, &QAction::triggered, this, version);
    for (int bit = 0; bit < pages::kConfigBits; ++bit) {
        QCheckBox* box = configBoxes_[bit];
        box->setToolTip(pages::ConfigBoxHint(bit));
        // Every configuration box runs the same handler, which works out all derived states from
        // the whole display rather than from the one box clicked.
        connect(box, &QCheckBox::clicked, this, [this] { cbCfg1Click(); });
    }
    for (QRadioButton* r : {pages_.config2.rgMifare_0, pages_.config2.rgMifare_1})
        connect(r, &QRadioButton::clicked, this, [this] { rgMifareClick(); });
    connect(pages_.config2.cbxgCCartes, &TCTLCheckGroup::clicked, this, [this] { cbxgCCartesClick(); });

    const auto writeConfig = command("écriture config", &VersionConfigController::bWriteCfgClick);
    connect(pages_.configNetwork.bWriteCfg, &QPushButton::clicked, this, writeConfig);
    connect(pages_.config2.bWriteCfg2, &QPushButton::clicked, this, writeConfig);
    connect(pages_.config2.bWriteCfg3, &QPushButton::clicked, this,
            command("écriture centres", &VersionConfigController::bWriteCfg3Click));
    connect(pages_.config2.bRazCentres, &QPushButton::clicked, this,
            command("RAZ centres", &VersionConfigController::bRazCentresClick));
    connect(pages_.readers.btnLEDs, &QPushButton::clicked, this,
            command("LEDs", &VersionConfigController::btnLEDsClick));
    connect(pages_.readers.bNum, &QPushButton::clicked, this,
            command("numéroter", &VersionConfigController::bNumClick));
    // "Gache" and "2 Bips" open the reader's link first, which the update refuses.
    connect(pages_.options.bGache, &QPushButton::clicked, this, [this] { bGacheClick(); });
    connect(pages_.options.bBips, &QPushButton::clicked, this, [this] { bBipsClick(); });
    connect(pages_.readers.bSynchro, &QPushButton::clicked, this,
            command("synchro", &VersionConfigController::bSynchroClick));
    connect(pages_.frame.actReboot, &QAction::triggered, this,
            command("reboot", &VersionConfigController::RebootClick));
    connect(pages_.frame.actBootloader, &QAction::triggered, this,
            command("bootloader", &VersionConfigController::BootLoaderClick));
    connect(pages_.configNetwork.btnLectSHT, &QPushButton::clicked, this,
            [this] { PresetClick(pages::Preset::LecteurPuce); });
    connect(pages_.configNetwork.btnLectTSP, &QPushButton::clicked, this,
            [this] { PresetClick(pages::Preset::LecteurTsp); });
    connect(pages_.configNetwork.btnLectEcran, &QPushButton::clicked, this,
            [this] { PresetClick(pages::Preset::LecteurEcran); });
    // The strike group title follows both the time and the multiplier; it is not set at wiring
    // time, only when either of them changes.
    const auto recaption = [this] {
        pages_.options.rgGache->setTitle(pages::StrikeGroupCaption(pages_.options.JvSpinGache->value(),
                                                                   pages_.options.rgGacheMul_1->isChecked()));
    };
    connect(pages_.options.JvSpinGache, &QSpinBox::valueChanged, this, recaption);
    connect(pages_.options.rgGacheMul_1, &QRadioButton::toggled, this, recaption);
}

// ---- State ----

pages::ReaderVersion VersionConfigController::CurrentVersion() const
{
    // Builds the version from the shared dispatch state and from this controller's own fields;
    // storeVersion writes the same four values back, casting the reader type between int and the
    // enum.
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

// Returns true, with a debug line and a status, when the runner is busy; every caller then returns
// without sending anything.
bool VersionConfigController::refusedWhileBusy(const QString& what)
{
    if (!busy())
        return false;
    window_.logDebug(actions::BusyRefusalLine(what));
    window_.showStatus(actions::CommandRunningText());
    return true;
}

QString VersionConfigController::title() const
{
    return mainWindow_.windowTitle();
}

// Lines are routed in order, Status lines to the status bar and all others to the debug log.
void VersionConfigController::showLines(const pages::LogLines& lines)
{
    for (const pages::LogLine& line : lines) {
        if (line.kind == pages::LogLine::Status)
            window_.showStatus(line.text);
        else
            window_.logDebug(line.text);
    }
}

// Wraps one command in a single step and returns the runner's result for it.
pages::CommandResult VersionConfigController::sendBody(const pages::CommandBody& command)
{
    return runner_.send(pages::OperationStep{command});
}

// ---- Configuration display ----

pages::ConfigView VersionConfigController::ConfigDisplay() const
{
    // Takes both the checked and the enabled state of each box, because the planning and click
    // rules depend on both.
    pages::ConfigView v;
    for (int bit = 0; bit < pages::kConfigBits; ++bit) {
        v.cfgChecked[bit] = configBoxes_[bit]->isChecked();
        v.cfgEnabled[bit] = configBoxes_[bit]->isEnabled();
    }
    for (int i = 0; i < pages::kCardTypeItems; ++i)
        v.cardTypes[i] = pages_.config2.cbxgCCartes->GetItemChecked(i);
    v.location = pages_.config2.cbLocation->isChecked();
    v.writeLeds = pages_.configNetwork.cbCfgL->isChecked();
    v.writeStrikes = pages_.configNetwork.cbCfgG->isChecked();
    // A field that holds no time the page can take counts as -1: nothing is
    // written from it.
    const auto s1 = pages::ParseStrikeSeconds(pages_.configNetwork.eGache1->text());
    const auto s2 = pages::ParseStrikeSeconds(pages_.configNetwork.eGache2->text());
    v.strike1 = s1 ? *s1 : -1;
    v.strike2 = s2 ? *s2 : -1;
    return v;
}

// Writes back the checked states only; the enabled states and the strike fields are shown as
// given, so -1 appears as "-1".
void VersionConfigController::ShowConfigDisplay(const pages::ConfigView& view)
{
    for (int bit = 0; bit < pages::kConfigBits; ++bit)
        configBoxes_[bit]->setChecked(view.cfgChecked[bit]);
    // Each item fires OnClick, which may check cbLocation: the card types go
    // first so that the location read wins.
    for (int i = 0; i < pages::kCardTypeItems; ++i)
        pages_.config2.cbxgCCartes->SetItemChecked(i, view.cardTypes[i]);
    pages_.config2.cbLocation->setChecked(view.location);
    pages_.configNetwork.cbCfgL->setChecked(view.writeLeds);
    pages_.configNetwork.cbCfgG->setChecked(view.writeStrikes);
    pages_.configNetwork.eGache1->setText(QString::number(view.strike1));
    pages_.configNetwork.eGache2->setText(QString::number(view.strike2));
}

// Empties both progress bars, shows the reset form of the current view and clears LastData, so a
// later page analysis cannot pick up an older reply; then it pauses for 150.
void VersionConfigController::ResetConfigView()
{
    pages_.readers.JvSpecialProgress1->setValue(0);
    pages_.readers.JvSpecialProgress2->setValue(0);
    ShowConfigDisplay(pages::ResetConfigView(ConfigDisplay()));
    state_.LastData.clear();
    runner_.pause(150);
}

// Recomputes the states that follow from the boxes. Colours change only when a rule returns a
// value for them; the Mifare radio and cbCfg16 are set on every click.
void VersionConfigController::cbCfg1Click()
{
    const pages::ConfigBoxStates s = pages::ConfigBoxClicked(ConfigDisplay(), VersionNumber);
    const auto colour = [](QWidget* w, bool red) {
        w->setStyleSheet(red ? QStringLiteral("color: #ff0000;") : QStringLiteral("color: #000000;"));
    };
    if (s.fmiGpsRed) {
        colour(pages_.configNetwork.cbCfg2, *s.fmiGpsRed);
        // cbCfg12 takes both colour rules; when both apply, the LCD result set below wins.
        colour(pages_.configNetwork.cbCfg12, *s.fmiGpsRed);
    }
    if (s.lcdGpsRed) {
        colour(pages_.configNetwork.cbCfg4, *s.lcdGpsRed);
        colour(pages_.configNetwork.cbCfg12, *s.lcdGpsRed);
    }
    (s.rgMifareIndex == 1 ? pages_.config2.rgMifare_1 : pages_.config2.rgMifare_0)->setChecked(true);
    pages_.configNetwork.cbCfg16->setEnabled(s.cfg16Enabled);
    pages_.configNetwork.cbCfg16->setChecked(s.cfg16Checked);
}

void VersionConfigController::rgMifareClick()
{
    // The reverse link: the chosen radio sets cbCfg5.
    pages_.configNetwork.cbCfg5->setChecked(
        pages::MifareBoxFromRadio(pages_.config2.rgMifare_1->isChecked() ? 1 : 0));
}

void VersionConfigController::cbxgCCartesClick()
{
    // The caption is set by applyVersionView from the version, so this rule applies only when the
    // box reads "Location".
    const bool isLocation = pages_.config2.cbLocation->text() == QLatin1String("Location");
    if (pages::LocationAfterCardTypeClick(ConfigDisplay(), isLocation))
        pages_.config2.cbLocation->setChecked(true);
}

// ---- Version ----

void VersionConfigController::applyVersionView(const pages::VersionView& view)
{
    // One flag shows or hides all the module controls together.
    for (QWidget* w : {static_cast<QWidget*>(pages_.configNetwork.bWTelnet),
                       static_cast<QWidget*>(pages_.configNetwork.Button7),
                       static_cast<QWidget*>(pages_.configNetwork.gbLectIP),
                       static_cast<QWidget*>(pages_.configNetwork.bProgXport),
                       static_cast<QWidget*>(pages_.configNetwork.btnLectSHT),
                       static_cast<QWidget*>(pages_.configNetwork.JvLED1)})
        w->setVisible(view.moduleControlsVisible);
    pages_.config2.Label19->setVisible(view.notAvailableLabelVisible);
    pages_.configNetwork.btnLectEcran->setVisible(view.screenPresetVisible);
    pages_.configNetwork.JvLED3->setVisible(view.screenPresetVisible);
    pages_.config2.pCentres->setVisible(view.centresPanelVisible);
    pages_.config2.pEncod->setVisible(view.encodingPanelVisible);
    pages_.config2.cbLocation->setText(view.cbLocationCaption);
    pages_.configNetwork.cbCfg3->setText(view.cbCfg3Caption);
    pages_.configNetwork.cbCfg14->setText(view.cbCfg14Caption);
    mainWindow_.update();
}

// Always stores the parsed version and shows its lines; the window is adapted only when
// updateWindow is set.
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

// Runs the page analysis with the current version and the window's context, then applies each part
// the result carries; parts it lacks leave the page as it is.
void VersionConfigController::AnalyseInfoPage(int page, bool ok, const QByteArray& data)
{
    pages::InfoPageContext ctx;
    ctx.version = CurrentVersion();
    ctx.readerNumber = window_.readerNumber();
    ctx.udpMode = window_.udpMode();
    ctx.scriptWaiting = window_.scriptWaiting();
    const pages::InfoPageResult r = pages::AnalyseInfoPage(page, ok, data, ctx);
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
        // The decoded configuration is merged into the current display, so fields the page does
        // not carry keep their shown values.
        pages::ConfigView v = ConfigDisplay();
        r.config->applyTo(v);
        ShowConfigDisplay(v);
    }
    if (r.strikes) {
        pages_.configNetwork.eGache1->setText(QString::number(r.strikes->strike1));
        pages_.configNetwork.eGache2->setText(QString::number(r.strikes->strike2));
    }
    if (r.leds)
        pages_.configNetwork.eLeds->setText(r.leds->leds);
    if (r.centres)
        pages_.config2.mCentres->setPlainText(r.centres->centres.join(QLatin1Char('\n')));
    // The MAC is shown only when its check passed; the list selection is cleared first, and the
    // row whose text equals the key is selected, or none if no row matches.
    if (r.mac && r.mac->checkOk) {
        pages_.udpClient.eMac->setText(r.mac->colonHex);
        pages_.udpClient.lbMacs->setCurrentRow(-1);
        for (int i = 0; i < pages_.udpClient.lbMacs->count(); ++i) {
            if (pages_.udpClient.lbMacs->item(i)->text() == r.mac->listKey) {
                pages_.udpClient.lbMacs->setCurrentRow(i);
                break;
            }
        }
    }
    if (r.bluetooth) {
        pages_.ble.jvSpinBLE_H->setValue(r.bluetooth->high);
        pages_.ble.jvSpinBLE_L->setValue(r.bluetooth->low);
    }
    if (r.closingSteps) {
        // Steps the version progress bar, clamped at its maximum, then clears LastData and the LED
        // box.
        pages_.readers.JvSpecialProgress1->setValue(std::min(pages_.readers.JvSpecialProgress1->value() + 1,
                                                             pages_.readers.JvSpecialProgress1->maximum()));
        state_.LastData.clear();
        pages_.configNetwork.cbCfgL->setChecked(false);
    }
}

// Returns false only when no antenna read applies. An unreachable antenna, or no reply, still
// returns true after showing its lines or status.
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
        // The direct route turns off automatic version reading and synchronises to the antenna;
        // bVersionClick restores the box afterwards.
        pages_.options.cbVersionAuto->setChecked(false);
        window_.synchronise(step.antennaNumber);
    }
    // LastData is cleared before and after the read, so the antenna's reply cannot be taken for a
    // page reply.
    state_.LastData.clear();
    const pages::CommandResult result = sendBody(step.command);
    if (result.ok && !result.data.isEmpty()) {
        // Only the antenna's number is kept: the big reader stays what it is.
        const pages::AntennaVersionReply reply =
            pages::DecodeAntennaVersion(result.data, window_.scriptWaiting());
        showLines(reply.lines);
        AntennaVersion = reply.antennaVersion;
    } else {
        window_.showStatus(QStringLiteral("   pas de réponse."));
    }
    state_.LastData.clear();
    // Synchronises back only if the active reader changed during the read.
    if (window_.readerNumber() != readerBefore)
        window_.synchronise(readerBefore);
    return true;
}

void VersionConfigController::bVersionClick()
{
    // Returns quietly when there are no readers, when the button is disabled or when a read is
    // already running; busy is reported.
    if (!window_.hasReaders() || refusedWhileBusy(QStringLiteral("version")) ||
        !pages_.readers.bVersion->isEnabled() || versionReading_)
        return;
    // Taken before the first pause: nothing may start a second read meanwhile.
    versionReading_ = true;
    pages_.readers.bVersion->setEnabled(false);
    const bool versionAuto = pages_.options.cbVersionAuto->isChecked();
    // Runs on every exit, including the early return when no further pages follow. It restores the
    // automatic-version box, ends with one beep and clears the reading flag last.
    const auto closing = qScopeGuard([this, versionAuto] {
        pages_.options.cbVersionAuto->setChecked(versionAuto);
        window_.updateControlStates();
        pages_.readers.JvSpecialProgress1->setValue(0);
        SendBips(1);
        pages_.readers.bVersion->setEnabled(true);
        window_.closeSplash();
        versionReading_ = false;
    });
    const OperationScope operation(window_); // ends before the closing steps
    window_.skinOff();
    ResetConfigView();
    // The bar is advanced by AnalyseInfoPage each time a result carries closing steps.
    pages_.readers.JvSpecialProgress1->setMaximum(pages::kVersionReadSteps);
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
            // Each reply goes through AnalyseInfoPage, so page 0 stores the version that morePages
            // then reads.
            c_.AnalyseInfoPage(page, result.ok, result.data);
        }
        QList<int> morePages() override
        {
            // Worked out from the version just stored; an empty list leaves more false and the
            // antenna read is skipped.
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
    // readAntennaVersion may have cleared the box; it is restored here before the Bluetooth
    // decision, and again by the closing guard.
    pages_.options.cbVersionAuto->setChecked(versionAuto);
    // Emits the Bluetooth request only when the rule accepts the new version together with the
    // cbCfg3 state.
    if (pages::ReadBluetoothAfterVersion(CurrentVersion(), pages_.configNetwork.cbCfg3->isChecked()))
        emit bluetoothLevelDue();
}

// Reads page 0 through the UDP tunnel. It returns silently when the runner is busy and, unlike
// bVersionClick, neither sets the reading flag nor disables the button.
void VersionConfigController::ReadVersionUdp()
{
    if (busy())
        return;
    ResetConfigView();
    window_.showSplash(QStringLiteral("Lecture informations..."));
    const auto closing = qScopeGuard([this] {
        pages_.readers.JvSpecialProgress1->setValue(0);
        window_.closeSplash();
    });
    window_.logDebug(pages::UdpVersionReadDebugLine(QString::number(window_.readerNumber())));
    const pages::CommandResult result =
        window_.sendUdpFrameText(BytesToColonHex(pages::PageReadCommand(0).bytes()));
    // The tunnel's own reply: LastData is that of whichever page reply was
    // dispatched last, from any reader.
    AnalyseInfoPage(0, result.ok, result.data);
}

// Like the other request methods, it runs the handler only if its button is enabled and reports
// whether it ran, so callers respect the page's state; the handler is called directly, not through
// the wire wrapper.
bool VersionConfigController::requestSynchronisation()
{
    if (!pages_.readers.bSynchro->isEnabled())
        return false;
    bSynchroClick();
    return true;
}

bool VersionConfigController::requestConfigurationWrite()
{
    if (!pages_.configNetwork.bWriteCfg->isEnabled())
        return false;
    bWriteCfgClick();
    return true;
}

bool VersionConfigController::requestCentresReset()
{
    if (!pages_.config2.bRazCentres->isEnabled())
        return false;
    bRazCentresClick();
    return true;
}

bool VersionConfigController::requestPreset(pages::Preset preset)
{
    // Any preset other than the first two maps to the screen-reader button.
    const QWidget* button = preset == pages::Preset::LecteurPuce  ? pages_.configNetwork.btnLectSHT
                            : preset == pages::Preset::LecteurTsp ? pages_.configNetwork.btnLectTSP
                                                                  : pages_.configNetwork.btnLectEcran;
    if (!button->isEnabled())
        return false;
    PresetClick(preset);
    return true;
}

// Only checks the box; no read is started.
void VersionConfigController::checkVersionAuto()
{
    pages_.options.cbVersionAuto->setChecked(true);
}
