/*
 * Tests AnalyseInfoPage, which takes a page number, whether the reply was good, the page bytes and
 * the reader context. It returns an outcome, whether the step closes, at most one decoded
 * sub-result and the log lines to show. bigReader supplies a large-reader context, decodedPages
 * counts the sub-results that are set, and statuses keeps only the status texts. The tests cover
 * refused and short replies first, then each page's layout and texts, and finally every length of
 * every page. A decoder that reads past its layout or decodes a short page fails here.
 */
#include "pages/info_pages.h"
#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace pages;

namespace
{

// Builds the context of a big reader at version 570 with the given reader number. The tests use
// reader 1 except the linked-antenna case, which uses 2.
InfoPageContext bigReader(int number = 1)
{
    InfoPageContext ctx;
    ctx.version.versionText = q("reader v 5.70");
    ctx.version.versionNumber = 570;
    ctx.version.readerType = ReaderType::Big;
    ctx.readerNumber = number;
    return ctx;
}

// Adds up the sub-results that are set, so a result that decoded one page gives 1.
int decodedPages(const InfoPageResult& r)
{
    return r.version.has_value() + r.config.has_value() + r.strikes.has_value() + r.leds.has_value() +
           r.centres.has_value() + r.mac.has_value() + r.network.has_value() + r.passages.has_value() +
           r.bluetooth.has_value();
}

// Keeps only the text of status lines, in order, and drops debug lines.
QStringList statuses(const InfoPageResult& r)
{
    QStringList out;
    for (const auto& l : r.lines) {
        if (l.kind == LogLine::Status)
            out << l.text;
    }
    return out;
}

TEST(InfoPages, FailedReplyDecodesNothingButClosesTheStep)
{
    // A refused reply on any page from 0 to 8 closes the step with nothing decoded and nothing
    // logged, even when the data would fit a page.
    for (int page = 0; page <= 8; ++page) {
        const InfoPageResult r = AnalyseInfoPage(page, false, hex("0005000301020304"), bigReader());
        EXPECT_EQ(r.outcome, PageOutcome::NotRead) << page;
        EXPECT_TRUE(r.closingSteps) << page;
        EXPECT_TRUE(r.lines.isEmpty()) << page;
        EXPECT_EQ(decodedPages(r), 0) << page;
    }
    // Page 9 is beyond the pages decoded here and is not read, even with a good reply.
    EXPECT_EQ(AnalyseInfoPage(9, true, hex("00"), bigReader()).outcome, PageOutcome::NotRead);
}

// Short pages are never read past their end and say nothing beyond their
// heading; empty pages end early where the page says so.
TEST(InfoPages, ShortAndEmptyPages)
{
    // An empty page 1 or an empty page 4 to 8 leaves the step open, while an empty page 2 or 3
    // closes it. Every malformed page closes it.
    struct Case {
        int page;
        const char* data;
        PageOutcome outcome;
        bool closingSteps;
        const char* heading; // the page's debug line, when it has one here
    } cases[] = {
        {1, "", PageOutcome::Empty, false, "- analyse version P1 (config)"},
        {1, "10", PageOutcome::Malformed, true, "- analyse version P1 (config)"},
        {1, "108008", PageOutcome::Malformed, true, "- analyse version P1 (config)"},
        {2, "", PageOutcome::Empty, true, "- analyse version P2 (gaches)"},
        {2, "0005", PageOutcome::Malformed, true, "- analyse version P2 (gaches)"},
        {2, "000500", PageOutcome::Malformed, true, "- analyse version P2 (gaches)"},
        {3, "", PageOutcome::Empty, true, "- analyse version P3 (config)"},
        {4, "", PageOutcome::Empty, false, nullptr},
        {5, "", PageOutcome::Empty, false, nullptr},
        {6, "", PageOutcome::Empty, false, nullptr},
        {6, "00", PageOutcome::Malformed, true, "- analyse version P6 (réseau)"},
        {6, "010020 4a12344f c0a80102 ffffff00 c0a801", PageOutcome::Malformed, true,
         "- analyse version P6 (réseau)"},
        {7, "", PageOutcome::Empty, false, nullptr},
        {7, "000100 000080 000002", PageOutcome::Malformed, true, "- analyse version P7 (mémoire passages)"},
        {7, "000100 000080 000002 0000", PageOutcome::Malformed, true,
         "- analyse version P7 (mémoire passages)"},
        {8, "", PageOutcome::Empty, false, nullptr},
        {8, "78", PageOutcome::Malformed, true, "- analyse version P8 (bluetooth)"},
    };
    // One byte short is already malformed. Three config bytes, three strike bytes, eighteen
    // network bytes, eleven passage bytes and a single Bluetooth byte are each one short of their
    // layout.
    for (const auto& c : cases) {
        const QByteArray data = hex(c.data);
        SCOPED_TRACE(testing::Message() << "P" << c.page << " " << data.size() << " bytes");
        const InfoPageResult r = AnalyseInfoPage(c.page, true, data, bigReader());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.closingSteps, c.closingSteps);
        EXPECT_EQ(decodedPages(r), 0);
        // Empty pages 4 to 8 log nothing. Every other page here logs only its heading, so no
        // decoding line appears for a page that was not decoded.
        EXPECT_EQ(r.lines, c.heading ? LogLines{DebugLine(q(c.heading))} : LogLines{});
    }
}

