#include "readertools/reader_actions_menu.h"

#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace readertools
{

namespace
{

constexpr int kSettlePauseMs = 100;
constexpr int kReaderNumber = 1;
constexpr int kAntennaNumber = 129;

} // namespace

ReaderActionsMenu::ReaderActionsMenu(const Controls& controls, platform::Prompter& prompter, QObject* parent)
    : QObject(parent), c_(controls), prompter_(prompter),
      pause_([](int ms) { (void)platform::PumpWait::wait(ms); })
{
    c_.btnSpecial->setMenu(c_.pmReaderActions);
    connect(c_.Cfglecteurpuce1, &QAction::triggered, this, &ReaderActionsMenu::Cfglecteurpuce1Click);
    connect(c_.Cfglecteurtsp1, &QAction::triggered, this, &ReaderActionsMenu::Cfglecteurtsp1Click);
    connect(c_.Cfglecteurcran1, &QAction::triggered, this, &ReaderActionsMenu::Cfglecteurcran1Click);
    connect(c_.N10readwrite1, &QAction::triggered, this, &ReaderActionsMenu::N10readwrite1Click);
    connect(c_.N50readwrite1, &QAction::triggered, this, &ReaderActionsMenu::N50readwrite1Click);
    connect(c_.Button6, &QPushButton::clicked, this, &ReaderActionsMenu::Button6Click);
    connect(c_.Button11, &QPushButton::clicked, this, &ReaderActionsMenu::Button11Click);
}

void ReaderActionsMenu::notAvailable()
{
    prompter_.message(QStringLiteral("Erreur"), QStringLiteral("non disponible"),
                      platform::Prompter::Icon::Error);
}

void ReaderActionsMenu::presetThenWrite(QAbstractButton* preset)
{
    preset->click();
    pause_(kSettlePauseMs);
    if (c_.bWriteCfg->isEnabled())
        c_.bWriteCfg->click();
    else
        notAvailable();
}

void ReaderActionsMenu::Cfglecteurpuce1Click()
{
    presetThenWrite(c_.btnLectSHT);
}

void ReaderActionsMenu::Cfglecteurtsp1Click()
{
    presetThenWrite(c_.btnLectTSP);
}

void ReaderActionsMenu::Cfglecteurcran1Click()
{
    presetThenWrite(c_.btnLectEcran);
}

void ReaderActionsMenu::readWriteTest(int pairs)
{
    if (c_.rgReader->findChildren<QAbstractButton*>().isEmpty())
        return;
    if (c_.bTestRW->property("tag").toInt() == 1) {
        notAvailable();
        return;
    }
    c_.eNBRW->setValue(pairs);
    c_.JvPageControl1->setCurrentIndex(1);
    pause_(kSettlePauseMs);
    c_.bTestRW->click();
}

void ReaderActionsMenu::N10readwrite1Click()
{
    readWriteTest(10);
}

void ReaderActionsMenu::N50readwrite1Click()
{
    readWriteTest(50);
}

void ReaderActionsMenu::Button6Click()
{
    c_.eNumLect->setValue(kReaderNumber);
    c_.bSynchro->click();
}

void ReaderActionsMenu::Button11Click()
{
    c_.eNumLect->setValue(kAntennaNumber);
    c_.bSynchro->click();
}

} // namespace readertools
