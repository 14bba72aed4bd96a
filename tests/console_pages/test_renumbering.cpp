#include "pages/reader_item.h"
#include "pages/renumbering.h"
#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace pages;

namespace {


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
    const CommandBody c = SetReaderNumberCommand(12);
    EXPECT_EQ(c.bytes(), QByteArray::fromHex("d7000c00"));
    EXPECT_EQ(c.reader, std::optional<quint8>(0));
    EXPECT_EQ(CardWaitCaption(), q("Attente de carte..."));
    EXPECT_EQ(CardWaitText(), q("Passez une carte"));
    EXPECT_EQ(RenumberedMessage(), q("Lecteur numéroté."));
    EXPECT_EQ(RenumberFailedStatus(), q("Erreur de numérotation."));
}

TEST(ReaderItem, MiniRenameKeepsTheFormOfItsLink)
{
    struct Case {
        ReaderItemFields reader;
        const char* item;
        const char* rewritten;
    } cases[] = {
        {{q("Q6/7"), 1, 0, q(""), false}, "usb - lecteur 1 (Q6/7)", "usb - lecteur 1 (mini)"},
        {{q("Q6/7"), 1, 0, q(""), false}, "usb - lecteur 1 (Q6/7) (fmi)", "usb - lecteur 1 (mini) (fmi)"},
        {{q("Q6/7"), 4, 3, q(""), false}, "com 3 - lecteur 4", "com 3 - lecteur 4"},
        {{q("Q6/7 IP"), 2, -1, q("192.168.1.20"), false},
         "IP - lecteur 2 (192.168.1.20)",
         "IP - lecteur 2 (192.168.1.20)"},
        {{q("x"), 2, -2, q(""), false}, "anything", "anything"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const MiniRename r = RenameReaderToMini(c.reader, q(c.item));
        EXPECT_EQ(r.itemText, q(c.rewritten));
        EXPECT_EQ(r.reader.name, q("mini"));
        EXPECT_TRUE(r.reader.mini);
        EXPECT_EQ(r.reader.link, c.reader.link);
        EXPECT_EQ(r.reader.number, c.reader.number);
    }
}

} // namespace
