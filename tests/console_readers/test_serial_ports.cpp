// Serial ports: numbers read whole, sorted names walked backwards.
#include "readers/serial_ports.h"

#include <gtest/gtest.h>

namespace
{

// A name gives a port only when the prefix, in any case, is followed by digits alone that make a
// number from 1 up that fits an int. So "COM99999999999" gives no port, like "COM1a" or "COM-3".
TEST(SerialPortNumber, WholeNumberAfterThePrefix)
{
    struct Case {
        const char* name;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"COM3", 3}, {"COM12", 12}, {"COM123", 123},        {"com7", 7},
        {"COM", {}}, {"COMx", {}},  {"COM1a", {}},          {"COM0", {}}, // 0 is the USB link
        {"", {}},    {"COM-3", {}}, {"COM99999999999", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerialPortNumber(c.name), c.port) << c.name;
}

// ListSerialPorts sorts by text and ignores case, so "COM10" lands between "COM1" and "COM2".
// SerialScanOrder walks that list from its end. Each step holds its position counted from 1, the
// total, the name and the parsed port, so "COM2" is step 3 of 3.
TEST(SerialScan, SortedListWalkedBackwards)
{
    const QStringList sorted = ListSerialPorts({"COM1", "COM10", "COM2"});
    EXPECT_EQ(sorted, (QStringList{"COM1", "COM10", "COM2"}));
    EXPECT_EQ(ListSerialPorts({"COM2", "com10", "COM1"}), (QStringList{"COM1", "com10", "COM2"}));

    const QList<SerialScanStep> steps = SerialScanOrder(ListSerialPorts({"COM2", "COM10", "COM1"}));
    const QList<SerialScanStep> expected = {
        {3, 3, "COM2", 2},
        {2, 3, "COM10", 10},
        {1, 3, "COM1", 1},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(SerialScanSplash(steps.first()), "Recherche de lecteur COM 3/3...");
    EXPECT_EQ(SerialScanSplash(steps.last()), "Recherche de lecteur COM 1/3...");

    // A name without a port still takes a step, with an empty port, and the input is walked from
    // its end, so "XYZ" comes first.
    const QList<SerialScanStep> odd = SerialScanOrder({"COM123", "XYZ"});
    ASSERT_EQ(odd.size(), 2);
    EXPECT_FALSE(odd[0].port.has_value()); // " # erreur", then the next port
    EXPECT_EQ(odd[1].port, 123);

    EXPECT_TRUE(SerialScanOrder({}).isEmpty());
}

TEST(SerialScan, SilentPortCostsAboutOneSecond)
{
    // The pause tops the time already waited up to 1000 ms: 250 ms waited leaves 750, and 1000 or
    // more leaves 0, never a negative pause.
    EXPECT_EQ(SilentPortExtraPauseMs(250), 750);
    EXPECT_EQ(SilentPortExtraPauseMs(0), 1000);
    EXPECT_EQ(SilentPortExtraPauseMs(1000), 0);
    EXPECT_EQ(SilentPortExtraPauseMs(1800), 0);
}

} // namespace
