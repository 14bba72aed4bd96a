/*
 * Tests the pure functions that turn the reader configuration view into command frames.
 * ConfigChecksToValue packs the checked and enabled boxes into a card-type word and a config word.
 * The command builders frame those words, and PlanConfigWrite puts the config, LED and strike-time
 * writes in order. Preset and box-rule helpers adjust a ConfigView. Most tests start from
 * ResetConfigView and compare the results with literal hex frames and French status texts, so any
 * change to an encoding shows up here as a byte mismatch.
 */
#include "pages/config_view.h"
#include "pages/config_writes.h"
#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace pages;

namespace
{

TEST(ConfigChecksToValue, CheckedAndEnabledBoxesOnly)
{
    ConfigView v = ResetConfigView();
    v.cfgChecked[cfg::Coupleur] = true;  // cbCfg1
    v.cfgChecked[cfg::Mifare] = true;    // cbCfg5
    v.cfgChecked[cfg::CodeBarre] = true; // cbCfg13
    v.cardTypes[7] = true;               // MIFARE_1K
    v.location = true;
    // Box indices map to bits of the config word: Coupleur is bit 0, Mifare bit 4 and CodeBarre
    // bit 11, which gives 0x0811. Card item 7 gives 0x0080 and location adds 0x1000 in the
    // card-type word, which gives 0x1080.
    const ConfigValue value = ConfigChecksToValue(v);
    EXPECT_EQ(value.cardTypes, 0x1080);
    EXPECT_EQ(value.bits, 0x0811);
    // text() is the card-type word then the config word, each with its high byte first, followed
    // by two zero bytes. maskedText() puts a colon between every pair of hex digits.
    EXPECT_EQ(value.text(), q("108008110000"));
    EXPECT_EQ(value.maskedText(), q("10:80:08:11:00:00"));
    const CommandBody frame = ConfigWriteCommand(value);
    // The frame is instruction 0xA9, p1 0, a zero byte and p3 = 6 (the data length), followed by
    // the six value bytes. dataText() puts a colon before every byte, including the first.
    EXPECT_EQ(frame.bytes(), hex("a9000006 108008110000"));
    EXPECT_EQ(frame.dataText(), q(":10:80:08:11:00:00"));

    // A checked box that is disabled does not count.
    v.cfgChecked[cfg::AvecLog] = true;
    // AvecLog is bit 15. While its box is disabled it adds nothing; once enabled it turns 0x0811
    // into 0x8811.
    v.cfgEnabled[cfg::AvecLog] = false;
    EXPECT_EQ(ConfigChecksToValue(v).bits, 0x0811);
    v.cfgEnabled[cfg::AvecLog] = true;
    EXPECT_EQ(ConfigChecksToValue(v).bits, 0x8811);

    // Every box and item is checked here but location stays false. So the config word holds all
    // sixteen bits and the card-type word only the low twelve, 0x0FFF.
    ConfigView all = ResetConfigView();
    all.cfgChecked.fill(true);
    all.cardTypes.fill(true);
    EXPECT_EQ(ConfigChecksToValue(all), (ConfigValue{0x0FFF, 0xFFFF}));
}

TEST(ConfigWrites, FrameTable)
{
    // Strike times go as two 16-bit values, high byte first, under p1 1; 256/65535 becomes
    // 0100ffff. LEDs go as three letters under p1 2. Beeps and door strikes carry their argument
    // in the third header byte and have no data. A door strike puts its option in p1: 0 for Ok and
    // PlayList, 1 for Nok and NokDisplay.
    struct Case {
        const char* what;
        CommandBody command;
        const char* bytes;
        int reader; // -1: the reader field
    } cases[] = {
        {"strikes 5/3", StrikeTimesWriteCommand(5, 3), "a9010004 00050003", -1},
        {"strikes 256/65535", StrikeTimesWriteCommand(256, 65535), "a9010004 0100ffff", -1},
        {"leds", LedWriteCommand(q("vbr")), "a9020003 564252", -1},
        {"card present", CardPresentCommand(), "64000000", -1},
        {"beeps", BeepCommand(2), "37000200", -1},
        {"reboot", RebootCommand(), "01000000", -1},
        {"boot loader", BootLoaderCommand(), "35000000", -1},
        {"strike ok 2 s", *DoorStrikeCommand(StrikeOption::Ok, 2, false), "34000200", -1},
        {"strike nok 2 s", *DoorStrikeCommand(StrikeOption::Nok, 2, false), "34010200", -1},
        {"strike nok+aff 90 mn", *DoorStrikeCommand(StrikeOption::NokDisplay, 90, true), "3401da00", -1},
        {"strike playlist", *DoorStrikeCommand(StrikeOption::PlayList, 1, false), "34000100", -1},
    };
    // Every frame must also have p3 equal to its data length. No command here names a reader,
    // since every case sets reader to -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.command.bytes(), hex(c.bytes));
        EXPECT_EQ(c.command.p3, c.command.data.size());
        EXPECT_EQ(c.command.reader.has_value(), c.reader >= 0);
    }
    // ForwardToAntenna wraps a whole frame as the data of an 0xA6 frame. p3 becomes 7: the inner
    // frame's four header bytes plus its three data bytes.
    EXPECT_EQ(ForwardToAntenna(LedWriteCommand(q("vbr"))).bytes(), hex("a6000007 a9020003564252"));
}

