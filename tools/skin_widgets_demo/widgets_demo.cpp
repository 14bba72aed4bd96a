// skin_widgets_demo: a form with every skinned widget kind (buttons, check
// boxes, radio buttons, group box, tabs with close crosses, a table with
// its header and scroll bars, a memo, progress bars, sliders, spin box,
// edit, combo box, date picker, scroll bar, status bar), skinned with the
// stored skin and drawn to a PNG.
//   skin_widgets_demo [out.png]
#include "tool_args.h"
#include "tool_output.h"

#include "../skin_demo/skinned_window.h"
#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skin/skin_widgets.h"
#include "skin/skinned_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdio>

namespace
{

// Builds a column of push buttons, each shown in a different state: the default button, a taller
// button whose text holds "||", one held down, one disabled, and two carrying a "Tag" property set
// to skin::kTransparentButtonTag and skin::kDefaultDisableTag.
QWidget* buttonsColumn()
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    // With no contents margins, the buttons line up with the edges of the grid cell that holds the
    // column.
    v->setContentsMargins(0, 0, 0, 0);
    auto* lire = new QPushButton(QStringLiteral("Lire la carte"));
    lire->setDefault(true);
    v->addWidget(lire);
    auto* twoLines = new QPushButton(QStringLiteral("Écrire||la carte"));
    twoLines->setMinimumHeight(40);
    v->addWidget(twoLines);
    auto* pressed = new QPushButton(QStringLiteral("Enfoncé"));
    pressed->setDown(true);
    v->addWidget(pressed);
    auto* disabled = new QPushButton(QStringLiteral("Mise à jour"));
    disabled->setEnabled(false);
    v->addWidget(disabled);
    auto* transparent = new QPushButton(QStringLiteral("Sur le fond"));
    transparent->setProperty("Tag", skin::kTransparentButtonTag);
    v->addWidget(transparent);
    auto* plain = new QPushButton(QStringLiteral("Non skinné"));
    plain->setProperty("Tag", skin::kDefaultDisableTag);
    v->addWidget(plain);
    // The column spans two grid rows, so the stretch keeps the buttons packed at the top instead
    // of spreading them over the extra height.
    v->addStretch();
    return box;
}

// Check boxes go in grid column 0 (checked, unchecked, partially checked, checked but disabled)
// and radio buttons in column 1 (checked, unchecked, disabled). All the radio buttons share the
// group box as parent, so Qt makes them mutually exclusive and "Mini lecteur" stays the only
// checked one.
QGroupBox* checksGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Options du lecteur"));
    auto* g = new QGridLayout(group);
    auto* usb = new QCheckBox(QStringLiteral("USB"));
    usb->setChecked(true);
    g->addWidget(usb, 0, 0);
    g->addWidget(new QCheckBox(QStringLiteral("Série")), 1, 0);
    auto* tri = new QCheckBox(QStringLiteral("Réseau (partiel)"));
    // The box is made tristate before the partial state is set, so it can show the mixed mark.
    tri->setTristate(true);
    tri->setCheckState(Qt::PartiallyChecked);
    g->addWidget(tri, 2, 0);
    auto* off = new QCheckBox(QStringLiteral("Bluetooth"));
    off->setChecked(true);
    off->setEnabled(false);
    g->addWidget(off, 3, 0);
    auto* mini = new QRadioButton(QStringLiteral("Mini lecteur"));
    mini->setChecked(true);
    g->addWidget(mini, 0, 1);
    g->addWidget(new QRadioButton(QStringLiteral("Grand lecteur")), 1, 1);
    auto* antenna = new QRadioButton(QStringLiteral("Antenne active"));
    antenna->setEnabled(false);
    g->addWidget(antenna, 2, 1);
    return group;
}

// The tab widget carries skin::kCloseCrossTag and has three pages: a 12 x 4 table with a labelled
// header, a memo of 30 unwrapped log lines, and an empty page. Each page gives the skinned tabs,
// header and scroll bars something to draw.
QTabWidget* tabs()
{
    auto* t = new QTabWidget;
    t->setProperty("Tag", skin::kCloseCrossTag);
    auto* table = new QTableWidget(12, 4);
    table->setHorizontalHeaderLabels({QStringLiteral("Adresse"), QStringLiteral("Octets"),
                                      QStringLiteral("Contrôle"), QStringLiteral("Commentaire")});
    for (int r = 0; r < 12; ++r) {
        // The address is r * 16 in hexadecimal, zero-padded to two digits: r = 3 gives "0x30" and
        // r = 11 gives "0xb0".
        table->setItem(r, 0,
                       new QTableWidgetItem(QStringLiteral("0x%1").arg(r * 16, 2, 16, QLatin1Char('0'))));
        table->setItem(r, 1,
                       new QTableWidgetItem(QStringLiteral("A5 5A 00 %1").arg(r, 2, 10, QLatin1Char('0'))));
        // Rows where r % 3 is zero (0, 3, 6, 9) show a dash; every other row shows "OK".
        table->setItem(r, 2, new QTableWidgetItem(r % 3 ? QStringLiteral("OK") : QStringLiteral("—")));
        table->setItem(r, 3, new QTableWidgetItem(QStringLiteral("Secteur %1").arg(r)));
    }
    // With the row-number header hidden, the horizontal header is the only header left to skin.
    table->verticalHeader()->hide();
    table->setColumnWidth(3, 160);
    t->addTab(table, QStringLiteral("Carte"));
    auto* memo = new QTextEdit;
    QString log;
    // The seconds field runs from 00 to 29, one line each, so the memo has more lines than it
    // shows at once.
    for (int i = 0; i < 30; ++i)
        log += QStringLiteral("12:00:%1 Lecteur 1 : synchro OK, version Q6T 3.12\n")
                   .arg(i, 2, 10, QLatin1Char('0'));
    memo->setPlainText(log);
    // Without wrapping, lines wider than the memo run off to the side instead of breaking.
    memo->setLineWrapMode(QTextEdit::NoWrap);
    t->addTab(memo, QStringLiteral("Journal"));
    t->addTab(new QWidget, QStringLiteral("Réseau"));
    return t;
}

