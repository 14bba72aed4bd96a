// The main window's stored layout: every named control, its captions, hints,
// start states, defaults, pages and menus as the console's code expects them,
// and how the window's forms (frame, reader panel, one per page) fit together.
#include "ui_tfprincipale.h"

#include "controls/ctl_check_group.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

struct ControlRow {
    const char* name;
    const char* cls;     // exact class of the stored widget
    const char* caption; // text or group title; nullptr: not checked
    const char* hint;    // tool tip; nullptr: not checked
};

// Every named control of the main window (the reader choices of rgReader are
// created at run time and are not listed). LED lamps are plain labels painted
// by the code, the counters are LCD numbers, check groups are group boxes.
const ControlRow kControls[] = {
    {"rgReader", "QGroupBox", "Choix du lecteur", nullptr},
    {"eNumLect", "QSpinBox", nullptr, nullptr},
    {"Button6", "QPushButton", "L", "Connexion au lecteur 1"},
    {"Button11", "QPushButton", "A", "Connexion à l'antenne 129"},
    {"bCartePres", "QPushButton", "Carte?", nullptr},
    {"btnSpecial", "QPushButton", "Spécial", nullptr},
    {"bDetect", "QPushButton", "Listage", "Recherche des lecteurs (F6)"},
    {"bVersion", "QPushButton", "Version", nullptr},
    {"bSynchro", "QPushButton", "Synchro", nullptr},
    {"btnLEDs", "QPushButton", "LEDs", nullptr},
    {"bFirmware", "QToolButton", "Firmware", nullptr},
    {"bNum", "QPushButton", "Numéroter", nullptr},
    {"cbUSB", "QCheckBox", "USBs", nullptr},
    {"cbCom", "QCheckBox", "COMs", nullptr},
    {"cbIP", "QCheckBox", "IP", nullptr},
    {"cbMini", "QCheckBox", "Mini", nullptr},
    {"cbFMI", "QCheckBox", "FMI", nullptr},
    {"JvLED4", "QLabel", nullptr, nullptr},
    {"lblLectIP", "QLabel", "Lect. IP", nullptr},
    {"JvLED5", "QLabel", nullptr, "Clic pour ouvrir/fermer\nla connexion"},
    {"lblLectCOM", "QLabel", "Lect. COM", "Clic pour ouvrir/fermer\nla connexion"},
    {"JvLED6", "QLabel", nullptr, "Logiciels Orvan en fonction"},
    {"lblAdvanced", "QLabel", "Mode avancé", nullptr},
    {"bRefreshUSB", "QPushButton", "RefreshUSB", nullptr},
    {"UsbListBox1", "QListWidget", nullptr, nullptr},
    {"MainMemo", "QPlainTextEdit", nullptr, nullptr},
    {"MemoDebug", "QPlainTextEdit", nullptr, nullptr},
    {"JvSpecialProgress1", "QProgressBar", nullptr, nullptr},
    {"JvSpecialProgress2", "QProgressBar", nullptr, nullptr},
    {"lChrono", "QLabel", "0 ms", nullptr},
    {"eWait1", "QLineEdit", nullptr, nullptr},
    {"eWait2", "QLineEdit", nullptr, nullptr},
    {"eWait3", "QLineEdit", nullptr, nullptr},
    {"cbAutoAdj", "QCheckBox", "AutoAdjust", nullptr},
    {"eData", "QLineEdit", nullptr, nullptr},
    {"jvComTimeOut", "QSpinBox", nullptr, nullptr},
    {"jvUDPTimeOut", "QSpinBox", nullptr, nullptr},
    {"cbBroadcast", "QCheckBox", "Verif BroadCast", nullptr},
    {"cbLogUdpAll", "QCheckBox", nullptr, nullptr},
    {"cbDetectFMI", "QCheckBox", "Listage + FMI", nullptr},
    {"cbLogInOut", "QCheckBox", "log in/out", nullptr},
    {"cbLogDev1", "QCheckBox", "LogDev1", nullptr},
    {"cbLogDev2", "QCheckBox", "LogDev2", nullptr},
    {"cbSave", "QCheckBox", "Sauver log", nullptr},
    {"cbSRV", "QCheckBox", "Kill SRV", nullptr},
    {"cbSynchro", "QCheckBox", "Resynchro auto", nullptr},
    {"cbVersionAuto", "QCheckBox", "Version auto", nullptr},
    {"cbBip", "QCheckBox", "Bip", "Bip après une commande"},
    {"cbCardId", "QCheckBox", "ID carte", nullptr},
    {"cbCasier", "QCheckBox", "Num Casier", nullptr},
    {"cbCorrPts", "QCheckBox", "Correction CHK points", nullptr},
    {"cbChkInd", "QCheckBox", "Verification indices", nullptr},
    {"rgGache", "QGroupBox", "Gache 2s au passage", nullptr},
    {"rgGache_0", "QRadioButton", "aucune", nullptr},
    {"rgGache_1", "QRadioButton", "ok", nullptr},
    {"rgGache_2", "QRadioButton", "nok", nullptr},
    {"rgGache_3", "QRadioButton", "ok+aff", nullptr},
    {"rgGache_4", "QRadioButton", "nok+aff", nullptr},
    {"rgGache_5", "QRadioButton", "playlist", nullptr},
    {"JvSpinGache", "QSpinBox", nullptr, nullptr},
    {"rgGacheMul", "QGroupBox", nullptr, nullptr},
    {"rgGacheMul_0", "QRadioButton", "Sec", nullptr},
    {"rgGacheMul_1", "QRadioButton", "Mn", nullptr},
    {"jvSpinDelaigache", "QSpinBox", nullptr, nullptr},
    {"bGache", "QPushButton", "Gache", nullptr},
    {"bBips", "QPushButton", "2 Bips", nullptr},
    {"gbLectIP", "QGroupBox", "Q6 : Lecteur IP - configuration", nullptr},
    {"eAddrIPNew", "QLineEdit", nullptr, "Adresse du lecteur (à configurer)"},
    {"lIP1", "QLabel", "000", nullptr},
    {"lIP2", "QLabel", "000", nullptr},
    {"lIP3", "QLabel", "000", nullptr},
    {"lIP4", "QLabel", "000", nullptr},
    {"cClass", "QComboBox", nullptr, nullptr},
    {"rgIP", "QGroupBox", "IP", nullptr},
    {"rgIP_0", "QRadioButton", "Auto", nullptr},
    {"rgIP_1", "QRadioButton", "Fixe", nullptr},
    {"cbNetWrk", "QCheckBox", "Cfg Réseau", nullptr},
    {"cbSerial", "QCheckBox", "Cfg Série", nullptr},
    {"cbBaudRate", "QComboBox", nullptr, nullptr},
    {"eTelNet", "QLineEdit", nullptr, nullptr},
    {"bSendTelNet", "QPushButton", ">", nullptr},
    {"bWTelnet", "QPushButton", "Config Xport", nullptr},
    {"eAddrIpLect", "QLineEdit", nullptr, "Adresse du lecteur (connexion)"},
    {"bProgXport", "QPushButton", "Xport 57600", "Programmation vitesse xport (F8)"},
    {"Button7", "QPushButton", "Xports Inits",
     "Boucle sur la recherche de lecteur et la programmation de la vitesse du xport"},
    {"cbCfg1", "QCheckBox", "Coupleur", "bit 1 (2^0 = 0x0001)"},
    {"cbCfg2", "QCheckBox", "FMI", "bit 2 (2^1 = 0x0002)"},
    {"cbCfg3", "QCheckBox", "Btn manuel", "bit 3 (2^2 = 0x0004)"},
    {"cbCfg4", "QCheckBox", "LCD", "bit 4 (2^3 = 0x0008)"},
    {"cbCfg5", "QCheckBox", "MifareUL CB/1K", "bit 5 (2^4 = 0x0010)"},
    {"cbCfg6", "QCheckBox", "tripode/eyes", "bit 6 (2^5 = 0x0020)"},
    {"cbCfg7", "QCheckBox", "Emission retrait carte", "bit 7 (2^6 = 0x0040)"},
    {"cbCfg8", "QCheckBox", "LCD", "bit 8 (2^7 = 0x0080)"},
    {"cbCfg9", "QCheckBox", "Petite Antenne", "bit 9 (2^8 = 0x0100)"},
    {"cbCfg10", "QCheckBox", "Relais 2 refus/clone", "bit 10 (2^9 = 0x0200)"},
    {"cbCfg11", "QCheckBox", "Douche", "bit 11 (2^10 = 0x0400)"},
    {"cbCfg13", "QCheckBox", "Transfert codebarre", "bit 12 (2^11 = 0x0800)"},
    {"cbCfg12", "QCheckBox", "GPS", "bit 13 (2^12 = 0x1000)"},
    {"cbCfg14", "QCheckBox", "Distributeur", "bit 14 (2^13 = 0x2000)"},
    {"cbCfg15", "QCheckBox", "Mode dégradé", "bit 15 (2^14 = 0x4000)"},
    {"cbCfg16", "QCheckBox", "avec log", "bit 16 (2^15 = 0x8000)"},
    {"cbCfgL", "QCheckBox", "LEDs", nullptr},
    {"cbCfgG", "QCheckBox", "Gache", nullptr},
    {"cbxgCCartes", "TCTLCheckGroup", "Type de cartes acceptés", nullptr},
    {"cbLocation", "QCheckBox", "Location", nullptr},
    {"rgMifare", "QGroupBox", nullptr, nullptr},
    {"rgMifare_0", "QRadioButton", "CB", nullptr},
    {"rgMifare_1", "QRadioButton", "1k", nullptr},
    {"eDataCfg", "QLineEdit", nullptr, nullptr},
    {"eLeds", "QLineEdit", nullptr, nullptr},
    {"eGache1", "QLineEdit", nullptr, nullptr},
    {"eGache2", "QLineEdit", nullptr, nullptr},
    {"bWriteCfg", "QPushButton", "Ecrire Config", nullptr},
    {"btnLectSHT", "QPushButton", "lecteur puce", nullptr},
    {"btnLectTSP", "QPushButton", "lecteur tsp", nullptr},
    {"btnLectEcran", "QPushButton", "lecteur écran", nullptr},
    {"JvLED1", "QLabel", nullptr, nullptr},
    {"JvLED2", "QLabel", nullptr, nullptr},
    {"JvLED3", "QLabel", nullptr, nullptr},
    {"pCentres", "QGroupBox", "Liste des centres autorisés", nullptr},
    {"mCentres", "QPlainTextEdit", nullptr, nullptr},
    {"bWriteCfg3", "QPushButton", "Ecrire", nullptr},
    {"bRazCentres", "QPushButton", "RAZ", nullptr},
    {"Label19", "QLabel", "Non disponible pour cette version de lecteur", nullptr},
    {"cbBoucle", "QCheckBox", "Firmware en boucle", nullptr},
    {"eIndice", "QSpinBox", nullptr, nullptr},
    {"eAcces", "QLineEdit", nullptr, nullptr},
    {"eDateAcces", "QDateEdit", nullptr, nullptr},
    {"eSeances", "QSpinBox", nullptr, nullptr},
    {"eNom", "QLineEdit", nullptr, nullptr},
    {"ePrenom", "QLineEdit", nullptr, nullptr},
    {"ePoints", "QSpinBox", nullptr, nullptr},
    {"Label16", "QLabel", "Points : 0", nullptr},
    {"eCentre", "TCTLLEDLabel", nullptr, nullptr},
    {"Label13", "QLabel", nullptr, nullptr},
    {"bReadCard", "QPushButton", "Lecture carte", nullptr},
    {"bWriteCard", "QPushButton", "Ecriture carte", nullptr},
    {"eCCNumLectr", "QSpinBox", nullptr, nullptr},
    {"rgCCAppli", "QGroupBox", "appli", nullptr},
    {"rgCCAppli_0", "QRadioButton", "Douche", nullptr},
    {"rgCCAppli_1", "QRadioButton", "Armoire autonome pile", nullptr},
    {"rgCCAppli_2", "QRadioButton", "Autonome Mini", nullptr},
    {"rgCCAppli_3", "QRadioButton", "Autonome Gros", nullptr},
    {"eCCVerMapp", "QSpinBox", nullptr, nullptr},
    {"rgCCType", "QGroupBox", "Type", "numéro à 0 ou 65535 pour réinit"},
    {"rgCCType_0", "QRadioButton", "Num mapping + Numérot. + Pts", nullptr},
    {"rgCCType_1", "QRadioButton", "Ouvre casier, libère (Admin)", nullptr},
    {"rgCCType_2", "QRadioButton", "O/F casier, ne libère pas  (Ménage)", nullptr},
    {"rgCCType_3", "QRadioButton", "Activ/Desactiv VIP", nullptr},
    {"eCCVerCard", "QSpinBox", nullptr, nullptr},
    {"cbxgCCConfig", "TCTLCheckGroup", "Configuration", nullptr},
    {"eCCLibAuto", "QSpinBox", nullptr, nullptr},
    {"bCarteConfig", "QPushButton", "Créer carte", nullptr},
    {"bAffGrille", "QPushButton", "aff grille", nullptr},
    {"bDoucheAdm", "QPushButton", "Douches", nullptr},
    {"bPlacardAdm", "QPushButton", "Placard", nullptr},
    {"bArmoireAdm", "QPushButton", "Armoire", nullptr},
    {"GroupBox7", "QGroupBox", "Lecture Ecriture", nullptr},
    {"bTestRW", "QPushButton", "Tests R/W", nullptr},
    {"eNBRW", "QSpinBox", nullptr, nullptr},
    {"cbStopFail", "QCheckBox", "Arret si erreur", nullptr},
    {"cWOk", "TCTLLEDLabel", nullptr, nullptr},
    {"cWErr", "TCTLLEDLabel", nullptr, nullptr},
    {"cROk", "TCTLLEDLabel", nullptr, nullptr},
    {"cRErr", "TCTLLEDLabel", nullptr, nullptr},
    {"rwGrid", "QTableWidget", nullptr, nullptr},
    {"Label42", "QLabel", " · ", nullptr},
    {"bVersion2", "QPushButton", "Lire", nullptr},
    {"bWriteCfg2", "QPushButton", "Ecrire", nullptr},
    {"pEncod", "QFrame", nullptr, nullptr},
    {"btnEncoder", "QPushButton", "Encoder carte", nullptr},
    {"btnRestEncod", "QPushButton", "Désencoder", nullptr},
    {"Label31", "QLabel", nullptr, nullptr},
    {"Button9", "QPushButton", "Init", "désactivation synchro"},
    {"Button10", "QPushButton", "Fin", "désactivation synchro"},
    {"bRAZMF", "QPushButton", "Raz", "Suppression sécurité d'une carte mifare, effacement de la mémoire"},
    {"bScanIP", "QPushButton", "Scan IP", nullptr},
    {"lbMacs", "QListWidget", nullptr, nullptr},
    {"eMac", "QLineEdit", nullptr, nullptr},
    {"eIns", "QLineEdit", nullptr, nullptr},
    {"eP1", "QLineEdit", nullptr, nullptr},
    {"eP2", "QLineEdit", nullptr, nullptr},
    {"eP3", "QLineEdit", nullptr, nullptr},
    {"eData2", "QLineEdit", nullptr, nullptr},
    {"Edit5", "QLineEdit", nullptr, nullptr},
    {"lCnt", "QLabel", nullptr, nullptr},
    {"eIPfixe", "QLineEdit", nullptr, nullptr},
    {"Edit6", "QLineEdit", nullptr, nullptr},
    {"eMask", "QLineEdit", nullptr, nullptr},
    {"Edit8", "QLineEdit", nullptr, nullptr},
    {"eGateway", "QLineEdit", nullptr, nullptr},
    {"Edit10", "QLineEdit", nullptr, nullptr},
    {"cbIpFix", "QCheckBox", "IP Fixe", nullptr},
    {"bScanMac", "QPushButton", "scan", nullptr},
    {"bSendUDP", "QPushButton", "send UDP", nullptr},
    {"bSendC", "QPushButton", "send", nullptr},
    {"Button2", "QPushButton", "PING", nullptr},
    {"bInfoCnx", "QPushButton", "Info Connexion", nullptr},
    {"btnCommandes", "QPushButton", "Commandes", nullptr},
    {"gbIPviaUDP", "QGroupBox", "Configuration IP via UDP", nullptr},
    {"lblStep1", "QLabel", "1. Choisissez la MAC", nullptr},
    {"bStep2", "QPushButton", "2. Init Com°", nullptr},
    {"bWizard", "QPushButton", "3. Assistant IP", nullptr},
    {"bStep4", "QPushButton", "4. Envoi Config", nullptr},
    {"lblStep5", "QLabel", "5. Attendez 10s\nou les 2 bips", nullptr},
    {"Button8", "QPushButton", "6. Scan", nullptr},
    {"gbMessage", "QGroupBox", "Affichage de message ", nullptr},
    {"Edit1", "QLineEdit", nullptr, "Texte à afficher sur l'écran"},
    {"lLen", "QLabel", "13", nullptr},
    {"cBgColor", "QComboBox", nullptr, nullptr},
    {"JvSpinEdit2", "QSpinBox", nullptr, "Temps d'affichage"},
    {"bSendMsg", "QPushButton", "Envoyer", nullptr},
    {"gbFichier", "QGroupBox", "Envoi de fichier ", nullptr},
    {"JvFilenameEdit1", "QLineEdit", nullptr, "Fichier local à envoyer dans le lecteur"},
    {"Edit3", "QLineEdit", nullptr,
     "Dossier distant où stocker le fichier (par rapport à l'éxecutable actif)"},
    {"JvSpinEdit3", "QSpinBox", nullptr, "découpage pour l'envoi (nb de car)"},
    {"bSendFile", "QPushButton", "Envoyer", nullptr},
    {"jpFile", "QProgressBar", nullptr, nullptr},
    {"gbImage", "QGroupBox", "Affichage une image stockée ", nullptr},
    {"Edit2", "QLineEdit", nullptr, "Image distante à afficher à l'écran (par rapport à l'éxecutable actif)"},
    {"JvSpinEdit1", "QSpinBox", nullptr, "Temps d'affichage"},
    {"bShowPict", "QPushButton", "Afficher", nullptr},
    {"bDelFile", "QPushButton", "Supprimer", nullptr},
    {"spnTestsBcl", "QSpinBox", nullptr, nullptr},
    {"spnTestsBclDelay", "QSpinBox", nullptr, nullptr},
    {"cbTestsBclCde", "QComboBox", nullptr, nullptr},
    {"lTestsCommande", "QLabel", "commande", nullptr},
    {"lTestsDatas", "QLabel", "datas", nullptr},
    {"Label40", "QLabel", "0000", nullptr},
    {"Label41", "QLabel", "0000", nullptr},
    {"btnTestsBcl", "QPushButton", "Tests", nullptr},
    {"btnFastTestsBcl", "QPushButton", "Fast", nullptr},
    {"spnEchoCnt", "QSpinBox", nullptr, nullptr},
    {"spnEchoDelay", "QSpinBox", nullptr, nullptr},
    {"spnEchoLen", "QSpinBox", nullptr, nullptr},
    {"cbEchoUDP", "QCheckBox", "UDP", nullptr},
    {"lEchoOk", "QLabel", "0000", nullptr},
    {"lEchoErr", "QLabel", "0000", nullptr},
    {"btstEcho", "QPushButton", "Echo", nullptr},
    {"spnUDP", "QSpinBox", nullptr, nullptr},
    {"JvSpinEdit4", "QSpinBox", nullptr, nullptr},
    {"Label32", "QLabel", "0000", nullptr},
    {"Label33", "QLabel", "0000", nullptr},
    {"Label34", "QLabel", "mac", nullptr},
    {"btstUDP", "QPushButton", "Scan UDP", nullptr},
    {"cbStopFailEcho", "QCheckBox", "Arret si erreur", nullptr},
    {"cbEndSound", "QCheckBox", "Son de fin", nullptr},
    {"Button1", "QPushButton", "Stop", nullptr},
    {"cbTCPSrv", "QCheckBox", "Serveur TCP on", nullptr},
    {"cbUDPSrv", "QCheckBox", "Server UDP on", "port 8889"},
    {"btnTCPGache", "QPushButton", "Gache", nullptr},
    {"btnTCPBip", "QPushButton", "Bips", nullptr},
    {"btnTCPInfoCarte", "QPushButton", "Carte ?", nullptr},
    {"mLogTCP", "QPlainTextEdit", nullptr, nullptr},
    {"jvSpinBLE_H", "QSpinBox", nullptr, nullptr},
    {"jvSpinBLE_L", "QSpinBox", nullptr, nullptr},
    {"Label43", "QLabel", nullptr, nullptr},
    {"Label44", "QLabel", nullptr, nullptr},
    {"JvTrackBar1", "QSlider", nullptr, nullptr},
    {"btnSetLevelBLEAA", "QPushButton", "définir levels", nullptr},
    {"btnGetLevelBLE", "QPushButton", "lire", nullptr},
    {"mmoBle", "QPlainTextEdit", nullptr, nullptr},
    {"btnPassMem", "QPushButton", "info mémoire", nullptr},
    {"btnPassRaz", "QPushButton", "raz user", nullptr},
    {"Button14", "QPushButton", "raz log", nullptr},
    {"btnPassGet", "QPushButton", "récupérer passages", nullptr},
    {"btnPassReadRTC", "QPushButton", "lire datetime", nullptr},
    {"btnPassWriteRTC", "QPushButton", "ecrire datetime", nullptr},
    {"edtPassDate", "QDateEdit", nullptr, nullptr},
    {"edtPassTime", "QTimeEdit", nullptr, nullptr},
    {"mmoDegrade", "QPlainTextEdit", nullptr, nullptr},
    {"mChrono", "QListView", nullptr, nullptr},
    {"JvChart1", "QWidget", nullptr, nullptr},
    {"ComboBox1", "QComboBox", nullptr, nullptr},
    {"bMemList", "QPushButton", "List", nullptr},
    {"bMemExport", "QPushButton", "Export", nullptr},
    {"bMemGraph", "QPushButton", "Graph", nullptr},
    {"Button3", "QPushButton", "Clear", nullptr},
    {"sgCommandes", "QTableWidget", nullptr, nullptr},
    {"btnLoadPL", "dialogs::TLampUserLed", nullptr, "Read"},
    {"btnSavePL", "dialogs::TLampUserLed", nullptr, "Write"},
    {"btnCmdPlayList", "QPushButton", "Run", nullptr},
};