// A short LED page is shown as it came; a MAC page of any length but six
// fails its check.
TEST(InfoPages, ShortLedAndMacPages)
{
    // Two letters are enough for a LED page; they are uppercased and shown without padding.
    const InfoPageResult leds = AnalyseInfoPage(3, true, hex("5662"), bigReader());
    EXPECT_EQ(leds.outcome, PageOutcome::Decoded);
    ASSERT_TRUE(leds.leds);
    EXPECT_EQ(leds.leds->leds, q("VB"));
    EXPECT_EQ(statuses(leds), QStringList{q("Info lecteur, led : VB")});

    // Even a one-byte MAC page is decoded, only with its check failed, so it still logs the error
    // status and debug line.
    for (const char* data : {"00", "00204a1234", "00204a12344f00"}) {
        SCOPED_TRACE(data);
        const InfoPageResult mac = AnalyseInfoPage(5, true, hex(data), bigReader());
        EXPECT_EQ(mac.outcome, PageOutcome::Decoded);
        ASSERT_TRUE(mac.mac);
        EXPECT_FALSE(mac.mac->checkOk);
        EXPECT_EQ(statuses(mac), QStringList{q("Info lecteur, adresse MAC erreur CHK")});
        EXPECT_EQ(mac.lines.last(), DebugLine(q(" MAC erreur CHK")));
    }
}

TEST(InfoPages, VersionPage)
{
    const QByteArray text("Reader V 5.70 encod");
    // Page 0 closes the step and returns the version, the view settings for the encoding panel,
    // and no rename, firmware or UDP alert.
    const InfoPageResult r = AnalyseInfoPage(0, true, text, bigReader());
    ASSERT_EQ(r.outcome, PageOutcome::Decoded);
    ASSERT_TRUE(r.version);
    EXPECT_TRUE(r.closingSteps);
    EXPECT_EQ(r.version->p0Text, q("Reader V 5.70 encod"));
    EXPECT_EQ(r.version->version.versionNumber, 570);
    EXPECT_EQ(r.version->version.readerType, ReaderType::Big);
    EXPECT_TRUE(r.version->view.encodingPanelVisible);
    EXPECT_EQ(r.version->view.cbLocationCaption, q("Encodage mifare"));
    EXPECT_FALSE(r.version->renameToMini);
    EXPECT_FALSE(r.version->firmwareNeeded);
    EXPECT_FALSE(r.version->udpAlert);
    // Page 0 logs its heading, one status line, then the version, the type and the build line, in
    // this order.
    const LogLines expected{
        DebugLine(q("- analyse version P0")),
        StatusLine(q("Info lecteur, version : Reader V 5.70 encod")),
        DebugLine(q("Version : Reader V 5.70 encod")),
        DebugLine(q("Type: gros")),
        DebugLine(q("-Build:570 - Reader V 5.70 encod")),
    };
    EXPECT_EQ(r.lines, expected);
}

