// Reader version and information pages: the version read, the page analysis
// and the configuration display they fill.
#include "tfprincipale.h"
#include "ui_tfprincipale.h"

#include "link/frame_codec.h"
#include "link/tdm01.h"
#include "pages/config_view.h"
#include "pages/jobs.h"
#include "pages/version_read.h"
#include "pages/version_view.h"
#include "skin/skin_set.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>

namespace
{

// Formats a byte as two uppercase, zero-padded hex digits: 10 gives "0A", 255 gives "FF".
QString hex2(quint8 b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void TfPrincipale::setupVersionPages()
{
    ReaderType = 0; // as the window is created
    // Version reads from elsewhere go through Features.readVersion, which takes the single-page
    // UDP read when asked to go over UDP and the full page read otherwise.
    Features.readVersion = [this](bool overUdp) {
        if (overUdp)
            ReadVersionUdp();
        else
            bVersionClick();
    };

    connect(ui->bVersion, &QPushButton::clicked, this, [this] { bVersionClick(); });
    connect(ui->bVersion2, &QPushButton::clicked, this, [this] { bVersionClick(); });
    connect(ui->Version1, &QAction::triggered, this, [this] { bVersionClick(); });
    // Each configuration bit has a checkbox found by name; a bit whose box is absent from the
    // forms is skipped, so it gets neither a tooltip nor a handler.
    for (int bit = 0; bit < pages::kConfigBits; ++bit) {
        auto* box = findChild<QCheckBox*>(pages::ConfigBoxName(bit));
        if (!box)
            continue;
        box->setToolTip(pages::ConfigBoxHint(bit));
        connect(box, &QCheckBox::clicked, this, [this] { cbCfg1Click(); });
    }
    for (int i = 0; i < 2; ++i) {
        // Only rgMifare_0 and rgMifare_1 exist; a missing one is simply not wired.
        if (auto* r = findChild<QRadioButton*>(QStringLiteral("rgMifare_%1").arg(i)))
            connect(r, &QRadioButton::clicked, this, [this] { rgMifareClick(); });
    }
    connect(ui->cbxgCCartes, &TCTLCheckGroup::clicked, this, [this] { cbxgCCartesClick(); });

    connect(ui->bWriteCfg, &QPushButton::clicked, this, [this] { bWriteCfgClick(); });
    connect(ui->bWriteCfg2, &QPushButton::clicked, this, [this] { bWriteCfgClick(); });
    connect(ui->bWriteCfg3, &QPushButton::clicked, this, [this] { bWriteCfg3Click(); });
    connect(ui->bRazCentres, &QPushButton::clicked, this, [this] { bRazCentresClick(); });
    connect(ui->btnLEDs, &QPushButton::clicked, this, [this] { btnLEDsClick(); });
    connect(ui->bNum, &QPushButton::clicked, this, [this] { bNumClick(); });
    connect(ui->bGache, &QPushButton::clicked, this, [this] { bGacheClick(); });
    connect(ui->bBips, &QPushButton::clicked, this, [this] { bBipsClick(); });
    connect(ui->bSynchro, &QPushButton::clicked, this, [this] { bSynchroClick(); });
    connect(ui->actReboot, &QAction::triggered, this, [this] { RebootClick(); });
    connect(ui->actBootloader, &QAction::triggered, this, [this] { BootLoaderClick(); });
    connect(ui->btnLectSHT, &QPushButton::clicked, this, [this] { PresetClick(pages::Preset::LecteurPuce); });
    connect(ui->btnLectTSP, &QPushButton::clicked, this, [this] { PresetClick(pages::Preset::LecteurTsp); });
    connect(ui->btnLectEcran, &QPushButton::clicked, this,
            [this] { PresetClick(pages::Preset::LecteurEcran); });
    connect(ui->cbSynchro, &QCheckBox::toggled, this, [this] {
        // The module may be absent, in which case there is no resynchronisation timer to stop.
        if (dm01_)
            dm01_->TimerReSynch.stop();
    });
    // Recomputes the strike group's title from the spin value and the multiplier radio, and runs
    // whenever either of them changes.
    const auto recaption = [this] {
        ui->rgGache->setTitle(
            pages::StrikeGroupCaption(ui->JvSpinGache->value(), ui->rgGacheMul_1->isChecked()));
    };
    connect(ui->JvSpinGache, &QSpinBox::valueChanged, this, recaption);
    connect(ui->rgGacheMul_1, &QRadioButton::toggled, this, recaption);
}

// ---- State ----

pages::ReaderVersion TfPrincipale::CurrentVersion() const
{
    // Packs the window's four version fields into one value, with ReaderType cast from its stored
    // int; storeVersion below is the exact inverse.
    pages::ReaderVersion v;
    v.versionText = VersionText;
    v.versionNumber = VersionNumber;
    v.antennaVersion = AntennaVersion;
    v.readerType = static_cast<pages::ReaderType>(ReaderType);
    return v;
}

void TfPrincipale::storeVersion(const pages::ReaderVersion& version)
{
    VersionText = version.versionText;
    VersionNumber = version.versionNumber;
    AntennaVersion = version.antennaVersion;
    ReaderType = static_cast<int>(version.readerType);
}

bool TfPrincipale::IsBootLoaderVersion() const
{
    return pages::IsBootLoaderVersion(VersionText);
}

void TfPrincipale::showLines(const pages::LogLines& lines)
{
    // Status lines go to the status display and every other kind goes to the debug log, each in
    // list order.
    for (const pages::LogLine& line : lines) {
        if (line.kind == pages::LogLine::Status)
            ShowStatus(line.text);
        else
            LogDebug(line.text);
    }
}

void TfPrincipale::sendBody(const pages::CommandBody& command)
{
    // The data field is only overwritten when the command carries data. The reader is the
    // command's own, or the current one if it has none. The class is always "FD", ins, p1 and p2
    // are two-digit hex, and p3 is decimal: ins 0x0B, p1 0, p2 1, p3 16 sends "0B", "00", "01",
    // "16".
    const bool noData = command.data.isEmpty();
    if (!noData)
        ui->eData->setText(command.dataText());
    const QString reader =
        command.reader ? QString::number(*command.reader) : QString::number(readerNumber());
    SendCommand(reader, QStringLiteral("FD"), hex2(command.ins), hex2(command.p1), hex2(command.p2),
                QString::number(command.p3), noData);
}

void TfPrincipale::setLamp(QWidget* lamp, bool on)
{
    // The "active" property and the colour are set together, green when on and grey when off.
    lamp->setProperty("active", on);
    lamp->setStyleSheet(on ? QStringLiteral("color: #00c000;") : QStringLiteral("color: #606060;"));
}

// ---- Configuration display ----

pages::ConfigView TfPrincipale::ConfigDisplay() const
{
    // A bit whose box cannot be found keeps the ConfigView default for both its checked and
    // enabled entries.
    pages::ConfigView v;
    for (int bit = 0; bit < pages::kConfigBits; ++bit) {
        if (const auto* box = findChild<QCheckBox*>(pages::ConfigBoxName(bit))) {
            v.cfgChecked[bit] = box->isChecked();
            v.cfgEnabled[bit] = box->isEnabled();
        }
    }
    for (int i = 0; i < pages::kCardTypeItems; ++i)
        v.cardTypes[i] = ui->cbxgCCartes->GetItemChecked(i);
    v.location = ui->cbLocation->isChecked();
    v.writeLeds = ui->cbCfgL->isChecked();
    v.writeStrikes = ui->cbCfgG->isChecked();
    // A field that holds no time the page can take counts as -1: nothing is
    // written from it.
    const auto s1 = pages::ParseStrikeSeconds(ui->eGache1->text());
    const auto s2 = pages::ParseStrikeSeconds(ui->eGache2->text());
    v.strike1 = s1 ? *s1 : -1;
    v.strike2 = s2 ? *s2 : -1;
    return v;
}

void TfPrincipale::ShowConfigDisplay(const pages::ConfigView& view)
{
    for (int bit = 0; bit < pages::kConfigBits; ++bit) {
        if (auto* box = findChild<QCheckBox*>(pages::ConfigBoxName(bit)))
            box->setChecked(view.cfgChecked[bit]);
    }
    // Each item fires OnClick, which may check cbLocation: the card types go
    // first so that the location read wins.
    for (int i = 0; i < pages::kCardTypeItems; ++i)
        ui->cbxgCCartes->SetItemChecked(i, view.cardTypes[i]);
    ui->cbLocation->setChecked(view.location);
    ui->cbCfgL->setChecked(view.writeLeds);
    ui->cbCfgG->setChecked(view.writeStrikes);
    // A strike read as -1 by ConfigDisplay is shown back as "-1".
    ui->eGache1->setText(QString::number(view.strike1));
    ui->eGache2->setText(QString::number(view.strike2));
}

void TfPrincipale::ResetConfigView()
{
    // Both progress bars return to zero, the display is passed through the page reset rules, and
    // LastData is emptied so that no earlier reply is analysed again; the 150 pause follows the
    // reset.
    ui->JvSpecialProgress1->setValue(0);
    ui->JvSpecialProgress2->setValue(0);
    ShowConfigDisplay(pages::ResetConfigView(ConfigDisplay()));
    LastData.clear();
    Delay(150);
}

void TfPrincipale::cbCfg1Click()
{
    // Each colour is optional and is applied only when the rules set it. cbCfg12 follows the FMI
    // rule first and the LCD rule second, so when both are set the LCD colour is the one it keeps.
    const pages::ConfigBoxStates s = pages::ConfigBoxClicked(ConfigDisplay(), VersionNumber);
    const auto colour = [](QWidget* w, bool red) {
        w->setStyleSheet(red ? QStringLiteral("color: #ff0000;") : QStringLiteral("color: #000000;"));
    };
    if (s.fmiGpsRed) {
        colour(ui->cbCfg2, *s.fmiGpsRed);
        colour(ui->cbCfg12, *s.fmiGpsRed);
    }
    if (s.lcdGpsRed) {
        colour(ui->cbCfg4, *s.lcdGpsRed);
        colour(ui->cbCfg12, *s.lcdGpsRed);
    }
    (s.rgMifareIndex == 1 ? ui->rgMifare_1 : ui->rgMifare_0)->setChecked(true);
    ui->cbCfg16->setEnabled(s.cfg16Enabled);
    ui->cbCfg16->setChecked(s.cfg16Checked);
}

void TfPrincipale::rgMifareClick()
{
    // The Mifare box takes the value the rules derive from the radio index: 1 when rgMifare_1 is
    // checked, 0 otherwise.
    ui->cbCfg5->setChecked(pages::MifareBoxFromRadio(ui->rgMifare_1->isChecked() ? 1 : 0));
}

void TfPrincipale::cbxgCCartesClick()
{
    // The caption is compared literally. It is set by applyVersionView from the version view, so
    // the same click can behave differently once another version has been read.
    const bool isLocation = ui->cbLocation->text() == QLatin1String("Location");
    if (pages::LocationAfterCardTypeClick(ConfigDisplay(), isLocation))
        ui->cbLocation->setChecked(true);
}

// ---- Version ----

void TfPrincipale::applyVersionView(const pages::VersionView& view)
{
    // These six controls share a single visibility flag from the version view.
    for (QWidget* w : {static_cast<QWidget*>(ui->bWTelnet), static_cast<QWidget*>(ui->Button7),
                       static_cast<QWidget*>(ui->gbLectIP), static_cast<QWidget*>(ui->bProgXport),
                       static_cast<QWidget*>(ui->btnLectSHT), static_cast<QWidget*>(ui->JvLED1)})
        w->setVisible(view.moduleControlsVisible);
    ui->Label19->setVisible(view.notAvailableLabelVisible);
    ui->btnLectEcran->setVisible(view.screenPresetVisible);
    ui->JvLED3->setVisible(view.screenPresetVisible);
    ui->pCentres->setVisible(view.centresPanelVisible);
    ui->pEncod->setVisible(view.encodingPanelVisible);
    ui->cbLocation->setText(view.cbLocationCaption);
    ui->cbCfg3->setText(view.cbCfg3Caption);
    ui->cbCfg14->setText(view.cbCfg14Caption);
    update();
}

void TfPrincipale::SetReaderVersion(const QString& text, bool updateWindow)
{
    // The version is always stored and its lines logged. The window is adapted to the new version
    // only when updateWindow is true, using the current reader number.
    const pages::VersionUpdate u = pages::SetReaderVersion(CurrentVersion(), text);
    storeVersion(u.version);
    showLines(u.lines);
    if (!updateWindow)
        return;
    const pages::VersionView view = pages::AdaptWindowToVersion(u.version, readerNumber());
    showLines(view.lines());
    applyVersionView(view);
}

void TfPrincipale::renameSelectedReaderToMini()
{
    if (!Readers.renameSelectedToMini())
        return;
    CurrentReader = *Readers.selectedEntry();
    ui->cbMini->setChecked(true);
    showReaderItems();
}

void TfPrincipale::AnalyseInfoPage(int page)
{
    // A missing module counts as neither UDP mode nor a good reply, so the page is analysed as
    // failed.
    pages::InfoPageContext ctx;
    ctx.version = CurrentVersion();
    ctx.readerNumber = readerNumber();
    ctx.udpMode = dm01_ && dm01_->UdpMode;
    ctx.scriptWaiting = ScriptState() == SCR_WAITING;
    const bool ok = dm01_ && dm01_->ReplyOk;
    const pages::InfoPageResult r = pages::AnalyseInfoPage(page, ok, LastData, ctx);
    showLines(r.lines);

    // The version is stored before its view is applied and before the rename, so these steps act
    // on the new version.
    if (r.version) {
        const pages::VersionPage& p = *r.version;
        P0Text = p.p0Text;
        storeVersion(p.version);
        applyVersionView(p.view);
        if (p.udpAlert)
            ShowDesktopAlert(p.udpAlert->header, p.udpAlert->text, p.udpAlert->colour, p.udpAlert->seconds,
                             p.udpAlert->position);
        if (p.renameToMini)
            renameSelectedReaderToMini();
    }
    if (r.config) {
        // The decoded configuration is applied over the current display, so fields the page does
        // not set keep what is shown.
        pages::ConfigView v = ConfigDisplay();
        r.config->applyTo(v);
        ShowConfigDisplay(v);
    }
    if (r.strikes) {
        ui->eGache1->setText(QString::number(r.strikes->strike1));
        ui->eGache2->setText(QString::number(r.strikes->strike2));
    }
    if (r.leds)
        ui->eLeds->setText(r.leds->leds);
    if (r.centres)
        ui->mCentres->setPlainText(r.centres->centres.join(QLatin1Char('\n')));
    // The address is shown only when its check passed. The list's selection is cleared, then the
    // first row whose text equals the list key is selected; with no match, no row stays selected.
    if (r.mac && r.mac->checkOk) {
        ui->eMac->setText(r.mac->colonHex);
        ui->lbMacs->setCurrentRow(-1);
        for (int i = 0; i < ui->lbMacs->count(); ++i) {
            if (ui->lbMacs->item(i)->text() == r.mac->listKey) {
                ui->lbMacs->setCurrentRow(i);
                break;
            }
        }
    }
    if (r.bluetooth) {
        ui->jvSpinBLE_H->setValue(r.bluetooth->high);
        ui->jvSpinBLE_L->setValue(r.bluetooth->low);
    }
    if (r.closingSteps) {
        // A closing page advances the first progress bar by one without going past its maximum,
        // drops the reply and unchecks the LED write box.
        ui->JvSpecialProgress1->setValue(
            std::min(ui->JvSpecialProgress1->value() + 1, ui->JvSpecialProgress1->maximum()));
        LastData.clear();
        ui->cbCfgL->setChecked(false);
    }
}

bool TfPrincipale::readAntennaVersion()
{
    // Returns false only when the plan has no route. An unreachable antenna just logs its lines
    // and returns true without sending anything.
    const int readerBefore = readerNumber();
    const pages::AntennaVersionStep step = pages::PlanAntennaVersion(CurrentVersion(), readerBefore);
    if (step.route == pages::AntennaVersionStep::None)
        return false;
    showLines(step.lines);
    if (step.route == pages::AntennaVersionStep::Unreachable)
        return true;

    if (step.route == pages::AntennaVersionStep::Direct) {
        // A direct read switches off automatic version reads and synchronises to the antenna's own
        // number; the earlier reader is synchronised back at the end if the number changed.
        ui->cbVersionAuto->setChecked(false);
        Synchronise(step.antennaNumber);
    }
    LastData.clear();
    sendBody(step.command);
    if (dm01_->ReplyOk && !LastData.isEmpty()) {
        // Only the antenna's number is kept: the big reader stays what it is.
        const pages::AntennaVersionReply reply = pages::DecodeAntennaVersion(LastData);
        showLines(reply.lines);
        AntennaVersion = reply.antennaVersion;
    } else {
        ShowStatus(QStringLiteral("   pas de réponse."));
    }
    LastData.clear();
    if (readerNumber() != readerBefore)
        Synchronise(readerBefore);
    return true;
}

void TfPrincipale::bVersionClick()
{
    // A read is refused with no readers, no module, a busy command link, a disabled Version
    // button, or a read already under way.
    if (Readers.isEmpty() || !dm01_ || dm01_->CommandBusy || !ui->bVersion->isEnabled() || versionReading_)
        return;
    // Taken before the first pause: nothing may start a second read meanwhile.
    versionReading_ = true;
    ui->bVersion->setEnabled(false);
    const bool versionAuto = ui->cbVersionAuto->isChecked();
    // The guard runs on every return path, including the early return when page 0 asks for no more
    // pages. It restores the automatic-version box, zeroes progress, beeps once, re-enables the
    // button and closes the splash.
    const auto closing = qScopeGuard([this, versionAuto] {
        ui->cbVersionAuto->setChecked(versionAuto);
        UpdateControlStates();
        ui->JvSpecialProgress1->setValue(0);
        SendBips(1);
        ui->bVersion->setEnabled(true);
        closeSplash();
        versionReading_ = false;
    });
    const Operation operation(*this); // ends before the closing steps
    // The skin is switched off and the display reset before the splash, and the progress maximum
    // is set to the number of steps in a version read.
    SkinSet1->setActive(false);
    ResetConfigView();
    ui->JvSpecialProgress1->setMaximum(pages::kVersionReadSteps);
    showSplash(QStringLiteral("Lecture informations..."));

    // Each page's debug line before it goes, its reply shown as it comes.
    class PageReads final : public pages::VersionReadJob
    {
    public:
        explicit PageReads(TfPrincipale& w) : w_(w), number_(QString::number(w.readerNumber())) {}
        bool more = false; // page 0 called for more pages

    private:
        void pageStarting(int page) override { w_.LogDebug(pages::VersionReadDebugLine(page, number_)); }
        void pageDone(int page, const pages::CommandResult&) override { w_.AnalyseInfoPage(page); }
        QList<int> morePages() override
        {
            // Records whether page 0 led to further pages; bVersionClick reads this after the run
            // to decide whether to continue.
            QList<int> pages = pages::PagesAfterVersion(w_.CurrentVersion());
            more = !pages.isEmpty();
            return pages;
        }
        TfPrincipale& w_;
        QString number_;
    } reads(*this);
    // The runner drives the job, which logs each page's debug line as it starts and analyses its
    // reply when it is done.
    runner_->run(reads);
    if (!reads.more)
        return;

    (void)readAntennaVersion();
    ui->cbVersionAuto->setChecked(versionAuto);
    // The Bluetooth level is read only when the version rules call for it, given the state of
    // cbCfg3; the read itself is left to whatever listens for the signal.
    if (pages::ReadBluetoothAfterVersion(CurrentVersion(), ui->cbCfg3->isChecked()))
        emit bluetoothLevelDue();
}

void TfPrincipale::ReadVersionUdp()
{
    // The UDP read sends page 0 alone, outside the runner and any operation, and leaves the skin
    // on. Its guard only zeroes progress and closes the splash.
    if (!dm01_ || dm01_->CommandBusy)
        return;
    ResetConfigView();
    showSplash(QStringLiteral("Lecture informations..."));
    const auto closing = qScopeGuard([this] {
        ui->JvSpecialProgress1->setValue(0);
        closeSplash();
    });
    LogDebug(pages::UdpVersionReadDebugLine(QString::number(readerNumber())));
    SendUdpFrameText(BytesToColonHex(pages::PageReadCommand(0).bytes()));
    AnalyseInfoPage(0);
}
