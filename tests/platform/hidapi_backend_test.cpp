// hidapi backend without any reader attached: it must stay usable.
#include "platform/hidapi_backend.h"

#include <gtest/gtest.h>

namespace
{

TEST(HidapiBackend, NoDeviceOpenNothingWritten)
{
    platform::HidapiBackend hid(nullptr, 0);
    (void)hid.enumerate(); // whatever the machine has
    EXPECT_FALSE(hid.open("/dev/no-such-hidraw"));
    EXPECT_FALSE(hid.isOpen());
    EXPECT_EQ(hid.writeReport(QByteArray(65, 0)), -1);
    hid.close();
}

} // namespace