QString captionOf(const QWidget* w)
{
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* g = qobject_cast<const TCTLCheckGroup*>(w))
        return g->Caption();
    // This one branch covers push buttons, tool buttons, check boxes and radio buttons, since all
    // four derive from QAbstractButton.
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    // Any other class yields an empty string, so a caption row given for such a widget only
    // matches an empty caption.
    return {};
}

// Each test gets a fresh QMainWindow with the full stored layout built on it, so no state carries
// over from one test to the next. The window owns every widget that setupUi creates, and ui only
// holds pointers into that tree.
class MainWindowLayout : public ::testing::Test
{
protected:
    // setupUi parents every stored control under window, which is why the later findChild and
    // findChildren lookups on window reach them all.
    void SetUp() override { ui.setupUi(&window); }

    // Returns nullptr for a missing name without recording a failure, so each caller must ASSERT
    // on the result. findChild searches at any depth and returns the first match, so a doubled
    // name goes unnoticed here.
    QWidget* widget(const char* name) const { return window.findChild<QWidget*>(QString::fromUtf8(name)); }

    // Unlike widget(), the lookup also filters by type, so a control with the right name but a
    // class outside T also comes back as nullptr.
    template <class T> T* get(const char* name) const
    {
        auto* w = window.findChild<T*>(QString::fromUtf8(name));
        // A helper that returns a value cannot use a fatal gtest assertion. This records a
        // non-fatal failure naming the control, and the callers still ASSERT before they
        // dereference.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Root of every lookup. It owns the widgets that ui points to, and it is never shown except in
    // GridsCountersAndWindowSize.
    QMainWindow window;
    // Holds typed pointers to the stored controls so tests can reach them without a name lookup.
    // The pointers refer into window's tree.
    Ui::TfPrincipale ui;
};

// Walks kControls and, for each row, checks the name, the exact class and, where given, the
// caption and the tool tip.
TEST_F(MainWindowLayout, EveryNamedControlExistsOnceWithItsClassCaptionAndHint)
{
    for (const auto& row : kControls) {
        // Tags every failure inside this iteration with the control's name, so one run of the loop
        // pinpoints which row is wrong.
        SCOPED_TRACE(row.name);
        // findChildren returns every object with this name, unlike findChild, so a name stored
        // twice gives a size of 2 rather than passing silently.
        const auto all = window.findChildren<QWidget*>(QString::fromUtf8(row.name));
        // A fatal assertion inside the loop stops the whole test at the first missing or doubled
        // name, not just this row.
        ASSERT_EQ(all.size(), 1);
        const QWidget* w = all.front();
        // A subclass of the expected class does not pass. For example, bFirmware must be a
        // QToolButton, and a QPushButton there would fail.
        EXPECT_STREQ(w->metaObject()->className(), row.cls);
        // A nullptr caption means "not checked" and skips the comparison. Rows that give a caption
        // compare it as UTF-8, so accented captions such as "Numéroter" match exactly.
        if (row.caption) {
            EXPECT_EQ(captionOf(w), QString::fromUtf8(row.caption));
        }
        if (row.hint) {
            // Multi-line hints, such as the one on JvLED5, must match including the embedded
            // newline.
            EXPECT_EQ(w->toolTip(), QString::fromUtf8(row.hint));
        }
    }
}

// Looks up by object name through widget(), the same way code that only knows a name would find
// these controls. cbPing and statusbar are not in kControls, so this test is their only name and
// class check.
TEST_F(MainWindowLayout, ControlsTheLinkLayerReachesByName)
{
    const std::pair<const char*, const char*> rows[] = {
        {"eNumLect", "QSpinBox"},
        {"cbUSB", "QCheckBox"},
        {"JvLED4", "QLabel"},
        {"JvLED5", "QLabel"},
        {"UsbListBox1", "QListWidget"},
        {"MainMemo", "QPlainTextEdit"},
        {"MemoDebug", "QPlainTextEdit"},
        {"mLogTCP", "QPlainTextEdit"},
        {"cbLogDev1", "QCheckBox"},
        {"cbLogDev2", "QCheckBox"},
        {"cbLogInOut", "QCheckBox"},
        {"cbSynchro", "QCheckBox"},
        {"cbPing", "QCheckBox"},
        {"cbSave", "QCheckBox"},
        {"statusbar", "QStatusBar"},
    };
    for (const auto& [name, cls] : rows) {
        SCOPED_TRACE(name);
        // widget() does not record a failure on its own, so the ASSERT on the next line is what
        // reports a missing name.
        const QWidget* w = widget(name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), cls);
    }
    // Log options: captions, hints and their stored states.
    EXPECT_EQ(ui.cbLogDev1->toolTip(), QString::fromUtf8("trames détaillées + compteur"));
    // cbLogDev1 and cbLogDev2 are told apart by their hints here, since their captions are checked
    // in kControls and their start states in kStates.
    EXPECT_EQ(ui.cbLogDev2->toolTip(), QString::fromUtf8("trames partielles"));
    EXPECT_EQ(ui.cbPing->text(), QString::fromUtf8("Pings"));
    // QMainWindow::statusBar() creates a new bar when none is installed. Equality therefore proves
    // that setupUi installed ui.statusbar as the window's bar, and not merely as a child named
    // "statusbar".
    EXPECT_EQ(window.statusBar(), ui.statusbar);
}