TEST(ConfigWrites, LedLetters)
{
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"vb", "564200"}, {"VBR", "564252"},  {"", "000000"},
        {"r", "520000"},  {"vbrx", "564252"}, {"é", "c90000"},
    };
    // LedBytes keeps the first three characters as uppercase Latin-1 bytes, pads with zero bytes
    // up to three and drops the rest. So é becomes 0xC9, its uppercase form.
    for (const auto& c : cases)
        EXPECT_EQ(LedBytes(q(c.text)), hex(c.bytes)) << c.text;
}

TEST(ConfigWrites, StrikeTimeByte)
{
    // Counts up to 127 are sent as they are, with 0x80 added for minutes: 90 mn is 128 + 90 = 218.
    // Larger counts are taken as seconds whatever the flag and sent as whole minutes plus 0x80.
    // For example, 150 s is 2 mn, so 130, and 7679 s is 127 mn, so 255. 7680 s would need 128 mn
    // and is refused, as are negative counts.
    struct Case {
        int seconds;
        bool minutes;
        int byte; // -1: refused
    } cases[] = {
        {150, false, 130},  {90, true, 218},   {90, false, 90},  {0, false, 0},
        {127, false, 127},  {128, false, 130}, {127, true, 255}, {128, true, 130},
        {7679, false, 255}, {7680, false, -1}, {-1, false, -1},  {1, true, 129},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << (c.minutes ? " mn" : " s"));
        const auto b = EncodeStrikeTime(c.seconds, c.minutes);
        // A time that cannot be encoded also makes DoorStrikeCommand return no command.
        if (c.byte < 0) {
            EXPECT_FALSE(b);
            EXPECT_FALSE(DoorStrikeCommand(StrikeOption::Ok, c.seconds, c.minutes));
        } else {
            ASSERT_TRUE(b);
            EXPECT_EQ(*b, c.byte);
        }
    }
    // Ok reports authorisation True and NokDisplay reports False. The seconds text goes into the
    // status exactly as given.
    EXPECT_EQ(DoorStrikeStatus(q("2"), StrikeOption::Ok), q("gache 2s, autorisation:True"));
    EXPECT_EQ(DoorStrikeStatus(q("5"), StrikeOption::NokDisplay), q("gache 5s, autorisation:False"));
    EXPECT_EQ(StrikeGroupCaption(2, false), q("Gache 2s au passage"));
    EXPECT_EQ(StrikeGroupCaption(3, true), q("Gache 3mn au passage"));

    // ParseStrikeSeconds trims spaces and accepts only whole numbers from 0 to 65535, the range of
    // one 16-bit strike field.
    EXPECT_EQ(ParseStrikeSeconds(q(" 65535 ")), std::optional<quint16>(65535));
    EXPECT_EQ(ParseStrikeSeconds(q("65536")), std::nullopt);
    EXPECT_EQ(ParseStrikeSeconds(q("-1")), std::nullopt);
    EXPECT_EQ(ParseStrikeSeconds(q("3s")), std::nullopt);
}

