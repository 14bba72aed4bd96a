// ICMP echo inside the test's own network namespace.
#include "platform/pinger.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace
{

TEST(IcmpPinger, LoopbackAnswers)
{
    platform::IcmpPinger p;
    const auto r = p.ping("127.0.0.1", 1500);
    ASSERT_TRUE(r.has_value()) << "no ICMP socket available";
    EXPECT_EQ(*r, 1);
}

TEST(IcmpPinger, SilentAddressTimesOut)
{
    platform::IcmpPinger p;
    QElapsedTimer t;
    t.start();
    // 192.0.2.1 (documentation range) has no route in the namespace: no echo.
    const auto r = p.ping("192.0.2.1", 200);
    EXPECT_LT(t.elapsed(), 1000);
    if (r)
        EXPECT_EQ(*r, 0);
}

TEST(IcmpPinger, BadAddressIsAnError)
{
    platform::IcmpPinger p;
    EXPECT_FALSE(p.ping("not.an.address", 100).has_value());
}

} // namespace