TEST(InfoPages, VersionPageCases)
{
    // A text containing mini in either case asks for a rename to mini. A boot text asks for
    // firmware unless a script is waiting. An empty page, or one of spaces and a NUL, gives Empty
    // and leaves the step open, but still returns a version reading (inconnu). An unrecognised
    // text is read as Latin-1 and marked non identifié.
    struct Case {
        QByteArray data;
        bool udp, scriptWaiting;
        PageOutcome outcome;
        bool closing, mini, firmware;
        const char* versionText;
    } cases[] = {
        {QByteArray("mini n 5.30"), false, false, PageOutcome::Decoded, true, true, false, "mini n 5.30"},
        {QByteArray("MINI A 543"), false, false, PageOutcome::Decoded, true, true, false, "MINI A 543"},
        {QByteArray("boot 1.02"), false, false, PageOutcome::Decoded, true, false, true, "boot 1.02"},
        {QByteArray("boot 1.02"), false, true, PageOutcome::Decoded, true, false, false, "boot 1.02"},
        {QByteArray("reader v 5.70"), true, false, PageOutcome::Decoded, true, false, false, "reader v 5.70"},
        {QByteArray(), true, false, PageOutcome::Empty, false, false, false, "(inconnu)"},
        {QByteArray("  \0", 3), false, false, PageOutcome::Empty, false, false, false, "(inconnu)"},
        {QByteArray("lecteur \xE9t\xE9 5.1"), false, false, PageOutcome::Decoded, true, false, false,
         "lecteur été 5.1 (non identifié)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.toHex().constData());
        InfoPageContext ctx = bigReader();
        ctx.udpMode = c.udp;
        ctx.scriptWaiting = c.scriptWaiting;
        const InfoPageResult r = AnalyseInfoPage(0, true, c.data, ctx);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.closingSteps, c.closing);
        ASSERT_TRUE(r.version);
        EXPECT_EQ(r.version->version.versionText, q(c.versionText));
        EXPECT_EQ(r.version->renameToMini, c.mini);
        EXPECT_EQ(r.version->firmwareNeeded, c.firmware);
        EXPECT_EQ(statuses(r).contains(q("!!! Programmation (firmware) nécessaire !!!")), c.firmware);
        EXPECT_EQ(r.version->udpAlert.has_value(), c.udp);
        if (c.udp) {
            // In UDP mode the alert carries the title UDP, the version text, colour 0x00FFFF and
            // the numbers 3 and 1.
            const DesktopAlert expected{q("UDP"), q("Version : ") + r.version->p0Text, 0x00FFFF, 3, 1};
            EXPECT_EQ(*r.version->udpAlert, expected);
        }
    }
    // The linked-antenna warning comes with the version when addressed as itself.
    const InfoPageResult linked = AnalyseInfoPage(0, true, QByteArray("reader a 5.70"), bigReader(2));
    EXPECT_TRUE(statuses(linked).contains(q(" ! ANTENNE ACTIVE LIEE -> Configuration indépendante ")));
}

