/*
 * Builds every widget that the controller's Widgets record points to as a child of one hidden
 * QWidget, so Qt's parent ownership frees them all when the struct is destroyed. The helpers make,
 * group, spin and button each set the object name and then, as needed, a range, value, label or
 * checked choice. The constructor uses them to fill the fields of w with starting values. Field w
 * holds only raw pointers; window owns the widgets.
 */
#pragma once

// The widgets of the tab "Carte Client/Admin" and its neighbours, of the
// types and names the main window's layout gives them, for the controller.

#include "cards/cards_controller.h"
#include "controls/ctl_check_group.h"
#include "controls/ctl_led.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

struct TabWidgets {
    QWidget window;
    cards::CardsController::Widgets w;

    // The type T must take a parent QWidget in its constructor; the name is set as Latin-1, so
    // names must stay plain ASCII.
    template <typename T> T* make(const char* name)
    {
        auto* t = new T(&window);
        t->setObjectName(QLatin1String(name));
        return t;
    }
    // Builds `items` buttons named "<name>_<i>", either radios or check boxes. Only index
    // `checked` starts checked, and the default -1 matches no index, so no button does. For
    // example, group("rgGache", 6, true, 1) gives rgGache_0 to rgGache_5 with rgGache_1 checked.
    QGroupBox* group(const char* name, int items, bool radios, int checked = -1)
    {
        auto* g = make<QGroupBox>(name);
        auto* layout = new QVBoxLayout(g);
        for (int i = 0; i < items; ++i) {
            QAbstractButton* b = radios ? static_cast<QAbstractButton*>(new QRadioButton(g))
                                        : static_cast<QAbstractButton*>(new QCheckBox(g));
            b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            b->setChecked(i == checked);
            layout->addWidget(b);
        }
        return g;
    }
    // The range is set before the value because QSpinBox starts with a 0–99 range. Setting the
    // value first would clamp eCCLibAuto's 180 to 99.
    QSpinBox* spin(const char* name, int min, int max, int value)
    {
        auto* s = make<QSpinBox>(name);
        s->setRange(min, max);
        s->setValue(value);
        return s;
    }
    // The label is read as UTF-8 so accented labels such as "Créer carte" and "Désencoder" keep
    // their letters.
    QPushButton* button(const char* name, const char* text)
    {
        auto* b = make<QPushButton>(name);
        b->setText(QString::fromUtf8(text));
        return b;
    }

    TabWidgets()
    {
        w.eCentre = make<TCTLLEDLabel>("eCentre");
        w.eCentre->SetDigits(4);
        w.eIndice = spin("eIndice", 1, 65535, 1);
        w.eAcces = make<QLineEdit>("eAcces");
        w.eDateAcces = make<QDateEdit>("eDateAcces");
        w.eDateAcces->setDate(QDate(2024, 6, 30));
        w.eSeances = spin("eSeances", 0, 16, 0);
        w.eNom = make<QLineEdit>("eNom");
        w.ePrenom = make<QLineEdit>("ePrenom");
        w.ePoints = spin("ePoints", 0, 65535, 0);
        w.Label13 = make<QLabel>("Label13");
        w.Label16 = make<QLabel>("Label16");
        w.bReadCard = button("bReadCard", "Lecture carte");
        w.bWriteCard = button("bWriteCard", "Ecriture carte");
        w.bCartePres = button("bCartePres", "Carte?");
        w.eCCNumLectr = spin("eCCNumLectr", 0, 65535, 1);
        w.rgCCAppli = group("rgCCAppli", 4, true, 1);
        w.eCCVerMapp = spin("eCCVerMapp", 0, 255, 1);
        w.rgCCType = group("rgCCType", 4, true, 0);
        w.eCCVerCard = spin("eCCVerCard", 0, 255, 1);
        w.cbxgCCConfig = make<TCTLCheckGroup>("cbxgCCConfig");
        w.cbxgCCConfig->SetItems({QStringLiteral("cfg1 multi-casier"), QStringLiteral("cfg1"),
                                  QStringLiteral("cfg2"), QStringLiteral("cfg3")});
        w.cbxgCCConfig->SetColumns(2);
        // The configuration check group starts disabled; its four items are laid out in two
        // columns.
        w.cbxgCCConfig->setEnabled(false);
        w.eCCLibAuto = spin("eCCLibAuto", 0, 65535, 180);
        w.bCarteConfig = button("bCarteConfig", "Créer carte");
        w.bAffGrille = button("bAffGrille", "aff grille");
        w.bDoucheAdm = button("bDoucheAdm", "Douches");
        w.bPlacardAdm = button("bPlacardAdm", "Placard");
        w.bArmoireAdm = button("bArmoireAdm", "Armoire");
        w.btnEncoder = button("btnEncoder", "Encoder carte");
        w.btnRestEncod = button("btnRestEncod", "Désencoder");
        w.Label31 = make<QLabel>("Label31");
        w.Button10 = button("Button10", "Fin");
        w.bRAZMF = button("bRAZMF", "Raz");
        w.cbCorrPts = make<QCheckBox>("cbCorrPts");
        w.cbCardId = make<QCheckBox>("cbCardId");
        w.cbCasier = make<QCheckBox>("cbCasier");
        w.cbChkInd = make<QCheckBox>("cbChkInd");
        w.cbBip = make<QCheckBox>("cbBip");
        w.cbSynchro = make<QCheckBox>("cbSynchro");
        w.cbVersionAuto = make<QCheckBox>("cbVersionAuto");
        w.rgGache = group("rgGache", 6, true, 1);
        w.JvSpinGache = spin("JvSpinGache", 0, 255, 2);
        w.rgGacheMul = group("rgGacheMul", 2, true, 0);
        // The tab page itself is the hidden window, not a separate widget.
        w.tsCarte = &window;
        w.JvSpecialProgress1 = make<QProgressBar>("JvSpecialProgress1");
        w.JvSpecialProgress2 = make<QProgressBar>("JvSpecialProgress2");
        // The actions are parented to the window too, so they are freed along with the widgets.
        w.RAZCasier1 = new QAction(QStringLiteral("RAZ Casier"), &window);
        w.RF1 = new QAction(QStringLiteral("infos RF"), &window);
        w.RazCentres1 = new QAction(QStringLiteral("Raz Centres"), &window);
    }
};
