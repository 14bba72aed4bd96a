/*
 * Checks the address helpers: strict parsing of dotted addresses with French messages, colon-hex
 * rendering, host bits per class, and the analysis behind the new-address fields. The strict
 * parser and the lenient paths differ. A non-numeric or empty octet is refused by
 * ParseDottedAddress but read as 255 by IPToHexText and AnalyseNewAddress. A number above 255 is
 * refused by all of them.
 */
#include "module/address_fields.h"

#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace module;

TEST(ParseDottedAddress, AcceptsFourOctetsAndRefusesEverythingElseWithAMessage)
{
    // Surrounding blanks are accepted, as the spaces here show.
    const auto ok = ParseDottedAddress(QStringLiteral(" 192.168.1.50 "));
    ASSERT_TRUE(ok.octets);
    EXPECT_EQ(*ok.octets, (Octets{192, 168, 1, 50}));
    EXPECT_TRUE(ok.error.isEmpty());

    struct Case {
        const char* text;
        const char* inMessage;
    };
    // Each case checks only that the message contains the given text, with octets numbered from 1;
    // leading zeros past three digits and sign characters are refused as well.
    const Case refused[] = {
        {"192.168.1.256", "octet 4 invalide (\"256\")"}, // never wrapped to 0
        {"192.168.x.5", "octet 3 invalide (\"x\")"},     // never taken as 255
        {"192.168..5", "octet 3 invalide (\"\")"},
        {"1.2.3", "4 octets"},
        {"1.2.3.4.5", "4 octets"},
        {"1.2.3.0004", "octet 4 invalide"},
        {"-1.2.3.4", "octet 1 invalide"},
        {"1.2.3.+4", "octet 4 invalide"},
    };
    for (const Case& c : refused) {
        const auto r = ParseDottedAddress(QString::fromLatin1(c.text));
        EXPECT_FALSE(r.octets) << c.text;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.inMessage)))
            << c.text << " -> " << r.error.toStdString();
    }
}

TEST(IPToHexText, ColonHexOfAnAddressWhoseFirstOctetIsNotZero)
{
    // An empty result means the text was refused; "10.0..4" shows that an empty octet reads as
    // 255, like a letter.
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.0.9", ":C0:A8:00:09"},
        {"255.255.255.0", ":FF:FF:FF:00"},
        {"0.1.2.3", ""},              // first octet 0
        {"1.2.3", ""},                // two dots
        {"10.0.0.300", ""},           // a number past 255 is refused, not wrapped
        {"10.0.x.4", ":0A:00:FF:04"}, // not a number: 255
        {"10.0..4", ":0A:00:FF:04"},
        {"1.2.3.4", ":01:02:03:04"},
        {"10.20.30.40", ":0A:14:1E:28"},
    };
    for (const auto& [text, hex] : cases)
        EXPECT_EQ(IPToHexText(QString::fromLatin1(text)), QString::fromLatin1(hex)) << text;
}

TEST(HostBitsForClass, ClassesAToC)
{
    // Class 0 leaves 24 host bits, class 1 leaves 16 and class 2 leaves 8.
    EXPECT_EQ(HostBitsForClass(0), 24);
    EXPECT_EQ(HostBitsForClass(1), 16);
    EXPECT_EQ(HostBitsForClass(2), 8);
}

TEST(AnalyseNewAddress, FixedAddressLabelsAndNetworkPart)
{
    using C = NewAddressView::Colour;
    const auto v = AnalyseNewAddress(QStringLiteral("192.168.1.50"));
    EXPECT_TRUE(v.fixed);
    EXPECT_TRUE(v.configureNetwork);
    EXPECT_TRUE(v.showLabels);
    EXPECT_EQ(v.octets, (Octets{192, 168, 1, 50}));
    EXPECT_EQ(v.firstColour, C::Blue);
    EXPECT_EQ(v.lastColour, C::Blue);

    // A first octet of 0 still counts as fixed, but it turns the first label red and leaves the
    // network part unchecked.
    const auto zeroFirst = AnalyseNewAddress(QStringLiteral("0.168.1.50"));
    EXPECT_TRUE(zeroFirst.fixed);
    EXPECT_FALSE(zeroFirst.configureNetwork);
    EXPECT_EQ(zeroFirst.firstColour, C::Red);

    // A last octet of 255 or of 0 is marked orange rather than blue.
    EXPECT_EQ(AnalyseNewAddress(QStringLiteral("192.168.1.255")).lastColour, C::Orange);
    EXPECT_EQ(AnalyseNewAddress(QStringLiteral("192.168.1.0")).lastColour, C::Orange);
}

TEST(AnalyseNewAddress, AutomaticStaysAutomaticAndBadTextsAreRefused)
{
    const auto automatic = AnalyseNewAddress(QString::fromLatin1(kAutoAddress));
    EXPECT_TRUE(automatic.valid);
    EXPECT_FALSE(automatic.fixed);

    const auto bad = AnalyseNewAddress(QStringLiteral("192.168.1.999"));
    EXPECT_TRUE(bad.dotted);
    EXPECT_FALSE(bad.valid);
    EXPECT_FALSE(bad.fixed);
    EXPECT_FALSE(bad.configureNetwork);
    EXPECT_FALSE(bad.error.isEmpty());

    // An octet that is not a number is 255, as the labels show it.
    const auto letter = AnalyseNewAddress(QStringLiteral("192.168.x.50"));
    EXPECT_TRUE(letter.valid);
    EXPECT_EQ(letter.octets, (Octets{192, 168, 255, 50}));
    EXPECT_TRUE(letter.configureNetwork);

    // Text without three dots is not taken as dotted and gives no error, so a half-typed address
    // is not flagged.
    const auto partial = AnalyseNewAddress(QStringLiteral("192.168"));
    EXPECT_FALSE(partial.dotted);
    EXPECT_TRUE(partial.error.isEmpty());
}
