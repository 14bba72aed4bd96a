// Main window: construction and the communication module's view of it.
#include "tfprincipale.h"

#include "cards_area.h"
#include "console_mediator.h"
#include "dispatch_host.h"
#include "firmware_area.h"
#include "module_area.h"
#include "readers_area.h"
#include "readertools_area.h"
#include "ui_tfprincipale.h"
#include "version_config_area.h"

#include "reader_discovery.h"
#include "reader_list_controller.h"

#include "cards/cards_controller.h"
#include "dialogs/lamp_user_led.h"
#include "firmware/firmware_controller.h"
#include "firmware/play_list_controller.h"
#include "link/tdm01.h"
#include "platform/dialog_prompter.h"
#include "platform/network_info.h"
#include "skin/skin_set.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>

void TfPrincipale::SkinSet1FormSkin(skin::TSkinSet*, const QString& className, bool& doSkin)
{
    if (className == QLatin1String("TSplashWindow") || className == QLatin1String("TJvSplashWindow"))
        doSkin = false;
}

TfPrincipale::TfPrincipale(QWidget* parent, std::shared_ptr<ConsoleSession> session)
    : QMainWindow(parent), session_(session ? std::move(session) : std::make_shared<ConsoleSession>()),
      ui(std::make_unique<Ui::TfPrincipale>())
{
    ui->setupUi(this);
    Q_INIT_RESOURCE(skin_resources);
    SkinSet1 = skin::CreateSkinSet1(this, skin::StoredSkinFile());
    SkinSet1->OnFormSkin = &TfPrincipale::SkinSet1FormSkin;
    dialogs::SetPlayListLampLook(*ui->btnLoadPL, platform::gdi::clLime);
    dialogs::SetPlayListLampLook(*ui->btnSavePL, platform::gdi::clRed);
    tick_.start();
    ownPrompter_ =
        std::make_unique<platform::DialogPrompter>(this, [this](const platform::AppSettings::Note& n) {
            LogDebug(n.log);
            ShowStatus(n.status);
        });
    Prompter = ownPrompter_.get();
    session_->TempFolder = DefaultLogFolder();
    session_->LogFileName = NewLogFileName(QTime::currentTime());
    setIndicator(Tdm01::Indicator::IpLink, false, QString());
    setIndicator(Tdm01::Indicator::SerialLink, false, ui->JvLED5->toolTip());
    session_->ReaderType = 0; // as the window is created
    setupTransport();
    if (!Network)
        Network = std::make_shared<platform::SystemNetworkInfo>();
    connect(ui->Button8, &QPushButton::clicked, this, &TfPrincipale::Button8Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TfPrincipale::Button7Click);

    // The idle routine runs once the event queue has been emptied after
    // something happened (no polling).
    // A zero timer, not a posted call: starting it does not wake the loop.
    auto* idleRun = new QTimer(this);
    idleRun->setSingleShot(true);
    connect(idleRun, &QTimer::timeout, this, [this] {
        idleQueued_ = false;
        idlePending_ = false;
        idleTasks();
    });
    if (auto* d = QAbstractEventDispatcher::instance(QThread::currentThread()))
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this, idleRun] {
            if (!idlePending_ || idleQueued_)
                return;
            idleQueued_ = true;
            idleRun->start(0);
        });
}

TfPrincipale::~TfPrincipale()
{
    // The session may outlive the window and its firmware group.
    session_->setScriptPosition(nullptr);
    // Replies go nowhere once the areas go.
    detach();
    // The module outlives the window: nothing of it may call back in here.
    if (dm01_) {
        dm01_->rescan().stopRescan();
        disconnect(dm01_, nullptr, this, nullptr);
    }
}

bool TfPrincipale::option(Option option) const
{
    switch (option) {
    case Option::LogDev1:
        return ui->cbLogDev1->isChecked();
    case Option::LogDev2:
        return ui->cbLogDev2->isChecked();
    case Option::LogInOut:
        return ui->cbLogInOut->isChecked();
    case Option::ResynchroAuto:
        return ui->cbSynchro->isChecked();
    case Option::Pings:
        return ui->cbPing->isChecked();
    case Option::Usbs:
        return ui->cbUSB->isChecked();
    }
    return false;
}

void TfPrincipale::setIndicator(Tdm01::Indicator indicator, bool on, const QString& hint)
{
    QLabel* led = indicator == Tdm01::Indicator::IpLink ? ui->JvLED4 : ui->JvLED5;
    setLamp(led, on);
    led->setToolTip(hint);
}

void TfPrincipale::setLamp(QWidget* lamp, bool on)
{
    ShowLamp(lamp, on);
}