// One row of expected start state, read right after setupUi and before the window is ever shown.
struct StateRow {
    const char* name;
    // Compared with isEnabled(), which is also false when an ancestor is disabled. A row therefore
    // gives the effective state, not only the widget's own flag.
    bool enabled;
    // Compared with isHidden() rather than isVisible(). The window is never shown in this test, so
    // isVisible() would be false for every widget, while isHidden() reflects only an explicit
    // hide.
    bool hidden;                 // explicitly hidden in the stored layout
    // An empty optional skips the check. When a value is given, the widget must also cast to
    // QAbstractButton, or the test stops.
    std::optional<bool> checked; // check boxes and radio buttons only
};

// Start states: the link boxes wait for the start-up routine, the reader
// buttons wait for a reader number (0 at start), the rest as stored.
const StateRow kStates[] = {
    {"cbUSB", false, false, false},
    {"cbCom", false, false, false},
    {"cbIP", false, false, false},
    {"bDetect", true, false, {}},
    {"bVersion", false, false, {}},
    {"bVersion2", false, false, {}},
    {"bSynchro", false, false, {}},
    {"btnLEDs", false, false, {}},
    {"bFirmware", false, false, {}},
    {"bWriteCfg", false, false, {}},
    {"bWriteCfg2", false, false, {}},
    {"bNum", false, false, {}},
    {"btnSpecial", true, true, {}},
    {"lblAdvanced", true, true, {}},
    {"JvLED6", true, true, {}},
    {"bWTelnet", false, false, {}},
    {"bProgXport", true, true, {}},
    {"eTelNet", true, true, {}},
    {"bSendTelNet", true, true, {}},
    {"lIP1", true, true, {}},
    {"lIP2", true, true, {}},
    {"lIP3", true, true, {}},
    {"lIP4", true, true, {}},
    {"rwGrid", true, true, {}},
    {"cbBoucle", true, true, false},
    {"cbUDPSrv", true, true, false},
    {"pEncod", true, true, {}},
    {"Label19", true, true, {}},
    {"eCCVerMapp", false, false, {}},
    {"eCCVerCard", false, false, {}},
    {"cbxgCCConfig", false, false, {}},
    {"gbLectIP", true, false, {}},
    {"pCentres", true, false, {}},
    {"cbSRV", true, false, true},
    {"cbBip", true, false, true},
    {"cbStopFail", true, false, true},
    {"cbStopFailEcho", true, false, true},
    {"cbEndSound", true, false, true},
    {"cbLogInOut", true, false, true},
    {"cbSynchro", true, false, true},
    {"cbLogDev1", true, false, false},
    {"cbLogDev2", true, false, false},
    {"cbPing", true, false, false},
    {"cbSave", true, false, false},
    {"cbAutoAdj", true, false, false},
    {"cbBroadcast", true, false, false},
    {"cbDetectFMI", true, false, false},
    {"cbCardId", true, false, false},
    {"cbCasier", true, false, false},
    {"cbCorrPts", true, false, false},
    {"cbChkInd", true, false, false},
    {"cbTCPSrv", true, false, false},
    {"cbEchoUDP", true, false, false},
    {"cbLocation", true, false, false},
    {"cbNetWrk", true, false, false},
    {"cbSerial", true, false, false},
    {"cbCfgL", true, false, false},
    {"cbCfgG", true, false, true},
    {"cbMini", true, false, false},
    {"cbFMI", true, false, false},
};

