// skin_form_demo: a console-like window skinned with the stored skin, shown
// active, inactive, and with its menu bar's "Lecteur" drop-down open, drawn
// to one PNG sheet.
//   skin_form_demo [out.png]
#include "tool_args.h"
#include "tool_output.h"

#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"
#include "skin/skinned_menu.h"
#include "skinned_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdio>

namespace
{

constexpr int kMargin = 16;
constexpr int kGap = 24;

// Draws a 16 by 16 icon at run time, so the demo needs no image file.
QIcon readerIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(58, 92, 140));
    p.setPen(QColor(24, 28, 34));
    p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 2, 2);
    p.setBrush(QColor(120, 220, 120));
    p.drawEllipse(QRectF(6, 10, 4, 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 3.5, 7, 5));
    return QIcon(pm);
}

// Builds the window the skin is applied to. Its menus hold a checked entry, a submenu, a disabled
// entry, separators and shortcuts, so the open drop-down shows each kind. "Lecteur" is added
// second, which main relies on when it takes menu bar item 1.
QMainWindow* makeWindow()
{
    auto* w = new QMainWindow;
    w->setWindowTitle(QStringLiteral("Console de maintenance des lecteurs Orvan"));
    w->setWindowIcon(readerIcon());
    QMenuBar* bar = w->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&Fichier"));
    file->addAction(QStringLiteral("&Ouvrir une liste..."), QKeySequence(QStringLiteral("Ctrl+O")));
    file->addAction(QStringLiteral("&Enregistrer le journal"), QKeySequence(QStringLiteral("Ctrl+S")));
    file->addSeparator();
    file->addAction(QStringLiteral("&Quitter"));
    QMenu* reader = bar->addMenu(QStringLiteral("&Lecteur"));
    reader->addAction(QStringLiteral("&Lister les lecteurs"), QKeySequence(QStringLiteral("F5")));
    reader->addAction(QStringLiteral("&Version"));
    QAction* synchro = reader->addAction(QStringLiteral("&Synchronisation automatique"));
    synchro->setCheckable(true);
    synchro->setChecked(true);
    reader->addSeparator();
    QMenu* leds = reader->addMenu(QStringLiteral("L&EDs et gâche"));
    leds->addAction(QStringLiteral("LED verte"));
    leds->addAction(QStringLiteral("LED rouge"));
    QAction* update = reader->addAction(QStringLiteral("Mise à jour du &firmware..."));
    update->setEnabled(false);
    reader->addSeparator();
    reader->addAction(QStringLiteral("&Redémarrer"), QKeySequence(QStringLiteral("Ctrl+R")));
    bar->addMenu(QStringLiteral("&Carte"))->addAction(QStringLiteral("Lire la carte"));
    bar->addMenu(QStringLiteral("&Outils"))->addAction(QStringLiteral("Tests"));
    bar->addMenu(QStringLiteral("&Aide"))->addAction(QStringLiteral("À propos"));

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* group = new QGroupBox(QStringLiteral("Lecteur"));
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Numéro :")));
    row->addWidget(new QLineEdit(QStringLiteral("1")));
    row->addWidget(new QPushButton(QStringLiteral("Version")));
    row->addWidget(new QPushButton(QStringLiteral("Lister")));
    layout->addWidget(group);
    layout->addWidget(new QCheckBox(QStringLiteral("USB")));
    auto* memo = new QTextEdit;
    memo->setPlainText(QStringLiteral("Info lecteur, version : Q6T 3.12\n-Synchro OK"));
    layout->addWidget(memo);
    w->setCentralWidget(central);
    w->statusBar()->showMessage(QStringLiteral("Prêt"));
    w->resize(560, 300);
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication is made before any widget or pixmap.
    QApplication app(argc, argv);
    CheckToolArguments(argc, argv, 1, "skin_form_demo [out.png]");
    // Defaults to skin_form_demo.png in the working directory.
    const QByteArray out = argc > 1 ? QByteArray(argv[1]) : QByteArray("skin_form_demo.png");
    QObject owner;
    // The window has no parent; unique_ptr deletes it when main returns.
    std::unique_ptr<QMainWindow> window(makeWindow());
    skin::TSkinSet* set = nullptr;
    // On success, set is filled with the skin set in use, which the drop-down's skinning needs
    // below. A null form ends the run with exit code 1.
    skin::TSkinnedForm* form = ShowSkinned(owner, *window, "skin_form_demo", &set);
    if (!form)
        return 1;
    // Each grab paints the frame in the state set last; active is set again before the menu shots.
    form->NcActivate(true);
    const QImage active = window->grab().toImage();
    form->NcActivate(false);
    const QImage inactive = window->grab().toImage();
    form->NcActivate(true);

    // The "Lecteur" item pressed with its drop-down open, the second entry selected.
    skin::TMenuBtn* item = form->menuBar()->items()[1].get();
    item->state = 2;
    form->setHotObject(item);
    const QImage withBar = window->grab().toImage();
    QMenu* dropDown = item->submenu;
    // popup stays alive on the stack until main returns, past the grab of the drop-down.
    skin::TSkinnedPopMenu popup(dropDown, set, true);
    // Opens the drop-down just under the item; item->rect is in window coordinates.
    dropDown->popup(window->mapToGlobal(QPoint(item->rect.left, item->rect.bottom)));
    // Events are processed so the menu is shown and laid out before an action is made active, and
    // again afterwards so the highlight is painted before the grab.
    QApplication::processEvents();
    dropDown->setActiveAction(dropDown->actions().at(1));
    QApplication::processEvents();
    const QImage menu = dropDown->grab().toImage();
    dropDown->hide();

    // Two columns: active above inactive on the left, and the bar shot with its drop-down on the
    // right. For example, with 580 by 330 shots, width is 16*2 + 580 + 24 + 580 = 1216.
    const int width = kMargin * 2 + active.width() + kGap + withBar.width();
    // The right column's height runs to the drop-down's bottom, and the extra 20 pixels leave room
    // for the 3-pixel shadow.
    const int height = kMargin * 2 + std::max(active.height() + kGap + inactive.height(),
                                              item->rect.bottom + menu.height() + 20);
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(236, 238, 241));
    QPainter p(&sheet);
    p.drawImage(kMargin, kMargin, active);
    p.drawImage(kMargin, kMargin + active.height() + kGap, inactive);
    const int x = kMargin + active.width() + kGap;
    p.drawImage(x, kMargin, withBar);
    // A soft shadow under the drop-down, as the desktop would draw it.
    const QRect drop(x + item->rect.left, kMargin + item->rect.bottom, menu.width(), menu.height());
    // The shadow is filled first and the menu drawn over it, leaving a 3-pixel band showing to the
    // right and below.
    p.fillRect(drop.translated(3, 3), QColor(0, 0, 0, 60));
    p.drawImage(drop.topLeft(), menu);
    // Painting is ended before the sheet is saved.
    p.end();
    // Exit code 1 when the PNG cannot be written.
    if (!SavePng("skin_form_demo", sheet, out))
        return 1;
    std::printf("%s: %d x %d\n", out.constData(), width, height);
    return 0;
}
