/*
 * Unit checks of the client card encoding. PlanClientWrite turns form fields into either an error
 * text or five write commands, and the decoders turn card bytes back into names, access pages and
 * locker numbers. Three-byte numeric groups carry a check byte chosen so that the three bytes sum
 * to FF modulo 256, and decoders refuse replies of the wrong length. Centre codes are parsed from
 * typed text and mapped to a LED colour.
 */
#include "cards/client_card.h"

#include "print_helpers.h"

#include "link/card_text.h"

#include <gtest/gtest.h>

using namespace cards;

namespace
{

// Baseline fields that pass every check; each refused case changes exactly one of them.
ClientFields sixLetters()
{
    ClientFields f;
    f.index = 7;
    f.access = q("piscine");
    f.endDate = QDate(2021, 3, 15);
    f.sessions = 12;
    f.name = q("DUPONT");
    f.firstName = q("Léa");
    f.points = 300;
    return f;
}

TEST(ClientCard, WriteFrames)
{
    // Commands come in a fixed order: points at 0x38, index at 0x30, the access page at 0x40, then
    // two 16-byte blocks at 0xB0 and 0xA0. The third and fourth header bytes are the card address
    // and the byte count.
    const ClientWrite w = PlanClientWrite(sixLetters());
    ASSERT_TRUE(w.error.isEmpty());
    ASSERT_EQ(w.commands.size(), 5);
    EXPECT_EQ(w.commands[0].bytes(), hex("a1003803 012cd2"));
    EXPECT_EQ(w.commands[1].bytes(), hex("a1003001 07"));
    // access page: 11 bytes of text, the stamp of 2021-03-15 00:00, 00, sessions
    const QByteArray access = w.commands[2].bytes();
    EXPECT_EQ(access.left(4), hex("a1004010"));
    EXPECT_EQ(access.mid(4, 11), PackText6("PISCINE       "));
    EXPECT_EQ(access.mid(15), hex("537800 00 0c"));
    EXPECT_EQ(w.commands[3].bytes().left(4), hex("a100b010"));
    EXPECT_EQ(w.commands[3].data.size(), 16);
    EXPECT_EQ(w.commands[4].bytes().left(4), hex("a100a010"));
}

TEST(ClientCard, PointsBytes)
{
    // The check byte is FF minus the two value bytes, wrapping: 01+2C+D2 = FF. For 65535, FF+FF+01
    // = 1FF, whose low byte is FF.
    EXPECT_EQ(PointsBytes(300), hex("012cd2"));
    EXPECT_EQ(PointsBytes(0), hex("0000ff"));
    EXPECT_EQ(PointsBytes(65535), hex("ffff01"));
    EXPECT_EQ(PointsLabel(300), q("300 ($012C)"));
}

TEST(ClientCard, NamesRoundTrip)
{
    // Six letters then 15 blank codes; read back as the name and 14 blanks.
    const QByteArray bytes = NameBytes(q("dupont"));
    ASSERT_EQ(bytes.size(), 16);
    EXPECT_EQ(bytes, PackText6(QByteArray("DUPONT") + QByteArray(15, ' ')));
    EXPECT_EQ(DecodeNameBlock(bytes), q("DUPONT") + QString(14, QLatin1Char(' ')));
    // Longer than 21 characters: cut; characters outside the alphabet: blanks.
    EXPECT_EQ(DecodeNameBlock(NameBytes(q("abcdefghijklmnopqrstuvwxyz"))), q("ABCDEFGHIJKLMNOPQRSTU"));
    // A character outside the packing alphabet becomes a blank instead of failing, so "a{b" reads
    // as "A B".
    EXPECT_EQ(DecodeNameBlock(NameBytes(q("a{b"))), q("A B") + QString(17, QLatin1Char(' ')));
}

TEST(ClientCard, AccessPageRoundTrip)
{
    // The access text keeps 14 characters, which pack into 11 bytes ahead of the date stamp and
    // the session count.
    const QByteArray page = AccessPageBytes(q("abonnement annuel"), QDate(2024, 12, 31), 16);
    ASSERT_EQ(page.size(), 16);
    const auto back = DecodeAccessPage(page);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->access, q("ABONNEMENT ANN")); // 14 characters
    EXPECT_EQ(back->endDate, QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    EXPECT_EQ(back->sessions, 16);
}

TEST(ClientCard, RefusedWrites)
{
    struct Case {
        const char* what;
        void (*change)(ClientFields&);
        const char* error;
    } cases[] = {
        {"no date", [](ClientFields& f) { f.endDate = QDate(); }, "Date de fin vide"},
        {"2030", [](ClientFields& f) { f.endDate = QDate(2030, 1, 1); },
         "Date de fin hors des dates de la carte (2010 à 2025)"},
        {"2009", [](ClientFields& f) { f.endDate = QDate(2009, 12, 31); },
         "Date de fin hors des dates de la carte (2010 à 2025)"},
        {"index 256", [](ClientFields& f) { f.index = 256; },
         "Indice accès trop grand : la carte en garde un octet (255 au plus)"},
        {"17 sessions", [](ClientFields& f) { f.sessions = 17; }, "Valeur hors limites"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClientFields f = sixLetters();
        c.change(f);
        // Every refusal leaves the command list empty, so nothing partial is sent. The end date
        // must fall within 2010-2025, the index at most 255, and 17 sessions is refused.
        const ClientWrite w = PlanClientWrite(f);
        EXPECT_EQ(w.error, q(c.error));
        EXPECT_TRUE(w.commands.isEmpty());
    }
    // The bounds themselves pass: index 255 and both the first and the last day of the allowed
    // years.
    ClientFields edge = sixLetters();
    edge.index = 255;
    edge.endDate = QDate(2010, 1, 1);
    EXPECT_TRUE(PlanClientWrite(edge).error.isEmpty());
    edge.endDate = QDate(2025, 12, 31);
    EXPECT_TRUE(PlanClientWrite(edge).error.isEmpty());
}

TEST(ClientCard, ShortRepliesRefused)
{
    // Each decoder checks the length first. An access page of 15 bytes or none is refused, a name
    // block of 8 or 17 bytes is refused, and a locker of 2 or 4 bytes is refused.
    EXPECT_FALSE(DecodeAccessPage(QByteArray(15, '\0')));
    EXPECT_FALSE(DecodeAccessPage(QByteArray()));
    EXPECT_FALSE(DecodeNameBlock(QByteArray(8, '\0')));
    EXPECT_FALSE(DecodeNameBlock(QByteArray(17, '\0')));
    EXPECT_FALSE(DecodeLocker(hex("0005")));
    EXPECT_FALSE(DecodeLocker(hex("000500ff")));
}

TEST(ClientCard, LockerTexts)
{
    struct Case {
        const char* bytes;
        int number;
        const char* text;
    } cases[] = {
        {"000000", 0, "libre"}, // check of 00 00 is FF
        {"0000ff", 0, "0"},     {"0005fa", 5, "5"}, {"000500", 5, "5 #chk"}, {"0107f7", 263, "263"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto l = DecodeLocker(hex(c.bytes));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->number, c.number);
        EXPECT_EQ(l->text, q(c.text));
    }
}

TEST(ClientCard, CentreCode)
{
    struct Case {
        const char* typed;
        bool taken;
        quint32 colour; // of the code taken
    } cases[] = {
        {"1234", true, kCentreBlue}, {"0001", true, kCentreBlue},
        {"0000", true, kCentreRed},  {"123", false, 0},
        {"12345", false, 0},         {"12a4", false, 0},
        {"12a34", true, kCentreRed}, {"1 234", true, kCentreRed},
        {" 123", false, 0},          {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto code = ParseCentreCode(q(c.typed));
        EXPECT_EQ(code.has_value(), c.taken);
        if (code) {
            EXPECT_EQ(CentreLedColour(*code), c.colour);
        }
    }
    // The colour also takes raw text: text that is not a code, such as n/a, or that has letters,
    // such as 00AB, gives red.
    EXPECT_EQ(CentreLedColour(q("n/a")), kCentreRed);
    EXPECT_EQ(CentreLedColour(q("00AB")), kCentreRed);
}

TEST(ClientCard, EncodeLabel)
{
    // A failed result shows its status byte in decimal: 0x71 is 113.
    EXPECT_EQ(EncodeResultText(true, 0x90), q("ok"));
    EXPECT_EQ(EncodeResultText(false, 0x71), q("erreur (113)"));
}

} // namespace