// Checks the enabled, hidden and checked state of each kStates row as the stored layout leaves it,
// before any run-time code touches the window.
TEST_F(MainWindowLayout, StartStates)
{
    for (const auto& row : kStates) {
        SCOPED_TRACE(row.name);
        QWidget* w = widget(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->isEnabled(), row.enabled);
        EXPECT_EQ(w->isHidden(), row.hidden);
        if (row.checked) {
            // The cast is what lets one row type cover check boxes and radio buttons alike. A
            // checked value on a widget that is not a button fails the ASSERT below.
            auto* b = qobject_cast<QAbstractButton*>(w);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->isChecked(), *row.checked);
        }
    }
}

// Each cbCfg box keeps its bit index in a "tag" dynamic property. For example, cbCfg13 carries 11,
// which gives the mask 1 << 11 = 0x0800, the value its hint shows.
TEST_F(MainWindowLayout, ConfigurationBoxesCarryTheirBitAndStartClear)
{
    // cbCfg12 and cbCfg13 hold bits 12 and 11: the names do not follow the bits.
    const std::pair<const char*, int> bits[] = {
        {"cbCfg1", 0},   {"cbCfg2", 1},   {"cbCfg3", 2},   {"cbCfg4", 3},   {"cbCfg5", 4},   {"cbCfg6", 5},
        {"cbCfg7", 6},   {"cbCfg8", 7},   {"cbCfg9", 8},   {"cbCfg10", 9},  {"cbCfg11", 10}, {"cbCfg13", 11},
        {"cbCfg12", 12}, {"cbCfg14", 13}, {"cbCfg15", 14}, {"cbCfg16", 15},
    };
    // All sixteen boxes must start unchecked and enabled, unlike cbCfgG, whose start state kStates
    // lists as checked.
    for (const auto& [name, bit] : bits) {
        SCOPED_TRACE(name);
        auto* box = get<QCheckBox>(name);
        ASSERT_NE(box, nullptr);
        // "tag" is a dynamic property read through QObject::property(). toInt() turns the stored
        // variant into the bit index.
        EXPECT_EQ(box->property("tag").toInt(), bit);
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(box->isEnabled());
    }
}

