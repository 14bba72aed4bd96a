// ICMP echo inside the test's own network namespace.
#include "platform/pinger.h"
#include "test_time.h"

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
    // 10.77.9.2 is on the namespace's test subnet (10.77.9.1/24 on a veth
    // whose peer has no address), so the echo goes out but nobody answers.
    const auto r = p.ping("10.77.9.2", 200);
    EXPECT_GE(t.elapsed(), 150);
    EXPECT_LT(t.elapsed(), 200 + TestMs(3000));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, 0);
}

TEST(IcmpPinger, BadAddressIsAnError)
{
    platform::IcmpPinger p;
    EXPECT_FALSE(p.ping("not.an.address", 100).has_value());
}

} // namespace
