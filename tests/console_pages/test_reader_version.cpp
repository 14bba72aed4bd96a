/*
 * Checks how a reader's version reply becomes state and then drives the next requests.
 * SetReaderVersion turns the raw text into a number, a reader type and log lines. The resulting
 * ReaderVersion then decides the window's view, the pages read after the version, the route used
 * to ask a linked antenna for its own version, and whether the Bluetooth level is read. Several
 * tests feed one function's result into the next, so they also pin down how these steps fit
 * together.
 */
#include "pages/reader_version.h"
#include "pages/version_read.h"
#include "pages/version_view.h"
#include "print_helpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pages;

namespace
{

// Builds the previous state a case starts from; antennaVersion keeps its default, so each test
// sets it where it matters.
ReaderVersion state(const char* text, qint32 number, ReaderType type)
{
    ReaderVersion v;
    v.versionText = q(text);
    v.versionNumber = number;
    v.readerType = type;
    return v;
}

// VersionDigits concatenates every digit and skips dots and letters, so "v1 build 2" gives 12 and
// "0.07" gives 7 with the leading zeros dropped. A non-empty text without a digit gives 500, while
// an empty one gives 0. In the last row the eleven digits exceed qint32, so the result stops at
// its maximum.
TEST(VersionDigits, JoinsEveryDigit)
{
    struct Case {
        const char* text;
        qint32 number;
    } cases[] = {
        {"5.62 reader v", 562},
        {"Reader V 5.70 encod", 570},
        {"mini A 543", 543},
        {"reader v", 500}, // no digit: the 500 generation
        {"", 0},
        {"v1 build 2", 12},
        {"0.07", 7},
        {"reader v 5.70 2026-12-12", std::numeric_limits<qint32>::max()}, // too long for 32 bits
    };
    for (const auto& c : cases) {
        // The trace names the failing text, since every row shares the same EXPECT line.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VersionDigits(q(c.text)), c.number);
    }
}

// The type comes from the first word found in a fixed order, matched in any case: "boot" comes
// first, and "reader v" and "mini a" come ahead of "auto". Only ActiveAntenna copies the number
// into antennaVersion; the other types set it to 0. Unknown words append " (non identifié)" and
// keep the previous type. Blank text becomes "(inconnu)" with number 0. A text that follows a
// boot-loader text is bracketed and stays BootOrUnknown.
TEST(SetReaderVersion, TypesTheTextByItsFirstKnownWord)
{
    const ReaderVersion big = state("reader v 5.70", 570, ReaderType::Big);
    struct Case {
        ReaderVersion previous;
        const char* text;
        const char* versionText;
        qint32 number;
        ReaderType type;
        qint32 antenna;
        const char* typeLine; // nullptr: no type line
    } cases[] = {
        {big, "Reader V 5.70 encod", "Reader V 5.70 encod", 570, ReaderType::Big, 0, "Type: gros"},
        {big, "reader a 5.81", "reader a 5.81", 581, ReaderType::BigLinkedAntenna, 0, "Type: gros/aa"},
        {big, "reader n 5.24", "reader n 5.24", 524, ReaderType::Mini, 0, "Type: mini"},
        {big, "MINI N 400", "MINI N 400", 400, ReaderType::Mini, 0, "Type: mini"},
        {big, "mini A 543", "mini A 543", 543, ReaderType::ActiveAntenna, 543, "Type: antenne active"},
        {big, "mini m 5.10", "mini m 5.10", 510, ReaderType::Mini, 0, "Type: mini ftdi"},
        {big, "autonome 6.01", "autonome 6.01", 601, ReaderType::AutonomousMini, 0, "Type: mini autonome"},
        // "mini a" comes before "auto" in the order of the words
        {big, "mini autonome 6.01", "mini autonome 6.01", 601, ReaderType::ActiveAntenna, 601,
         "Type: antenne active"},
        {big, "boot 1.02", "boot 1.02", 102, ReaderType::BootOrUnknown, 0, "Type: inconnu"},
        // "boot" is tested before every other word, "reader v" before "auto"
        {big, "mini a boot", "mini a boot", 500, ReaderType::BootOrUnknown, 0, "Type: inconnu"},
        {big, "reader v auto 6.00", "reader v auto 6.00", 600, ReaderType::Big, 0, "Type: gros"},
        // blanks and NULs around the text are trimmed
        {big, "  reader v 5.90\r\n", "reader v 5.90", 590, ReaderType::Big, 0, "Type: gros"},
        // unknown words keep the previous type
        {big, "Q7 3.4", "Q7 3.4 (non identifié)", 734, ReaderType::Big, 0, "Type: inconnu"},
        {state("mini a 5.40", 540, ReaderType::ActiveAntenna), "xyz 5.50", "xyz 5.50 (non identifié)", 550,
         ReaderType::ActiveAntenna, 550, "Type: inconnu"},
        // an empty text is unknown and keeps the type
        {big, "", "(inconnu)", 0, ReaderType::Big, 0, nullptr},
        {big, " \t ", "(inconnu)", 0, ReaderType::Big, 0, nullptr},
        // after a boot-loader text the next one is bracketed, type kept
        {state("boot 1.00", 100, ReaderType::BootOrUnknown), "1.02 boot", "[1.02 boot]", 102,
         ReaderType::BootOrUnknown, 0, nullptr},
        {state("BOOT 1.00", 100, ReaderType::BootOrUnknown), "reader v 5.70", "[reader v 5.70]", 570,
         ReaderType::BootOrUnknown, 0, nullptr},
        {state("boot", 500, ReaderType::BootOrUnknown), "reader v", "[reader v]", 500,
         ReaderType::BootOrUnknown, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReaderVersion previous = c.previous;
        previous.antennaVersion = 999; // always recomputed
        const VersionUpdate u = SetReaderVersion(previous, q(c.text));
        EXPECT_EQ(u.version.versionText, q(c.versionText));
        // The number is recomputed from the new text even when the type is kept: "Q7 3.4" yields
        // 734, and "[reader v]" stays at 500 for lack of digits.
        EXPECT_EQ(u.version.versionNumber, c.number);
        EXPECT_EQ(u.version.readerType, c.type);
        EXPECT_EQ(u.version.antennaVersion, c.antenna);
        // The log holds the type line, which is absent for blank text and after a boot loader,
        // followed by the build line, e.g. "-Build:570 - Reader V 5.70 encod".
        LogLines expected;
        if (c.typeLine)
            expected << DebugLine(q(c.typeLine));
        expected << DebugLine(QStringLiteral("-Build:%1 - ").arg(c.number) + q(c.versionText));
        EXPECT_EQ(u.lines, expected);
    }
}

// "boot" is found in any case and anywhere in the text, so the bracketed form written after a boot
// loader still counts.
TEST(SetReaderVersion, BootLoaderTest)
{
    EXPECT_TRUE(IsBootLoaderVersion(q("BootLoader 1.0")));
    EXPECT_TRUE(IsBootLoaderVersion(q("[1.02 boot]")));
    EXPECT_FALSE(IsBootLoaderVersion(q("reader v 5.70")));
    EXPECT_FALSE(IsBootLoaderVersion(q("")));
}

// One row of the view table; module drives both the module controls and the not-available label.
struct ViewCase {
    const char* text;
    ReaderType type;
    int readerNumber;
    bool antennaWarning, module, screen, centres, encod;
    const char* location;
    const char* cfg3;
    const char* cfg14;
};

// Thresholds seen in these rows: for mini n, the screen preset appears from 401, the centres panel
// from 418, and the module controls show at 499 but not at 523. For reader a, the linked-antenna
// warning shows for reader numbers 1 and 128 but not 129. cfg14 reads "Mode squash" at 5.70 but
// not 5.69, and for mini a at 545 but not 543.
TEST(VersionView, FollowsNumberAndType)
{
    const ViewCase cases[] = {
        {"Reader V 5.70 encod", ReaderType::Big, 1, false, false, true, true, true, "Encodage mifare",
         "Btn manuel", "Distributeur"},
        {"reader v 5.69", ReaderType::Big, 1, false, false, true, true, false, "Location", "Btn manuel",
         "Distributeur"},
        {"mini A 543", ReaderType::ActiveAntenna, 1, false, false, true, true, false, "Encodage mifare",
         "Bluetooth", "Distributeur"},
        {"mini a 545", ReaderType::ActiveAntenna, 1, false, false, true, true, false, "Encodage mifare",
         "Bluetooth", "Mode squash"},
        {"mini a 534", ReaderType::ActiveAntenna, 1, false, false, true, true, false, "Location",
         "Btn manuel", "Distributeur"},
        {"MINI N 400", ReaderType::Mini, 1, false, true, false, false, false, "Location", "Btn manuel",
         "Distributeur"},
        {"mini n 401", ReaderType::Mini, 1, false, true, true, false, false, "Location", "Btn manuel",
         "Distributeur"},
        {"mini n 418", ReaderType::Mini, 1, false, true, true, true, false, "Location", "Btn manuel",
         "Distributeur"},
        {"mini n 499", ReaderType::Mini, 1, false, true, true, true, false, "Location", "Btn manuel",
         "Distributeur"},
        {"mini n 523", ReaderType::Mini, 1, false, false, true, true, false, "Location", "Btn manuel",
         "Distributeur"},
        {"mini n 524 ENCODEUR", ReaderType::Mini, 1, false, false, true, true, true, "Encodage mifare",
         "Bluetooth", "Distributeur"},
        {"reader a 5.70", ReaderType::BigLinkedAntenna, 1, true, false, true, true, false, "Location",
         "Btn manuel", "Mode squash"},
        {"reader a 5.69", ReaderType::BigLinkedAntenna, 128, true, false, true, true, false, "Location",
         "Btn manuel", "Distributeur"},
        {"reader a 5.70", ReaderType::BigLinkedAntenna, 129, false, false, true, true, false, "Location",
         "Btn manuel", "Mode squash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text starts from an empty state, so nothing is bracketed. The ASSERT stops a row
        // whose type is wrong, because the view checks depend on it.
        const VersionUpdate u = SetReaderVersion(ReaderVersion{}, q(c.text));
        ASSERT_EQ(u.version.readerType, c.type);
        const VersionView v = AdaptWindowToVersion(u.version, c.readerNumber);
        EXPECT_EQ(v.linkedAntennaWarning, c.antennaWarning);
        EXPECT_EQ(v.moduleControlsVisible, c.module);
        EXPECT_EQ(v.notAvailableLabelVisible, c.module);
        EXPECT_EQ(v.screenPresetVisible, c.screen);
        EXPECT_EQ(v.centresPanelVisible, c.centres);
        EXPECT_EQ(v.encodingPanelVisible, c.encod);
        EXPECT_EQ(v.cbLocationCaption, q(c.location));
        EXPECT_EQ(v.cbCfg3Caption, q(c.cfg3));
        EXPECT_EQ(v.cbCfg14Caption, q(c.cfg14));
        // The view yields lines exactly in the rows that warn about the linked antenna.
        EXPECT_EQ(v.lines().isEmpty(), !c.antennaWarning);
    }
}

TEST(VersionRead, PagesAndTheirLines)
{
    // The page index sits in the second byte: page 0 gives 15000000 and page 6 gives 15060000. No
    // reader is set, and the debug line counts pages from 1, so page 6 shows as 7/7.
    EXPECT_EQ(PageReadCommand(0).bytes(), QByteArray::fromHex("15000000"));
    EXPECT_EQ(PageReadCommand(6).bytes(), QByteArray::fromHex("15060000"));
    EXPECT_FALSE(PageReadCommand(0).reader.has_value());
    EXPECT_EQ(VersionReadDebugLine(0, q("3")), q("-Lecture configuration 1/7 lecteur 3"));
    EXPECT_EQ(VersionReadDebugLine(6, q("12")), q("-Lecture configuration 7/7 lecteur 12"));
    EXPECT_EQ(UdpVersionReadDebugLine(q("1")), q("-Lecture UDP configuration 1 lecteur 1"));

    // After a normal version the six pages 1 to 6 follow; a boot-loader text, plain or bracketed,
    // gets no pages.
    EXPECT_EQ(PagesAfterVersion(state("reader v 5.70", 570, ReaderType::Big)),
              (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(PagesAfterVersion(state("Boot 1.02", 102, ReaderType::BootOrUnknown)).isEmpty());
    EXPECT_TRUE(PagesAfterVersion(state("[1.02 boot]", 102, ReaderType::BootOrUnknown)).isEmpty());
}

// Only BigLinkedAntenna asks for the antenna version. From 581 the read is forwarded inside an A6
// body with P3 set to 4, whatever the reader number. Up to 580 the plain read goes to reader
// number plus 128, so 5 gives 133 and 127 gives 255. Reader numbers 0 and 128 and above have no
// such address, so the route is Unreachable.
TEST(AntennaVersion, RouteByVersionAndReaderNumber)
{
    struct Case {
        ReaderType type;
        qint32 version;
        int readerNumber;
        AntennaVersionStep::Route route;
        const char* body; // Ins P1 P2 P3 data
        int toReader;     // -1: the reader field
    } cases[] = {
        {ReaderType::Big, 600, 1, AntennaVersionStep::None, "", -1},
        {ReaderType::ActiveAntenna, 600, 1, AntennaVersionStep::None, "", -1},
        {ReaderType::BigLinkedAntenna, 581, 1, AntennaVersionStep::Forward, "a600000415000000", -1},
        {ReaderType::BigLinkedAntenna, 581, 200, AntennaVersionStep::Forward, "a600000415000000", -1},
        {ReaderType::BigLinkedAntenna, 580, 1, AntennaVersionStep::Direct, "15000000", 129},
        {ReaderType::BigLinkedAntenna, 570, 5, AntennaVersionStep::Direct, "15000000", 133},
        {ReaderType::BigLinkedAntenna, 570, 127, AntennaVersionStep::Direct, "15000000", 255},
        // reader + 128 no longer fits a byte
        {ReaderType::BigLinkedAntenna, 570, 128, AntennaVersionStep::Unreachable, "", -1},
        {ReaderType::BigLinkedAntenna, 570, 200, AntennaVersionStep::Unreachable, "", -1},
        {ReaderType::BigLinkedAntenna, 570, 0, AntennaVersionStep::Unreachable, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " / " << c.readerNumber);
        ReaderVersion v;
        v.readerType = c.type;
        v.versionNumber = c.version;
        const AntennaVersionStep step = PlanAntennaVersion(v, c.readerNumber);
        EXPECT_EQ(step.route, c.route);
        // Only Forward and Direct carry a command; for Direct, antennaNumber must equal the target
        // address.
        if (c.route == AntennaVersionStep::Forward || c.route == AntennaVersionStep::Direct) {
            EXPECT_EQ(step.command.bytes(), QByteArray::fromHex(c.body));
            EXPECT_EQ(step.command.reader.has_value(), c.toReader >= 0);
            if (c.toReader >= 0) {
                EXPECT_EQ(*step.command.reader, c.toReader);
                EXPECT_EQ(step.antennaNumber, c.toReader);
            }
        }
        // Every route but None, Unreachable included, starts its lines with the search status
        // line.
        if (c.route == AntennaVersionStep::None)
            EXPECT_TRUE(step.lines.isEmpty());
        else
            EXPECT_EQ(step.lines.first(), StatusLine(q(" Antenne Active liée : recherche version....")));
    }
    ReaderVersion forward;
    forward.readerType = ReaderType::BigLinkedAntenna;
    forward.versionNumber = 590;
    // The forwarded body's data text is the inner page read, shown as colon-separated hex bytes.
    EXPECT_EQ(PlanAntennaVersion(forward, 1).command.dataText(), q(":15:00:00:00"));
    // 1 plus 128 fits a byte, while 128 plus 128 does not and yields no value.
    EXPECT_EQ(LinkedAntennaNumber(1), std::optional<quint8>(129));
    EXPECT_EQ(LinkedAntennaNumber(128), std::nullopt);
}

// A big reader with a linked antenna: the antenna's version comes back in the
// 0xA6 reply and is what lets the version read go on with the Bluetooth level.
TEST(AntennaVersion, ForwardedReplyEnablesBluetoothRead)
{
    ReaderVersion reader = SetReaderVersion(ReaderVersion{}, q("reader a 5.90")).version;
    ASSERT_EQ(reader.readerType, ReaderType::BigLinkedAntenna);
    EXPECT_FALSE(ReadBluetoothAfterVersion(reader, false)); // antenna version still 0

    // Each reply goes into a copy of the reader. 563 allows the Bluetooth read and 562 does not.
    // Trailing NULs are dropped before the digits are read. Replies that are not a mini a text
    // leave the antenna version at 0.
    struct Case {
        QByteArray data;
        qint32 antenna;
        bool bluetooth;
    } cases[] = {
        {QByteArray("mini a 5.63"), 563, true},
        {QByteArray("mini A 562"), 562, false},
        {QByteArray("mini a 5.63\0\0", 13), 563, true},
        {QByteArray("reader v 5.90"), 0, false}, // not an antenna
        {QByteArray("boot 1.02"), 0, false},
        {QByteArray(), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.constData());
        const AntennaVersionReply reply = DecodeAntennaVersion(c.data);
        EXPECT_EQ(reply.antennaVersion, c.antenna);
        ReaderVersion withAntenna = reader;
        withAntenna.antennaVersion = reply.antennaVersion;
        EXPECT_EQ(ReadBluetoothAfterVersion(withAntenna, false), c.bluetooth);
        // An empty reply logs the no-answer line; any other reply logs its decoded text, even when
        // the antenna version stays 0.
        if (c.data.isEmpty())
            EXPECT_TRUE(reply.lines.contains(StatusLine(q("   pas de réponse."))));
        else
            EXPECT_TRUE(reply.lines.contains(StatusLine(q("Info lecteur, version : ") + reply.text)));
    }
    // The big reader keeps its own text, number and type meanwhile.
    EXPECT_EQ(reader.versionText, q("reader a 5.90"));
    // The Bluetooth level is page 8 (15080000). Reader numbers 1 and 128 wrap it in the A6
    // forward, while 129 gets the plain command.
    EXPECT_EQ(BluetoothLevelReadCommand(reader, 1).bytes(), QByteArray::fromHex("a600000415080000"));
    EXPECT_EQ(BluetoothLevelReadCommand(reader, 128).bytes(), QByteArray::fromHex("a600000415080000"));
    EXPECT_EQ(BluetoothLevelReadCommand(reader, 129).bytes(), QByteArray::fromHex("15080000"));
}

// In these rows, Big reads only with cfg3 set and a version above 590. BigLinkedAntenna ignores
// cfg3 and needs a version of 581 or more plus an antenna version of 563 or more. The Mini and
// ActiveAntenna rows are not read even at 700.
TEST(AntennaVersion, BluetoothReadRule)
{
    struct Case {
        ReaderType type;
        qint32 version, antenna;
        bool cfg3;
        bool read;
    } cases[] = {
        {ReaderType::Big, 591, 0, true, true},
        {ReaderType::Big, 590, 0, true, false},
        {ReaderType::Big, 600, 0, false, false},
        {ReaderType::BigLinkedAntenna, 581, 563, false, true},
        {ReaderType::BigLinkedAntenna, 580, 563, true, false},
        {ReaderType::BigLinkedAntenna, 581, 562, true, false},
        {ReaderType::Mini, 700, 700, true, false},
        {ReaderType::ActiveAntenna, 700, 700, true, false},
    };
    for (const auto& c : cases) {
        ReaderVersion v;
        v.readerType = c.type;
        v.versionNumber = c.version;
        v.antennaVersion = c.antenna;
        EXPECT_EQ(ReadBluetoothAfterVersion(v, c.cfg3), c.read) << c.version << " " << c.antenna;
    }
}

} // namespace
