// Rules of link opening, reader buttons and the connection indicators.
#include "readers/reader_rules.h"

#include <gtest/gtest.h>

namespace
{

// The rows pin both flags of AdviceAfterLinkOpened. With a USB reader, number 5 only warns and 12
// both warns and advises, while 1 and 129 do neither. Without one, 12 still advises and 10 or 129
// do not. The "BootLoader 1.2" version and a running update script clear both flags, even for 12.
TEST(LinkOpenedAdvice, RenumberingWarnings)
{
    struct Case {
        const char* version;
        bool script;
        bool usb;
        int numLect;
        bool warn;
        bool advise;
    };
    const Case cases[] = {
        {"Q6 4.0", false, true, 5, true, false}, // USB reader present, any link
        {"Q6 4.0", false, true, 1, false, false},
        {"Q6 4.0", false, true, 129, false, false},
        {"Q6 4.0", false, true, 12, true, true},
        {"Q6 4.0", false, false, 12, false, true},
        {"Q6 4.0", false, false, 10, false, false},
        {"Q6 4.0", false, false, 129, false, false},
        {"BootLoader 1.2", false, true, 12, false, false},
        {"Q6 4.0", true, true, 12, false, false}, // update script running
    };
    for (const auto& c : cases) {
        const LinkOpenedAdvice a = AdviceAfterLinkOpened(c.version, c.script, c.usb, c.numLect);
        EXPECT_EQ(a.compatibilityWarning, c.warn) << c.version << " " << c.numLect;
        EXPECT_EQ(a.renumberAdvice, c.advise) << c.version << " " << c.numLect;
    }
}

// IpLinkAlreadyOpen holds only when both flags are true and the two addresses are equal.
// SerialLinkAlreadyInState holds when both flags agree, true or false, and the two ports are
// equal. A different port (4 against 3) or flags that disagree mean the link must still be acted
// on.
TEST(OpenReaderLink, LinksLeftAlone)
{
    EXPECT_TRUE(IpLinkAlreadyOpen(true, true, "10.0.0.9", "10.0.0.9"));
    EXPECT_FALSE(IpLinkAlreadyOpen(true, true, "10.0.0.8", "10.0.0.9"));
    EXPECT_FALSE(IpLinkAlreadyOpen(true, false, "10.0.0.9", "10.0.0.9"));
    EXPECT_FALSE(IpLinkAlreadyOpen(false, true, "10.0.0.9", "10.0.0.9")); // closing always closes

    EXPECT_TRUE(SerialLinkAlreadyInState(true, true, 3, 3));
    EXPECT_TRUE(SerialLinkAlreadyInState(false, false, 3, 3));
    EXPECT_FALSE(SerialLinkAlreadyInState(true, true, 4, 3));
    EXPECT_FALSE(SerialLinkAlreadyInState(true, false, 3, 3));
}

// With number 0 the buttons follow the selected reader: both are on only when its Link is kLinkIp,
// and a serial link or no selection turns both off. Numbers 1 to 255 enable both without a
// selection and 256 disables them. The "BOOT v2" version keeps the reader buttons but turns off
// the number button.
TEST(ReaderButtons, EnabledByNumberOrIpSelection)
{
    TLecteur ip;
    ip.Link = kLinkIp;
    TLecteur com;
    com.Link = 3;
    struct Case {
        int numLect;
        const TLecteur* selected;
        const char* version;
        bool buttons;
        bool number;
    };
    const Case cases[] = {
        {0, &ip, "Q6 4.0", true, true},       {0, &com, "Q6 4.0", false, false},
        {0, nullptr, "Q6 4.0", false, false}, {1, nullptr, "Q6 4.0", true, true},
        {255, nullptr, "", true, true},       {256, nullptr, "", false, false},
        {5, &com, "BOOT v2", true, false},
    };
    for (const auto& c : cases) {
        const ReaderButtons b = ReaderButtonStates(c.numLect, c.selected, c.version);
        EXPECT_EQ(b.readerButtons, c.buttons) << c.numLect;
        EXPECT_EQ(b.numberButton, c.number) << c.numLect;
    }
}

TEST(ConnectionIndicators, ProposalsAndAnswers)
{
    // Number 0 is shown as reader 1; other numbers stay as they are.
    EXPECT_EQ(IndicatorReaderNumber(0), 1);
    EXPECT_EQ(IndicatorReaderNumber(7), 7);

    TLecteur sel;
    sel.Ip = "10.0.0.9";
    // The selected reader's Ip wins over the given default. With no selection the default comes
    // back, so the second check also fixes kDefaultReaderAddress to the text of the first call.
    EXPECT_EQ(IpIndicatorProposal(&sel, "192.168.111.111"), "10.0.0.9");
    EXPECT_EQ(IpIndicatorProposal(nullptr, kDefaultReaderAddress), "192.168.111.111");

    struct Case {
        const char* answer;
        int current;
        int port;
    };
    // A trimmed answer that reads as a positive whole number becomes the port (" 123 " gives 123).
    // Letters, an empty text, zero or a negative number keep the current port.
    const Case cases[] = {{"12", 3, 12}, {" 123 ", 3, 123}, {"abc", 3, 3},
                          {"", 4, 4},    {"0", 3, 3},       {"-2", 3, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ComIndicatorPort(c.answer, c.current), c.port) << c.answer;
}

TEST(ConnectionIndicators, OnlyTheirOwnRepliesCount)
{
    // "Lect. IP" with "Resynchro auto": the synchronisation fails, the listing
    // is answered.
    IndicatorReplyGate ip;
    // A failed own command leaves the gate unanswered; only ownCommandDone(true) makes replied()
    // true.
    ip.ownCommandDone(false);
    EXPECT_FALSE(ip.replied()); // so the listing is sent
    ip.ownCommandDone(true);
    EXPECT_TRUE(ip.replied());

    // "Lect. COM" without "Resynchro auto" sends nothing: an outcome flag left
    // from an earlier command does not add a reader.
    const IndicatorReplyGate com;
    EXPECT_FALSE(com.replied());
}

} // namespace
