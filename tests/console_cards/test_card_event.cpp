/*
 * Exercises the card event decoder on hand-built reader frames. frame() wraps a payload as FD,
 * then a body of 01, instruction, length, data and status, then a FrameChecksum byte. shortEvent()
 * puts the fixed three-byte id and two-byte centre in front of a sixteen-byte block. Each test
 * feeds such frames to DecodeCardInsertion, CardTypeName, FormatCardIndices or
 * IndexVerificationLines with chosen EventOptions, and checks the decoded fields, log lines and
 * alert. The status byte picks the layout, so the same bytes decode as a short layout (0x90 to
 * 0x93), a long one (0x94, 0x95, 0x98) or an eight-byte id (0x96, 0x97).
 */
#include "cards/card_event.h"

#include "print_helpers.h"

#include "link/frame_codec.h"

#include <gtest/gtest.h>

using namespace cards;

namespace
{

// The length byte is data.size() cut to a char, so payloads must stay under 256 bytes; the
// checksum covers only the body, not the leading FD.
QByteArray frame(quint8 ins, const QByteArray& data, quint8 status)
{
    QByteArray body;
    body.append(char(0x01)).append(char(ins)).append(char(data.size())).append(data).append(char(status));
    return QByteArray(1, char(0xFD)) + body + QByteArray(1, char(FrameChecksum(body)));
}

// 0x90-0x93 layout: id 3, centre 2, block 0x30-0x3F.
QByteArray shortEvent(const char* block16, quint8 status = 0x90)
{
    // This makes 21 data bytes under instruction 0x16. The spaced strings passed to hex() still
    // give the right sizes, so block texts can be grouped by field.
    return frame(0x16, hex("a1b2c3") + hex("1234") + hex(block16), status);
}

// Returns the first Status line's text, or an empty string when none was logged, so a missing
// status fails the comparison visibly.
QString statusOf(const CardInsertion& r)
{
    for (const auto& l : r.lines)
        if (l.kind == pages::LogLine::Status)
            return l.text;
    return {};
}

TEST(CardEvent, ShortLayout)
{
    // The three bytes at block offset 8 (card address 0x38) hold the points high byte, low byte
    // and check. Each valid check is FF minus the low byte of their sum: 01 + 2C = 2D, FF - 2D =
    // D2. So 012c00 fails the check and decodes as 0 points.
    struct Case {
        const char* what;
        const char* block;
        EventOptions options;
        int points;
        bool correction;
        const char* indices;
    } cases[] = {
        {"300 points", "00000000000000 00 012cd2 0000000000", {}, 300, false, "0 0 0 0 0 0"},
        {"bad check", "00000000000000 00 012c00 0000000000", {}, 0, false, "0 0 0 0 0 0"},
        {"bad check, correction on",
         "00000000000000 00 012c00 0000000000",
         {false, false, true},
         0,
         true,
         "0 0 0 0 0 0"},
        {"points already 65535: not read",
         "00000000000000 00 012cd2 0000000000",
         {false, false, true, false, 65535},
         0,
         false,
         "0 0 0 0 0 0"},
        {"65535 points start the correction",
         "00000000000000 00 ffff01 0000000000",
         {false, false, true},
         65535,
         true,
         "0 0 0 0 0 0"},
        // word k: low byte at 0x30 + k - 1, high byte at 0x3F, 0x3E, 0x3D, 0x3C, 0x3B, 0x37
        {"index words",
         "05 06 07 08 09 0a 00 01 0000ff 02 03 04 05 00",
         {},
         0,
         false,
         "5 1286 1031 776 521 266"},
    };
    // Every case shares the id, centre and status 0x90, so only points, correction and indices
    // vary with the block.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CardInsertion r = DecodeCardInsertion(shortEvent(c.block), c.options);
        EXPECT_FALSE(r.malformed);
        EXPECT_EQ(r.points, c.points);
        // Correction starts on a failed check or on 65535 points, and only in the cases whose
        // options enable it. The fourth case's fifth option of 65535 suppresses both the reading
        // and the correction.
        EXPECT_EQ(r.startPointsCorrection, c.correction);
        // In the last case, word 2 takes its low byte 06 from 0x31 and its high byte 05 from 0x3E,
        // giving 0x0506 = 1286. Word 6 takes 0A from 0x35 and 01 from 0x37, giving 266.
        EXPECT_EQ(r.indices.text, q(c.indices));
        EXPECT_EQ(r.typeName, q("sht"));
        EXPECT_EQ(r.centre, q("1234"));
        // Each id byte is upper-case hex with a leading space, so three bytes give nine
        // characters.
        EXPECT_EQ(r.identifier, q(" A1 B2 C3"));
        EXPECT_EQ(statusOf(r), q("insertion carte (sht) - centre 1234 - indices ") + q(c.indices));
        EXPECT_EQ(r.testsTopAddress, 255);
        EXPECT_EQ(r.alert.header, q("insertion carte sht"));
        EXPECT_EQ(r.alert.text, q("centre 1234"));
    }
}

