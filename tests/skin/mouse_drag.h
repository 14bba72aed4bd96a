#pragma once
// A drag with the mouse in the tests of skinned windows.
#include <QApplication>
#include <QTest>
#include <QWidget>

// Drags with the left button from a point of the widget by `drag`, through
// the middle of the way.
inline void mouseDrag(QWidget* w, QPoint at, QPoint drag)
{
    const QPoint globalEnd = w->mapToGlobal(at) + drag;
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseMove(w, at + drag / 2);
    QTest::mouseMove(w, w->mapFromGlobal(globalEnd));
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(globalEnd));
    QApplication::processEvents();
}
