/*
 * Runs each card job against FakeCardSender, a simulated reader with a card-sized memory, a log of
 * sent frames, forced error statuses keyed by instruction and address, and canned read replies.
 * Said gathers a job's log lines and progress ticks through the sink and progress callbacks, so
 * tests check what was said alongside the frames sent and the memory left behind. Every job that
 * touches the card opens with the 64 presence frame. Reads use instruction 11 and writes A1, each
 * followed by address and length, and a 37 beep closes a successful run when the job's last
 * constructor flag is set.
 */
#include "cards/card_jobs.h"

#include "scripted_sender.h"

#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace cards;

namespace
{

// The callbacks capture this, so a Said must be attached before the run and must outlive it.
struct Said {
    pages::LogLines lines;
    int progress = 0;

    void attach(CardJob& job)
    {
        job.setSink([this](const pages::LogLine& l) { lines << l; });
        job.setProgress([this] { ++progress; });
    }
    [[nodiscard]] bool said(const char* text) const
    {
        for (const auto& l : lines)
            if (l.text == q(text))
                return true;
        return false;
    }
};

// Fields shared by the write tests: index 3 lands at 0x30 and 300 points at 0x38 as 01 2C D2.
ClientFields fields()
{
    ClientFields f;
    f.index = 3;
    f.access = q("club");
    f.endDate = QDate(2024, 6, 30);
    f.sessions = 4;
    f.name = q("MARTIN");
    f.firstName = q("PAUL");
    f.points = 300;
    return f;
}

TEST(CardJobs, ClientWriteThenRead)
{
    FakeCardSender card;
    Said w;
    // The job sends presence, its block writes and the beep, ticking progress five times.
    ClientWriteJob write(PlanClientWrite(fields()), true);
    w.attach(write);
    card.run(write);
    EXPECT_EQ(write.state(), pages::Operation::State::Done);
    EXPECT_EQ(card.bytes(0x38, 3), hex("012cd2"));
    EXPECT_EQ(card.bytes(0x30, 1), hex("03"));
    EXPECT_EQ(card.frames().first(), hex("64000000"));
    EXPECT_EQ(card.frames().last(), hex("37000100")); // the beep
    EXPECT_EQ(w.progress, 5);
    EXPECT_TRUE(w.said("-ecriture points"));
    EXPECT_TRUE(w.said("-ecriture prénom"));

    Said r;
    // Reads come back in the order B0, A0, 40, sixteen bytes each, with a 500 ms pause before A0.
    // The name and first name return padded with spaces to 20 characters, and the access text
    // comes back upper-cased.
    ClientReadJob read(false);
    r.attach(read);
    // Clearing only the frame log keeps the card memory, so the read sees what the write left.
    card.sent.clear();
    card.run(read);
    EXPECT_EQ(card.frames(),
              (QList<QByteArray>{hex("64000000"), hex("1100b010"), hex("1100a010"), hex("11004010")}));
    EXPECT_EQ(card.sent[2].pauseBefore.count(), 500);
    EXPECT_EQ(read.name, q("MARTIN") + QString(14, QLatin1Char(' ')));
    EXPECT_EQ(read.firstName, q("PAUL") + QString(16, QLatin1Char(' ')));
    ASSERT_TRUE(read.access);
    EXPECT_EQ(read.access->access, q("CLUB          ").trimmed() + QString(9, QLatin1Char(' ')));
    EXPECT_EQ(read.access->endDate.date(), QDate(2024, 6, 30));
    EXPECT_EQ(read.access->sessions, 4);
    EXPECT_EQ(r.lines.first(), pages::DebugLine(q("-lecture nom")));
}

// With no card, every job stops after the presence check, flags noCard and ends Failed. EncodeJob
// reports the absence as a debug and status pair.
TEST(CardJobs, NoCardSendsNothingElse)
{
    FakeCardSender card;
    card.cardPresent = false;
    CardMemory scratch{};
    std::vector<std::unique_ptr<CardJob>> jobs;
    jobs.push_back(std::make_unique<ClientReadJob>(true));
    jobs.push_back(std::make_unique<ClientWriteJob>(PlanClientWrite(fields()), true));
    jobs.push_back(std::make_unique<LockerResetJob>(true));
    jobs.push_back(std::make_unique<MifareResetJob>());
    jobs.push_back(std::make_unique<WholeCardReadJob>(scratch, true));
    jobs.push_back(std::make_unique<AdminCardJob>(
        q("Douches"), [] { return std::optional<QString>(q("1234")); }, true));
    for (auto& job : jobs) {
        card.sent.clear();
        card.run(*job);
        EXPECT_EQ(card.frames(), QList<QByteArray>{hex("64000000")});
        EXPECT_TRUE(job->noCard());
        EXPECT_EQ(job->state(), pages::Operation::State::Failed);
    }
    Said r;
    EncodeJob encode(false);
    r.attach(encode);
    card.run(encode);
    EXPECT_EQ(r.lines, (pages::LogLines{pages::DebugLine(q("  pas de carte présente")),
                                        pages::StatusLine(q("  pas carte présente"))}));
}

// Forcing 6A on the first points write ends the job there: no further blocks and no beep follow.
TEST(CardJobs, FailedWriteStopsTheClientWrite)
{
    FakeCardSender card;
    card.forced[{0xA1, 0x38}] = 0x6A;
    Said w;
    ClientWriteJob write(PlanClientWrite(fields()), true);
    w.attach(write);
    card.run(write);
    EXPECT_EQ(card.frames(), (QList<QByteArray>{hex("64000000"), hex("a1003803012cd2")}));
    EXPECT_TRUE(w.said("-erreur survenue"));
    EXPECT_EQ(write.state(), pages::Operation::State::Failed);
}

// Replies of the wrong length leave every field unset. The log names the address and byte count,
// as for 15 bytes at B0 and 3 at 40.
TEST(CardJobs, ShortReadsAreReportedNotRead)
{
    FakeCardSender card;
    card.overrideReads = {QByteArray(15, 'A'), QByteArray(17, 'A'), QByteArray(3, 0)};
    Said r;
    ClientReadJob read(false);
    r.attach(read);
    card.run(read);
    EXPECT_FALSE(read.name);
    EXPECT_FALSE(read.firstName);
    EXPECT_FALSE(read.access);
    EXPECT_TRUE(r.said("*lecture carte $b0: réponse mal formée (15 octets)"));
    EXPECT_TRUE(r.said("*lecture carte $40: réponse mal formée (3 octets)"));
}

// The reset writes three zero bytes at C0, waits 150 ms, reads them back and beeps. The cleared
// locker then reads as libre.
TEST(CardJobs, LockerReset)
{
    FakeCardSender card;
    card.memory[0xC1] = 5;
    Said r;
    LockerResetJob job(true);
    r.attach(job);
    card.run(job);
    EXPECT_EQ(card.frames(),
              (QList<QByteArray>{hex("64000000"), hex("a100c003000000"), hex("1100c003"), hex("37000100")}));
    EXPECT_EQ(card.sent[2].pauseBefore.count(), 150);
    ASSERT_TRUE(job.locker);
    EXPECT_EQ(job.locker->text, q("libre"));
    EXPECT_TRUE(r.lines.contains(pages::StatusLine(q(" casier #libre"))));
}

// Each case first logs the invalid-points notice. 65535 is written as 0 points (00 00 FF) and the
// job then reports 0, while a forced 6A leads to the write-error memo.
TEST(CardJobs, PointsCorrection)
{
    struct Case {
        int points;
        bool fails;
        const char* written;
        const char* memo;
    } cases[] = {
        {300, false, "012cd2", "Information 'points' corrigée"},
        {65535, false, "0000ff", "Information 'points' corrigée"},
        {7, true, "0007f8", "Information 'points' - erreur écriture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        FakeCardSender card;
        if (c.fails)
            card.forced[{0xA1, 0x38}] = 0x6A;
        Said r;
        PointsCorrectionJob job(c.points);
        r.attach(job);
        card.run(job);
        EXPECT_EQ(card.frames().last(), hex("a1003803") + hex(c.written));
        EXPECT_EQ(r.lines.first(), pages::MainMemoLine(q("Information 'points' non valide")));
        EXPECT_TRUE(r.lines.contains(pages::MainMemoLine(q(c.memo))));
        EXPECT_EQ(job.points(), c.points == 65535 ? 0 : c.points);
    }
}

// Encode ends with a 20 frame and decode with 21. A forced status 0x64 appears in the label as its
// decimal 100.
TEST(CardJobs, EncodeAndReset)
{
    FakeCardSender card;
    EncodeJob encode(false);
    card.run(encode);
    EXPECT_EQ(card.frames().last(), hex("20000000"));
    EXPECT_EQ(encode.label, q("ok"));
    card.forced[{0x21, 0}] = 0x64;
    EncodeJob decode(true);
    card.run(decode);
    EXPECT_EQ(decode.label, q("erreur (100)"));

    // On a card filled with 77, the reset zeroes the 48 bytes from 0x10 and leaves 0x40 untouched.
    FakeCardSender fresh;
    fresh.memory.fill(0x77);
    Said r;
    MifareResetJob reset;
    r.attach(reset);
    fresh.run(reset);
    EXPECT_EQ(fresh.bytes(0x10, 48), QByteArray(48, '\0'));
    EXPECT_EQ(fresh.bytes(0x40, 1), hex("77"));
    EXPECT_EQ(fresh.frames().last(), hex("21000000"));
    EXPECT_EQ(r.progress, 4);
}

// The read is presence, sixteen block reads and a beep (18 frames), with one progress tick per
// block. The fake card's serial starts with A0.
TEST(CardJobs, WholeCardReadAndWrite)
{
    FakeCardSender card;
    for (int i = 8; i < 256; ++i)
        card.memory[std::size_t(i)] = quint8(i * 7);
    card.forced[{0x11, 0x50}] = 0x64;
    CardMemory image{};
    image[0x55] = 0x42;
    Said r;
    WholeCardReadJob read(image, true);
    r.attach(read);
    card.run(read);
    EXPECT_EQ(card.sent.size(), 18);
    EXPECT_EQ(read.failedBlocks, QList<int>{0x50});
    // Block 0x50 was forced to fail, so the image keeps its earlier 42 at 0x55.
    EXPECT_EQ(image[0x55], 0x42); // a failed block leaves its bytes
    EXPECT_EQ(image[0x60], quint8(0x60 * 7));
    EXPECT_EQ(image[0], 0xA0);
    EXPECT_EQ(r.progress, 16);

    // Writing it elsewhere: the serial block is refused (it differs), the loop goes on.
    FakeCardSender other;
    other.memory[0] = 0x01;
    // Without the beep, the write is presence plus sixteen block writes. Block 0 is refused with
    // 6A because the target's serial differs, and the later blocks still land.
    WholeCardWriteJob write(image, false);
    other.run(write);
    EXPECT_EQ(other.sent.size(), 17);
    EXPECT_EQ(write.failedBlocks, QList<int>{0});
    EXPECT_EQ(write.lastFailedStatus, 0x6A);
    EXPECT_EQ(other.bytes(0x60, 16), card.bytes(0x60, 16));
}

// The job first reads the 8-byte serial (11 00 00 08), then builds the image from the default form
// and key. The image holds 00 B4 4B at 0x45: B4 is 180, and FF - B4 = 4B. Byte 0x40 carries
// ConfigCardChecksum of the final image, and four TEA log entries are kept.
TEST(CardJobs, ConfigCardOnBlankCard)
{
    FakeCardSender card;
    CardMemory image{};
    Said r;
    ConfigCardJob job(ConfigCardForm{}, image, SessionKey(), ConfigCardJob::Write::WholeCard, true);
    r.attach(job);
    card.run(job);
    EXPECT_EQ(card.frames()[1], hex("11000008"));
    EXPECT_TRUE(r.said(" serial : :A0:A1:A2:A3:A4:A5:A6:A7"));
    EXPECT_EQ(card.bytes(0x30, 3), hex("0001fe"));
    EXPECT_EQ(card.bytes(0x36, 5), hex("ca02010101"));
    EXPECT_EQ(card.bytes(0x45, 3), hex("00b44b"));
    EXPECT_EQ(card.bytes(0x40, 1), QByteArray(1, char(ConfigCardChecksum(image))));
    EXPECT_TRUE(job.failedBlocks.isEmpty());
    ASSERT_TRUE(job.alert());
    EXPECT_EQ(job.alert()->text, q("Ecriture réussie"));
    EXPECT_TRUE(r.said("-ecriture carte de config ok"));
    EXPECT_EQ(job.teaLog.size(), 4);
}

TEST(CardJobs, ConfigCardFailures)
{
    {
        // A failed serial read writes nothing.
        FakeCardSender card;
        // Two frames: presence and the failed serial read.
        card.forced[{0x11, 0}] = 0x64;
        CardMemory image{};
        ConfigCardJob job(ConfigCardForm{}, image, SessionKey(), ConfigCardJob::Write::WholeCard, false);
        card.run(job);
        EXPECT_EQ(job.state(), pages::Operation::State::Failed);
        EXPECT_EQ(card.sent.size(), 2);
        EXPECT_FALSE(job.alert());
    }
    {
        // A failed block: an error, no success.
        FakeCardSender card;
        // A write refused at 0x30 is recorded in failedBlocks and turns the alert into an Erreur
        // text.
        card.forced[{0xA1, 0x30}] = 0x65;
        CardMemory image{};
        Said r;
        ConfigCardJob job(ConfigCardForm{}, image, SessionKey(), ConfigCardJob::Write::WholeCard, false);
        r.attach(job);
        card.run(job);
        EXPECT_EQ(job.failedBlocks, QList<int>{0x30});
        ASSERT_TRUE(job.alert());
        EXPECT_TRUE(job.alert()->text.startsWith(q("Erreur\n\r")));
        EXPECT_FALSE(r.said("-ecriture carte de config ok"));
        EXPECT_TRUE(r.said("*ecriture carte de config: erreur bloc $30"));
    }
    {
        // The quick write: blocks 0x30 and 0x40 only; the known serial is not read again.
        FakeCardSender card;
        CardMemory image{};
        image[0] = 0xA0;
        ConfigCardJob job(ConfigCardForm{}, image, SessionKey(), ConfigCardJob::Write::ConfigBlocks, false);
        card.run(job);
        EXPECT_EQ(card.sent.size(), 3);
        EXPECT_EQ(card.frames()[1].left(4), hex("a1003010"));
        EXPECT_EQ(card.frames()[2].left(4), hex("a1004010"));
    }
    {
        // Form to image without writing and without a card when the serial is known.
        FakeCardSender card;
        CardMemory image{};
        image[0] = 0xA0;
        // Write::None fills the image from the form (CA at 0x36) without sending any frame, not
        // even the presence check.
        ConfigCardJob job(ConfigCardForm{}, image, SessionKey(), ConfigCardJob::Write::None, false);
        card.run(job);
        EXPECT_TRUE(card.sent.isEmpty());
        EXPECT_EQ(image[0x36], 0xCA);
    }
}

// The PIN callback is asked exactly once. The written block holds the code 00 42 with its check BD
// twice, then the label bytes and FF FF.
TEST(CardJobs, AdministratorCard)
{
    FakeCardSender card;
    int asked = 0;
    AdminCardJob job(
        q("Placard"),
        [&asked] {
            ++asked;
            return std::optional<QString>(q("0042"));
        },
        false);
    Said r;
    r.attach(job);
    card.run(job);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(card.bytes(0x30, 16), hex("0042bd0042bd504c414341524431ffff"));
    EXPECT_TRUE(r.said("-ecriture centre, pin et texte \"Placard1\""));
    EXPECT_EQ(job.alert()->text, q("Ecriture réussie"));

    // An empty optional cancels after the presence check: cancelled is set, nothing is written and
    // there is no alert.
    FakeCardSender cancelled;
    AdminCardJob cancel(
        q("Armoire"), [] { return std::optional<QString>(); }, true);
    cancelled.run(cancel);
    EXPECT_TRUE(cancel.cancelled);
    EXPECT_EQ(cancelled.sent.size(), 1);
    EXPECT_FALSE(cancel.alert());

    // A refused write at 0x30 stops before the beep and colours the alert 0x8080FF.
    FakeCardSender refused;
    refused.forced[{0xA1, 0x30}] = 0x65;
    AdminCardJob failed(
        q("Douches"), [] { return std::optional<QString>(q("1111")); }, true);
    refused.run(failed);
    EXPECT_EQ(failed.alert()->colour, 0x8080FFu);
    EXPECT_EQ(refused.sent.size(), 2); // no beep
}

} // namespace
