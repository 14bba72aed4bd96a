#include "firmware/firmware_script.h"
#include "print_helpers.h"
#include "recording_output.h"
#include "scripted_sender.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace firmware;
using std::chrono::milliseconds;

namespace
{

// A reader as the script sees it: boot loader, records, reboot silence.
struct ModelReader {
    platform::ManualClock* clock;
    bool bootLoader = false;
    qint64 silentUntil = 0;
    qint64 rebootMs = 2000;
    bool silentForever = false; // after its reboot
    int refusedRecord = -1;     // index of the D0/D1 record answered with status
    quint8 refusedStatus = 0x75;
    quint8 bootLoaderStatus = 0x90;
    bool bootLoaderSilent = false;
    int synchroRefusals = 0; // E0 answered 0x53 this many times
    // Called as the first synchronisation fails: the reader's USB device came back.
    std::function<void()> usbBack{};
    int records = 0;
    QByteArray version{}; // page 0 as it answers; empty: after its mode

    pages::CommandResult operator()(const pages::OperationStep& s)
    {
        if (silentForever || clock->nowMs() < silentUntil)
            return NoReply();
        switch (s.command.ins) {
        case 0x35:
            if (bootLoaderSilent) {
                bootLoader = true;
                silentUntil = clock->nowMs() + rebootMs;
                return NoReply();
            }
            if (bootLoaderStatus != 0x90)
                return Refused(bootLoaderStatus);
            bootLoader = true;
            return Ok();
        case 0xE0:
            if (usbBack) {
                std::exchange(usbBack, nullptr)();
                return NoReply();
            }
            if (synchroRefusals > 0) {
                --synchroRefusals;
                return Refused(0x53);
            }
            return Ok();
        case 0xD0:
        case 0xD1:
            if (!bootLoader)
                return Refused(0x52);
            if (records++ == refusedRecord)
                return Refused(refusedStatus);
            return Ok();
        case 0x01:
            silentUntil = clock->nowMs() + rebootMs;
            bootLoader = false;
            return Ok();
        case 0x15:
            if (s.command.p1 == 0)
                return Ok(!version.isEmpty() ? version
                          : bootLoader       ? QByteArray("boot 1.02")
                                             : QByteArray("Reader V 5.71"));
            return Ok();
        default:
            return Ok();
        }
    }
};

class FirmwareScriptTest : public testing::Test
{
protected:
    FirmwareScriptTest() : reader{&clock} {}

    void run(const QByteArray& file = QByteArray::fromHex("4c021122410201025200ff"))
    {
        settings.fileName = QStringLiteral("new.fvrn");
        out.clock = &clock; // the script's pauses move the test's clock
        script = std::make_unique<FirmwareScript>(CheckFirmware(file), settings, clock, out);
        ScriptedSender sender(clock, [this](const pages::OperationStep& s) { return reader(s); });
        sender.run(*script);
        trace = sender.trace();
        sent = sender.sent;
    }

