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

// A flood of alerts keeps a handful open, of whatever headers.
TEST(DesktopAlert, AFloodKeepsAFewOpen)
{
    QWidget owner;
    owner.show();
    const auto open = [&owner] {
        int n = 0;
        for (const platform::DesktopAlert* a : owner.findChildren<platform::DesktopAlert*>())
            n += a->isVisible();
        return n;
    };
    QPointer<platform::DesktopAlert> removal;
    for (int i = 0; i < 2000; ++i)
        removal = platform::ShowDesktopAlert(&owner, "retrait carte", QString(), 0x00FFFF, 1, 1);
    EXPECT_EQ(open(), 1);
    // It counts them all, and stays its time after the last.
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->count(), 2000);
    EXPECT_EQ(removal->shownText(), "(x 2000)");
    (void)platform::ShowDesktopAlert(&owner, "retrait carte", QString(), 0x00FFFF, 1, 1, 500);
    EXPECT_EQ(removal->shownText(), "(x 2500)");
    removal->close();

    for (int i = 0; i < 2000; ++i)
        (void)platform::ShowDesktopAlert(&owner, "insertion carte " + QString::number(i % 50),
                                         "centre " + QString::number(i), 0x008000, 2, i % 3);
    EXPECT_LE(open(), platform::DesktopAlert::kMaxOpen);
    // Every event is counted by one alert, the newest text shown.
    qint64 counted = 0;
    for (const platform::DesktopAlert* a : owner.findChildren<platform::DesktopAlert*>())
        if (a->isVisible())
            counted += a->count();
    EXPECT_EQ(counted, 2000);
    const QPointer<platform::DesktopAlert> last =
        platform::ShowDesktopAlert(&owner, "insertion carte 7", "centre 9", 0x008000, 2, 0);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->shownText().startsWith("centre 9 (x "));
}

} // namespace
