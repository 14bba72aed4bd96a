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

ReaderActionsMenu::ReaderActionsMenu(const Controls& controls, actions::ConsoleActions& actions,
                                     platform::Prompter& prompter, QObject* parent)
    : QObject(parent), c_(controls), actions_(actions), prompter_(prompter),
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

void ReaderActionsMenu::presetThenWrite(actions::ReaderPreset preset)
{
    actions_.applyPreset(preset);
    pause_(kSettlePauseMs);
    if (!actions_.writeConfiguration())
        notAvailable();
}

void ReaderActionsMenu::Cfglecteurpuce1Click()
{
    presetThenWrite(actions::ReaderPreset::Chip);
}

void ReaderActionsMenu::Cfglecteurtsp1Click()
{
    presetThenWrite(actions::ReaderPreset::Tsp);
}

void ReaderActionsMenu::Cfglecteurcran1Click()
{
    presetThenWrite(actions::ReaderPreset::Screen);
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
    actions_.readWriteTest();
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
    actions_.synchroniseReader();
}

void ReaderActionsMenu::Button11Click()
{
    c_.eNumLect->setValue(kAntennaNumber);
    actions_.synchroniseReader();
}

} // namespace readertools