TEST(InfoPages, ConfigurationPage)
{
    // Page 1 is the card-type word then the config word, each two bytes with the high byte first:
    // 0x1080 and 0x0811.
    const InfoPageResult r = AnalyseInfoPage(1, true, hex("10800811"), bigReader());
    ASSERT_TRUE(r.config);
    EXPECT_EQ(r.config->cardTypeWord, 0x1080);
    EXPECT_EQ(r.config->configWord, 0x0811);
    ConfigView view = ResetConfigView();
    view.cfgChecked[cfg::Douche] = true; // unchecked by the page
    view.strike2 = 7;                    // not part of page 1
    // applyTo overwrites every card item, the location and every config box from the two words. It
    // clears boxes such as Douche that were checked before, and leaves the strike times alone.
    r.config->applyTo(view);
    for (int i = 0; i < kCardTypeItems; ++i)
        EXPECT_EQ(view.cardTypes[i], i == 7) << i;
    EXPECT_TRUE(view.location);
    for (int b = 0; b < kConfigBits; ++b)
        EXPECT_EQ(view.cfgChecked[b], b == 0 || b == 4 || b == 11) << ConfigBoxName(b).toStdString();
    EXPECT_EQ(ConfigBoxName(11), q("cbCfg13"));
    EXPECT_EQ(view.strike2, 7);

    // A longer page is read over its four bytes only.
    EXPECT_EQ(AnalyseInfoPage(1, true, hex("10800811ffff"), bigReader()).config->configWord, 0x0811);
}

TEST(InfoPages, ConfigurationPageAnnouncesOptions)
{
    // Option announcements start at version 539. At 539, a config word of 0xA084 names three
    // options and 0x2000 alone names only SQUASH; at 538, 0xA084 names none. Each announcement is
    // logged as a debug line followed by a status line, after the heading.
    struct Case {
        const char* data;
        qint32 version;
        QStringList said;
    } cases[] = {
        {"0000a084", 539, {q("- BLUETOOTH -"), q("- AFFICHEUR -"), q("- SQUASH -")}},
        {"00002000", 539, {q("- SQUASH -")}},
        {"0000a084", 538, {}},
        {"ffff0000", 600, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.data << " " << c.version);
        InfoPageContext ctx = bigReader();
        ctx.version.versionNumber = c.version;
        const InfoPageResult r = AnalyseInfoPage(1, true, hex(c.data), ctx);
        EXPECT_EQ(statuses(r), c.said);
        LogLines expected{DebugLine(q("- analyse version P1 (config)"))};
        for (const auto& s : c.said)
            expected << DebugLine(s) << StatusLine(s);
        EXPECT_EQ(r.lines, expected);
    }
}

TEST(InfoPages, StrikeLedAndCentrePages)
{
    struct Strike {
        const char* data;
        int t1, t2;
    } strikes[] = {{"00050003", 5, 3}, {"01000003", 256, 3}, {"ffff0000", 65535, 0}};
    // The strike page holds two 16-bit times, high byte first, so 0100 reads as 256 and ffff as
    // 65535.
    for (const auto& c : strikes) {
        const InfoPageResult r = AnalyseInfoPage(2, true, hex(c.data), bigReader());
        ASSERT_TRUE(r.strikes) << c.data;
        EXPECT_EQ(r.strikes->strike1, c.t1);
        EXPECT_EQ(r.strikes->strike2, c.t2);
        EXPECT_EQ(
            statuses(r),
            QStringList{QStringLiteral("Info lecteur, gache1 = %1s, gache2 = %2s").arg(c.t1).arg(c.t2)});
        EXPECT_EQ(r.lines.last(),
                  DebugLine(QStringLiteral(" cfg : gache1 = %1, gache2 = %2").arg(c.t1).arg(c.t2)));
    }

    // LED text is uppercased and cut at a NUL. Unlike LedBytes, it keeps a fourth letter.
    struct Leds {
        QByteArray data;
        const char* leds;
    } leds[] = {{"vbr", "VBR"}, {"RVB", "RVB"}, {QByteArray("VB\0", 3), "VB"}, {"vbrx", "VBRX"}};
    for (const auto& c : leds) {
        const InfoPageResult r = AnalyseInfoPage(3, true, c.data, bigReader());
        ASSERT_TRUE(r.leds) << c.leds;
        EXPECT_EQ(r.leds->leds, q(c.leds));
        EXPECT_EQ(statuses(r), QStringList{q("Info lecteur, led : ") + q(c.leds)});
    }

    // Centres are byte pairs shown as uppercase hex, and an odd last byte is dropped. A single
    // byte gives an empty list and no status, yet the page still counts as decoded.
    struct Centres {
        const char* data;
        QStringList centres;
        const char* status;
    } centres[] = {
        {"01020304", {q("0102"), q("0304")}, "Info lecteur, centres :  c0102 c0304"},
        {"0102030405", {q("0102"), q("0304")}, "Info lecteur, centres :  c0102 c0304"}, // odd byte ignored
        {"abcd", {q("ABCD")}, "Info lecteur, centres :  cABCD"},
        {"01", {}, nullptr},
    };
    for (const auto& c : centres) {
        const InfoPageResult r = AnalyseInfoPage(4, true, hex(c.data), bigReader());
        ASSERT_TRUE(r.centres) << c.data;
        EXPECT_EQ(r.outcome, PageOutcome::Decoded);
        EXPECT_EQ(r.centres->centres, c.centres);
        EXPECT_EQ(statuses(r), c.status ? QStringList{q(c.status)} : QStringList{});
    }
}

