// The desktop alert: colours, place and life time.
#include "test_time.h"

#include "platform/desktop_alert.h"

#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>

#include <vector>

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

    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return a.isNull(); }),
              platform::PumpWait::Result::Done);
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

    // 2000 different ones: the newest few stay, each counting only itself.
    for (int i = 0; i < 2000; ++i)
        (void)platform::ShowDesktopAlert(&owner, "insertion carte " + QString::number(i % 50),
                                         "centre " + QString::number(i), 0x008000, 2, i % 3);
    EXPECT_EQ(open(), platform::DesktopAlert::kMaxOpen);
    QStringList shown;
    for (const platform::DesktopAlert* a : owner.findChildren<platform::DesktopAlert*>())
        if (a->isVisible())
            shown << a->shownText();
    shown.sort();
    EXPECT_EQ(shown, QStringList({"centre 1996", "centre 1997", "centre 1998", "centre 1999"}));
}

// Five different alerts, one after the other: each shows its own text,
// never counted under another's; the fifth takes the place of the first.
// The same alert again then adds to its own count only.
TEST(DesktopAlert, FiveDifferentAlertsEachShowTheirOwn)
{
    QWidget owner;
    owner.show();
    std::vector<QPointer<platform::DesktopAlert>> alerts;
    for (const char* centre : {"1234", "5678", "9012", "3456", "7890"})
        alerts.push_back(platform::ShowDesktopAlert(
            &owner, "insertion carte", QStringLiteral("centre ") + QLatin1String(centre), 0x008000, 5, 0));
    const auto shown = [&owner] {
        QStringList texts;
        for (const platform::DesktopAlert* a : owner.findChildren<platform::DesktopAlert*>())
            if (a->isVisible())
                texts << a->shownText();
        texts.sort();
        return texts;
    };
    (void)platform::PumpWait::wait(100, [] { return false; }); // painted, and any closing done
    EXPECT_EQ(shown(), QStringList({"centre 3456", "centre 5678", "centre 7890", "centre 9012"}));
    for (const QPointer<platform::DesktopAlert>& a : alerts) {
        ASSERT_TRUE(a);
        EXPECT_EQ(a->count(), 1);
    }
    EXPECT_EQ(alerts[0], alerts[4]); // the first's place
    EXPECT_EQ(alerts[4]->shownText(), "centre 7890");

    EXPECT_EQ(platform::ShowDesktopAlert(&owner, "insertion carte", "centre 5678", 0x008000, 5, 0),
              alerts[1]);
    EXPECT_EQ(alerts[1]->shownText(), "centre 5678 (x 2)");
    EXPECT_EQ(shown(), QStringList({"centre 3456", "centre 5678 (x 2)", "centre 7890", "centre 9012"}));
    for (const QPointer<platform::DesktopAlert>& a : alerts)
        if (a)
            a->close();
}

} // namespace
