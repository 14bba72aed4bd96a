/*
 * Unit checks of the configuration and admin card encoders. FormToConfigCard writes a form into a
 * 256-byte card image in place, touching only its own groups, and signs bytes 0x3A-0x3D together
 * with serial bytes 4-7 under the session key. It returns the values it actually stored.
 * ConfigCardToForm reads those values back and drops each group whose check fails. Admin cards are
 * built from a four-digit pin and a text.
 */
#include "cards/config_card.h"

#include "cards/client_card.h"

#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace cards;

namespace
{

// Copies count bytes from the image, starting at from, for comparison with hex strings.
QByteArray bytes(const CardMemory& m, int from, int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(char(m[std::size_t(from) + std::size_t(i)]));
    return b;
}

// A zeroed image with a recognisable serial, 11 to 88 in bytes 0-7, so that the signature input
// and the untouched-byte checks have known values.
CardMemory blankCard()
{
    CardMemory m{};
    for (int i = 0; i < 8; ++i)
        m[std::size_t(i)] = quint8(0x11 * (i + 1));
    return m;
}

TEST(ConfigCard, DefaultsOnBlankCard)
{
    CardMemory m = blankCard();
    QStringList tea;
    // The optional string list receives the block routine's two inputs and two outputs, each
    // prefixed with >.
    const ConfigCardForm written = FormToConfigCard(ConfigCardForm{}, m, SessionKey(), &tea);
    EXPECT_EQ(written, ConfigCardForm{});
    EXPECT_EQ(bytes(m, 0x30, 3), hex("0001fe"));
    EXPECT_EQ(bytes(m, 0x36, 5), hex("ca02010101"));
    EXPECT_EQ(bytes(m, 0x3B, 2), hex("0000"));
    EXPECT_EQ(bytes(m, 0x41, 3), hex("000000"));
    EXPECT_EQ(bytes(m, 0x45, 3), hex("00b44b"));
    // The checksum at 0x40 covers the ten bytes 0x36-0x3F and the three at 0x41-0x43, so it must
    // be computed after the signature bytes are written.
    EXPECT_EQ(m[0x40], CheckByte(bytes(m, 0x36, 10) + bytes(m, 0x41, 3)));
    EXPECT_TRUE(CheckConfigCardChecksum(m));
    // Untouched bytes stay as they were.
    EXPECT_EQ(bytes(m, 0x33, 3), hex("000000"));
    EXPECT_EQ(m[0x44], 0);
    EXPECT_EQ(bytes(m, 0, 8), hex("1122334455667788"));

    // Signature: 0x3A-0x3D and serial bytes 4-7 through the block routine.
    quint32 y = 0x01000000, z = 0x55667788;
    // The signature input takes 0x3A-0x3D, which give 0x01000000 here, and serial bytes 4-7, 55 66
    // 77 88. Only the low byte of each enciphered word is stored, at 0x3E and 0x3F.
    EncipherBlock(y, z, SessionKey());
    EXPECT_EQ(m[0x3E], quint8(y));
    EXPECT_EQ(m[0x3F], quint8(z));
    EXPECT_EQ(tea, (QStringList{q(">16777216"), q(">1432778632"), q(">") + QString::number(y),
                                q(">") + QString::number(z)}));
}

TEST(ConfigCard, SignatureFollowsTheKeySetting)
{
    CardMemory a = blankCard();
    CardMemory b = blankCard();
    (void)FormToConfigCard({}, a, SessionKey());
    (void)FormToConfigCard({}, b, *SessionKey::fromHex(q("00112233445566778899AABBCCDDEEFF")));
    // Only the key differs between the two cards, so differing signature bytes show that the key
    // enters the block routine.
    EXPECT_NE(bytes(a, 0x3E, 2), bytes(b, 0x3E, 2));
    EXPECT_EQ(bytes(a, 0x30, 14), bytes(b, 0x30, 14)); // only the signature (and 0x40) differ
}

TEST(ConfigCard, FormFields)
{
    ConfigCardForm f;
    f.readerNumber = 0;
    CardMemory m = blankCard();
    // Type 0 with reader number 0 stores and reports 65535 (FF FF 01), whereas DefaultsForType(0)
    // gives reader 1.
    EXPECT_EQ(FormToConfigCard(f, m, SessionKey()).readerNumber, 65535);
    EXPECT_EQ(bytes(m, 0x30, 3), hex("ffff01"));

    f.type = 2; // reader number 0 kept for the other types
    m = blankCard();
    EXPECT_EQ(FormToConfigCard(f, m, SessionKey()).readerNumber, 0);
    EXPECT_EQ(bytes(m, 0x30, 3), hex("0000ff"));

    // The field order follows the reads below: reader 300, application 3, mapping version 7, type
    // 1, card version 9, centre 1234, config bits 5, points 258, release 65535. The centre lands
    // as 12 34 at 0x3B, the config bits at 0x41 and the points as 01 02 at 0x42-0x43.
    ConfigCardForm g{300, 3, 7, 1, 9, q("1234"), 0x0005, 258, 65535};
    m = blankCard();
    (void)FormToConfigCard(g, m, SessionKey());
    EXPECT_EQ(bytes(m, 0x30, 3), hex("012cd2"));
    EXPECT_EQ(bytes(m, 0x36, 7), hex("ca040702091234"));
    EXPECT_EQ(bytes(m, 0x41, 3), hex("050102"));
    EXPECT_EQ(bytes(m, 0x45, 3), hex("ffff01"));

    // And back.
    const ConfigCardRead r = ConfigCardToForm(m);
    EXPECT_EQ(r.readerNumber, 300);
    EXPECT_EQ(r.releaseMinutes, 65535);
    ASSERT_TRUE(r.main);
    EXPECT_EQ(r.main->application, 3);
    EXPECT_EQ(r.main->mappingVersion, 7);
    EXPECT_EQ(r.main->type, 1);
    EXPECT_EQ(r.main->cardVersion, 9);
    EXPECT_EQ(r.main->centre, q("1234"));
    EXPECT_EQ(r.main->configBits, 5);
    EXPECT_EQ(r.main->points, 258);

    EXPECT_EQ(DefaultsForType(0).readerNumber, 1);
    EXPECT_EQ(DefaultsForType(0).releaseMinutes, 180);
    EXPECT_EQ(DefaultsForType(3).readerNumber, 0);
    EXPECT_EQ(DefaultsForType(3).releaseMinutes, 0);
}

TEST(ConfigCard, EachGroupByItsCheck)
{
    CardMemory good = blankCard();
    (void)FormToConfigCard(ConfigCardForm{42, 0, 1, 0, 1, q("0042"), 1, 5, 60}, good, SessionKey());
    struct Case {
        const char* what;
        int spoil;
        bool reader, release, main;
    } cases[] = {
        {"all good", -1, true, true, true},
        {"0x40 wrong", 0x40, true, true, false},
        {"a signature byte", 0x3E, true, true, false},
        {"a point byte", 0x43, true, true, false},
        {"reader check", 0x32, false, true, true},
        {"release check", 0x47, true, false, true},
    };
    // Flipping the low bit of one byte must drop only the group whose check covers it: 0x32 drops
    // the reader group, 0x47 the release group, and 0x3E, 0x40 or 0x43 the main group.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CardMemory m = good;
        if (c.spoil >= 0)
            m[std::size_t(c.spoil)] ^= 0x01;
        const ConfigCardRead r = ConfigCardToForm(m);
        EXPECT_EQ(r.readerNumber.has_value(), c.reader);
        EXPECT_EQ(r.releaseMinutes.has_value(), c.release);
        EXPECT_EQ(r.main.has_value(), c.main);
    }
    // An application byte out of the group's items is not taken.
    CardMemory m = good;
    m[0x37] = 9;
    // Recomputing 0x40 after the change keeps the main group valid, so only the unknown
    // application value is dropped rather than the whole group.
    m[0x40] = ConfigCardChecksum(m);
    ASSERT_TRUE(ConfigCardToForm(m).main);
    EXPECT_FALSE(ConfigCardToForm(m).main->application);