TEST(InfoPages, MacPage)
{
    // Both good rows end in the complement of the low byte of the sum of the first five bytes. For
    // example, five 0xFF bytes sum to 0x4FB, the low byte is 0xFB, and its complement is 0x04. A
    // failed check leaves colonHex and listKey empty.
    struct Case {
        const char* data;
        bool ok;
        const char* colonHex;
        const char* key;
    } cases[] = {
        {"00204a12344f", true, ":00:20:4A:12:34:4F", "00-20-4A-12-34-4F"},
        {"00204a12344e", false, "", ""},   // sum B0, NOT 4F: bad check byte
        {"00204a12344f00", false, "", ""}, // longer than the page
        {"ffffffffff04", true, ":FF:FF:FF:FF:FF:04", "FF-FF-FF-FF-FF-04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const InfoPageResult r = AnalyseInfoPage(5, true, hex(c.data), bigReader());
        ASSERT_TRUE(r.mac);
        EXPECT_EQ(r.mac->checkOk, c.ok);
        EXPECT_EQ(r.mac->colonHex, q(c.colonHex));
        EXPECT_EQ(r.mac->listKey, q(c.key));
        if (c.ok) {
            EXPECT_EQ(r.mac->mac, hex(c.data));
            EXPECT_EQ(statuses(r), QStringList{q("Info lecteur, adresse MAC : ") + q(c.colonHex)});
            EXPECT_EQ(r.lines.last(), DebugLine(q(" MAC : ") + q(c.colonHex)));
        } else {
            EXPECT_EQ(statuses(r), QStringList{q("Info lecteur, adresse MAC erreur CHK")});
            EXPECT_EQ(r.lines.last(), DebugLine(q(" MAC erreur CHK")));
        }
    }
}

TEST(InfoPages, NetworkPassageAndBluetoothPages)
{
    // Byte 0 gives the mode, 00 for a fixed IP and 02 for DHCP. Then come the MAC and three IPv4
    // addresses shown in dotted decimal, and a twentieth byte is ignored.
    struct Net {
        const char* data;
        const char* text;
    } nets[] = {
        {"00 00204a12344f c0a8016f ffffff00 c0a80101",
         "ip fixe, mac=:00:20:4A:12:34:4F, ip=192.168.1.111, mask=255.255.255.0, gateway=192.168.1.1"},
        {"02 00204a12344f 0a000005 ff000000 0a0000fe 99",
         "dhcp, mac=:00:20:4A:12:34:4F, ip=10.0.0.5, mask=255.0.0.0, gateway=10.0.0.254"},
    };
    for (const auto& c : nets) {
        const InfoPageResult r = AnalyseInfoPage(6, true, hex(c.data), bigReader());
        ASSERT_TRUE(r.network) << c.data;
        EXPECT_EQ(r.network->text, q(c.text));
        EXPECT_EQ(r.network->mac, hex("00204a12344f"));
        EXPECT_EQ(statuses(r), QStringList{q("Info lecteur, reseau : ") + q(c.text)});
        EXPECT_EQ(r.lines.last(), DebugLine(q(" reseau : ") + q(c.text)));
    }
    // dhcp is also set from mode 02 on a page of exactly nineteen bytes.
    EXPECT_TRUE(AnalyseInfoPage(6, true, hex("02 00204a12344f 0a000005 ff000000 0a0000fe"), bigReader())
                    .network->dhcp);

    // Page 7 is four three-byte counters, high byte first: total, free, blocked and occupied. Only
    // the free count also appears as a status line.
    const InfoPageResult p = AnalyseInfoPage(7, true, hex("010000 00ff01 000002 123456"), bigReader());
    ASSERT_TRUE(p.passages);
    EXPECT_EQ(p.passages->total, 0x010000u);
    EXPECT_EQ(p.passages->free, 0x00FF01u);
    EXPECT_EQ(p.passages->blocked, 2u);
    EXPECT_EQ(p.passages->occupied, 0x123456u);
    const LogLines passageLines{
        DebugLine(q("- analyse version P7 (mémoire passages)")),
        StatusLine(q("mémoire passage libre: 65281")),
        DebugLine(q("mémoire totale : 65536")),
        DebugLine(q("mémoire passage libre: 65281")),
        DebugLine(q("mémoire id bloqués: 2")),
        DebugLine(q("mémoire id occupés: 1193046")),
    };
    EXPECT_EQ(p.lines, passageLines);

    // Page 8 gives two power bytes in decimal: 0x78 is 120 and 0x73 is 115.
    const InfoPageResult b = AnalyseInfoPage(8, true, hex("7873"), bigReader());
    ASSERT_TRUE(b.bluetooth);
    EXPECT_EQ(b.bluetooth->high, 120);
    EXPECT_EQ(b.bluetooth->low, 115);
    EXPECT_EQ(statuses(b), QStringList{q("Info lecteur, ble power : 120-115")});
    EXPECT_EQ(b.lines.last(), DebugLine(q(" ble power : 120-115")));
}

} // namespace