// Bounds and start value expected for one spin box. An empty optional skips that comparison. For
// example, JvSpinGache checks its minimum of 1 and its value of 2, but not its maximum.
struct SpinRow {
    const char* name;
    std::optional<int> minimum, maximum;
    std::optional<int> value;
};

// Rows whose minimum or maximum is left empty, such as spnEchoCnt, constrain only the fields that
// are given.
const SpinRow kSpins[] = {
    {"eNumLect", 0, 255, 0},
    {"jvComTimeOut", 100, 10000, 1250},
    {"jvUDPTimeOut", 1, 10, 1},
    {"JvSpinGache", 1, {}, 2},
    {"eIndice", 1, 65535, 1},
    {"eSeances", 0, 16, {}},
    {"ePoints", 0, 65535, {}},
    {"eCCNumLectr", 0, 65535, 1},
    {"eCCVerMapp", 0, 255, 1},
    {"eCCVerCard", 0, 255, 1},
    {"eCCLibAuto", 0, 65535, 180},
    {"eNBRW", 1, 65535, 5},
    {"JvSpinEdit2", 1, 60, 3},
    {"JvSpinEdit3", 1, 240, 200},
    {"JvSpinEdit1", 1, 60, 3},
    {"spnTestsBcl", {}, {}, 0},
    {"spnTestsBclDelay", {}, 180000, 50},
    {"spnEchoCnt", {}, {}, 5},
    {"spnEchoDelay", {}, {}, 10},
    {"spnEchoLen", 1, 255, 50},
    {"spnUDP", {}, {}, 5},
    {"JvSpinEdit4", 1, 254, 1},
    {"jvSpinBLE_H", 0, 255, {}},
    {"jvSpinBLE_L", 0, 255, {}},
};

// Compares every kSpins row, then the slider and progress bar defaults, which are not spin boxes
// and so are checked by hand.
TEST_F(MainWindowLayout, SpinBoxRangesAndDefaults)
{
    for (const auto& row : kSpins) {
        SCOPED_TRACE(row.name);
        // findChild<QSpinBox*> also accepts subclasses, so this checks only that the control is a
        // spin box. kControls pins the exact class.
        auto* spin = get<QSpinBox>(row.name);
        ASSERT_NE(spin, nullptr);
        // Each bound is compared only when its row gives one. For example, spnTestsBclDelay gives
        // only a maximum of 180000 and a value of 50.
        if (row.minimum) {
            EXPECT_EQ(spin->minimum(), *row.minimum);
        }
        if (row.maximum) {
            EXPECT_EQ(spin->maximum(), *row.maximum);
        }
        if (row.value) {
            EXPECT_EQ(spin->value(), *row.value);
        }
    }
    // The slider runs from 1 to 10 and starts at 6.
    EXPECT_EQ(ui.JvTrackBar1->minimum(), 1);
    EXPECT_EQ(ui.JvTrackBar1->maximum(), 10);
    EXPECT_EQ(ui.JvTrackBar1->value(), 6);
    // The first special progress bar has three steps and starts empty.
    EXPECT_EQ(ui.JvSpecialProgress1->maximum(), 3);
    EXPECT_EQ(ui.JvSpecialProgress1->value(), 0);
}

// Expected start text, length limit and read-only flag of one line edit.
struct EditRow {
    const char* name;
    const char* text;
    // Rows with 0 leave the edit's limit unchecked, whether it is QLineEdit's default of 32767 or
    // any other value.
    int maxLength; // 0: not checked
    // Always compared, unlike the text limit, so an edit missing from the read-only list below
    // must be writable.
    bool readOnly;
};

// Only Edit6, Edit8 and Edit10 are read-only. "custom\\" in C++ source is the six characters
// "custom" followed by a single backslash.
const EditRow kEdits[] = {
    {"eAddrIPNew", "0.0.0.0", 0, false},
    {"eAddrIpLect", "192.168.111.111", 0, false},
    {"eLeds", "VBR", 3, false},
    {"eGache1", "0", 0, false},
    {"eGache2", "3", 0, false},
    {"eWait1", "0", 0, false},
    {"eWait2", "0", 0, false},
    {"eWait3", "0", 0, false},
    {"eData", "", 0, false},
    {"eMac", "MAC", 0, false},
    {"eIns", "A9", 0, false},
    {"eP1", "03", 0, false},
    {"eP2", "00", 0, false},
    {"eP3", "20", 0, false},
    {"eData2", "", 0, false},
    {"Edit5", ":37:00:02:00", 0, false},
    {"eIPfixe", "192.168.0.9", 0, false},
    {"eMask", "255.255.255.0", 0, false},
    {"eGateway", "0.0.0.0", 0, false},
    {"Edit6", "", 0, true},
    {"Edit8", "", 0, true},
    {"Edit10", "", 0, true},
    {"Edit1", "Hello world !", 250, false},
    {"Edit3", "custom\\", 0, false},
    {"Edit2", "custom\\pub1.jpg", 250, false},
    {"eAcces", "", 0, false},
    {"eNom", "", 0, false},
    {"ePrenom", "", 0, false},
};

// Checks each edit's exact start text, its optional length limit and its read-only flag, then the
// input mask and the start texts of the counter labels.
TEST_F(MainWindowLayout, EditTexts)
{
    for (const auto& row : kEdits) {
        SCOPED_TRACE(row.name);
        auto* edit = get<QLineEdit>(row.name);
        ASSERT_NE(edit, nullptr);
        // An empty text in the row demands an empty edit, so eData, eData2, eAcces, eNom and
        // ePrenom must start with nothing typed.
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.text));
        if (row.maxLength) {
            EXPECT_EQ(edit->maxLength(), row.maxLength);
        }
        EXPECT_EQ(edit->isReadOnly(), row.readOnly);
    }
    // Six two-digit hex groups separated by colons.
    EXPECT_EQ(ui.eDataCfg->inputMask(), QStringLiteral("HH:HH:HH:HH:HH:HH"));
    // The four address labels must all read "000" at start.
    for (QLabel* l : {ui.lIP1, ui.lIP2, ui.lIP3, ui.lIP4})
        EXPECT_EQ(l->text(), QStringLiteral("000"));
    EXPECT_EQ(ui.lChrono->text(), QStringLiteral("0 ms"));
    EXPECT_EQ(ui.lLen->text(), QStringLiteral("13"));
    // The test and echo counters all start at "0000".
    for (QLabel* l : {ui.Label40, ui.Label41, ui.lEchoOk, ui.lEchoErr, ui.Label32, ui.Label33})
        EXPECT_EQ(l->text(), QStringLiteral("0000"));
}

// Expected item texts of one combo box, in order, and the index selected at start.
struct ComboRow {
    const char* name;
    std::vector<const char*> items;
    int current;
};

