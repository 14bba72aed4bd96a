#include "readers_area.h"

#include "area_context.h"
#include "console_mediator.h"
#include "message_server.h"
#include "reader_discovery.h"
#include "reader_list_controller.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "platform/network_info.h"
#include "runner/command_runner.h"
#include "session/console_session.h"
#include "versionconfig/version_config_controller.h"

class ReadersArea::Side final : public ReaderAreaHost
{
public:
    Side(const AreaContext& context, MessageServer& messageServer, const ReadersArea& area)
        : forms_(context.forms), session_(context.session), runner_(context.runner),
          actions_(context.actions), network_(context.network), messageServer_(messageServer), area_(area)
    {
    }

    [[nodiscard]] bool busy() const override
    {
        return session_.operationRunning() || (area_.discovery_ && area_.discovery_->detecting()) ||
               runner_.busy();
    }
    [[nodiscard]] bool closing() const override { return runner_.closed(); }
    void closeMessageServer() override { messageServer_.closeMessageServer(); }
    void presetLampsOff() override
    {
        for (QLabel* lamp : {forms_.JvLED1, forms_.JvLED2, forms_.JvLED3})
            ShowLamp(lamp, false);
    }
    void frameTextToFields(const QString& text) override { actions_.frameTextToFields(text); }
    [[nodiscard]] platform::NetworkInfo& network() override { return *network_; }
    [[nodiscard]] TScriptState scriptState() const override { return session_.ScriptState(); }
    [[nodiscard]] TScriptStep scriptStep() const override { return session_.ScriptStep(); }

private:
    Ui::TfPrincipale& forms_;
    ConsoleSession& session_;
    CommandRunner& runner_;
    ConsoleMediator& actions_;
    const std::shared_ptr<platform::NetworkInfo>& network_; // the window's, as it is when asked
    MessageServer& messageServer_;
    const ReadersArea& area_;
};

ReadersArea::ReadersArea(const AreaContext& context, MessageServer& messageServer)
    : side_(std::make_unique<Side>(context, messageServer, *this)),
      prompter_(std::make_unique<WindowPrompter>(context.prompter))
{
    Ui::TfPrincipale& ui = context.forms;
    ConsoleSession& session = context.session;

    ReaderListController::Controls l;
    l.owner = context.window;
    l.rgReader = ui.rgReader;
    l.pmReader = ui.pmReader;
    l.actModifier = ui.actModifier;
    l.actAjouter = ui.actAjouter;
    l.JvLED4 = ui.JvLED4;
    l.lblLectIP = ui.lblLectIP;
    l.JvLED5 = ui.JvLED5;
    l.lblLectCOM = ui.lblLectCOM;
    l.JvLED6 = ui.JvLED6;
    l.cbUSB = ui.cbUSB;
    l.cbCom = ui.cbCom;
    l.cbIP = ui.cbIP;
    l.cbMini = ui.cbMini;
    l.cbFMI = ui.cbFMI;
    l.cbSynchro = ui.cbSynchro;
    l.eAddrIpLect = ui.eAddrIpLect;
    l.jvComTimeOut = ui.jvComTimeOut;
    l.bDetect = ui.bDetect;
    l.MainMemo = ui.MainMemo;
    l.JvPageControl1 = ui.JvPageControl1;
    l.lblAdvanced = ui.lblAdvanced;
    l.readerButtons = {ui.bVersion,  ui.bVersion2, ui.bSynchro,  ui.btnLEDs,
                       ui.bFirmware, ui.bWriteCfg, ui.bWriteCfg2};
    l.btnSpecial = ui.btnSpecial;
    l.bNum = ui.bNum;
    list_ = std::make_unique<ReaderListController>(
        l, ReaderListController::State{session.Readers, session.CurrentReader, session.SerialPorts, session},
        context.runner, context.port, context.module, *side_, prompter_.get());

    ReaderDiscovery::Controls d;
    d.owner = context.window;
    d.cbUSB = ui.cbUSB;
    d.cbCom = ui.cbCom;
    d.cbIP = ui.cbIP;
    d.cbDetectFMI = ui.cbDetectFMI;
    d.cbBroadcast = ui.cbBroadcast;
    d.cbMini = ui.cbMini;
    d.cbFMI = ui.cbFMI;
    d.bDetect = ui.bDetect;
    d.bRefreshUSB = ui.bRefreshUSB;
    d.bProgXport = ui.bProgXport;
    d.actListage = ui.actListage;
    d.eAddrIpLect = ui.eAddrIpLect;
    d.eIPfixe = ui.eIPfixe;
    d.eMac = ui.eMac;
    d.lbMacs = ui.lbMacs;
    d.jvUDPTimeOut = ui.jvUDPTimeOut;
    discovery_ = std::make_unique<ReaderDiscovery>(
        d,
        ReaderDiscovery::State{session.Readers, session.CurrentReader, session.SerialPorts, session.Adjust},
        *list_, context.runner, context.port, context.module, *side_, prompter_.get());

    context.actions.areas.readerList = list_.get();
    context.actions.areas.discovery = discovery_.get();
    list_->setConsoleActions(&context.actions);
}

ReadersArea::~ReadersArea() = default;
