// The cards area: its controller given the cards page's widgets, and what it
// tells routed to the window's port, its main memo and the mediator.
#include "cards_area.h"

#include "area_context.h"
#include "console_mediator.h"
#include "main_memo_lines.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "cards/cards_controller.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"

namespace
{

cards::CardsController::Widgets CardsWidgets(Ui::TfPrincipale& ui)
{
    cards::CardsController::Widgets c;
    c.eCentre = ui.eCentre;
    c.eIndice = ui.eIndice;
    c.eAcces = ui.eAcces;
    c.eDateAcces = ui.eDateAcces;
    c.eSeances = ui.eSeances;
    c.eNom = ui.eNom;
    c.ePrenom = ui.ePrenom;
    c.ePoints = ui.ePoints;
    c.Label13 = ui.Label13;
    c.Label16 = ui.Label16;
    c.bReadCard = ui.bReadCard;
    c.bWriteCard = ui.bWriteCard;
    c.bCartePres = ui.bCartePres;
    c.eCCNumLectr = ui.eCCNumLectr;
    c.rgCCAppli = ui.rgCCAppli;
    c.eCCVerMapp = ui.eCCVerMapp;
    c.rgCCType = ui.rgCCType;
    c.eCCVerCard = ui.eCCVerCard;
    c.cbxgCCConfig = ui.cbxgCCConfig;
    c.eCCLibAuto = ui.eCCLibAuto;
    c.bCarteConfig = ui.bCarteConfig;
    c.bAffGrille = ui.bAffGrille;
    c.bDoucheAdm = ui.bDoucheAdm;
    c.bPlacardAdm = ui.bPlacardAdm;
    c.bArmoireAdm = ui.bArmoireAdm;
    c.btnEncoder = ui.btnEncoder;
    c.btnRestEncod = ui.btnRestEncod;
    c.Label31 = ui.Label31;
    c.Button10 = ui.Button10;
    c.bRAZMF = ui.bRAZMF;
    c.cbCorrPts = ui.cbCorrPts;
    c.cbCardId = ui.cbCardId;
    c.cbCasier = ui.cbCasier;
    c.cbChkInd = ui.cbChkInd;
    c.cbBip = ui.cbBip;
    c.cbSynchro = ui.cbSynchro;
    c.cbVersionAuto = ui.cbVersionAuto;
    c.rgGache = ui.rgGache;
    c.JvSpinGache = ui.JvSpinGache;
    c.rgGacheMul = ui.rgGacheMul;
    c.tsCarte = ui.tsCarte;
    c.GroupBox7 = ui.GroupBox7;
    c.JvSpecialProgress1 = ui.JvSpecialProgress1;
    c.JvSpecialProgress2 = ui.JvSpecialProgress2;
    c.RAZCasier1 = ui.RAZCasier1;
    c.RF1 = ui.RF1;
    c.RazCentres1 = ui.RazCentres1;
    return c;
}

} // namespace

CardsArea::CardsArea(const AreaContext& context, MainMemoLines& mainMemo)
    : prompter_(std::make_unique<WindowPrompter>(context.prompter)),
      controller_(std::make_unique<cards::CardsController>(CardsWidgets(context.forms), context.runner,
                                                           prompter_.get(), SessionKey(), &context.actions))
{
    cards::CardsController* c = controller_.get();
    WindowPort& port = context.port;
    ConsoleMediator& actions = context.actions;
    QObject::connect(c, &cards::CardsController::debugLine, c,
                     [&port](const QString& t) { port.logDebug(t); });
    QObject::connect(c, &cards::CardsController::statusLine, c,
                     [&port](const QString& t) { port.showStatus(t); });
    QObject::connect(c, &cards::CardsController::mainMemoLine, c,
                     [&mainMemo](const QString& t) { mainMemo.appendMainMemoLine(t); });
    QObject::connect(c, &cards::CardsController::desktopAlert, c, [&port](const pages::DesktopAlert& a) {
        port.showDesktopAlert(a.header, a.text, a.colour, a.seconds, a.position);
    });
    // "ok+aff" and "nok+aff": the screen message with its text and background.
    QObject::connect(c, &cards::CardsController::screenMessageRequested, c,
                     [&actions](const QString& text, int backgroundItem) {
                         actions.showCardMessage(text, backgroundItem);
                     });
    QObject::connect(c, &cards::CardsController::playListRequested, c, [&actions] { actions.runPlayList(); });
}

CardsArea::~CardsArea() = default;