namespace
{

// Every page at every length up to past its layout: a page is decoded only
// from its full layout (QByteArray's index checks abort on a read past the end).
TEST(InfoPages, EveryLengthOfEveryPage)
{
    // Minimum size of each page; pages 0, 3, 4 and 5 decode from any non-empty data.
    const int layout[] = {
        1, kConfigPageSize, kStrikePageSize, 1, 1, 1, kNetworkPageSize, kPassagePageSize, kBluetoothPageSize};
    for (int page = 0; page <= 8; ++page) {
        for (int size = 0; size <= 24; ++size) {
            QByteArray data;
            // Filler bytes step by 37 from 0x41 and wrap around the char range.
            for (int i = 0; i < size; ++i)
                data.append(static_cast<char>(0x41 + i * 37));
            const InfoPageResult r = AnalyseInfoPage(page, true, data, bigReader());
            SCOPED_TRACE(testing::Message() << "P" << page << " " << size << " bytes");
            if (size == 0)
                EXPECT_EQ(r.outcome, PageOutcome::Empty);
            else if (size < layout[page])
                EXPECT_EQ(r.outcome, PageOutcome::Malformed);
            else
                EXPECT_EQ(r.outcome, PageOutcome::Decoded);
            // Page 0 returns its version result even when empty, so it counts one at every size;
            // other pages count one only when decoded.
            EXPECT_EQ(decodedPages(r), r.outcome == PageOutcome::Decoded || page == 0 ? 1 : 0);
        }
    }
}

} // namespace
