// GoogleTest entry with a Qt application object, so tests can run event loops.
#include <gtest/gtest.h>

#ifdef ORVAN_GUI_TESTS
#include <QApplication>
using App = QApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    App app(argc, argv);
#ifdef ORVAN_GUI_TESTS
    // One test's last window closing must not end the process's waits.
    QApplication::setQuitOnLastWindowClosed(false);
#endif
    return RUN_ALL_TESTS();
}