    platform::ManualClock clock{1000};
    ModelReader reader;
    FirmwareScriptSettings settings;
    RecordingOutput out;
    std::unique_ptr<FirmwareScript> script;
    QStringList trace;
    QList<SentStep> sent;
};

TEST_F(FirmwareScriptTest, UpdatesAReaderInItsApplication)
{
    run();
    EXPECT_EQ(trace,
              (QStringList{"35", "54@0", "E0", "D0 11 22", "D1 01 02", "01", "54@0", "54@0", "37", "37"}));
    EXPECT_EQ(script->state(), pages::Operation::State::Done);
    EXPECT_TRUE(script->firmwareSent());
    EXPECT_EQ(script->scriptState(), SCR_OFF);

    const QStringList expected = {
        "reset config view",
        "status ",
        "status Mise à jour du firmware 1 - recherche d'opération...",
        "debug ",
        "debug -MISE A JOUR DU FIRMWARE 1",
        "debug >GoScript SCR_ACK/SCRP_BTL",
        "debug -script:SCRP_BTL",
        "debug TimerScan:True",
        "debug <GoScript SCR_WAITING/SCRP_BTL",
        "debug >TimerCmd SCR_ACK/SCRP_BTL",
        "debug -script:etape suivante (SCRP_LISTAGE)",
        "debug >GoScript SCR_ACK/SCRP_LISTAGE",
        "debug -script:SCRP_LISTAGE",
        "debug TimerScan:True",
        "debug <GoScript SCR_WAITING/SCRP_LISTAGE",
        "debug <TimerCmd SCR_WAITING/SCRP_LISTAGE",
        "debug >TimerCmd SCR_ACK/SCRP_LISTAGE",
        "debug -script:etape suivante (SCRP_SYNCHRO)",
        "debug >GoScript SCR_ACK/SCRP_SYNCHRO",
        "debug -script:SCRP_SYNCHRO",
        "debug <TimerCmd SCR_WAITING/SCRP_SYNCHRO",
        "debug TimerScan:False",
        "debug <GoScript SCR_WAITING/SCRP_SYNCHRO",
        "debug >TimerCmd SCR_ACK/SCRP_SYNCHRO",
        "debug -script:etape suivante (SCRP_ENVOI)",
        "debug >GoScript SCR_ACK/SCRP_ENVOI",
        "debug -script:SCRP_ENVOI-PrepareFVRN",
        "status Préparation du firmware \"new.fvrn\"...",
        "debug -size:11",
        "status Préparation du firmware terminé.",
        "debug -script:SCRP_ENVOI-SendFVRN",
        "status Envoi du firmware en cours, ne pas débrancher le lecteur...",
        "debug  timercmd 1000", // the watchdog's period: the sending runs in its tick
        "debug <TimerCmd SCR_WAITING/SCRP_ENVOI",
        "status Activation du nouveau firmware",
    };
    ASSERT_GE(out.lines.size(), expected.size());
    EXPECT_EQ(out.lines.mid(0, expected.size()), expected);

    const QStringList tail = {
        "status Redémarrage du lecteur...",
        "debug Fin émission firmware",
        "status Fin émission firmware",
        "debug  (SCR_WAITING/SCRP_ENVOI)",
        "debug - hid autoscan activated -1",
        "debug TimerScan:True",
        "debug <GoScript SCR_WAITING/SCRP_REBOOT",
        "debug >TimerCmd SCR_ACK/SCRP_REBOOT",
        "debug -script:etape suivante (SCRP_ARRET)",
        "debug >GoScript SCR_ACK/SCRP_ARRET",
        "debug -Script terminé, updated:True/ack:True",
        "debug -Firmware ok",
        "status -Firmware lecteur mis à jour avec succès.",
        "debug <TimerCmd SCR_WAITING/SCRP_ARRET",
        "status Q6 : Reprogrammer les reglages lecteur",
        "status Opérations terminées.",
        "status Fin de script.",
        "debug TimerScan:False",
        "debug <GoScript SCR_OFF/SCRP_ARRET",
    };
    const qsizetype reboot = out.lines.indexOf(q("status Redémarrage du lecteur..."));
    ASSERT_GT(reboot, 0);
    EXPECT_TRUE(out.lines.at(reboot - 1).startsWith(q("debug -send reboot (")));
    EXPECT_EQ(out.lines.mid(reboot), tail);
    EXPECT_EQ(out.defaultsShown, 1);
    EXPECT_EQ(out.dataText, q(":01:02"));
    EXPECT_EQ(out.scriptMaximum, 7);
    EXPECT_EQ(out.scriptProgressSeen, (QList<int>{0, 1, 2, 3, 0, 4, 0}));
    EXPECT_EQ(out.transferMaximum, 11);
    EXPECT_EQ(out.transferProgress, 0);
    EXPECT_EQ(out.transfersEnded, 1);
    // The listing step's replies are the script's; the final one only confirms.
    EXPECT_EQ(out.listingChecks, (QList<bool>{false, true}));
    // Ended by the watchdog's own tick: it is not running any more.
    EXPECT_FALSE(out.has(q("debug -** arret timer **")));
}

TEST_F(FirmwareScriptTest, WaitsAsTheWatchdogAndTheRescanWould)
{
    settings.scanInterval = milliseconds(100);
    run();
    ASSERT_EQ(sent.size(), 10);
    const auto gap = [&](int i) { return sent[i].pauseBefore.count(); };
    EXPECT_EQ(gap(0), 0);
    // Each acknowledged step moves on at the watchdog's first tick, 5 s after it began.
    EXPECT_EQ(sent[1].atMs - sent[0].atMs, 5000 + 100);
    EXPECT_EQ(sent[2].atMs - sent[1].atMs, 5000 - 100);
    EXPECT_EQ(sent[3].atMs - sent[2].atMs, 5000);
    // The records follow each other without pause.
    EXPECT_EQ(gap(4) + gap(5), 0);
    // After the reboot record the rescan lists every second from 3 s on,
    // until the reader is back (2 s of silence here).
    EXPECT_EQ(gap(6), 3000);
    EXPECT_TRUE(sent[6].waitReply);
    for (const SentStep& s : sent)
        EXPECT_TRUE(s.waitReply);
}

TEST_F(FirmwareScriptTest, AReaderInItsBootLoaderStartsAtTheSending)
{
    settings.versionText = QStringLiteral("[boot 1.02]");
    reader.bootLoader = true;
    run();
    EXPECT_EQ(trace, (QStringList{"D0 11 22", "D1 01 02", "01", "54@0", "54@0", "37", "37"}));
    EXPECT_EQ(out.scriptMaximum, 4);
    EXPECT_EQ(script->state(), pages::Operation::State::Done);
    EXPECT_TRUE(out.has(q("status -Firmware lecteur mis à jour avec succès.")));
}

TEST_F(FirmwareScriptTest, ARefusedBlockEndsWithoutSuccess)
{
    reader.refusedRecord = 0;
    run();
    // The transfer stops at the refused block; the reader is looked for again.
    EXPECT_EQ(trace, (QStringList{"35", "54@0", "E0", "D0 11 22", "54@0"}));
    EXPECT_TRUE(out.has(q("status Erreur lors de la programmation")));
    EXPECT_TRUE(out.has(q("debug -send fvrn error (L): erreur Eprom")));
    EXPECT_TRUE(out.has(q("debug -Script terminé, updated:False/ack:True")));
    EXPECT_FALSE(out.has(q("status -Firmware lecteur mis à jour avec succès.")));
    EXPECT_FALSE(script->firmwareSent());
    EXPECT_EQ(script->state(), pages::Operation::State::Failed);
    EXPECT_EQ(script->errorText(), q("-send fvrn error (L): erreur Eprom"));
    EXPECT_EQ(out.defaultsShown, 0);
}

TEST_F(FirmwareScriptTest, ARefusedActivationEndsWithoutSuccess)
{
    reader.refusedRecord = 1;
    reader.refusedStatus = 0x62;
    run();
    EXPECT_EQ(trace, (QStringList{"35", "54@0", "E0", "D0 11 22", "D1 01 02", "54@0"}));
    EXPECT_TRUE(out.has(q("debug -send fvrn error (A): erreur P3")));
    EXPECT_FALSE(out.has(q("status -Firmware lecteur mis à jour avec succès.")));
    EXPECT_EQ(script->state(), pages::Operation::State::Failed);
}

TEST_F(FirmwareScriptTest, EveryTimeOutEndsTheScriptAsFailed)
{
    struct Case {
        const char* name;
        std::function<void(ModelReader&)> fault;
        QStringList trace; // the first commands
        qint64 listingFrom;
    } cases[] = {
        {"silent after its reboot",
         [](ModelReader& r) { r.rebootMs = 1000000; },
         {"35", "54@0", "E0", "D0 11 22", "D1 01 02", "01", "54@0"},
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(1000);
        reader = ModelReader{&clock};
        out = RecordingOutput();
        c.fault(reader);
        run();
        EXPECT_EQ(trace.mid(0, c.trace.size()), c.trace);
        EXPECT_TRUE(out.has(q("debug -Pas de réponse en script (30000)")));
        EXPECT_TRUE(out.has(q("status * plus de réponse du lecteur *")));
        EXPECT_TRUE(out.has(q("debug -Script terminé, updated:") +
                            (c.listingFrom == 6 ? q("True") : q("False")) + q("/ack:False")));
        EXPECT_FALSE(out.has(q("status -Firmware lecteur mis à jour avec succès.")));
        EXPECT_EQ(script->state(), pages::Operation::State::Failed);
        EXPECT_EQ(script->scriptState(), SCR_OFF);
        EXPECT_EQ(script->errorText(), q("* plus de réponse du lecteur *"));
        // Listings go on until the step's 30 s are over, and stop then.
        const qint64 stepStart = sent[c.listingFrom - 1].atMs;
        const qint64 lastListing = sent.last().atMs;
        EXPECT_GE(lastListing - stepStart, 29000);
        EXPECT_LT(lastListing - stepStart, 30000 + 1250 + 20);
        EXPECT_EQ(out.scriptProgress, 0);
    }
}

// A refused synchronisation starts the resynchronisation timer: E0 goes
// again 200 ms later, until the watchdog's first tick judges the step.
TEST_F(FirmwareScriptTest, ARefusedSynchronisationIsTriedAgainUntilTheWatchdogJudges)
{
    struct Case {
        const char* name;
        int refusals; // E0 refused this many times, then accepted
        bool resynch; // "Resynchro auto": the refusal started the timer
        bool success;
    } cases[] = {
        {"one refusal", 1, true, true},
        {"refused until the tick", 1000, true, false},
        {"without resynchronisation", 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(1000);
        reader = ModelReader{&clock};
        reader.synchroRefusals = c.refusals;
        out = RecordingOutput();
        int asked = 0;
        settings.takeResynchronisation = [&] {
            ++asked;
            return c.resynch;
        };
        run();
        EXPECT_EQ(script->state() == pages::Operation::State::Done, c.success);
        EXPECT_EQ(out.has(q("debug -Erreur pendant le script")), !c.success);
        const qsizetype first = trace.indexOf(QStringLiteral("E0"));
        ASSERT_GE(first, 0);
        const qsizetype e0 = trace.count(QStringLiteral("E0"));
        if (!c.resynch) {
            EXPECT_EQ(e0, 1);
            continue;
        }
        // Each attempt 200 ms after the refusal (20 ms round trip); none after
        // the watchdog's tick, 5 s after the step started.
        for (qsizetype i = first + 1; i < first + e0; ++i)
            EXPECT_EQ(sent[i].atMs - sent[i - 1].atMs, 20 + 200);
        if (c.success) {
            EXPECT_EQ(e0, 2);
            EXPECT_EQ(trace.mid(first, 3), (QStringList{"E0", "E0", "D0 11 22"}));
        } else {
            EXPECT_EQ(e0, asked);
            EXPECT_LT(sent[first + e0 - 1].atMs - sent[first].atMs, 5000);
            EXPECT_GE(sent[first + e0 - 1].atMs - sent[first].atMs + 20 + 200, 5000 - 220);
            EXPECT_FALSE(trace.contains(QStringLiteral("D0 11 22")));
        }
    }
}

TEST_F(FirmwareScriptTest, AReaderBackOnUsbDuringTheSynchronisationIsListedAgain)
{
    reader.usbBack = [this] { script->usbReaderReturned(); };
    run();
    EXPECT_EQ(trace.mid(0, 6), (QStringList{"35", "54@0", "E0", "54@0", "E0", "D0 11 22"}));
    EXPECT_FALSE(out.has(q("debug -Erreur pendant le script")));
    EXPECT_EQ(script->state(), pages::Operation::State::Done);
}

TEST_F(FirmwareScriptTest, ABootLoaderRefusalStopsBeforeAnyRecord)
{
    reader.bootLoaderStatus = 0x52;
    run();
    EXPECT_EQ(trace, (QStringList{"35"}));
    EXPECT_TRUE(out.has(q("debug -Erreur pendant le script")));
    EXPECT_EQ(script->state(), pages::Operation::State::Failed);
}

TEST_F(FirmwareScriptTest, ARefusedFileNeverTouchesTheReader)
{
    run(QByteArray::fromHex("4c01aa07"));
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_TRUE(out.has(q("status Erreur format fichier")));
    EXPECT_EQ(script->state(), pages::Operation::State::Failed);
}

TEST_F(FirmwareScriptTest, ClosingStepsFollowTheOptions)
{
    settings.beeps = false;
    settings.mini = true;
    settings.versionNumber = 480;
    run();
    EXPECT_EQ(trace.mid(8), QStringList{});
    EXPECT_FALSE(out.has(q("status Q6 : Reprogrammer les reglages lecteur")));

    settings.beeps = true;
    settings.mini = false;
    settings.versionNumber = 500;
    clock.set(1000);
    reader = ModelReader{&clock};
    out = RecordingOutput();
    run();
    EXPECT_EQ(trace.mid(8), (QStringList{"37", "37"}));
    EXPECT_FALSE(out.has(q("status Q6 : Reprogrammer les reglages lecteur")));
    EXPECT_EQ(sent[8].command.bytes(), QByteArray::fromHex("37000100"));
}

// A reader that does not answer the boot-loader command: the step waits for
// its acknowledgement until its time-out; nothing else is sent to a reader
// on a serial or TCP link.
TEST_F(FirmwareScriptTest, ASilentBootLoaderCommandWaitsForItsTimeOut)
{
    reader.bootLoaderSilent = true;
    reader.rebootMs = 1000000;
    run();
    EXPECT_EQ(trace, QStringList{"35"});
    EXPECT_TRUE(out.has(q("debug -Pas de réponse en script (30000)")));
    EXPECT_TRUE(out.has(q("status * plus de réponse du lecteur *")));
    EXPECT_EQ(script->state(), pages::Operation::State::Failed);
    EXPECT_GE(clock.nowMs() - sent.first().atMs, 30000);
}

// A USB reader is listed again once its device is back on the bus: after the
// reboot record, and after a boot-loader command it did not answer. No
// listing goes to it before; a device that never comes back ends the script
// at the step's time-out.
TEST_F(FirmwareScriptTest, AUsbReaderIsListedOnceItsDeviceIsBack)
{
    const QStringList transfer{"E0", "D0 11 22", "D1 01 02", "01"};
    struct Case {
        const char* name;
        bool bootLoaderSilent;
        qint64 backAfter; // ms into the wait; -1: never
        QStringList trace;
        bool success;
    } cases[] = {
        {"back after the reboot", false, 2500,
         QStringList{"35", "54@0"} + transfer + QStringList{"54@0", "54@0", "37", "37"}, true},
        {"never back after the reboot", false, -1, QStringList{"35", "54@0"} + transfer, false},
        {"silent boot loader, back", true, 2500,
         QStringList{"35", "54@0", "54@0"} + transfer + QStringList{"54@0", "54@0", "37", "37"}, true},
        {"silent boot loader, never back", true, -1, QStringList{"35"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(1000);
        reader = ModelReader{&clock};
        reader.bootLoaderSilent = c.bootLoaderSilent;
        out = RecordingOutput();
        QList<qint64> waitsStarted;
        out.duringPause = [&](qint64 ms) {
            waitsStarted << clock.nowMs();
            if (c.backAfter < 0 || ms < c.backAfter)
                return ms;
            script->usbReaderReturned();
            return c.backAfter;
        };
        settings.usbLink = true;
        settings.usbReaderPresent = [] { return true; };
        run();
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(script->state() == pages::Operation::State::Done, c.success);
        EXPECT_EQ(out.has(q("status * plus de réponse du lecteur *")), !c.success);
        EXPECT_FALSE(out.has(q("debug - hid autoscan activated -1")));
        ASSERT_FALSE(waitsStarted.isEmpty());
        // Nothing is sent while the device is awaited.
        for (const qint64 from : waitsStarted) {
            for (const SentStep& step : sent)
                EXPECT_FALSE(step.atMs > from && step.atMs < from + (c.backAfter < 0 ? 30000 : c.backAfter));
        }
    }
}

// WaitAndListReader: the final listing goes once the USB reader is there,
// looked for every 1.5 s for at most 5 s; without it the closing steps
// follow all the same.
TEST_F(FirmwareScriptTest, TheFinalListingWaitsForTheUsbReader)
{
    struct Case {
        const char* name;
        bool usb;
        int absentLooks;
        int waits;
        bool listed;
    } cases[] = {
        {"TCP reader", false, 1000, 0, true},
        {"USB reader there", true, 0, 0, true},
        {"USB reader back after two looks", true, 2, 2, true},
        {"USB reader never back", true, 1000, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(1000);
        reader = ModelReader{&clock};
        out = RecordingOutput();
        bool ending = false;
        out.duringPause = [&](qint64 ms) {
            if (!ending)
                script->usbReaderReturned(); // the device is back after the reboot
            return ms;
        };
        int looks = 0;
        settings.usbLink = c.usb;
        settings.usbReaderPresent = [&] {
            ending = true;
            return ++looks > c.absentLooks;
        };
        run();
        EXPECT_EQ(looks, !c.usb ? 0 : c.listed ? c.absentLooks + 1 : c.waits);
        EXPECT_EQ(out.lines.count(q("status veuillez patienter..")), c.waits);
        EXPECT_EQ(out.lines.count(q("debug delay2000")), c.waits);
        const qsizetype ok = out.indexOf(q("status -Firmware lecteur mis à jour avec succès."));
        ASSERT_GE(ok, 0);
        const QList<qint64> endPauses = out.pauses.mid(out.pauses.size() - c.waits);
        EXPECT_EQ(endPauses, QList<qint64>(c.waits, 1500));
        // The last commands: the final listing (with ListingCheck) or none, then the beeps.
        const QStringList last =
            c.listed ? QStringList{"01", "54@0", "54@0", "37", "37"} : QStringList{"01", "54@0", "37", "37"};
        EXPECT_EQ(trace.mid(trace.size() - last.size()), last);
        EXPECT_EQ(out.listingChecks.count(true), c.listed ? 1 : 0);
        EXPECT_EQ(out.defaultsShown, 1);
        EXPECT_EQ(script->state(), pages::Operation::State::Done);
    }
}

// Without an acknowledged activation and reboot the reader found again is
// asked its version: one still in its boot loader is not reported as updated.
TEST_F(FirmwareScriptTest, TheEndAsksTheReaderWhereItIsWhenTheFileLeftItUnsure)
{
    struct Case {
        const char* file;
        const char* version; // what page 0 says; empty: after the reader's mode
        bool asked;          // the version is read before the end
        bool updated;
    } cases[] = {
        {"4c021122ff", "", true, false},
        {"4c01aa4c01bbff", "", true, false},
        {"4c021122", "Reader V 5.71", true, true}, // a maker's block-only file that does its job
        {"4c021122410100ff", "", true, false},     // activated, never rebooted
        {"4c021122410201025200ff", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        reader = ModelReader{&clock};
        out = RecordingOutput{};
        reader.version = c.version;
        run(QByteArray::fromHex(c.file));
        EXPECT_EQ(trace.contains(QStringLiteral("15")), c.asked) << trace.join(',').toStdString();
        EXPECT_EQ(script->state() == pages::Operation::State::Done, c.updated);
        EXPECT_EQ(out.has(q("status -Firmware lecteur mis à jour avec succès.")), c.updated);
        EXPECT_EQ(script->leftInBootLoader(), !c.updated);
        EXPECT_TRUE(script->firmwareSent());
    }
}

TEST_F(FirmwareScriptTest, CancelEndsWithoutSuccess)
{
    settings.fileName = QStringLiteral("x.fvrn");
    FirmwareScript job(CheckFirmware(QByteArray::fromHex("4c021122410100ff")), settings, clock, out);
    ASSERT_TRUE(job.next());
    job.onResult(Ok());
    job.cancel();
    EXPECT_FALSE(job.next());
    EXPECT_EQ(job.state(), pages::Operation::State::Failed);
    EXPECT_EQ(job.scriptState(), SCR_OFF);
    EXPECT_TRUE(out.has(q("status Fin de script.")));
    // The watchdog was judging the listing step: it is stopped, and says so.
    const qsizetype stopped = out.indexOf(q("debug -** arret timer **"));
    ASSERT_GE(stopped, 0);
    EXPECT_LT(stopped, out.indexOf(q("status Opérations terminées.")));
}

} // namespace
