/*
 * Checks conversion between Windows-1252 bytes and QString: every byte value survives the round
 * trip, sample bytes map to their characters both ways, and a character outside the code page is
 * written as '?'.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace
{

TEST(Codepage, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // Holds only if decoding gives each of the 256 bytes a distinct character that encoding maps
    // back to that byte.
    EXPECT_EQ(platform::toWin1252(platform::fromWin1252(all)), all);
}

TEST(Codepage, WesternCharacters)
{
    struct Case {
        const char* bytes;
        const char16_t* text;
    } cases[] = {
        {"\x80", u"\u20AC"},
        {"caf\xe9", u"caf\u00E9"},
        {"\x9c\x8c", u"\u0153\u0152"},
        {"\x9f", u"\u0178"},
        {"incompl\xe8te", u"incompl\u00E8te"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(platform::fromWin1252(c.bytes), text);
        EXPECT_EQ(platform::toWin1252(text), QByteArray(c.bytes));
    }
    EXPECT_EQ(platform::toWin1252(QString::fromUtf16(u"\u4E2D")), QByteArray("?"));
}

} // namespace
