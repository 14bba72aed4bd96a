// The play-list lamps of the main window as it ships: 20 by 10, beside the
// grid at its top right, and staying there when the window grows.
#include "ui_tfprincipale.h"

#include "dialogs/lamp_user_led.h"

#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace
{

// Shows the tab pages that hold `w`.
void showPagesOf(QWidget* window, QWidget* w)
{
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
}

} // namespace

TEST(PlayListLamps, SitBesideTheGridAnchoredTopAndRight)
{
    QMainWindow window;
    Ui::TfPrincipale ui;
    ui.setupUi(&window);
    showPagesOf(&window, ui.sgCommandes);
    window.resize(1000, 760);
    window.show();
    QApplication::processEvents();

    QWidget* panel = ui.sgCommandes->parentWidget();
    const auto place = [&](QWidget* lamp) { return QRect(lamp->mapTo(panel, QPoint(0, 0)), lamp->size()); };
    const QRect grid(ui.sgCommandes->mapTo(panel, QPoint(0, 0)), ui.sgCommandes->size());
    const QRect load = place(ui.btnLoadPL);
    const QRect save = place(ui.btnSavePL);
    for (const QRect& lamp : {load, save}) {
        EXPECT_EQ(lamp.size(), QSize(20, 10));
        EXPECT_GT(lamp.left(), grid.right())
            << grid.x() << "," << grid.y() << " " << grid.width() << "x" << grid.height() << " lamp "
            << lamp.x() << "," << lamp.y(); // beside the grid, on its right
        EXPECT_LT(lamp.top(), grid.top() + 30);
    }
    EXPECT_EQ(ui.btnLoadPL->toolTip(), QStringLiteral("Read"));
    EXPECT_EQ(ui.btnSavePL->toolTip(), QStringLiteral("Write"));

    // Wider and taller: the lamps keep their distance to the panel's top and right.
    const int fromRight = panel->width() - load.right();
    window.resize(1200, 900);
    QApplication::processEvents();
    EXPECT_EQ(panel->width() - place(ui.btnLoadPL).right(), fromRight);
    EXPECT_EQ(place(ui.btnLoadPL).top(), load.top());
    EXPECT_EQ(place(ui.btnSavePL).top(), save.top());
}
