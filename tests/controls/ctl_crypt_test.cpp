#include "controls/ctl_crypt.h"

#include <gtest/gtest.h>

using namespace ctl;

TEST(ValueCipher, SixBitTextVectors)
{
    EXPECT_EQ(EncodeSixBitText("abc"), QByteArray("3:HF9S"));
    EXPECT_EQ(EncodeSixBitText(""), QByteArray("0:8200"));
    // Padding with blanks to whole groups: "ab" is written as "ab ".
    EXPECT_EQ(EncodeSixBitText("ab"), QByteArray("2:HF8P"));
    EXPECT_EQ(DecodeSixBitText("3:HF9S"), QByteArray("abc"));
    EXPECT_EQ(DecodeSixBitText("0:8200"), QByteArray());
}

TEST(ValueCipher, SixBitTextRoundTripsAnyBytes)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    for (qsizetype len = 0; len <= all.size(); len += 1) {
        const QByteArray data = all.left(len);
        const QByteArray text = EncodeSixBitText(data);
        for (char c : text.mid(text.indexOf(':') + 1))
            ASSERT_TRUE(c >= '0' && c <= 'o') << "length " << len;
        ASSERT_EQ(DecodeSixBitText(text), data) << "length " << len;
    }
}

TEST(ValueCipher, SixBitTextOddInput)
{
    struct Case {
        const char* text;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"HF9S", std::nullopt},          // no length part
        {":HF9S", std::nullopt},         // empty length
        {"x:HF9S", std::nullopt},        // length not a number
        {"5:HF9S", QByteArray("abc")},   // longer length than data: all there is
        {"2:HF9S", QByteArray("ab")},    // cut to the length
        {"3:HF9SHF", QByteArray("abc")}, // a short last group is ignored
        {"-1:HF9S", QByteArray()},
        {"1:", QByteArray()},
        {"3:HF9S:HF9S", QByteArray("abc")}, // only the first ":" splits
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeSixBitText(c.text), c.expected) << c.text;
    // Characters below "0" wrap around instead of failing.
    const auto low = DecodeSixBitText("3:////");
    ASSERT_TRUE(low.has_value());
    EXPECT_EQ(low->size(), 3);
}

TEST(ValueCipher, KeyedCipherKnownBytes)
{
    // Key 53917 (0xD29D): 'a' ^ 0xD2 = 0xB3; the running value then becomes
    // (0xD29D + 0xB3) * 79220 + 45688 mod 65536 = 0x02B8, so 'b' ^ 0x02 = 0x60.
    EXPECT_EQ(EncodeWithKey("ab", 53917), QByteArray("\xB3\x60"));
    EXPECT_EQ(DecodeWithKey("\xB3\x60", 53917), QByteArray("ab"));
    EXPECT_EQ(EncodeWithKey("", 53917), QByteArray());
}

TEST(ValueCipher, KeyedCipherRoundTripsForEveryKey)
{
    QByteArray text;
    for (int i = 0; i < 64; ++i)
        text.append(static_cast<char>(i * 37 + 11));
    for (int key = 0; key <= 0xFFFF; ++key) {
        const QByteArray enc = EncodeWithKey(text, static_cast<quint16>(key));
        ASSERT_EQ(enc.size(), text.size()) << key;
        ASSERT_EQ(DecodeWithKey(enc, static_cast<quint16>(key)), text) << key;
    }
    // The key matters.
    EXPECT_NE(EncodeWithKey(text, 1), EncodeWithKey(text, 256));
}
