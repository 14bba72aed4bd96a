// The desktop alert: colours, place and life time.
#include "platform/desktop_alert.h"

#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>

namespace
{

TEST(DesktopAlert, ColourValues)
{
    EXPECT_EQ(platform::ColourFromValue(0x4080FF), QColor(0xFF, 0x80, 0x40));
    EXPECT_EQ(platform::ColourFromValue(0x8000), QColor(0, 0x80, 0));
    EXPECT_EQ(platform::ColourFromValue(0xFF000005), QApplication::palette().color(QPalette::Base));
}

TEST(DesktopAlert, BottomRightClosesByItself)
{
    QWidget owner;
    owner.show();
    QPointer<platform::DesktopAlert> a =
        platform::ShowDesktopAlert(&owner, "Ping", "pas de réponse de 1.2.3.4", 0x4080FF, 1, 1);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->height(), 65);
    EXPECT_EQ(a->displayMs(), 1000);
    EXPECT_TRUE(a->windowFlags() & Qt::FramelessWindowHint);
    const QRect screen = owner.screen()->availableGeometry();
    EXPECT_EQ(a->frameGeometry().bottomRight(), screen.bottomRight());

    // Gradient from the given colour (top) to the window colour (bottom).
    const QImage img = a->grab().toImage();
    EXPECT_EQ(img.pixelColor(img.width() / 2, 2).red(), 0xFF);
    EXPECT_LT(qAbs(img.pixelColor(img.width() / 2, 2).blue() - 0x40), 12);

    ASSERT_EQ(platform::PumpWait::wait(3000, [&] { return a.isNull(); }), platform::PumpWait::Result::Done);
}

TEST(DesktopAlert, CentredOnTheActiveWindow)
{
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    QPointer<platform::DesktopAlert> a = platform::ShowDesktopAlert(&owner, "P", "t", 0x8080FF, 4, 0);
    ASSERT_TRUE(a);
    EXPECT_LE((a->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    a->close();
}

} // namespace