// Compares each combo's full item list in order and its selected index at start.
TEST_F(MainWindowLayout, ComboItemsAndCurrentChoice)
{
    const ComboRow rows[] = {
        {"cClass", {"Class A", "Class B", "Class C"}, 2},
        {"cbBaudRate", {"9600", "19200", "38400", "57600", "115200"}, 3},
        {"cBgColor", {"fond vert", "fond rouge", "fond bleu"}, 0},
        {"cbTestsBclCde", {"Listage", "Bip", "Gache", "Carte?", "Read", "Write"}, 4},
        {"ComboBox1", {"Tout"}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* combo = get<QComboBox>(row.name);
        ASSERT_NE(combo, nullptr);
        // Asserting the count first keeps the loop from reading past the end of row.items when the
        // combo holds more entries than the row lists.
        ASSERT_EQ(combo->count(), int(row.items.size()));
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_EQ(combo->itemText(i), QString::fromUtf8(row.items[i]));
        // For example, cbBaudRate at index 3 starts on "57600", cClass at 2 on "Class C", and
        // cbTestsBclCde at 4 on "Read".
        EXPECT_EQ(combo->currentIndex(), row.current);
    }
}

// One radio group for GroupsHoldTheirItemsInOrder. Every row there uses QRadioButton and a checked
// index of 0 or more.
struct GroupRow {
    const char* name;
    const char* itemClass; // QRadioButton or QCheckBox
    std::vector<const char*> items;
    int checked; // radio groups: the checked item; check groups: -1 (none checked)
};

// One check group: its item captions in order and the column count reported by Columns().
struct CheckGroupRow {
    const char* name;
    std::vector<const char*> items;
    int columns;
};

// Check groups: their items in order, one button each, none checked.
TEST_F(MainWindowLayout, CheckGroupsHoldTheirItemsInOrder)
{
    // cbxgCCartes lays its twelve items out in one column, and cbxgCCConfig lays its four items
    // out in two.
    const CheckGroupRow rows[] = {
        {"cbxgCCartes",
         {"SLE", "PICOTAG *", "NFC_TAG4", "TAGIT *", "TAGEM", "ICODE", "MIFARE_UL", "MIFARE_1K", "MIFARE_4K",
          "HCE", "DESFIRE", "HIDiClass"},
         1},
        {"cbxgCCConfig", {"cfg1 multi-casier", "cfg1", "cfg2", "cfg3"}, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Fetched by type, so a plain group box stored under this name comes back as nullptr and
        // stops the row.
        auto* group = get<TCTLCheckGroup>(row.name);
        ASSERT_NE(group, nullptr);
        QStringList items;
        for (const char* item : row.items)
            items << QString::fromUtf8(item);
        // Items() must equal the listed captions in the same order, with nothing extra.
        EXPECT_EQ(group->Items(), items);
        // One button per item: ButtonCount() must equal the number of captions.
        EXPECT_EQ(group->ButtonCount(), items.size());
        EXPECT_EQ(group->Columns(), row.columns);
        // GetItemChecked is queried by index, and every box must start clear.
        for (int i = 0; i < items.size(); ++i)
            EXPECT_FALSE(group->GetItemChecked(i)) << i;
        // The check group's boxes must not follow the radio groups' "<group>_<index>" naming. For
        // example, no "cbxgCCartes_0" may exist anywhere in the window.
        EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("%1_0").arg(QLatin1String(row.name))), nullptr);
    }
}

// Radio groups: items <group>_0, <group>_1, ... inside the group, in order.
TEST_F(MainWindowLayout, GroupsHoldTheirItemsInOrder)
{
    // Every group here starts with exactly one item checked. For example, rgGache starts on "ok"
    // (index 1) and rgCCAppli on "Armoire autonome pile".
    const GroupRow rows[] = {
        {"rgIP", "QRadioButton", {"Auto", "Fixe"}, 0},
        {"rgMifare", "QRadioButton", {"CB", "1k"}, 0},
        {"rgCCAppli",
         "QRadioButton",
         {"Douche", "Armoire autonome pile", "Autonome Mini", "Autonome Gros"},
         1},
        {"rgCCType",
         "QRadioButton",
         {"Num mapping + Numérot. + Pts", "Ouvre casier, libère (Admin)",
          "O/F casier, ne libère pas  (Ménage)", "Activ/Desactiv VIP"},
         0},
        {"rgGache", "QRadioButton", {"aucune", "ok", "nok", "ok+aff", "nok+aff", "playlist"}, 1},
        {"rgGacheMul", "QRadioButton", {"Sec", "Mn"}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Only group boxes qualify, so the items are searched inside the group, not across the
        // whole window.
        auto* group = get<QGroupBox>(row.name);
        ASSERT_NE(group, nullptr);
        const int n = int(row.items.size());
        // The loop goes one step past the last item on purpose. For rgIP, with 2 items, it checks
        // rgIP_0 and rgIP_1, then checks that rgIP_2 is absent.
        for (int i = 0; i <= n; ++i) {
            const QString itemName = QStringLiteral("%1_%2").arg(row.name).arg(i);
            // The search is limited to the group, so an item stored outside its own group comes
            // back as nullptr and fails below.
            auto* item = group->findChild<QAbstractButton*>(itemName);
            if (i == n) {
                // The check for an extra item searches the whole window, so a stray "<group>_<n>"
                // placed anywhere is caught.
                EXPECT_EQ(window.findChild<QWidget*>(itemName), nullptr) << "extra item";
                break;
            }
            ASSERT_NE(item, nullptr) << i;
            // The exact class is compared, so a check box stored in place of a radio button fails.
            EXPECT_STREQ(item->metaObject()->className(), row.itemClass);
            EXPECT_EQ(item->text(), QString::fromUtf8(row.items[i]));
            // Only the item whose index equals row.checked may be checked. For rgGache, with
            // checked = 1, "ok" must be checked and all five others clear.
            EXPECT_EQ(item->isChecked(), i == row.checked) << i;
        }
    }
}

// Both page controls must hold exactly these tab captions in this order, and both must start on
// their first page.
TEST_F(MainWindowLayout, PagesInOrder)
{
    const std::vector<const char*> pages1 = {
        "Config / Réseau / Tests", "Carte Client/Admin", "Config2", "Divers", "Options", "Debug"};
    const std::vector<const char*> pages2 = {"UDP client", "Afficheur", "Tests",  "IP Server",
                                             "Chronos",    "BLE",       "Passage"};
    // The counts are asserted before indexing, so pages1[i] is never read beyond its six entries.
    ASSERT_EQ(ui.JvPageControl1->count(), int(pages1.size()));
    for (int i = 0; i < ui.JvPageControl1->count(); ++i)
        EXPECT_EQ(ui.JvPageControl1->tabText(i), QString::fromUtf8(pages1[i])) << i;
    ASSERT_EQ(ui.JvPageControl2->count(), int(pages2.size()));
    for (int i = 0; i < ui.JvPageControl2->count(); ++i)
        EXPECT_EQ(ui.JvPageControl2->tabText(i), QString::fromUtf8(pages2[i])) << i;
    // Both page controls open on page 0 when the window is built.
    EXPECT_EQ(ui.JvPageControl1->currentIndex(), 0);
    EXPECT_EQ(ui.JvPageControl2->currentIndex(), 0);
}

// The code shows pages by index: "6. Scan" shows page 0 and presses "Scan IP",
// "10 read/write" shows page 1 and presses "Tests R/W", the echo memo follows
// pages 5 and 6 of the second page control, which is the page "Divers".
TEST_F(MainWindowLayout, ControlsSitOnThePagesTheCodeShows)
{
    // isAncestorOf is true at any depth, so a control nested in group boxes inside the page still
    // counts as being on it.
    auto onPage = [](QTabWidget* tabs, int index, QWidget* w) {
        return tabs->widget(index)->isAncestorOf(w);
    };
    EXPECT_TRUE(onPage(ui.JvPageControl1, 0, ui.bScanIP));
    EXPECT_TRUE(onPage(ui.JvPageControl1, 0, ui.gbLectIP));
    EXPECT_TRUE(onPage(ui.JvPageControl1, 1, ui.GroupBox7));
    EXPECT_TRUE(onPage(ui.JvPageControl1, 1, ui.bTestRW));
    EXPECT_TRUE(onPage(ui.JvPageControl1, 2, ui.Label42));
    EXPECT_TRUE(onPage(ui.JvPageControl1, 2, ui.pEncod));
    EXPECT_TRUE(onPage(ui.JvPageControl1, 2, ui.bRAZMF));
    // The second page control sits on page 3 of the first one ("Divers"). Everything checked on
    // JvPageControl2 below therefore also lies under page 3 of JvPageControl1.
    EXPECT_TRUE(onPage(ui.JvPageControl1, 3, ui.JvPageControl2));
    EXPECT_TRUE(onPage(ui.JvPageControl2, 0, ui.lbMacs));
    EXPECT_TRUE(onPage(ui.JvPageControl2, 0, ui.bScanMac));
    EXPECT_TRUE(onPage(ui.JvPageControl2, 1, ui.bSendMsg));
    // pTests is the panel on the second control's "Tests" page, and Button1 is checked against it
    // just below.
    EXPECT_TRUE(onPage(ui.JvPageControl2, 2, ui.pTests));
    EXPECT_TRUE(onPage(ui.JvPageControl2, 3, ui.mLogTCP));
    EXPECT_TRUE(onPage(ui.JvPageControl2, 4, ui.JvChart1));
    EXPECT_TRUE(onPage(ui.JvPageControl2, 5, ui.mmoBle));
    EXPECT_TRUE(onPage(ui.JvPageControl2, 6, ui.mmoDegrade));
    // "Stop" stays usable while a test loop disables its panel.
    EXPECT_FALSE(ui.pTests->isAncestorOf(ui.Button1));
    // The reader list and the main memo are outside both page controls.
    for (QWidget* w : {static_cast<QWidget*>(ui.rgReader), static_cast<QWidget*>(ui.MainMemo),
                       static_cast<QWidget*>(ui.bDetect), static_cast<QWidget*>(ui.eNumLect)})
        EXPECT_FALSE(ui.JvPageControl1->isAncestorOf(w));
}

// One menu: whether it sits in the menu bar, and its actions in order, separators included.
struct MenuRow {
    const char* menu;
    // Compared with whether the bar's action list holds this menu's menuAction(). false means a
    // popup menu that is parented to the window but not shown in the bar.
    bool inMenuBar;
    std::vector<std::pair<const char*, const char*>> actions; // {name, caption}; {"", "-"} separator
};

// Finds each menu by name, checks whether it sits in the bar, then compares every action's name
// and caption in order, with separators at their positions.
TEST_F(MainWindowLayout, MenusAndTheirActions)
{
    const MenuRow rows[] = {
        {"mnuMemo",
         true,
         {{"actSaveMemoMain", "Save memo main"},
          {"actSaveMemoDebug", "Save memo debug"},
          {"actSaveAllMemos", "Save all memos"},
          {"", "-"},
          {"actClearMemoMain", "Clear memo main"},
          {"actClearMemoDebug", "Clear memo debug"},
          {"actClearAllMemos", "Clear all memos"}}},
        {"pmReaderActions",
         false,
         {{"Version1", "Version"},
          {"", "-"},
          {"Cfglecteurpuce1", "Cfg lecteur puce"},
          {"Cfglecteurtsp1", "Cfg lecteur tsp"},
          {"Cfglecteurcran1", "Cfg lecteur écran"},
          {"RazCentres1", "Raz Centres"},
          {"", "-"},
          {"N10readwrite1", "10 read/write"},
          {"N50readwrite1", "50 read/write"},
          {"", "-"},
          {"RAZCasier1", "RAZ Casier"},
          {"", "-"},
          {"actReboot", "reboot"},
          {"actBootloader", "bootloader"},
          {"RF1", "infos RF"},
          {"", "-"},
          {"IPFixe1", "IP Config (Q7)"}}},
        {"pmCommandes",
         false,
         {{"actBip", "Bip"},
          {"actGache1sOk", "Gache 1s ok"},
          {"actGache0sNok", "Gache 0s nok"},
          {"Synchro1", "Synchro"},
          {"actListage", "Listage"},
          {"actVersion", "Version"},
          {"actCartePres", "Carte?"},
          {"actRead8", "Read 8o@0"},
          {"actReboot2", "Reboot"}}},
        {"pmFirmware",
         false,
         {{"actFirmwareLecteur", "Firmware lecteur"}, {"actFirmwareAntenne", "Firmware antenne active"}}},
        {"pmReader", false, {{"actModifier", "modifier"}, {"actAjouter", "ajouter"}}},
    };
    const auto barActions = ui.menubar->actions();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.menu);
        // Popup menus that are not in the bar are still found, because they are parented under the
        // window.
        auto* menu = get<QMenu>(row.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(barActions.contains(menu->menuAction()), row.inMenuBar);
        const auto actions = menu->actions();
        // Separators are actions too, so the expected counts include every "-" row. For example,
        // pmReaderActions holds 17 actions, 5 of them separators.
        ASSERT_EQ(actions.size(), qsizetype(row.actions.size()));
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const auto& [name, caption] = row.actions[size_t(i)];
            // A "-" caption marks a separator, and its name field is ignored.
            if (QByteArray(caption) == "-") {
                EXPECT_TRUE(actions[i]->isSeparator()) << i;
                continue;
            }
            EXPECT_EQ(actions[i]->objectName(), QString::fromUtf8(name));
            EXPECT_EQ(actions[i]->text(), QString::fromUtf8(caption));
        }
    }
    // mnuMemo is the only menu in the bar. Every other menu is a popup.
    EXPECT_EQ(barActions.size(), 1);
}

