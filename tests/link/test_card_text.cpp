/*
 * Tests the 6-bit card text packing and the packed date stamp. Text packs each character as its
 * code minus 0x20 in six bits, high bit first, then pads with zero bits to a whole byte. Lower
 * case is folded to upper case, and anything outside 0x20..0x5F is packed as a blank. For example,
 * "AB" gives 100001 100010 plus four zero bits, which is 86 20. The date stamp holds, from the
 * top, a year code, then 4 bits of month, 5 of day, 5 of hour and 6 of minute. Seconds are
 * dropped, and invalid fields decode to 30 December 1899.
 */
#include "link/card_text.h"

#include <gtest/gtest.h>

namespace
{

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

TEST(CardText, PackVectors)
{
    struct Case {
        QByteArray text;
        QByteArray packed;
    } cases[] = {
        {"AB", hex("8620")}, {"ab", hex("8620")},     // lower case packs as upper case
        {"{", hex("00")},                             // outside 0x20..0x5F: a blank
        {"\x01", hex("00")}, {"\xe9", hex("00")},     // accented letters lie above 0x5F
        {"A", hex("84")},                             // six pending bits are kept, not lost
        {"", QByteArray()},  {"ABCD", hex("8628e4")}, // four characters fill three bytes exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PackText6(c.text), c.packed);
    }
}

TEST(CardText, PackedSizeIsSixBitsPerCharacterRoundedUp)
{
    for (int n = 0; n <= 24; ++n)
        EXPECT_EQ(PackText6(QByteArray(n, 'Z')).size(), (6 * n + 7) / 8) << n;
    EXPECT_EQ(PackText6(QByteArray(21, 'X')).size(), 16);
    EXPECT_EQ(PackText6(QByteArray(14, 'X')).size(), 11);
}

TEST(CardText, Unpack)
{
    EXPECT_EQ(UnpackText6(hex("8620")), QByteArray("AB"));
    // Sixteen zero bytes hold 21 blank groups, yet only 20 blanks come back; a 21-character name
    // likewise returns 20 characters.
    EXPECT_EQ(UnpackText6(QByteArray(16, '\0')), QByteArray(20, ' '));
    EXPECT_EQ(UnpackText6(QByteArray()), QByteArray());

    const QByteArray name = "DUPONT" + QByteArray(15, ' ');
    const QByteArray packed = PackText6(name);
    ASSERT_EQ(packed.size(), 16);
    EXPECT_EQ(UnpackText6(packed), "DUPONT" + QByteArray(14, ' '));
}

TEST(CardText, RoundTripOfTheWholeAlphabet)
{
    QByteArray all;
    for (int c = 0x20; c <= 0x5F; ++c)
        all.append(static_cast<char>(c));
    all.append('X'); // the round trip drops one trailing blank only
    EXPECT_EQ(UnpackText6(PackText6(all)), all);
}

TEST(DateStamp, EncodeDecode)
{
    const QDateTime t(QDate(2021, 3, 15), QTime(14, 7, 42));
    const quint32 stamp = EncodeDateStamp(t);
    // The year 2021 has code 5. The fields of 15 March 14:07 nest as shown and give 0x537B87, and
    // the 42 seconds are lost on decoding.
    EXPECT_EQ(stamp, ((((5u * 16 + 3) * 32 + 15) * 32 + 14) * 64 + 7));
    EXPECT_EQ(stamp, 0x537B87u);
    EXPECT_EQ(DecodeDateStamp(stamp), QDateTime(QDate(2021, 3, 15), QTime(14, 7)));
}

TEST(DateStamp, YearCodes)
{
    struct Case {
        int year;
        quint32 code;
        int readBack;
    } cases[] = {
        {2016, 0, 2016},  {2025, 9, 2025},  {2010, 10, 2010}, {2012, 12, 2012},
        {2015, 15, 2015}, {2030, 15, 2015}, {2009, 15, 2015}, {2026, 15, 2015},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        const quint32 stamp = EncodeDateStamp(QDateTime(QDate(c.year, 6, 1), QTime(8, 30)));
        EXPECT_EQ(stamp >> 20, c.code);
        EXPECT_EQ(DecodeDateStamp(stamp).date(), QDate(c.readBack, 6, 1));
    }
}

TEST(DateStamp, InvalidFieldsGiveTheZeroDate)
{
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    auto stamp = [](quint32 code, quint32 month, quint32 day, quint32 hour, quint32 minute) {
        // Builds a stamp from raw fields, so that out-of-range values can be fed to the decoder.
        return (((code * 16 + month) * 32 + day) * 32 + hour) * 64 + minute;
    };
    EXPECT_EQ(DecodeDateStamp(0), zero);                     // month 0
    EXPECT_EQ(DecodeDateStamp(stamp(5, 13, 1, 0, 0)), zero); // month 13
    EXPECT_EQ(DecodeDateStamp(stamp(5, 2, 30, 0, 0)), zero); // 30 February
    EXPECT_EQ(DecodeDateStamp(stamp(5, 2, 0, 0, 0)), zero);  // day 0
    EXPECT_EQ(DecodeDateStamp(stamp(5, 2, 1, 24, 0)), zero); // hour 24
    EXPECT_EQ(DecodeDateStamp(stamp(5, 2, 1, 0, 60)), zero); // minute 60
    // Code 4 is 2020, a leap year, so 29 February at 23:59 is a valid date.
    EXPECT_EQ(DecodeDateStamp(stamp(4, 2, 29, 23, 59)), QDateTime(QDate(2020, 2, 29), QTime(23, 59)));
}

} // namespace
