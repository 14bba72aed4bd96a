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
    bool synchroRefused = false;
    // Called as the first synchronisation fails: the reader's USB device came back.
    std::function<void()> usbBack{};
    int records = 0;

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
            return synchroRefused ? Refused(0x53) : Ok();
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
        "debug  timercmd 5000",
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
        {"gone after the boot loader",
         [](ModelReader& r) { r.rebootMs = 1000000, r.bootLoaderSilent = true; },
         {"35", "54@0"},
         1},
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

TEST_F(FirmwareScriptTest, StepsThreeAndFourMustSucceedAtOnce)
{
    reader.synchroRefused = true;
    run();
    EXPECT_EQ(trace, (QStringList{"35", "54@0", "E0"}));
    EXPECT_TRUE(out.has(q("debug -Erreur pendant le script")));
    EXPECT_TRUE(out.has(q("debug -Script terminé, updated:False/ack:False")));
    EXPECT_EQ(script->state(), pages::Operation::State::Failed);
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

TEST_F(FirmwareScriptTest, CancelEndsWithoutSuccess)
{
    settings.fileName = QStringLiteral("x.fvrn");
    FirmwareScript job(CheckFirmware(QByteArray::fromHex("4c021122ff")), settings, clock, out);
    ASSERT_TRUE(job.next());
    job.onResult(Ok());
    job.cancel();
    EXPECT_FALSE(job.next());
    EXPECT_EQ(job.state(), pages::Operation::State::Failed);
    EXPECT_EQ(job.scriptState(), SCR_OFF);
    EXPECT_TRUE(out.has(q("status Fin de script.")));
}

} // namespace
