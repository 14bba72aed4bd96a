#pragma once

#include "actions/console_actions.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace platform
{
class Prompter;
}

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
    struct Controls {
        QPushButton* btnSpecial = nullptr;
        QMenu* pmReaderActions = nullptr;
        QAction* Cfglecteurpuce1 = nullptr;
        QAction* Cfglecteurtsp1 = nullptr;
        QAction* Cfglecteurcran1 = nullptr;
        QAction* N10readwrite1 = nullptr;
        QAction* N50readwrite1 = nullptr;
        // The read/write test: its count, its button (tag 1 while running) and
        // the main page whose second tab holds it.
        QSpinBox* eNBRW = nullptr;
        QAbstractButton* bTestRW = nullptr;
        QTabWidget* JvPageControl1 = nullptr;
        QGroupBox* rgReader = nullptr; // the reader list: one radio button a reader
        QPushButton* Button6 = nullptr;
        QPushButton* Button11 = nullptr;
        QSpinBox* eNumLect = nullptr;
    };
    using Pause = std::function<void(int ms)>;

    ReaderActionsMenu(const Controls& controls, actions::ConsoleActions& actions,
                      platform::Prompter& prompter, QObject* parent = nullptr);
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

    Controls c_;
    actions::ConsoleActions& actions_;
    platform::Prompter& prompter_;
    Pause pause_;
};

} // namespace readertools