// Checks the command grid, the read/write grid, the LED counters, the rest of the tagged or
// laid-out widgets, and the window's size once it has been shown.
TEST_F(MainWindowLayout, GridsCountersAndWindowSize)
{
    // The column count is asserted first, so horizontalHeaderItem(c) is never read for a column
    // that does not exist.
    ASSERT_EQ(ui.sgCommandes->columnCount(), 6);
    const char* headers[] = {"Wait", "Ins", "P1", "P2", "P3", "Data"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(ui.sgCommandes->horizontalHeaderItem(c)->text(), QString::fromUtf8(headers[c]));
    EXPECT_EQ(ui.sgCommandes->rowCount(), 49); // 50 with the header row
    // The read/write grid is 16 rows by 16 columns.
    EXPECT_EQ(ui.rwGrid->rowCount(), 16);
    EXPECT_EQ(ui.rwGrid->columnCount(), 16);
    // All four read/write counters show three digits in integer style and start at "000".
    for (TCTLLEDLabel* c : {ui.cROk, ui.cWOk, ui.cRErr, ui.cWErr}) {
        EXPECT_EQ(c->Digits(), 3);
        EXPECT_EQ(c->Style(), TCTLLEDCustomLabel::lsInteger);
        EXPECT_EQ(c->Caption(), QStringLiteral("000"));
    }
    // The centre display uses four digits in string style and starts at "0000".
    EXPECT_EQ(ui.eCentre->Digits(), 4);
    EXPECT_EQ(ui.eCentre->Style(), TCTLLEDCustomLabel::lsString);
    EXPECT_EQ(ui.eCentre->Caption(), QStringLiteral("0000"));
    // Segments 8 and 6 long: 18 x 26 cells, one pixel more across.
    window.show();
    // Waits until the window system exposes the window. This fails, and stops the test, if no
    // window is ever exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Three cells of 18 pixels plus one gives 3 × 18 + 1 = 55 wide, at the cell height of 26.
    for (TCTLLEDLabel* c : {ui.cROk, ui.cWOk, ui.cRErr, ui.cWErr})
        EXPECT_EQ(c->size(), QSize(55, 26)) << c->objectName().toStdString();
    // Four cells give 4 × 18 + 1 = 73 wide.
    EXPECT_EQ(ui.eCentre->size(), QSize(73, 26));
    // MenuButtonPopup splits the tool button into a part that is clicked and an arrow that opens
    // its menu.
    EXPECT_EQ(ui.bFirmware->popupMode(), QToolButton::MenuButtonPopup);
    // These tags are dynamic properties read with toInt(): 255 on GroupBox7 and 0 on bTestRW.
    EXPECT_EQ(ui.GroupBox7->property("tag").toInt(), 255);
    EXPECT_EQ(ui.bTestRW->property("tag").toInt(), 0);
    EXPECT_NE(ui.rgReader->layout(), nullptr); // the code adds the reader choices to it
    EXPECT_NE(ui.JvChart1->layout(), nullptr); // and the chart view here
    // The window starts 1000 by 550 pixels once shown.
    EXPECT_EQ(window.height(), 550);
    EXPECT_EQ(window.width(), 1000);
    // The layout fits the fixed width: nothing asks for more room than the window has.
    EXPECT_LE(window.minimumSizeHint().width(), 1000);
    EXPECT_LE(window.minimumSizeHint().height(), 550);
}

// Names and classes of the objects under `root`, in tree order.
QStringList namedObjectsUnder(const QObject* root)
{
    // Each entry is "name ClassName", so two objects with the same name but different classes
    // count as distinct. The root itself is not listed.
    QStringList names;
    // findChildren recurses depth-first, listing each child before its own children. This gives
    // the same order for equal trees, which is why whole lists can be compared.
    for (const QObject* o : root->findChildren<QObject*>()) {
        // Qt's own parts (a spin box's edit, a tab bar's arrows) are not the forms'.
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_")) &&
            !qobject_cast<const QTabBar*>(o->parent()))
            names << o->objectName() + QLatin1Char(' ') + QLatin1String(o->metaObject()->className());
    }
    // An object with no name never appears, so only objects a form names explicitly take part in
    // the comparisons.
    return names;
}

