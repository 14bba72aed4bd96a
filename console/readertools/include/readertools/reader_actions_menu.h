#pragma once

#include "actions/console_actions.h"

#include <QObject>

#include <functional>

namespace platform
{
class Prompter;
}

namespace Ui
{
class CardsPage;
class MainWindowFrame;
class ReadersPanel;
} // namespace Ui

namespace readertools
{

// The reader actions menu pmReaderActions (the drop-down of btnSpecial) and
// the buttons "L" and "A" beside eNumLect. Items start the operations of
// other areas through the console's actions; "Version", "reboot" and "bootloader" are the
// window's own actions; "RAZ Centres", "RAZ Casier", "infos RF" and "IP Config
// (Q7)" are taken by the cards and module areas.
class ReaderActionsMenu : public QObject
{
    Q_OBJECT
public:
    // frame: the menu, its items and JvPageControl1, whose second tab holds
    // the read/write test; readers: btnSpecial, "L", "A", eNumLect and the
    // reader list rgReader; cards: the read/write test's count and button.
    struct Pages {
        Ui::MainWindowFrame& frame;
        Ui::ReadersPanel& readers;
        Ui::CardsPage& cards;
    };
    using Pause = std::function<void(int ms)>;

    ReaderActionsMenu(const Pages& pages, actions::ConsoleActions& actions, platform::Prompter& prompter,
                      QObject* parent = nullptr);
    void setPause(Pause pause) { pause_ = std::move(pause); }

public slots:
    void Cfglecteurpuce1Click();
    void Cfglecteurtsp1Click();
    void Cfglecteurcran1Click();
    void N10readwrite1Click();
    void N50readwrite1Click();
    void Button6Click();
    void Button11Click();

private:
    void presetThenWrite(actions::ReaderPreset preset);
    void readWriteTest(int pairs);
    void notAvailable();

    Pages pages_;
    actions::ConsoleActions& actions_;
    platform::Prompter& prompter_;
    Pause pause_;
};

} // namespace readertools
