// Window creation, the one-time start-up, port arrival and removal, the watch
// for the maker's other programs, and the closing sequence.
#include "tfprincipale.h"

#include "ui_tfprincipale.h"

#include "firmware_area.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "splash_window.h"
#include "timing_area.h"

#include "console/startup_rules.h"
#include "controls/ctl_ini_ctrl.h"
#include "firmware/firmware_controller.h"
#include "link/maker_programs.h"
#include "link/network_functions.h"
#include "link/tdm01.h"
#include "readers/serial_ports.h"

#include "platform/network_info.h"
#include "platform/pump_wait.h"
#include "skin/skin_set.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QThread>

#include <array>
#include <iterator>

namespace
{

constexpr int kTimer1Ms = 333;
constexpr int kTimerSrvFirstMs = 1000;
constexpr int kTimerSrvMs = 3000;
constexpr int kLedBlinkMs = 750;
constexpr int kWindowHeight = 550;
constexpr int kPortPollMs = 1000;
constexpr int kCloseDelayMs = 100;
constexpr quint32 kRemovalAlertColour = 0x8080FF;
// The keys of an INI section that get a log line each.
constexpr qsizetype kIniLoggedKeys = 100;

} // namespace

void TfPrincipale::FormCreate()
{
    // What the window's stored layout and its components would give.
    if (!Network)
        Network = std::make_shared<platform::SystemNetworkInfo>();
    if (DesktopFolder.isEmpty())
        DesktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);

    CTLIniCtrl1 = new TCTLIniCtrl(this);
    CTLIniCtrl1->SetTarget(itIniFile);
    CTLIniCtrl1->SetIniPrefix(ppProgram);

    Timer1.setInterval(kTimer1Ms);
    connect(&Timer1, &QTimer::timeout, this, &TfPrincipale::Timer1Timer);
    TimerSRV.setInterval(kTimerSrvFirstMs);
    connect(&TimerSRV, &QTimer::timeout, this, &TfPrincipale::TimerSRVTimer);
    LedBlink.setInterval(kLedBlinkMs);
    connect(&LedBlink, &QTimer::timeout, this, [this] {
        const bool lit = !ui->JvLED6->property("lit").toBool();
        ui->JvLED6->setProperty("lit", lit);
        ui->JvLED6->setStyleSheet(lit ? QStringLiteral("color: #ff0000;")
                                      : QStringLiteral("color: #600000;"));
    });
    ui->JvLED6->setVisible(false);
    ui->JvLED6->setProperty("active", false);

    if (dm01_) {
        platform::SerialCatalogue& ports = dm01_->SerialPorts();
        connect(&ports, &platform::SerialCatalogue::changed, this,
                [this](const QList<platform::SerialCatalogue::Port>& added,
                       const QList<platform::SerialCatalogue::Port>& removed) {
                    for (const auto& p : added)
                        PortArrival(p.number);
                    for (const auto& p : removed)
                        PortRemoval(p.number);
                });
        ports.startWatching(kPortPollMs);
    }
    wireCommands();

    // 1. to 3.
    session_->LogFileName = DebugLogFileName(QTime::currentTime());
    if (dm01_)
        dm01_->ClearRxBuffer();
    session_->SerialPorts.clear();
    session_->ReplyQueue.clear();
    // 4. First pages, without running the page handlers.
    {
        const QSignalBlocker b1(ui->JvPageControl1);
        const QSignalBlocker b2(ui->JvPageControl2);
        ui->JvPageControl1->setCurrentIndex(0);
        ui->JvPageControl2->setCurrentIndex(0);
    }
    // The first page of the first control is shown with the window: its show
    // handler runs (the second control's handler runs on changes only).
    JvPageControl1Change(ui->JvPageControl1->currentIndex());
    // 5. The reader choice emptied, one column.
    if (QLayout* grid = ui->rgReader->layout()) {
        while (QLayoutItem* item = grid->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    // 6.
    session_->CurrentReader = TLecteur{}; // link -2, no name, number -1, not mini
    session_->VersionText.clear();
    session_->DispatchSuspended = false;
    // 7.
    resize(width(), kWindowHeight);
    setMinimumWidth(width());
    setMaximumWidth(width());
    setMinimumHeight(height());
    // 8.
    if (readersArea_)
        readersArea_->list().UpdateControlStates();
    // Nothing is typed first: the focus starts on the pages, where no caret
    // blinks (a blinking caret repaints twice a second).
    ui->JvPageControl1->setFocus(Qt::OtherFocusReason);

    Timer1.start();
    TimerSRV.start();
}

void TfPrincipale::Timer1Timer()
{
    Timer1.stop();
    if (!session_->StartupDone)
        StartApplication();
    else if (firmwareArea_)
        firmwareArea_->controller().Timer1Timer();
}

void TfPrincipale::StartApplication()
{
    // 1.
    session_->LaunchMode = 0;
    session_->CentreCode.clear();
    session_->CentreIndex = 0;
    if (runner_) {
        runner_->setCommandBusy(false);
        runner_->forgetReply();
    }
    session_->SynchroFailures = 0;
    // 2.
    ShowStatus(QStringLiteral("Démarrage de l'application"));
    // 3. The main memo and the counters' unlit segments take the skin's
    // button face.
    {
        const QColor buttonFace = SkinSet1->FaceColor();
        QPalette p = ui->MainMemo->palette();
        p.setColor(QPalette::Base, buttonFace);
        ui->MainMemo->setPalette(p);
        for (TCTLLEDLabel* counter : {ui->cROk, ui->cWOk, ui->cRErr, ui->cWErr})
            counter->LED()->SetInActiveColor(platform::gdi::fromQColor(buttonFace));
    }
    // 4. to 7.
    ui->JvSpecialProgress1->setMaximum(3);
    ui->JvSpecialProgress1->setValue(0);
    ui->UsbListBox1->clear();
    session_->Timing.open();
    if (timingArea_)
        timingArea_->FillTimingFilter();
    session_->SerialPorts = readersArea_->list().ListSerialPorts();
    ui->JvSpecialProgress1->setValue(ui->JvSpecialProgress1->value() + 1);
    // 8. and 9.
    ShowStatus(QStringLiteral("Initialisation des paramètres"));
    ui->eIPfixe->setText(ProposeFixedAddress(ResolveHostIP(QString(), *Network)));
    ui->JvSpecialProgress1->setValue(ui->JvSpecialProgress1->value() + 1);
    // 10.
    try {
        if (MakerPrograms::SemaphoreExists(QStringLiteral("SEMMEZLO5")) ||
            MakerPrograms::SemaphoreExists(QStringLiteral("VRN_SEM_SERVICE")) ||
            MakerPrograms::SemaphoreExists(QStringLiteral("VRN_SEM_SRV_MESSAGE")))
            ShowStatus(QStringLiteral("!!!!! Quittez tous les logiciels Orvan"));
    } catch (...) {
    }
    // 11. TempFolder, the user's own log folder, is set when the window is
    // built, so that the idle routine has it from the first line on.
    if (session_->TempFolder.isEmpty())
        session_->TempFolder = DefaultLogFolder();
    ui->JvSpecialProgress1->setValue(ui->JvSpecialProgress1->value() + 1);
    ui->JvSpecialProgress1->setValue(0);
    // 12.
    for (QStringList& preset : session_->IniPresets)
        preset = QStringList{QString()};
    // 13.
    const LaunchChoice choice = ParseLaunchWord(session_->LaunchArguments);
    if (!choice.MemoLine.isEmpty())
        appendMemo(ui->MainMemo, choice.MemoLine);
    session_->LaunchMode = choice.LaunchMode;
    session_->CentreCode = choice.CentreCode;
    session_->CentreIndex = choice.CentreIndex;
    if (!choice.IniFile.isEmpty()) {
        CTLIniCtrl1->SetIniFile(choice.IniFile);
        // The file is read away from the window's thread, which answers
        // meanwhile (a file at its bound takes a while); nothing else uses
        // the store until the reads have ended.
        std::array<QStringList, std::size(ConsoleSession::kPresetSections)> read;
        bool finished = false;
        const std::unique_ptr<QThread> reader(QThread::create([this, &read] {
            for (std::size_t i = 0; i < read.size(); ++i)
                read[i] = ReadIniSection(QString::fromLatin1(ConsoleSession::kPresetSections[i]));
            // The file as read goes here too, not on the window's thread.
            CTLIniCtrl1->ReleaseLastRead();
        }));
        connect(reader.get(), &QThread::finished, this, [&finished] { finished = true; });
        reader->start();
        (void)platform::PumpWait::wait(-1, [&finished] { return finished; });
        reader->wait();
        for (std::size_t i = 0; i < read.size(); ++i) {
            const QString section = QString::fromLatin1(ConsoleSession::kPresetSections[i]);
            LogIniSection(section, read[i]);
            session_->IniPresets[i] = read[i];
        }
        switch (CTLIniCtrl1->LastLoadStatus()) {
        case IniDocument::LoadStatus::TooLarge:
            LogDebug(
                QStringLiteral("!fichier INI ignoré, plus de %1 octets : ").arg(IniDocument::kMaxFileBytes) +
                CTLIniCtrl1->IniFilePath());
            break;
        case IniDocument::LoadStatus::Unreadable:
            LogDebug(QStringLiteral("!fichier INI illisible : ") + CTLIniCtrl1->IniFilePath());
            break;
        case IniDocument::LoadStatus::NotAFile:
            LogDebug(QStringLiteral("!fichier INI ignoré, pas un fichier ordinaire : ") +
                     CTLIniCtrl1->IniFilePath());
            break;
        case IniDocument::LoadStatus::Loaded:
        case IniDocument::LoadStatus::Missing:
            break;
        }
    }
    // 14.
    LogDebug(QStringLiteral("-init done."));
    ui->cbUSB->setEnabled(true);
    ui->cbCom->setEnabled(true);
    ui->cbIP->setEnabled(true);
    session_->StartupDone = true;
}

QStringList TfPrincipale::LoadIniSection(const QString& section)
{
    QStringList values = ReadIniSection(section);
    LogIniSection(section, values);
    return values;
}

QStringList TfPrincipale::ReadIniSection(const QString& section)
{
    if (!CTLIniCtrl1->SectionExists(section))
        return {};
    // The keys are read by their numbers, whatever the section's names are;
    // all of them from one reading of the file.
    const qsizetype count = CTLIniCtrl1->ReadSection(section).size();
    QStringList keys;
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        keys << QString::number(i);
    return CTLIniCtrl1->ReadStrings(section, keys, QString());
}

void TfPrincipale::LogIniSection(const QString& section, const QStringList& values)
{
    // A line for each of the first keys, one for the rest: a file of
    // thousands of keys gives a log that can still be read.
    const qsizetype count = values.size();
    const qsizetype logged = std::min(count, kIniLoggedKeys);
    for (qsizetype i = 0; i < logged; ++i)
        LogDebug(QLatin1Char('"') + section + QLatin1Char('#') + QString::number(i) +
                 QStringLiteral("\" : ") + values[i]);
    if (count > logged)
        LogDebug(QStringLiteral("\"%1#%2-%3\" : %4 valeurs non affichées (%5 au plus par section)")
                     .arg(section)
                     .arg(logged)
                     .arg(count - 1)
                     .arg(count - logged)
                     .arg(kIniLoggedKeys));
}

void TfPrincipale::PortArrival(int number)
{
    LogDebug(QStringLiteral("connexion unitmask:") + QString::number(number));
    ui->cbCom->setChecked(true);
}

void TfPrincipale::PortRemoval(int number)
{
    LogDebug(QStringLiteral("déconnexion unitmask:") + QString::number(number));
    if (!ui->cbCom->isChecked())
        return;
    ui->cbCom->setChecked(false);
    ShowDesktopAlert(QStringLiteral("Périphérique"),
                     QStringLiteral("déconnexion détectée, désactivation du com"), kRemovalAlertColour, 4, 0);
}

void TfPrincipale::TimerSRVTimer()
{
    TimerSRV.stop();
    TimerSRV.setInterval(kTimerSrvMs);
    bool active = false;
    try {
        active = MakerPrograms::SemaphoreExists(QStringLiteral("SEMMEZLO5")) ||
                 MakerPrograms::SemaphoreExists(QStringLiteral("VRN_SEM_SRV_MESSAGE"));
    } catch (...) {
        active = false;
    }
    QLabel* led = ui->JvLED6;
    // Most ticks change nothing: the LED is touched only when they do.
    if (led->property("active").toBool() != active || led->isHidden() == active) {
        led->setProperty("active", active);
        led->setVisible(active);
    }
    if (active && !LedBlink.isActive()) {
        led->setProperty("lit", true);
        led->setStyleSheet(QStringLiteral("color: #ff0000;"));
        LedBlink.start();
    } else if (!active) {
        LedBlink.stop();
    }
    TimerSRV.start();
}

void TfPrincipale::CloseMessageServer()
{
    if (!ui->cbSRV->isChecked())
        return;
    const bool closed =
        MakerPrograms::QuitProgramBySemaphore(QStringLiteral("MEZLO5"), QStringLiteral("SEMMEZLO5"), true) ||
        MakerPrograms::QuitProgramBySemaphore(QStringLiteral("Voredaz av uzudovez"),
                                              QStringLiteral("VRN_SEM_SRV_MESSAGE"), true);
    if (!closed)
        return;
    ShowStatus(QStringLiteral("srv actif -> kill"));
    LogDebug(QStringLiteral("srv actif -> kill"));
}

void TfPrincipale::FormResize()
{
    // The reader choice reaches down to 5 pixels above the main memo: the
    // column's gap is 5, and a group of fixed height (set when readers are
    // listed) takes what lies between its top and the memo's.
    if (auto* column = qobject_cast<QBoxLayout*>(ui->pReaders->layout()))
        column->setSpacing(5);
    const int height = ui->MainMemo->geometry().top() - ui->rgReader->geometry().top() - 5;
    if (ui->rgReader->minimumHeight() == ui->rgReader->maximumHeight() && height > 0)
        if (readersArea_)
            readersArea_->list().setReaderGroupHeight(height);
}

void TfPrincipale::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfPrincipale::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    if (runner_)
        runner_->setClosed();
    auto splash = std::make_unique<TSplashWindow>(QStringLiteral("Fermeture en cours, libération usb..."),
                                                  nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash->setObjectName(QStringLiteral("closingSplash"));
    splash->setAlignment(Qt::AlignCenter);
    splash->setMargin(20);
    splash->show();
    try {
        Timer1.stop();
        if (dm01_) {
            // Its connections write to the memos: they end before the window goes.
            dm01_->servers().SetTcpServerActive(false);
            dm01_->CloseComPort();
            if (dm01_->TcpConnected())
                dm01_->CloseTcp();
        }
        for (QStringList& preset : session_->IniPresets)
            preset.clear();
        // The module shows "Désactivation de l'usb" as it lets the USB go.
        if (dm01_)
            dm01_->usbListing().SetUsbActive(false);
        else
            ShowStatus(QStringLiteral("Désactivation de l'usb"));
        Delay(kCloseDelayMs);
        session_->ReplyQueue.clear();
    } catch (...) {
    }
}

void TfPrincipale::closeEvent(QCloseEvent* event)
{
    // Closed now, the update would leave the reader in its boot loader.
    if (firmwareArea_ && firmwareArea_->controller().updateRunning()) {
        LogDebug(QStringLiteral("-fermeture refusée: ") + firmware::UpdateRunningText());
        ShowStatus(firmware::UpdateRunningText());
        ShowDesktopAlert(QStringLiteral("*** Mise à jour du firmware ***"), firmware::UpdateRunningText(),
                         0x0000FF, 4, 0);
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