// Builds one form by itself on a bare widget and lists what it creates. Its result can then be
// compared with what sits under the same place in the full window.
template <class Form> QStringList namedObjectsOfFormAlone(const QString& pageName)
{
    QWidget page;
    // The bare page gets the place's name, so the form runs on a widget named as its place in the
    // window.
    page.setObjectName(pageName);
    Form form;
    form.setupUi(&page);
    // The list holds copies of the strings, so it stays valid after page and form go out of scope
    // at return.
    return namedObjectsUnder(&page);
}

// Pairs a place named in the frame with a function that builds, alone, the form meant to fill that
// place.
struct FormRow {
    const char* place; // the page or panel of the frame the form fills
    // Given the place name, returns namedObjectsUnder for that form built by itself.
    std::function<QStringList(const QString&)> alone;
};

// Each form fills one place of the frame whole: everything under that page in
// the window comes from its form, and the frame leaves the place empty.
TEST_F(MainWindowLayout, EachFormFillsItsPlaceWhole)
{
    // Thirteen places in all: the reader panel and twelve pages. "Divers" is not among them, since
    // it holds JvPageControl2, which comes from the frame.
    const FormRow rows[] = {
        {"pReaders", namedObjectsOfFormAlone<Ui::ReadersPanel>},
        {"tsConfig", namedObjectsOfFormAlone<Ui::ConfigNetworkPage>},
        {"tsCarte", namedObjectsOfFormAlone<Ui::CardsPage>},
        {"tsConfig2", namedObjectsOfFormAlone<Ui::Config2Page>},
        {"tsUdpClient", namedObjectsOfFormAlone<Ui::UdpClientPage>},
        {"tsAfficheur", namedObjectsOfFormAlone<Ui::DisplayPage>},
        {"tsTests", namedObjectsOfFormAlone<Ui::TestsPage>},
        {"tsIPServer", namedObjectsOfFormAlone<Ui::IpServerPage>},
        {"tsChronos", namedObjectsOfFormAlone<Ui::ChronosPage>},
        {"tsBLE", namedObjectsOfFormAlone<Ui::BlePage>},
        {"tsPassage", namedObjectsOfFormAlone<Ui::PassagePage>},
        {"tsOptions", namedObjectsOfFormAlone<Ui::OptionsPage>},
        {"tsDebug", namedObjectsOfFormAlone<Ui::DebugPage>},
    };
    // The frame built by itself shows what the window holds before any form fills its places.
    QMainWindow frameOnly;
    Ui::MainWindowFrame frame;
    frame.setupUi(&frameOnly);
    QStringList inForms;
    for (const auto& row : rows) {
        const QString place = QString::fromUtf8(row.place);
        SCOPED_TRACE(row.place);
        // The place is looked up in the full window, where its form has already filled it.
        QWidget* inWindow = widget(row.place);
        ASSERT_NE(inWindow, nullptr);
        const QStringList alone = row.alone(place);
        // Guards against a form that creates nothing, which would otherwise match an empty place.
        EXPECT_FALSE(alone.isEmpty());
        // Same names, classes and order, so the window holds under this place exactly what the
        // form makes alone, no more and no less.
        EXPECT_EQ(namedObjectsUnder(inWindow), alone);
        auto* empty = frameOnly.findChild<QWidget*>(place);
        ASSERT_NE(empty, nullptr);
        // children() also lists layouts and other non-widget objects, so even a layout the frame
        // left in this place fails the check.
        EXPECT_TRUE(empty->children().isEmpty());
        // Collects every form's list for the whole-window count below.
        inForms << alone;
    }
    // A name lives in one form only; the frame holds the rest of the window.
    QStringList all = namedObjectsUnder(&window);
    // removeAll returns how many copies it dropped. A name that the frame and a form both create
    // appears twice in the window's list, which gives 2 instead of 1.
    for (const QString& name : namedObjectsUnder(&frameOnly))
        EXPECT_EQ(all.removeAll(name), 1) << name.toStdString();
    // The forms nest at different depths, so the lists are sorted before comparing: only
    // membership counts here, not order.
    std::sort(all.begin(), all.end());
    std::sort(inForms.begin(), inForms.end());
    // After the frame's names are removed, what remains must be exactly the forms' names. This
    // means no named object comes from anywhere else, and none is counted twice.
    EXPECT_EQ(all, inForms);
    // The page controls and the menus are the frame's.
    EXPECT_EQ(frameOnly.findChild<QTabWidget*>(QStringLiteral("JvPageControl1"))->count(), 6);
    EXPECT_EQ(frameOnly.findChild<QTabWidget*>(QStringLiteral("JvPageControl2"))->count(), 7);
    EXPECT_NE(frameOnly.findChild<QMenu*>(QStringLiteral("pmReaderActions")), nullptr);
}

// Tab goes through the reader panel, then the pages in their order (the second
// page control after "Config2"), and ends with the check groups' boxes.
TEST_F(MainWindowLayout, TabFollowsThePanelThenThePages)
{
    // Filled by the walk below in the order the focus chain is expected to follow.
    std::vector<QWidget*> treeOrder; // named widgets Tab stops at, in tree order
    // Every focusable direct child of a check group, collected whether or not it has a name.
    std::vector<QWidget*> boxes;     // the check groups' boxes
    // Pages by index: a stacked widget keeps its children in reverse.
    const std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        QList<QWidget*> children;
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            for (int i = 0; i < stack->count(); ++i)
                children << stack->widget(i);
        } else {
            // FindDirectChildrenOnly keeps each level to its own children, and the walk recurses
            // into each one itself.
            children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        }
        for (QWidget* w : children) {
            // The TabFocus bit is set in TabFocus, StrongFocus and WheelFocus, so this keeps every
            // widget that the Tab key can stop at.
            if (w->focusPolicy() & Qt::TabFocus) {
                // A check group's boxes are set aside whatever their names, because they are
                // expected at the end of the chain rather than in tree order.
                if (qobject_cast<TCTLCheckGroup*>(parent))
                    boxes.push_back(w);
                else if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
                         !qobject_cast<QTabBar*>(parent))
                    treeOrder.push_back(w);
            }
            // The walk recurses into every child, focusable or not, because group boxes and frames
            // that take no focus still hold the controls.
            walk(w);
        }
    };
    walk(&window);
    // Checks that the walk actually reached the pages, not only a handful of top-level widgets.
    ASSERT_GT(treeOrder.size(), 200U);
    // The walk must collect exactly twelve check-group boxes.
    ASSERT_EQ(boxes.size(), 12U);
    std::vector<QWidget*> chain;
    std::vector<QWidget*> chainBoxes;
    // The focus chain is circular and returns to the window itself, which ends the loop. Widgets
    // the walk did not collect, such as unnamed or "qt_" parts, are passed over.
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (std::find(treeOrder.begin(), treeOrder.end(), w) != treeOrder.end())
            chain.push_back(w);
        if (std::find(boxes.begin(), boxes.end(), w) != boxes.end()) {
            // Once a check-group box shows up in the chain, every walked widget must already have
            // been seen. The boxes therefore come after all other Tab stops.
            EXPECT_EQ(chain.size(), treeOrder.size()) << "a box before " << w->objectName().toStdString();
            chainBoxes.push_back(w);
        }
    }
    // Every walked widget must appear in the chain exactly as many times as it was collected.
    ASSERT_EQ(chain.size(), treeOrder.size());
    // The first position where the chain differs from the tree order stops the test and names both
    // widgets.
    for (size_t i = 0; i < chain.size(); ++i)
        ASSERT_EQ(chain[i], treeOrder[i]) << i << " " << chain[i]->objectName().toStdString() << " where "
                                          << treeOrder[i]->objectName().toStdString() << " was";
    // The boxes must also appear in the chain in the order the walk met them.
    EXPECT_EQ(chainBoxes, boxes);
    // Tab starts at the USB link box and, before the check-group boxes, ends at the debug memo.
    EXPECT_EQ(treeOrder.front(), ui.cbUSB);
    EXPECT_EQ(treeOrder.back(), ui.MemoDebug);
}

} // namespace