// Lays out a 2 x 4 grid of label and field pairs: a spin box (range 1 to 255, value 12), a line
// edit, a combo box with three items, and a date edit that opens a calendar popup.
QWidget* inputsRow()
{
    auto* box = new QWidget;
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Numéro :")), 0, 0);
    auto* spin = new QSpinBox;
    spin->setRange(1, 255);
    spin->setValue(12);
    g->addWidget(spin, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Nom :")), 0, 2);
    g->addWidget(new QLineEdit(QStringLiteral("Porte principale")), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Liaison :")), 1, 0);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("USB"), QStringLiteral("COM1"), QStringLiteral("IP 127.0.0.1")});
    g->addWidget(combo, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Date :")), 1, 2);
    auto* date = new QDateEdit(QDate(2026, 12, 12));
    date->setCalendarPopup(true);
    g->addWidget(date, 1, 3);
    return box;
}

// On the left, a column stacks a horizontal progress bar, a horizontal slider and a horizontal
// scroll bar. On the right sit a vertical progress bar with no text, fixed at 18 pixels wide, and
// a vertical slider left at Qt's default range.
QWidget* rangesRow()
{
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto* v = new QVBoxLayout;
    auto* progress = new QProgressBar;
    progress->setValue(62);
    v->addWidget(progress);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 10);
    slider->setValue(7);
    v->addWidget(slider);
    auto* bar = new QScrollBar(Qt::Horizontal);
    bar->setRange(0, 100);
    // A page step of 20 over a range of 0 to 100 sets the thumb's length relative to the track.
    bar->setPageStep(20);
    bar->setValue(30);
    v->addWidget(bar);
    // Stretch factor 1 gives the horizontal column all the width the two vertical widgets leave
    // over.
    h->addLayout(v, 1);
    auto* vprogress = new QProgressBar;
    vprogress->setOrientation(Qt::Vertical);
    vprogress->setValue(40);
    vprogress->setTextVisible(false);
    vprogress->setFixedWidth(18);
    h->addWidget(vprogress);
    auto* vslider = new QSlider(Qt::Vertical);
    vslider->setValue(30);
    h->addWidget(vslider);
    return box;
}

// The button column fills column 0 over rows 0 and 1, while the group box and inputs stack in
// column 1. The tabs and the range widgets each span both columns in rows 2 and 3. Row 2 alone
// stretches, so any extra height in the 600 x 620 window goes to the tabs.
QMainWindow* makeWindow()
{
    auto* w = new QMainWindow;
    w->setWindowTitle(QStringLiteral("Contrôles skinnés"));
    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);
    grid->addWidget(buttonsColumn(), 0, 0, 2, 1);
    grid->addWidget(checksGroup(), 0, 1);
    grid->addWidget(inputsRow(), 1, 1);
    grid->addWidget(tabs(), 2, 0, 1, 2);
    grid->addWidget(rangesRow(), 3, 0, 1, 2);
    grid->setRowStretch(2, 1);
    w->setCentralWidget(central);
    w->statusBar()->showMessage(QStringLiteral("Prêt : 3 lecteurs trouvés"));
    w->resize(600, 620);
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CheckToolArguments(argc, argv, 1, "skin_widgets_demo [out.png]");
    const QByteArray out = argc > 1 ? QByteArray(argv[1]) : QByteArray("skin_widgets_demo.png");
    QObject owner;
    // The window is declared after `owner`, so it is destroyed first, while the skin data that is
    // `owner`'s child still exists.
    std::unique_ptr<QMainWindow> window(makeWindow());
    skin::TSkinnedForm* form = ShowSkinned(owner, *window, "skin_widgets_demo");
    if (!form)
        return 1;
    // The form is put in its active state, and pending events are processed so that painting
    // finishes before the window is grabbed.
    form->NcActivate(true);
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    if (!SavePng("skin_widgets_demo", shot, out))
        return 1;
    int skinned = 0;
    // Counts every descendant widget that the form has a skin control for. A count of zero makes
    // the run fail even though the PNG has already been written.
    for (QWidget* child : window->findChildren<QWidget*>())
        skinned += form->FindSkinControl(child) ? 1 : 0;
    std::printf("%s: %d x %d, %d controls skinned\n", out.constData(), shot.width(), shot.height(), skinned);
    if (skinned == 0)
        return 1;
    return 0;
}