void TfPrincipale::resetConfigView()
{
    if (versionConfigArea_)
        versionConfigArea_->controller().ResetConfigView();
}

void TfPrincipale::setVersionText(const QString& text)
{
    if (versionConfigArea_)
        versionConfigArea_->controller().SetReaderVersion(text, false);
}

int TfPrincipale::readerNumber() const
{
    return ui->eNumLect->value();
}

void TfPrincipale::setReaderNumber(int number)
{
    ui->eNumLect->setValue(number);
}

void TfPrincipale::replyQueued()
{
    // The runner queued it (it knows whether a command waits for it).
    scheduleIdle();
}

void TfPrincipale::usbListingStarted()
{
    resetConfigView();
    ui->UsbListBox1->clear();
}

void TfPrincipale::usbDevicesListed(const QStringList& items, int readerIndex)
{
    // The reader number is kept for the update script.
    if (!scriptRunning())
        setReaderNumber(0);
    ui->UsbListBox1->addItems(items);
    if (readerIndex >= 0 && option(Option::Usbs))
        ui->UsbListBox1->setCurrentRow(readerIndex);
}

void TfPrincipale::usbReaderMissing()
{
    if (scriptRunning()) {
        LogDebug(QStringLiteral("pas de lecteur Orvan"));
        return;
    }
    if (readersArea_)
        readersArea_->list().RemoveUsbReaders();
    ShowStatus(QStringLiteral("->pas de lecteur Orvan détecté"));
}

void TfPrincipale::usbListingEnded()
{
    // The update script watches for its reader coming back.
    if (scriptRunning())
        dm01_->rescan().startRescan();
}

void TfPrincipale::bindModule(Tdm01* module)
{
    if (dm01_)
        disconnect(dm01_, nullptr, this, nullptr);
    dm01_ = module;
    if (module) {
        // eNumLect follows the reader that replied, unless an update is prepared.
        connect(module, &Tdm01::replyReaderNumber, this, [this](int number) {
            if (readerNumber() != number && !firmwareFileChosen())
                setReaderNumber(number);
        });
        // Direct connections: each runs where the module tells it.
        connect(module, &Tdm01::replyQueued, this, &TfPrincipale::replyQueued);
        connect(module, &Tdm01::linkStateChanged, this, &TfPrincipale::setIndicator);
        connect(&module->resynchronisation(), &Resynchronisation::resynchronisationDue, this,
                &TfPrincipale::resynchroniseWhenFree);
        connect(&module->servers(), &ReaderServers::serverReaderConnected, this,
                &TfPrincipale::greetServerReader);
        // A reader that connects is greeted outside any command's wait and
        // once an update is over: its greeting takes no other command's
        // reply, and no command of the update's reader.
        module->servers().setGreetingHeld(
            [this] { return (runner_ && runner_->busy()) || session_->UpdateRunning(); });
        connect(&module->usbListing(), &UsbListing::usbListingStarted, this,
                &TfPrincipale::usbListingStarted);
        connect(&module->usbListing(), &UsbListing::usbReaderFound, this, &TfPrincipale::setVersionText);
        connect(&module->usbListing(), &UsbListing::usbDevicesListed, this, &TfPrincipale::usbDevicesListed);
        connect(&module->usbListing(), &UsbListing::usbReaderMissing, this, &TfPrincipale::usbReaderMissing);
        connect(&module->usbListing(), &UsbListing::usbListingEnded, this, &TfPrincipale::usbListingEnded);
    }
}

void TfPrincipale::greetServerReader()
{
    // Its reply is awaited on its connection while the console goes on.
    if (runner_ && !closed_ && dm01_)
        runner_->greetServerReader(dm01_->servers().ServerContext(), ui->jvComTimeOut->value());
}

void TfPrincipale::resynchroniseWhenFree()
{
    // The timer fires once: a command in flight would make the
    // synchronisation do nothing, so it runs once the command has ended.
    if (runner_ && runner_->busy()) {
        resynchronisationDue_ = true;
        return;
    }
    Synchronise(readerNumber());
}

void TfPrincipale::runDueResynchronisation()
{
    if (!resynchronisationDue_ || !runner_ || runner_->busy())
        return;
    resynchronisationDue_ = false;
    if (option(Option::ResynchroAuto))
        Synchronise(readerNumber());
}

void TfPrincipale::longRunStarted()
{
    session_->LogFileName = NewLogFileName(QTime::currentTime());
    SkinSet1->setActive(false);
}

bool TfPrincipale::firmwareFileChosen() const
{
    return firmwareArea_ && firmwareArea_->fileChosen();
}
