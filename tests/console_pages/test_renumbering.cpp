/*
 * Checks renumbering: a typed answer becomes a reader number from 1 to 252 or is refused, and the
 * new number is sent in a command addressed to reader 0.
 */
#include "pages/renumbering.h"
#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace pages;

namespace
{

// Surrounding blanks are accepted. A minus sign, a fraction, a hex prefix, trailing letters or a
// value outside 1 to 252 is refused.
TEST(Renumbering, AcceptsOnlyNumbersAReaderCanHold)
{
    struct Case {
        const char* answer;
        int number; // -1: refused
    } cases[] = {
        {"12", 12},  {" 1 ", 1},  {"252", 252}, {"0", -1},    {"253", -1},
        {"255", -1}, {"256", -1}, {"-2", -1},   {"-253", -1}, {"", -1},
        {"abc", -1}, {"1.5", -1}, {"0x0C", -1}, {"12a", -1},  {"99999999999", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto n = ParseNewReaderNumber(q(c.answer));
        if (c.number < 0)
            EXPECT_FALSE(n);
        else
            EXPECT_EQ(n, std::optional<quint8>(c.number));
    }
    EXPECT_EQ(InvalidReaderNumberStatus(), q("Numéro non valide"));
}

TEST(Renumbering, FrameToReaderZero)
{
    // The new number sits in the third byte: 12 gives d7 00 0c 00.
    const CommandBody c = SetReaderNumberCommand(12);
    EXPECT_EQ(c.bytes(), QByteArray::fromHex("d7000c00"));
    EXPECT_EQ(c.reader, std::optional<quint8>(0));
    EXPECT_EQ(CardWaitCaption(), q("Attente de carte..."));
    EXPECT_EQ(CardWaitText(), q("Passez une carte"));
    EXPECT_EQ(RenumberedMessage(), q("Lecteur numéroté."));
    EXPECT_EQ(RenumberFailedStatus(), q("Erreur de numérotation."));
}

} // namespace
