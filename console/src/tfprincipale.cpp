// Main window: construction and the communication module's view of it.
#include "tfprincipale.h"

#include "module_area.h"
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
#include "skin/skin_set.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>

void TfPrincipale::SkinSet1FormSkin(skin::TSkinSet*, const QString& className, bool& doSkin)
{
    if (className == QLatin1String("TSplashWindow") || className == QLatin1String("TJvSplashWindow"))
        doSkin = false;
}

TfPrincipale::TfPrincipale(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TfPrincipale>())
{
    ui->setupUi(this);
    Q_INIT_RESOURCE(skin_resources);
    SkinSet1 = skin::CreateSkinSet1(this, skin::StoredSkinFile());
    SkinSet1->OnFormSkin = &TfPrincipale::SkinSet1FormSkin;
    dialogs::SetPlayListLampLook(*ui->btnLoadPL, platform::gdi::clLime);
    dialogs::SetPlayListLampLook(*ui->btnSavePL, platform::gdi::clRed);
    tick_.start();
    ownPrompter_ = std::make_unique<platform::DialogPrompter>(this);
    Prompter = ownPrompter_.get();
    TempFolder = DefaultLogFolder();
    LogFileName = NewLogFileName(QTime::currentTime());
    setIndicator(Indicator::IpLink, false, QString());
    setIndicator(Indicator::SerialLink, false, ui->JvLED5->toolTip());
    ReaderType = 0; // as the window is created
    setupTransport();
    setupReaders();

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
    // The module outlives the window: nothing of it may call back in here.
    if (dm01_) {
        dm01_->stopRescan();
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

void TfPrincipale::setIndicator(Indicator indicator, bool on, const QString& hint)
{
    QLabel* led = indicator == Indicator::IpLink ? ui->JvLED4 : ui->JvLED5;
    setLamp(led, on);
    led->setToolTip(hint);
}

void TfPrincipale::setLamp(QWidget* lamp, bool on)
{
    ShowLamp(lamp, on);
}

int TfPrincipale::readerNumber() const
{
    return ui->eNumLect->value();
}

void TfPrincipale::setReaderNumber(int number)
{
    ui->eNumLect->setValue(number);
}

void TfPrincipale::queueReply(const QByteArray& reply)
{
    ReplyQueue.append(reply);
    scheduleIdle();
}

void TfPrincipale::clearUsbList()
{
    ui->UsbListBox1->clear();
}

int TfPrincipale::addUsbItem(const QString& text)
{
    ui->UsbListBox1->addItem(text);
    return ui->UsbListBox1->count() - 1;
}

void TfPrincipale::selectUsbItem(int index)
{
    ui->UsbListBox1->setCurrentRow(index);
}

void TfPrincipale::removeUsbReaders()
{
    if (readerList_)
        readerList_->RemoveUsbReaders();
}

void TfPrincipale::synchronise(int reader)
{
    Synchronise(reader);
}

void TfPrincipale::setModule(Tdm01* module)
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
    }
    dispatchHost_ = module ? std::make_unique<DispatchHost>(*this, *module) : nullptr;
    versionConfig_.reset();
    discovery_.reset();
    readerList_.reset();
    cards_.reset();
    firmwareArea_.reset();
    playList_.reset();
    moduleArea_.reset();
    readerTools_.reset();
    runner_.reset();
    if (module) {
        setupRunner();
        setupReaderAreas();
    }
}

void TfPrincipale::greetServerReader()
{
    (void)SendTcpServerCommand(QStringLiteral("01"), QStringLiteral("FD"), QStringLiteral("E0"),
                               QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"), true);
}
