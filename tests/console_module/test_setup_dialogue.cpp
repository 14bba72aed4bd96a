/*
 * Tests SetupDialogue, which buffers chunks of the module's Telnet output until one of the prompts
 * in DefaultScript is whole, then returns an answer built from its SetupChoices: the reply bytes,
 * a caption, the matched index and flags for the parts it finished. The choices change as parts
 * are answered, so the same prompt, such as the set-up menu, can get a different reply later in
 * the dialogue. The log helpers LogText and ScriptAnswer::logLine and the TypedLine helper are
 * checked at the end.
 */
#include "module/setup_dialogue.h"

#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace module;

namespace
{

// Choices for a fixed address; hostBits is 8 when not given.
SetupChoices fixedNetwork(Octets octets, int hostBits = 8)
{
    SetupChoices c;
    c.configureNetwork = true;
    c.fixed = true;
    c.newOctets = octets;
    c.hostBits = hostBits;
    return c;
}

QByteArray answer(SetupDialogue& d, const QByteArray& text)
{
    const auto a = d.feed(text);
    return a ? a->reply : QByteArray("<none>");
}

} // namespace

TEST(SetupScript, TableHoldsTheModulePromptsWithTheirBlanks)
{
    const auto t = DefaultScript();
    // 28 entries, from the set-up entry prompt to the one named "unrecognized".
    ASSERT_EQ(t.size(), 28);
    EXPECT_EQ(t.at(0).prompt, "Press Enter for Setup Mode");
    EXPECT_EQ(t.at(8).prompt, "Set DNS Server IP addr  (N) ?");
    EXPECT_EQ(t.at(22).prompt, "FlushMode   (00) ?");
    EXPECT_EQ(t.at(23).reply, "\r\r");
    EXPECT_EQ(t.at(27).prompt, "unrecognized");
}

TEST(SetupDialogue, FixedAddressAnswersPromptByPrompt)
{
    SetupDialogue d(fixedNetwork({192, 168, 1, 50}, 24));
    // Text before the prompt in the same chunk, here the MAC line, does not stop the match.
    EXPECT_EQ(answer(d, "MAC address 00204A112233\r\nPress Enter for Setup Mode "), "\r");
    const auto menu = d.feed("Change Setup:\r\n  0 Server\r\n  9 Save and exit  Your choice ? ");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->reply, "0\r");
    EXPECT_EQ(menu->caption, QStringLiteral("Lecteur IP [configuration réseau...]"));

    // The module's current octets are ignored; the new ones go out, each followed by CR.
    const auto address = d.feed("IP Address : (192) .(168) .(111) .(111) ");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->reply, "192\r168\r1\r50\r");
    // Answering the address marks the network part done and clears configureNetwork in the
    // choices.
    EXPECT_TRUE(address->networkDone);
    EXPECT_FALSE(d.choices().configureNetwork);

    EXPECT_EQ(answer(d, "Set Gateway IP Address (N) ? "), "\r");
    EXPECT_EQ(answer(d, "Netmask: Number of Bits for Host Part (0=default) (8) "), "24\r");
    EXPECT_EQ(answer(d, "Set DNS Server IP addr  (N) ? "), "\r");
    // The network part is consumed: the menu now saves and exits.
    const auto again = d.feed("Change Setup:\r\n  Your choice ? ");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->reply, "9\r");
    EXPECT_EQ(again->caption, QStringLiteral("Lecteur IP [validation...]"));
}