// With lockers on, a CA at block offset 6 marks an administrator card. Its first three bytes 00 07
// F8 (7 with check F8) give both the locker and the reader number.
TEST(CardEvent, AdministratorAndLocker)
{
    EventOptions lockers;
    lockers.lockers = true;
    // B[0..2] = 00 07 F8, marker CA, kind 2
    const CardInsertion admin =
        DecodeCardInsertion(shortEvent("0007f8000000ca 00 0002fd 0000000000"), lockers);
    EXPECT_EQ(admin.lockerNumber, 7);
    EXPECT_EQ(admin.adminReaderNumber, 7);
    EXPECT_FALSE(admin.readLocker);
    EXPECT_EQ(admin.lockerText, q(" admin casier Admin, dernier #7"));
    EXPECT_TRUE(admin.lines.contains(pages::StatusLine(q(" admin casier Admin, dernier #7"))));

    struct Kind {
        int kind;
        const char* text;
    } kinds[] = {{1, " admin casier Numérotation, suivant #7"},
                 {3, " admin casier Ménage, dernier #7"},
                 {4, " admin casier VIP"},
                 {9, "7"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        // Offset 9 is the points low byte, which here carries the kind. An unlisted kind such as 9
        // falls back to the bare locker number.
        QByteArray block = hex("0007f8000000ca 00 0000ff 0000000000");
        block[9] = char(k.kind);
        // Built with frame() directly because the block is edited byte by byte; a1b2c31234 is the
        // same id and centre that shortEvent adds.
        const CardInsertion r = DecodeCardInsertion(frame(0x16, hex("a1b2c31234") + block, 0x90), lockers);
        EXPECT_EQ(r.lockerText, q(k.text));
    }

    // Without the marker: the locker is read from the card.
    const CardInsertion client =
        DecodeCardInsertion(shortEvent("0007f8000000 00 00 0000ff 0000000000"), lockers);
    // Without the marker the event only asks for a locker read, leaving lockerNumber 0 and no
    // reader number.
    EXPECT_TRUE(client.readLocker);
    EXPECT_FALSE(client.adminReaderNumber);
    EXPECT_EQ(client.lockerNumber, 0);
    // Without "Num Casier" nothing follows.
    EXPECT_FALSE(DecodeCardInsertion(shortEvent("0007f8000000 00 00 0000ff 0000000000"), {}).readLocker);
}

TEST(CardEvent, LongLayout)
{
    // id 8, unused, centre 2, summary 12 (points d14 d15 check d16, locker d17 d18 check d19)
    const QByteArray data = hex("0102030405060708 00 0042 11 2201 012cd2 0005fa 0300 04");
    ASSERT_EQ(data.size(), 23);
    // All three long statuses decode the same summary. The index text reuses summary bytes: the
    // first index, 290 = 0x0122, is the 22 01 pair read low byte first.
    for (quint8 status : {quint8(0x94), quint8(0x95), quint8(0x98)}) {
        SCOPED_TRACE(status);
        EventOptions o;
        o.correctPoints = true;
        const CardInsertion r = DecodeCardInsertion(frame(0x16, data, status), o);
        EXPECT_FALSE(r.malformed);
        EXPECT_EQ(r.identifier, q(" 01 02 03 04 05 06 07 08"));
        EXPECT_EQ(r.centre, q("0042"));
        EXPECT_EQ(r.points, 300);
        EXPECT_EQ(r.lockerNumber, 5);
        EXPECT_EQ(r.lockerText, q("5"));
        // the layout's own points check holds: no correction
        EXPECT_FALSE(r.startPointsCorrection);
        EXPECT_EQ(r.indices.text, q("290 11265 210 64005 3 4356"));
        EXPECT_EQ(r.indices.first, 290);
    }
    // Data offset 16 is the d2 points check. Zeroing it makes 0x94 request a correction and report
    // 0 points, while 0x95 requests none.
    QByteArray bad = data;
    bad[16] = 0;
    EventOptions o;
    o.correctPoints = true;
    EXPECT_TRUE(DecodeCardInsertion(frame(0x16, bad, 0x94), o).startPointsCorrection);
    EXPECT_FALSE(DecodeCardInsertion(frame(0x16, bad, 0x95), o).startPointsCorrection);
    EXPECT_EQ(DecodeCardInsertion(frame(0x16, bad, 0x94), o).points, 0);
}

// Status alone names the type except under 0x97, where the last of the eight id bytes picks the
// name and any unlisted value gives (unknown). Status 0x91 yields an empty name.
TEST(CardEvent, TypeNames)
{
    struct Case {
        quint8 status;
        const char* last;
        const char* name;
    } cases[] = {
        {0x90, "00", "sht"},       {0x91, "00", ""},          {0x93, "00", "tsp"},
        {0x94, "00", "ul/cb"},     {0x95, "00", "MF_orvan"},  {0x96, "00", "nfc"},
        {0x97, "65", "Bluetooth"}, {0x97, "05", "mifare_1k"}, {0x97, "00", "picotag/MF_orvan"},
        {0x97, "0c", "ntag216"},   {0x97, "0d", "(unknown)"}, {0x97, "28", "(unknown)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(CardTypeName(frame(0x16, hex("01020304050607") + hex(c.last), c.status)), q(c.name));
    }
}

TEST(CardEvent, OtherFamilies)
{
    // A 0x97 card logs its id in place of centre and indices, reports centre n/a and hides the
    // indices.
    const CardInsertion bt = DecodeCardInsertion(frame(0x16, hex("0102030405060765"), 0x97), {});
    EXPECT_EQ(statusOf(bt), q("insertion carte (Bluetooth) - id  01 02 03 04 05 06 07 65"));
    EXPECT_EQ(bt.centre, q("n/a"));
    EXPECT_FALSE(bt.indicesShown);

    // A 0x96 card is logged first as unknown or unhandled. That text is also its first Status
    // line, ahead of the usual insertion line with an empty centre.
    const CardInsertion nfc = DecodeCardInsertion(frame(0x16, hex("0102030405060708"), 0x96), {});
    EXPECT_EQ(nfc.lines.first(), pages::DebugLine(q(" insertion carte inconnue / non gérée")));
    EXPECT_EQ(statusOf(nfc), q(" insertion carte inconnue / non gérée"));
    EXPECT_TRUE(nfc.lines.contains(pages::StatusLine(q("insertion carte (nfc) - centre  - indices n/a"))));
    EXPECT_EQ(nfc.indices.first, 1);
}

TEST(CardEvent, Barcode)
{
    // Instruction 0x1B is a barcode. Each byte's low four bits are written in decimal and followed
    // by a space (0x31 gives 1, 0x3A gives 10), and no card insertion line is logged.
    const CardInsertion r = DecodeCardInsertion(frame(0x1B, hex("313233"), 0x90), {});
    EXPECT_EQ(r.barcode, q("1 2 3 "));
    EXPECT_TRUE(r.lines.contains(pages::DebugLine(q("Code Barre 1 2 3 "))));
    EXPECT_TRUE(r.lines.contains(pages::StatusLine(q("-code Barre 1 2 3 "))));
    for (const auto& l : r.lines)
        EXPECT_FALSE(l.text.startsWith(q("insertion carte (")));
    EXPECT_EQ(BarcodeToDigits(hex("3a4f00")), q("10 15 0 "));
}

TEST(CardEvent, MalformedFramesRefused)
{
    // Each frame breaks one length rule of its layout. The decoder must refuse every one even with
    // all options on, so none starts a locker read, a correction or an alert.
    const QByteArray cases[] = {
        frame(0x16, hex("a1b2c31234") + QByteArray(15, 0), 0x90), // block one byte short
        frame(0x16, QByteArray(22, 0), 0x94),                     // long layout one short
        frame(0x16, hex("01020304050607"), 0x97),                 // 7 id bytes
        frame(0x1B, hex("01020304050607"), 0x94),                 // barcode without the id
        hex("fd0116"),                                            // no length
        frame(0x16, QByteArray(21, 0), 0x90).left(20),            // cut short of its length byte
    };
    for (const QByteArray& f : cases) {
        SCOPED_TRACE(f.toHex().toStdString());
        const CardInsertion r = DecodeCardInsertion(f, {true, true, true, true});
        EXPECT_TRUE(r.malformed);
        EXPECT_FALSE(r.readLocker);
        EXPECT_FALSE(r.startPointsCorrection);
        EXPECT_FALSE(r.alertShown);
        // FormatCardIndices, given the status read from the same frame, also falls back to n/a.
        EXPECT_EQ(FormatCardIndices(f, FrameStatus(f)).text, q("n/a"));
    }
}

// With verifyIndices on, a short card yields its first six block bytes as the bytes to check, and
// a long card yields none.
TEST(CardEvent, ExpectedIndexBytes)
{
    EventOptions o;
    o.verifyIndices = true;
    const CardInsertion r = DecodeCardInsertion(shortEvent("0102030405 06 ca 00 0000ff 0000000000"), o);
    EXPECT_EQ(r.expectedIndexBytes, hex("010203040506"));
    const CardInsertion longOne = DecodeCardInsertion(frame(0x16, QByteArray(23, 1), 0x94), o);
    EXPECT_TRUE(longOne.expectedIndexBytes.isEmpty());

    // The comparison needs only the expected bytes as a prefix: eight read bytes beginning with
    // the six expected ones pass.
    EXPECT_EQ(IndexVerificationLines(hex("010203040506"), true, hex("0102030405060708")),
              (pages::LogLines{pages::DebugLine(q("Vérification indices ok")),
                               pages::StatusLine(q("Vérification indices ok"))}));
    // A mismatch prints both sequences colon-separated in the debug line, and only the read bytes
    // in the status line. With nothing read, the first line is an error.
    EXPECT_EQ(
        IndexVerificationLines(hex("010203040506"), true, hex("0102030405ff0708")),
        (pages::LogLines{
            pages::DebugLine(q("Erreur vérification indices :01:02:03:04:05:06/:01:02:03:04:05:FF:07:08")),
            pages::StatusLine(q("Erreur vérification indices  01 02 03 04 05 FF 07 08"))}));
    EXPECT_EQ(IndexVerificationLines(hex("010203040506"), false, hex("010203040506")).size(), 2);
    EXPECT_EQ(IndexVerificationLines(hex("010203040506"), false, {}).first().text.left(8), q("Erreur v"));
}

// Strike frames are 34, then 00 for ok or 01 for refused, then a duration byte, then 00. Card
// reactions put the passed 2 there and barcodes here put 1. Each option but None pauses 100 ms.
TEST(CardEvent, Reactions)
{
    using pages::StrikeOption;
    struct Case {
        StrikeOption option;
        const char* card;    // hex of the strike, "" none
        const char* barcode; // hex of the barcode strike
        const char* screen;
        bool playList;
    } cases[] = {
        {StrikeOption::None, "", "", nullptr, false},
        {StrikeOption::Ok, "34000200", "34000100", nullptr, false},
        {StrikeOption::Nok, "34010200", "34010100", nullptr, false},
        {StrikeOption::OkDisplay, "34000200", "34000100", "Passage autorisé", false},
        {StrikeOption::NokDisplay, "34010200", "34010100", "Passage refusé", false},
        {StrikeOption::PlayList, "", "", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.option));
        const EventReaction card = CardReaction(c.option, 2, false);
        EXPECT_EQ(card.strike ? card.strike->bytes() : QByteArray(), hex(c.card));
        EXPECT_EQ(card.pauseMs, c.option == StrikeOption::None ? 0 : 100);
        EXPECT_EQ(card.screenText.value_or(QString()), c.screen ? q(c.screen) : QString());
        EXPECT_EQ(card.runPlayList, c.playList);
        const EventReaction bar = BarcodeReaction(c.option);
        EXPECT_EQ(bar.strike ? bar.strike->bytes() : QByteArray(), hex(c.barcode));
        EXPECT_FALSE(bar.runPlayList);
    }
    // The true third argument sets bit 0x80 of the duration, so 3 becomes 83.
    EXPECT_EQ(CardReaction(StrikeOption::Ok, 3, true).strike->bytes(), hex("34008300"));
}

} // namespace
