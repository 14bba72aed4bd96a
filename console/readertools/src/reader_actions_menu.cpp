/*
 * Wires the reader actions menu, which opens from the special button, and the two synchronise
 * buttons to ConsoleActions. Each trigger is wrapped by actions::UserCommand. The three
 * configuration items apply a reader preset, pause, then write the configuration. The two
 * read/write items prepare the cards page and start a read/write test. The synchronise buttons put
 * a reader number in eNumLect before synchronising. pause_ is a stored function that waits through
 * PumpWait by default.
 */
#include "readertools/reader_actions_menu.h"

#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include "ui_cards_page.h"
#include "ui_main_window.h"
#include "ui_readers_panel.h"

namespace readertools
{

namespace
{

// The pause, in milliseconds, between changing the pages or the preset and the action that
// follows.
constexpr int kSettlePauseMs = 100;
// The value Button6 puts in eNumLect before synchronising.
constexpr int kReaderNumber = 1;
// The value Button11 puts in eNumLect before synchronising.
constexpr int kAntennaNumber = 129;

} // namespace

ReaderActionsMenu::ReaderActionsMenu(const Pages& pages, actions::ConsoleActions& actions,
                                     platform::Prompter& prompter, QObject* parent)
    : QObject(parent), pages_(pages), actions_(actions), prompter_(prompter),
      pause_([](int ms) { (void)platform::PumpWait::wait(ms); })
{
    // The menu is attached to btnSpecial, so clicking the button opens these actions.
    pages_.readers.btnSpecial->setMenu(pages_.frame.pmReaderActions);
    // Each sends to the reader: refused while a firmware update runs.
    const auto command = [this](const char* what, void (ReaderActionsMenu::*handler)()) {
        return actions::UserCommand(&actions_, what, this, handler);
    };
    connect(pages_.frame.Cfglecteurpuce1, &QAction::triggered, this,
            command("Cfg lecteur puce", &ReaderActionsMenu::Cfglecteurpuce1Click));
    connect(pages_.frame.Cfglecteurtsp1, &QAction::triggered, this,
            command("Cfg lecteur tsp", &ReaderActionsMenu::Cfglecteurtsp1Click));
    connect(pages_.frame.Cfglecteurcran1, &QAction::triggered, this,
            command("Cfg lecteur écran", &ReaderActionsMenu::Cfglecteurcran1Click));
    connect(pages_.frame.N10readwrite1, &QAction::triggered, this,
            command("10 read/write", &ReaderActionsMenu::N10readwrite1Click));
    connect(pages_.frame.N50readwrite1, &QAction::triggered, this,
            command("50 read/write", &ReaderActionsMenu::N50readwrite1Click));
    connect(pages_.readers.Button6, &QPushButton::clicked, this,
            command("synchro lecteur", &ReaderActionsMenu::Button6Click));
    connect(pages_.readers.Button11, &QPushButton::clicked, this,
            command("synchro antenne", &ReaderActionsMenu::Button11Click));
}

void ReaderActionsMenu::notAvailable()
{
    prompter_.message(QStringLiteral("Erreur"), QStringLiteral("non disponible"),
                      platform::Prompter::Icon::Error);
}

// The steps run in order: the preset is applied, then a settle pause, then the write. When
// writeConfiguration returns false, the "non disponible" error is shown.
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
    // Nothing happens when the rgReader group holds no buttons.
    if (pages_.readers.rgReader->findChildren<QAbstractButton*>().isEmpty())
        return;
    // A "tag" property of 1 on bTestRW refuses the test with the "non disponible" message.
    if (pages_.cards.bTestRW->property("tag").toInt() == 1) {
        notAvailable();
        return;
    }
    // The pair count goes into eNBRW and the page control switches to index 1, both before the
    // pause and the test.
    pages_.cards.eNBRW->setValue(pairs);
    pages_.frame.JvPageControl1->setCurrentIndex(1);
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
    // synchroniseReader takes no number, so the number is placed in eNumLect first.
    pages_.readers.eNumLect->setValue(kReaderNumber);
    actions_.synchroniseReader();
}

void ReaderActionsMenu::Button11Click()
{
    pages_.readers.eNumLect->setValue(kAntennaNumber);
    actions_.synchroniseReader();
}

} // namespace readertools
