#pragma once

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
// other areas by their buttons; "Version", "reboot" and "bootloader" are the
// window's own actions and are left to it.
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
        QAction* RazCentres1 = nullptr;
        QAction* N10readwrite1 = nullptr;
        QAction* N50readwrite1 = nullptr;
        QAction* RAZCasier1 = nullptr;
        QAction* RF1 = nullptr;
        QAction* IPFixe1 = nullptr;
        // Preset buttons "lecteur puce", "lecteur tsp", "lecteur écran"; "Ecrire Config"; "RAZ".
        QAbstractButton* btnLectSHT = nullptr;
        QAbstractButton* btnLectTSP = nullptr;
        QAbstractButton* btnLectEcran = nullptr;
        QAbstractButton* bWriteCfg = nullptr;
        QAbstractButton* bRazCentres = nullptr;
        // The locker reset, the RF information request and the IP configuration
        // over the current link; without one, its item says "non disponible".
        QAbstractButton* lockerReset = nullptr;
        QAbstractButton* rfInfo = nullptr;
        QAbstractButton* ipConfig = nullptr;
        // The read/write test: its count, its button (tag 1 while running) and
        // the main page whose second tab holds it.
        QSpinBox* eNBRW = nullptr;
        QAbstractButton* bTestRW = nullptr;
        QTabWidget* JvPageControl1 = nullptr;
        QGroupBox* rgReader = nullptr; // the reader list: one radio button a reader
        QPushButton* Button6 = nullptr;
        QPushButton* Button11 = nullptr;
        QSpinBox* eNumLect = nullptr;
        QAbstractButton* bSynchro = nullptr;
    };
    using Pause = std::function<void(int ms)>;

    ReaderActionsMenu(const Controls& controls, platform::Prompter& prompter, QObject* parent = nullptr);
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
    void presetThenWrite(QAbstractButton* preset);
    void readWriteTest(int pairs);
    void bind(QAction* action, QAbstractButton* target);
    void notAvailable();

    Controls c_;
    platform::Prompter& prompter_;
    Pause pause_;
};

} // namespace readertools
