// skin_mdi_demo: a multiple-document window skinned with the stored skin,
// drawn to one PNG sheet: two child windows side by side (the active one and
// another) with a third minimized, then the first maximized, its buttons in
// the frame's menu bar.
//   skin_mdi_demo [out.png]
#include "tool_args.h"
#include "tool_output.h"

#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"
#include "skinned_window.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTextEdit>

#include <cstdio>

namespace
{

constexpr int kMargin = 16;
constexpr int kGap = 24;

// Each child is a text edit in its own subwindow at the given geometry, shown at once so it
// appears in the grabs.
QMdiSubWindow* addChild(QMdiArea* area, const QString& title, const QString& text, QRect geometry)
{
    auto* memo = new QTextEdit;
    memo->setPlainText(text);
    QMdiSubWindow* child = area->addSubWindow(memo);
    child->setWindowTitle(title);
    child->setGeometry(geometry);
    child->show();
    return child;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CheckToolArguments(argc, argv, 1, "skin_mdi_demo [out.png]");
    const QByteArray out = argc > 1 ? QByteArray(argv[1]) : QByteArray("skin_mdi_demo.png");
    QObject owner;
    // window lives on the stack, so the area and its children go with it at the end of main.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Lecteurs"));
    window.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
    window.menuBar()->addMenu(QStringLiteral("&Fenêtres"))->addAction(QStringLiteral("&Mosaïque"));
    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    window.resize(640, 400);
    QMdiSubWindow* first =
        addChild(area, QStringLiteral("Lecteur 1"), QStringLiteral("Info lecteur, version : Q6T 3.12"),
                 QRect(10, 10, 290, 180));
    QMdiSubWindow* second =
        addChild(area, QStringLiteral("Lecteur 2"), QStringLiteral("-Synchro OK"), QRect(320, 40, 280, 180));
    QMdiSubWindow* third = addChild(area, QStringLiteral("Lecteur 3"), QString(), QRect(40, 200, 240, 120));
    // Skinning is applied after all three children exist; on failure the run exits with code 1.
    if (!ShowSkinned(owner, window, "skin_mdi_demo"))
        return 1;
    // third is minimized and first made active after skinning, and events are processed so both
    // changes are painted before the grab.
    third->showMinimized();
    area->setActiveSubWindow(first);
    QApplication::processEvents();
    const QImage children = window.grab().toImage();
    // Processing events again lets the maximized layout settle before the second shot.
    first->showMaximized();
    QApplication::processEvents();
    const QImage maximized = window.grab().toImage();
    (void)second;

    // Both shots sit side by side, 24 pixels apart inside 16-pixel margins, and the height fits
    // the taller one. For example, two 660 by 430 shots give a 1376 by 462 sheet.
    const int width = kMargin * 2 + children.width() + kGap + maximized.width();
    const int height = kMargin * 2 + std::max(children.height(), maximized.height());
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(236, 238, 241));
    QPainter p(&sheet);
    p.drawImage(kMargin, kMargin, children);
    p.drawImage(kMargin + children.width() + kGap, kMargin, maximized);
    p.end();
    if (!SavePng("skin_mdi_demo", sheet, out))
        return 1;
    std::printf("%s: %d x %d\n", out.constData(), width, height);
    return 0;
}