TEST(ConfigWrite, StrikeCorrectionOffer)
{
    struct Case {
        int t1, t2;
        bool offered;
    } cases[] = {{0, 3, false}, {0, 5, false}, {0, 6, true}, {1, 3, true}, {0, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(StrikeTimesNeedCorrection(c.t1, c.t2), c.offered) << c.t1 << "/" << c.t2;
    EXPECT_EQ(StrikeCorrectionQuestion(5, 8), q("Corriger temps de gache ?\n\r5s / 8s"));
    ConfigView v = ResetConfigView();
    v.strike1 = 5;
    v.strike2 = 8;
    v.writeStrikes = false;
    // CorrectStrikeTimes resets the pair to 0/3 and turns strike-time writing back on.
    const ConfigView corrected = CorrectStrikeTimes(v);
    EXPECT_EQ(corrected.strike1, 0);
    EXPECT_EQ(corrected.strike2, 3);
    EXPECT_TRUE(corrected.writeStrikes);
}

TEST(ConfigWrite, SequenceOfWrites)
{
    struct Case {
        const char* what;
        bool leds, strikes;
        qint32 version;
        QStringList statuses;
        QList<QByteArray> frames;
    } cases[] = {
        {"config only",
         false,
         false,
         600,
         {q("Ecriture de la configuration du lecteur (0)")},
         {hex("a9000006 108000010000")}},
        {"with LEDs and strikes",
         true,
         true,
         600,
         {q("Ecriture de la configuration du lecteur (0)"),
          q("Ecriture de la configuration des LEDs du lecteur"), q("Ecriture des temps de gache du lecteur")},
         {hex("a9000006 108000010000"), hex("a9020003 564200"), hex("a9010004 00000003")}},
        // strike times on an old reader need the manual button
        {"strikes below 535",
         false,
         true,
         534,
         {q("Ecriture de la configuration du lecteur (0)"), q("Ecriture des temps de gache du lecteur")},
         {hex("a9000006 108000050000"), hex("a9010004 00000003")}},
        {"no strikes below 535",
         false,
         false,
         534,
         {q("Ecriture de la configuration du lecteur (0)")},
         {hex("a9000006 108000010000")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigView v = ResetConfigView();
        // Coupleur plus item 7 with location gives 0x1080/0x0001. The LED text vb becomes 564200,
        // and the reset strike times 0/3 become 00000003.
        v.cfgChecked[cfg::Coupleur] = true;
        v.cardTypes[7] = true;
        v.location = true;
        v.writeLeds = c.leds;
        v.writeStrikes = c.strikes;
        // Steps come in the order config, LEDs, strike times, and each appears only when its flag
        // is set. Below version 535, writing strike times also checks BtnManuel (bit 2), so the
        // config word becomes 0x0005.
        const auto plan = PlanConfigWrite(v, q("vb"), c.version);
        ASSERT_TRUE(plan);
        QStringList statuses;
        QList<QByteArray> frames;
        for (const auto& s : plan->steps) {
            statuses << s.status;
            frames << s.command.bytes();
            // The first step's debug text uses the value's masked text, which has no leading
            // colon. Later steps use the frame's data text instead.
            EXPECT_EQ(s.debug, q("-write cfg:\"") +
                                   (frames.size() == 1 ? plan->value.maskedText() : s.command.dataText()) +
                                   q("\""));
            // Only the LED step, the one with p1 2, asks for the LED box to be cleared after it is
            // sent.
            EXPECT_EQ(s.uncheckLedsAfter, s.command.p1 == 0x02);
        }
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(frames, c.frames);
        // The plan logs the value once, however many steps it holds, and returns a view with
        // writeLeds cleared.
        EXPECT_EQ(plan->lines, LogLines{DebugLine(q("->cfg=") + plan->value.maskedText())});
        EXPECT_FALSE(plan->view.writeLeds);
        EXPECT_EQ(plan->view.cfgChecked[cfg::BtnManuel], c.strikes && c.version < 535);
    }
    ConfigView tooLong = ResetConfigView();
    // A strike time above 65535 cannot fit its 16-bit field, so no plan is made at all.
    tooLong.strike1 = 70000;
    EXPECT_FALSE(PlanConfigWrite(tooLong, q("VBR"), 600));
    EXPECT_EQ(WriteFailedStatus(), q("Erreur"));
}

TEST(ConfigView, ResetAndPresets)
{
    ConfigView current;
    current.cfgEnabled[cfg::AvecLog] = false;
    current.cfgChecked.fill(true);
    current.cardTypes.fill(true);
    current.location = true;
    current.writeLeds = true;
    current.writeStrikes = false;
    current.strike1 = 9;
    current.strike2 = 9;
    // ResetConfigView clears the checks, card items, location and LED writing. It restores strike
    // times 0/3 with strike writing on, and keeps the enabled states of the view it is given.
    const ConfigView reset = ResetConfigView(current);
    EXPECT_EQ(reset.cfgChecked, (std::array<bool, kConfigBits>{}));
    EXPECT_EQ(reset.cardTypes, (std::array<bool, kCardTypeItems>{}));
    EXPECT_FALSE(reset.location);
    EXPECT_FALSE(reset.writeLeds);
    EXPECT_TRUE(reset.writeStrikes);
    EXPECT_EQ(reset.strike1, 0);
    EXPECT_EQ(reset.strike2, 3);
    EXPECT_FALSE(reset.cfgEnabled[cfg::AvecLog]);

    // For the chip-reader preset, versions 534, 556 and 557 give 0x000C, 0x0008 and 0x0000: bit 2
    // is gone by 556 and bit 3 by 557. Every preset sets only the PICOTAG and TAGIT items and
    // lights exactly one of the three lamps. The TSP and screen presets also return centres FFFF
    // and turn LED writing off.
    struct Case {
        Preset preset;
        qint32 version;
        quint16 bits;
        bool leds;
        std::array<bool, 3> lamps;
        std::optional<QString> centres;
    } cases[] = {
        {Preset::LecteurPuce, 534, 0x000C, true, {true, false, false}, std::nullopt},
        {Preset::LecteurPuce, 556, 0x0008, true, {true, false, false}, std::nullopt},
        {Preset::LecteurPuce, 557, 0x0000, true, {true, false, false}, std::nullopt},
        {Preset::LecteurTsp, 600, 0x0001, false, {false, true, false}, q("FFFF")},
        {Preset::LecteurEcran, 600, 0x1001, false, {false, false, true}, q("FFFF")},
        {Preset::LecteurEcran, 534, 0x100D, false, {false, false, true}, q("FFFF")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.preset) << " " << c.version);
        ConfigView enabled;
        const PresetResult r = ApplyPreset(c.preset, enabled, c.version);
        const ConfigValue value = ConfigChecksToValue(r.view);
        EXPECT_EQ(value.bits, c.bits);
        EXPECT_EQ(value.cardTypes, 0x000A); // PICOTAG and TAGIT only
        EXPECT_EQ(r.view.writeLeds, c.leds);
        EXPECT_TRUE(r.view.writeStrikes);
        EXPECT_EQ(r.lamps, c.lamps);
        EXPECT_EQ(r.centres, c.centres);
    }
}

TEST(ConfigView, BoxRules)
{
    // The hint counts bits from 1, while the power and the mask use the 0-based index.
    EXPECT_EQ(ConfigBoxHint(4), q("bit 5 (2^4 = 0x0010)"));
    EXPECT_EQ(ConfigBoxHint(15), q("bit 16 (2^15 = 0x8000)"));
    // Box names do not follow index + 1: box 12 is cbCfg12, while box 11 is cbCfg13.
    EXPECT_EQ(ConfigBoxName(12), q("cbCfg12"));
    EXPECT_EQ(ConfigBoxCaption(12), q("GPS"));
    EXPECT_EQ(ConfigBoxCaption(14), q("Mode dégradé"));
    EXPECT_EQ(CardTypeItemNames().size(), kCardTypeItems);
    EXPECT_EQ(CardTypeItemNames().at(11), q("HIDiClass"));

    // ConfigBoxClicked derives the linked boxes. At 499, with Fmi checked, fmiGps follows Gps; at
    // 520 and later it is absent. From 557, lcdGps is true only when Lcd and Gps are both checked.
    // mifare is 1 when Mifare is checked. Box 16 is enabled along with Degrade, and checked only
    // when it is enabled and AvecLog is checked.
    struct Case {
        qint32 version;
        QList<int> checked;
        bool degradeEnabled;
        std::optional<bool> fmiGps, lcdGps;
        int mifare;
        bool cfg16Enabled, cfg16Checked;
    } cases[] = {
        {499, {cfg::Fmi, cfg::Gps}, true, true, std::nullopt, 0, true, false},
        {499, {cfg::Fmi}, true, false, std::nullopt, 0, true, false},
        {520, {cfg::Fmi, cfg::Gps, cfg::Lcd}, true, std::nullopt, std::nullopt, 0, true, false},
        {557, {cfg::Lcd, cfg::Gps, cfg::Mifare}, true, std::nullopt, true, 1, true, false},
        {557, {cfg::Gps, cfg::AvecLog}, true, std::nullopt, false, 0, true, true},
        {600, {cfg::AvecLog}, false, std::nullopt, false, 0, false, false},
    };
    for (const auto& c : cases) {
        ConfigView v;
        for (int b : c.checked)
            v.cfgChecked[b] = true;
        v.cfgEnabled[cfg::Degrade] = c.degradeEnabled;
        const ConfigBoxStates s = ConfigBoxClicked(v, c.version);
        EXPECT_EQ(s, (ConfigBoxStates{c.fmiGps, c.lcdGps, c.mifare, c.cfg16Enabled, c.cfg16Checked}))
            << c.version;
    }
    // Radio index 1 checks the Mifare box and index 0 leaves it clear.
    EXPECT_TRUE(MifareBoxFromRadio(1));
    EXPECT_FALSE(MifareBoxFromRadio(0));

    // Items 2, 5 and 11 turn location on, and items 0, 1, 3 and 4 leave it as it was. With item 7
    // and a caption that is not the location one, location ends cleared.
    struct Location {
        QList<int> items;
        bool before;
        bool captionIsLocation;
        bool after;
    } locations[] = {
        {{2}, false, true, true},           {{5}, false, true, true}, {{11}, false, true, true},
        {{0, 1, 3, 4}, false, true, false}, {{0}, true, true, true},  {{7}, false, false, false},
    };
    for (const auto& c : locations) {
        ConfigView v;
        for (int i : c.items)
            v.cardTypes[i] = true;
        v.location = c.before;
        EXPECT_EQ(LocationAfterCardTypeClick(v, c.captionIsLocation), c.after);
    }
}

} // namespace