    // The three-byte check passes when the bytes sum to FF, as 00+05+FA does; an empty input
    // fails.
    EXPECT_TRUE(CheckByteChecksum(hex("0005fa")));
    EXPECT_FALSE(CheckByteChecksum(hex("000500")));
    EXPECT_FALSE(CheckByteChecksum({}));
}

TEST(AdminCard, Bytes)
{
    // Centre 0042 and its check BD appear twice, then the text in upper case, for 16 bytes in all.
    // The log line shows the text followed by 1.
    EXPECT_EQ(AdminCardBytes(q("0042"), q("Placard")), hex("0042bd0042bd504c4143415244 31ffff"));
    EXPECT_EQ(AdminCardBytes(q("1234"), q("Douches")).left(13), hex("1234b91234b9") + QByteArray("DOUCHES"));
    EXPECT_EQ(AdminCardBytes(q("9999"), q("Armoire")).size(), 16);
    EXPECT_EQ(AdminCardLogLine(q("Placard")), q("-ecriture centre, pin et texte \"Placard1\""));

    struct Pin {
        const char* answer;
        bool taken;
    } pins[] = {{"0042", true}, {"1234", true},   {"-001", false}, {"12a4", false},
                {"123", false}, {"12345", false}, {"", false},     {" 123", false}};
    // A pin must be exactly four digits; a sign, a letter, a leading blank or any other length is
    // refused.
    for (const auto& p : pins) {
        SCOPED_TRACE(p.answer);
        EXPECT_EQ(ParseAdminPin(q(p.answer)).has_value(), p.taken);
    }
}

} // namespace
