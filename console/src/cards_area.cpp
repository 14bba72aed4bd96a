// The cards area of the window: the tab "Carte Client/Admin", the encoding
// panel of "Config2", the card items of the reader menu and the card events
// the dispatcher hands on, all run by the cards controller.
#include "console_mediator.h"
#include "reader_list_controller.h"
#include "readertools_area.h"
#include "tfprincipale.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "cards/cards_controller.h"
#include "firmware/play_list_controller.h"

#include "link/tdm01.h"

void TfPrincipale::setupCards()
{
    cards::CardsController::Widgets c;
    c.eCentre = ui->eCentre;
    c.eIndice = ui->eIndice;
    c.eAcces = ui->eAcces;
    c.eDateAcces = ui->eDateAcces;
    c.eSeances = ui->eSeances;
    c.eNom = ui->eNom;
    c.ePrenom = ui->ePrenom;
    c.ePoints = ui->ePoints;
    c.Label13 = ui->Label13;
    c.Label16 = ui->Label16;
    c.bReadCard = ui->bReadCard;
    c.bWriteCard = ui->bWriteCard;
    c.bCartePres = ui->bCartePres;
    c.eCCNumLectr = ui->eCCNumLectr;
    c.rgCCAppli = ui->rgCCAppli;
    c.eCCVerMapp = ui->eCCVerMapp;
    c.rgCCType = ui->rgCCType;
    c.eCCVerCard = ui->eCCVerCard;
    c.cbxgCCConfig = ui->cbxgCCConfig;
    c.eCCLibAuto = ui->eCCLibAuto;
    c.bCarteConfig = ui->bCarteConfig;
    c.bAffGrille = ui->bAffGrille;
    c.bDoucheAdm = ui->bDoucheAdm;
    c.bPlacardAdm = ui->bPlacardAdm;
    c.bArmoireAdm = ui->bArmoireAdm;
    c.btnEncoder = ui->btnEncoder;
    c.btnRestEncod = ui->btnRestEncod;
    c.Label31 = ui->Label31;
    c.Button10 = ui->Button10;
    c.bRAZMF = ui->bRAZMF;
    c.cbCorrPts = ui->cbCorrPts;
    c.cbCardId = ui->cbCardId;
    c.cbCasier = ui->cbCasier;
    c.cbChkInd = ui->cbChkInd;
    c.cbBip = ui->cbBip;
    c.cbSynchro = ui->cbSynchro;
    c.cbVersionAuto = ui->cbVersionAuto;
    c.rgGache = ui->rgGache;
    c.JvSpinGache = ui->JvSpinGache;
    c.rgGacheMul = ui->rgGacheMul;
    c.tsCarte = ui->tsCarte;
    c.GroupBox7 = ui->GroupBox7;
    c.JvSpecialProgress1 = ui->JvSpecialProgress1;
    c.JvSpecialProgress2 = ui->JvSpecialProgress2;
    c.RAZCasier1 = ui->RAZCasier1;
    c.RF1 = ui->RF1;
    c.RazCentres1 = ui->RazCentres1;

    if (!cardsPrompter_)
        cardsPrompter_ = std::make_unique<WindowPrompter>(Prompter);
    cards_ = std::make_unique<cards::CardsController>(c, *runner_, cardsPrompter_.get(), SessionKey(),
                                                      mediator_.get());
    connect(cards_.get(), &cards::CardsController::debugLine, this,
            [this](const QString& t) { LogDebug(t); });
    connect(cards_.get(), &cards::CardsController::statusLine, this, &TfPrincipale::ShowStatus);
    connect(cards_.get(), &cards::CardsController::mainMemoLine, this, [this](const QString& t) {
        appendMemo(ui->MainMemo, CapLine(t));
        scheduleIdle();
    });
    connect(cards_.get(), &cards::CardsController::desktopAlert, this, [this](const pages::DesktopAlert& a) {
        ShowDesktopAlert(a.header, a.text, a.colour, a.seconds, a.position);
    });
    // "ok+aff" and "nok+aff": the screen message with its text and background.
    connect(cards_.get(), &cards::CardsController::screenMessageRequested, this,
            [this](const QString& text, int backgroundItem) {
                readerTools_->screen->showCardMessage(text, backgroundItem);
            });
    connect(cards_.get(), &cards::CardsController::playListRequested, this,
            [this] { playList_->btnCmdPlayListClick(); });
}