TEST(SetupDialogue, RulesFollowTheChoices)
{
    SetupChoices automatic;
    automatic.configureNetwork = true;
    automatic.configureSerial = true;
    automatic.newOctets = {10, 1, 1, 1};
    automatic.baudRate = QStringLiteral(" 115200 ");
    SetupDialogue d(automatic);
    EXPECT_EQ(answer(d, "IP Address : (010) "), "0\r0\r0\r0\r");
    EXPECT_EQ(answer(d, "Netmask: Number of Bits for Host Part (0=default) "), "0\r");
    const auto menu = d.feed("Change Setup:");
    ASSERT_TRUE(menu);
    // With configureSerial set, the menu gets entry 1.
    EXPECT_EQ(menu->reply, "1\r");
    EXPECT_EQ(menu->caption, QStringLiteral("Lecteur IP [configuration série...]"));
    const auto baud = d.feed("Baudrate (9600) ? ");
    ASSERT_TRUE(baud);
    // The baud rate goes out trimmed of its spaces and marks the serial part done.
    EXPECT_EQ(baud->reply, "115200\r");
    EXPECT_TRUE(baud->serialDone);
    // Once the serial part is done, the same prompt gets a bare Enter.
    EXPECT_EQ(answer(d, "Baudrate (115200) ? "), "\r");
    EXPECT_EQ(answer(d, "DisConnTime (00:00) ?"), "\r\r");
    // A gateway or DNS prompt showing Y gets Enter, then 0.0.0.0.
    EXPECT_EQ(answer(d, "Set Gateway IP Address (Y) ?"), "\r0\r0\r0\r0\r");
    EXPECT_EQ(answer(d, "Set DNS Server IP addr (Y) ?"), "\r0\r0\r0\r0\r");
}

TEST(SetupDialogue, RemoteAddressIsTakenBeforeAddressAndClearsTheNewOctets)
{
    SetupDialogue d(fixedNetwork({192, 168, 1, 50}));
    // "Remote IP Address" contains "IP Address", yet it matches its own entry, index 4.
    const auto remote = d.feed("Remote IP Address : (000) ");
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->index, 4);
    EXPECT_EQ(remote->reply, "\r");
    // It also zeroes newOctets, so later octet prompts get bare Enters.
    EXPECT_EQ(d.choices().newOctets, (Octets{0, 0, 0, 0}));
    EXPECT_EQ(answer(d, ".(000) "), "\r");
}

TEST(SetupDialogue, APromptCutOverChunksIsAnsweredOnceWhole)
{
    SetupDialogue d(fixedNetwork({192, 168, 1, 50}, 16));
    // Part of a prompt gets no answer and stays pending.
    EXPECT_FALSE(d.feed("Netmask: Number of Bits for Ho"));
    EXPECT_FALSE(d.feed("st Part (0=def"));
    EXPECT_EQ(answer(d, "ault) (8) "), "16\r");
    // Answering clears the pending text.
    EXPECT_TRUE(d.pending().isEmpty());
    // A text with no prompt gets no answer, and NULs after CR do not hide one.
    EXPECT_FALSE(d.feed("*** Channel 1\r\0\r\n"));
    // Explicit lengths keep the NUL bytes in the arrays.
    EXPECT_EQ(answer(d, QByteArray("Flow (0", 7) + QByteArray("0) ?\r\0", 6)), "\r");
}

TEST(SetupDialogue, PendingTextStaysBounded)
{
    SetupDialogue d;
    // 10000 bytes with no prompt in them.
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(d.feed(QByteArray(100, 'x')));
    EXPECT_LE(d.pending().size(), SetupDialogue::kMaxPending);
    // The kept text stays below the bound yet still matches a prompt split over the next two
    // chunks.
    EXPECT_EQ(answer(d, "Press Enter"), "<none>");
    EXPECT_EQ(answer(d, " for Setup Mode"), "\r");
}

TEST(SetupDialogue, LogTextAndLogLine)
{
    // NUL bytes are dropped and each LF CR pair becomes CR LF.
    EXPECT_EQ(SetupDialogue::LogText(QByteArray("a\r\0b\n\rc", 7)), "a\rb\r\nc");
    ScriptAnswer a;
    a.prompt = "Change Setup:";
    a.reply = "0\r";
    // The log line is the quoted prompt, an arrow and the quoted reply.
    EXPECT_EQ(a.logLine(), QStringLiteral("<\"Change Setup:\" -> \"0\r\""));
}

TEST(TypedLine, GoesOutWithTwoCarriageReturns)
{
    // A line already ending in CR gets only one more, and an empty line becomes two CRs.
    EXPECT_EQ(TypedLine(QStringLiteral("0")), "0\r\r");
    EXPECT_EQ(TypedLine(QStringLiteral("0\r")), "0\r\r");
    EXPECT_EQ(TypedLine(QString()), "\r\r");
}
