/*
 * Drives CardControllers through PageForms widgets, a FakeCardSender and a ScriptedPrompter,
 * checking what clicks, card events and timers send to the card, show on the form and emit.
 * ControllerTest collects the context's status, debug, main memo and alert signals into lists that
 * tests read after each action. Grid tests go through TfrmCCGrid and its actions, including dump
 * loading from a pipe and saving to a full disk. The last test shows that the signing key is taken
 * from the console actions when the card is written, not when the controllers are built.
 */
#include "cards/card_grid_dialog.h"
#include "cards/cards_controller.h"
#include "fake_console_actions.h"
#include "fifo_writer.h"
#include "full_disk.h"

#include "cards_pages.h"
#include "scripted_sender.h"

#include "print_helpers.h"

#include "platform/prompter.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace cards;

namespace
{

// Same frame shape as the event tests, with the checksum spelled out: FD plus every body byte,
// kept to eight bits, then taken from FF.
QByteArray eventFrame(quint8 ins, const QByteArray& data, quint8 status)
{
    QByteArray body;
    body.append(char(0x01)).append(char(ins)).append(char(data.size())).append(data).append(char(status));
    quint8 sum = 0xFD;
    for (char c : body)
        sum = quint8(sum + quint8(c));
    return QByteArray(1, char(0xFD)) + body + QByteArray(1, char(0xFF - sum));
}

class ControllerTest : public ::testing::Test
{
protected:
    // The signals are connected in the constructor, so each test starts with empty capture lists.
    ControllerTest() : controllers(forms, card, &prompter, SessionKey())
    {
        QObject::connect(&controllers.context, &CardsContext::statusLine,
                         [this](const QString& t) { status << t; });
        QObject::connect(&controllers.context, &CardsContext::debugLine,
                         [this](const QString& t) { debug << t; });
        QObject::connect(&controllers.context, &CardsContext::mainMemoLine,
                         [this](const QString& t) { mainMemo << t; });
        QObject::connect(&controllers.context, &CardsContext::desktopAlert,
                         [this](const pages::DesktopAlert& a) { alerts << a; });
    }

    PageForms forms;
    FakeCardSender card;
    platform::ScriptedPrompter prompter;
    CardControllers controllers;
    // These references are bound after controllers, since members are built in declaration order.
    CardsController& controller = controllers.cards;
    CardGridController& gridController = controllers.grid;
    QStringList status;
    QStringList mainMemo;
    QStringList debug;
    QList<pages::DesktopAlert> alerts;
};

TEST_F(ControllerTest, WriteThenReadTheClientFields)
{
    forms.ui.eDateAcces->setDate(QDate(2024, 6, 30)); // the form holds no date of its own
    forms.ui.ePoints->setValue(300);
    forms.ui.eNom->setText(q("DUPONT"));
    forms.ui.ePrenom->setText(q("Marie"));
    forms.ui.eAcces->setText(q("Aquagym"));
    forms.ui.eSeances->setValue(10);
    // The write finishes inside click(): by then the button is enabled again, the card holds 01 2C
    // D2, and the label shows the points in decimal and hex.
    forms.ui.bWriteCard->click();
    EXPECT_TRUE(forms.ui.bWriteCard->isEnabled());
    EXPECT_EQ(card.bytes(0x38, 3), hex("012cd2"));
    EXPECT_EQ(forms.ui.Label16->text(), q("300 ($012C)"));

    forms.ui.eNom->clear();
    forms.ui.ePrenom->clear();
    forms.ui.eAcces->clear();
    forms.ui.eSeances->setValue(0);
    forms.ui.eDateAcces->setDate(QDate(2020, 1, 1));
    // Reading back overwrites every field: the name is padded to 20, the texts upper-cased, and
    // the progress bar returns to 0.
    forms.ui.bReadCard->click();
    EXPECT_EQ(forms.ui.eNom->text(), q("DUPONT") + QString(14, QLatin1Char(' ')));
    EXPECT_EQ(forms.ui.ePrenom->text().trimmed(), q("MARIE"));
    EXPECT_EQ(forms.ui.eAcces->text().trimmed(), q("AQUAGYM"));
    EXPECT_EQ(forms.ui.eSeances->value(), 10);
    EXPECT_EQ(forms.ui.eDateAcces->date(), QDate(2024, 6, 30));
    EXPECT_EQ(forms.ui.JvSpecialProgress1->value(), 0);
}

TEST_F(ControllerTest, RefusedWriteAndNoCard)
{
    forms.ui.eDateAcces->setDate(QDate(2030, 1, 1));
    // With this date the write is refused by a single message before any frame goes out.
    forms.ui.bWriteCard->click();
    EXPECT_TRUE(card.sent.isEmpty());
    ASSERT_EQ(prompter.count(q("message")), 1);

    prompter.clear();
    card.cardPresent = false;
    forms.ui.bReadCard->click();
    EXPECT_EQ(card.frames(), QList<QByteArray>{hex("64000000")});
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text, q("Aucune carte présente"));
    forms.ui.bCartePres->click();
    EXPECT_EQ(status.last(), q("  pas carte présente"));
}

TEST_F(ControllerTest, InsertionStrikeAndRemoval)
{
    // 300 points, an administrator marker with kind 2 and locker 7.
    QByteArray block = hex("0007f8000000ca00012cd20000000000");
    forms.ui.cbCardId->setChecked(true);
    // Decoding fills points, the id label and the centre. The default strike choice then sends ok
    // for 2 seconds after a 100 ms pause.
    controller.cardInserted(eventFrame(0x16, hex("a1b2c31234") + block, 0x90));
    EXPECT_EQ(forms.ui.ePoints->value(), 300);
    EXPECT_EQ(forms.ui.Label13->text(), q("cardID:  A1 B2 C3"));
    EXPECT_EQ(forms.ui.eCentre->Caption(), q("1234"));
    EXPECT_EQ(card.frames(), QList<QByteArray>{hex("34000200")}); // "ok", 2 s
    EXPECT_EQ(card.sent[0].pauseBefore.count(), 100);
    EXPECT_EQ(alerts.last().header, q("insertion carte sht"));

    // "nok+aff" asks for the screen text; locker read when "Num Casier" is on.
    card.sent.clear();
    card.memory[0xC0] = 0;
    card.memory[0xC1] = 5;
    card.memory[0xC2] = 0xFA;
    // Radio index 4 gives the refused strike with screen text. With the marker cleared and Num
    // Casier on, the locker at C0 to C2 (00 05 FA, so 5) is read before the strike.
    SetRadioIndex(forms.ui.rgGache, 4);
    forms.ui.cbCasier->setChecked(true);
    QSignalSpy screen(&controller, &CardsController::screenMessageRequested);
    block[6] = 0; // no marker
    controller.cardInserted(eventFrame(0x16, hex("a1b2c31234") + block, 0x90));
    EXPECT_EQ(card.frames(), (QList<QByteArray>{hex("1100c003"), hex("34010200")}));
    EXPECT_EQ(status.contains(q(" casier #5")), true);
    EXPECT_EQ(forms.ui.eCCNumLectr->value(), 5);
    ASSERT_EQ(screen.count(), 1);
    EXPECT_EQ(screen[0][0].toString(), q("Passage refusé"));

    // Points check wrong with the correction allowed: the timer starts, and corrects.
    block[10] = 0;
    forms.ui.cbCorrPts->setChecked(true);
    SetRadioIndex(forms.ui.rgGache, 0);
    forms.ui.cbCasier->setChecked(false);
    card.sent.clear();
    controller.cardInserted(eventFrame(0x16, hex("a1b2c31234") + block, 0x90));
    // The correction waits for the timer. Calling its slot writes 0 points (00 00 FF) and logs to
    // the main memo only.
    EXPECT_TRUE(controller.timerRWPts().isActive());
    EXPECT_TRUE(card.sent.isEmpty());
    controller.TimerRWPtsTimer();
    EXPECT_EQ(card.frames().last(), hex("a10038030000ff"));
    EXPECT_TRUE(mainMemo.contains(q("Information 'points' corrigée")));
    EXPECT_FALSE(status.contains(q("Information 'points' corrigée")));

    // Removal clears points, centre and id, and alerts with a count of 1 by default.
    controller.cardRemoved(eventFrame(0x17, {}, 0x90));
    EXPECT_EQ(forms.ui.ePoints->value(), 0);
    EXPECT_EQ(forms.ui.eCentre->Caption(), q("0000"));
    EXPECT_TRUE(forms.ui.Label13->text().isEmpty());
    EXPECT_EQ(alerts.last().header, q("retrait carte"));
    EXPECT_EQ(alerts.last().count, 1);
    EXPECT_EQ(status.last(), q("retrait carte"));
    // One removal standing for many of a flood: its alert and lines count them.
    controller.cardRemoved(eventFrame(0x17, {}, 0x90), 1500);
    EXPECT_EQ(alerts.last().count, 1500);
    EXPECT_EQ(status.last(), q("retrait carte (x 1500)"));
    EXPECT_EQ(debug.last(), q("-retrait carte (x 1500)"));
    controller.barcodeRead(eventFrame(0x1B, hex("313233"), 0x90), 7);
    EXPECT_EQ(alerts.last().count, 7);

    // A malformed event changes nothing and sends nothing.
    forms.ui.ePoints->setValue(12);
    card.sent.clear();
    SetRadioIndex(forms.ui.rgGache, 1);
    // Five data bytes fall short of the 21-byte layout, so the event is ignored despite the strike
    // choice.
    controller.cardInserted(eventFrame(0x16, hex("a1b2c3"), 0x90));
    EXPECT_EQ(forms.ui.ePoints->value(), 12);
    EXPECT_TRUE(card.sent.isEmpty());
}

TEST_F(ControllerTest, BarcodeStrikeAndPlayList)
{
    // Index 3 strikes ok for a barcode with duration 1; index 5 sends nothing for a barcode.
    SetRadioIndex(forms.ui.rgGache, 3);
    controller.barcodeRead(eventFrame(0x1B, hex("313233"), 0x90));
    EXPECT_EQ(card.frames(), QList<QByteArray>{hex("34000100")});
    card.sent.clear();
    SetRadioIndex(forms.ui.rgGache, 5);
    controller.barcodeRead(eventFrame(0x1B, hex("313233"), 0x90));
    EXPECT_TRUE(card.sent.isEmpty());
    // With nothing connected to playListRequested, the first insertion logs that no list is
    // available. Once a spy listens, the second insertion emits the request.
    controller.cardInserted(eventFrame(0x16, QByteArray(21, 0), 0x90));
    EXPECT_TRUE(debug.contains(q("!playlist: pas de liste de commandes disponible")));
    QSignalSpy playList(&controller, &CardsController::playListRequested);
    controller.cardInserted(eventFrame(0x16, QByteArray(21, 0), 0x90));
    EXPECT_EQ(playList.count(), 1);
}

// The preset is centre 1234 and index 5. A matching card leaves both fields uncoloured, and a card
// from centre 0042 turns only the centre red.
TEST(CardsControllerLaunchMode, InsertedCardComparedWithThePreset)
{
    PageForms forms;
    FakeCardSender card;
    FakeConsoleActions console;
    console.launch = CardsController::LaunchPreset{q("1234"), 5};
    CardControllers controllers(forms, card, nullptr, SessionKey(), &console);
    CardsController& controller = controllers.cards;
    SetRadioIndex(forms.ui.rgGache, 0);
    const QByteArray block = hex("05000000000000000000ff0000000000");
    controller.cardInserted(eventFrame(0x16, hex("a1b2c31234") + block, 0x90));
    EXPECT_NE(forms.ui.eIndice->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_NE(forms.ui.eCentre->Color(), platform::gdi::clRed);
    controller.cardInserted(eventFrame(0x16, hex("a1b2c30042") + block, 0x90));
    EXPECT_EQ(forms.ui.eCentre->Color(), platform::gdi::clRed);
    EXPECT_NE(forms.ui.eIndice->palette().color(QPalette::Base), QColor(Qt::red));
}

TEST_F(ControllerTest, IndexVerification)
{
    // After insertion the index check reads eight bytes at 0x30 and compares them with the block's
    // first six.
    forms.ui.cbChkInd->setChecked(true);
    SetRadioIndex(forms.ui.rgGache, 0);
    card.memory[0x30] = 1;
    const QByteArray block = hex("01000000000000000000ff0000000000");
    controller.cardInserted(eventFrame(0x16, hex("a1b2c31234") + block, 0x90));
    EXPECT_EQ(card.frames(), QList<QByteArray>{hex("11003008")});
    EXPECT_EQ(status.last(), q("Vérification indices ok"));
    // A 9 at 0x31 against 00 in the block makes the check fail.
    card.memory[0x31] = 9;
    controller.cardInserted(eventFrame(0x16, hex("a1b2c31234") + block, 0x90));
    EXPECT_TRUE(status.last().startsWith(q("Erreur vérification indices ")));
}

TEST_F(ControllerTest, ConfigurationCardAndGrid)
{
    // The click writes the default config card and opens the grid on its image. item(4, 7) is row
    // 4, column 7, which is byte 0x36.
    forms.ui.bCarteConfig->click();
    TfrmCCGrid* grid = gridController.gridDialog();
    ASSERT_TRUE(grid);
    EXPECT_EQ(card.bytes(0x30, 3), hex("0001fe"));
    EXPECT_EQ(card.bytes(0x36, 5), hex("ca02010101"));
    EXPECT_EQ(card.bytes(0x45, 3), hex("00b44b"));
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last().text, q("Ecriture réussie"));
    EXPECT_EQ(grid->sgCardMem->item(4, 7)->text(), q("CA")); // byte 0x36
    EXPECT_EQ(grid->mTEALog->toPlainText().count(QLatin1Char('>')), 4);

    // Read it back into a fresh form.
    forms.ui.eCCLibAuto->setValue(1);
    forms.ui.eCCNumLectr->setValue(9);
    SetRadioIndex(forms.ui.rgCCAppli, 0);
    // Reading the card refills the form: 180 from the 00 B4 pair, reader number 1 and application
    // index 1.
    grid->bReadFullCard->click();
    EXPECT_EQ(forms.ui.eCCLibAuto->value(), 180);
    EXPECT_EQ(forms.ui.eCCNumLectr->value(), 1);
    EXPECT_EQ(RadioIndex(forms.ui.rgCCAppli), 1);
    EXPECT_EQ(gridController.cardImage()[0x36], 0xCA);
    EXPECT_TRUE(grid->lTimer->text().endsWith(q("ms")));

    // A failed block: an error alert, no success.
    alerts.clear();
    debug.clear();
    // Forcing 65 on block 0x50 gives one Erreur alert and names the block in debug.
    card.forced[{0xA1, 0x50}] = 0x65;
    forms.ui.bCarteConfig->click();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].text.startsWith(q("Erreur")));
    EXPECT_FALSE(debug.contains(q("-ecriture carte de config ok")));
    EXPECT_TRUE(debug.contains(q("*ecriture carte de config: erreur bloc $50")));

    // Type choice resets the number and the release time.
    forms.ui.rgCCType->findChild<QRadioButton*>(q("rgCCType_2"))->click();
    EXPECT_EQ(forms.ui.eCCNumLectr->value(), 0);
    EXPECT_EQ(forms.ui.eCCLibAuto->value(), 0);
}

TEST_F(ControllerTest, GridWriteValidatesEveryCell)
{
    forms.ui.cbBip->setChecked(false); // the write below counts no beep
    TfrmCCGrid* grid = gridController.bAffGrilleClick();
    // aFill00 zeroes the grid. XY at item(3, 3), byte 0x22, blocks the whole write with a message
    // naming row $02, column $02.
    grid->aFill00->trigger();
    grid->sgCardMem->item(3, 3)->setText(q("XY"));
    grid->bWriteFullCard->click();
    EXPECT_TRUE(card.sent.isEmpty());
    ASSERT_EQ(prompter.count(q("message")), 1);
    EXPECT_TRUE(prompter.asked()[0].text.contains(q("ligne $02, colonne $02")));

    grid->sgCardMem->item(3, 3)->setText(q("7"));
    grid->bWriteFullCard->click();
    EXPECT_EQ(card.bytes(0x22, 1), hex("07"));
    // Once the cell is valid, the write sends presence and sixteen blocks, with no beep since
    // cbBip is off.
    EXPECT_EQ(card.sent.size(), 17);
}

TEST_F(ControllerTest, DumpSavedAndLoaded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(q("dump.txt"));
    TfrmCCGrid* grid = gridController.bAffGrilleClick();
    grid->aFillRnd->trigger();
    const CardGrid before = grid->grid();
    // Save and load each ask for a path, so one answer is queued before each action.
    prompter.answerText(path);
    grid->aSave->trigger();
    grid->aFill00->trigger();
    prompter.answerText(path);
    grid->aLoad->trigger();
    EXPECT_EQ(grid->grid(), before);

    // A file that is not one card in the grid's text is refused and the grid
    // keeps what it had; 256 bytes of anything are not a dump either.
    QByteArray raw;
    for (int i = 0; i < kCardSize; ++i)
        raw.append(char(0x30 + i % 10));
    // A short semicolon line and 256 digit characters are both refused, leaving the grid as it
    // was.
    for (const QByteArray& content : {QByteArray("00;01;02\r\n"), raw}) {
        QFile bad(dir.filePath(q("bad.txt")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(content);
        bad.close();
        prompter.answerText(bad.fileName());
        grid->aLoad->trigger();
        EXPECT_EQ(grid->grid(), before);
        EXPECT_TRUE(prompter.asked().back().text.startsWith(q("Fichier refusé")));
    }
}

// A pipe given as the dump to load: not waited for, said, the grid kept.
TEST_F(ControllerTest, ADumpThatIsAPipeIsNotWaitedFor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(q("pipe.txt"));
    // mkfifo makes a named pipe at the path, which the load must refuse as not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const FifoWriter writer(path);
    TfrmCCGrid* grid = gridController.bAffGrilleClick();
    grid->aFillRnd->trigger();
    const CardGrid before = grid->grid();
    prompter.answerText(path);
    grid->aLoad->trigger();
    EXPECT_EQ(grid->grid(), before);
    EXPECT_EQ(prompter.asked().back().text, q("Lecture impossible, pas un fichier ordinaire : ") + path);
    EXPECT_FALSE(writer.unblocked());
}

// Returns an empty array when the file can't be opened, which the first ASSERT treats as a failed
// save.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ControllerTest, DumpOnAFullDiskKeepsTheOldFileAndSaysSo)
{
    // For each spoil, a first save succeeds, then a second save of a zeroed grid fails with the
    // reason in one message. The file must keep its old bytes and be the only file in the folder.
    // A spoil returning no reason is skipped.
    for (const DiskSpoil& spoilt : kDiskSpoils) {
        SCOPED_TRACE(spoilt.name);
        FullDisk disk;
        const QString path = disk.path(q("dump.txt"));
        TfrmCCGrid* grid = gridController.bAffGrilleClick();
        grid->aFillRnd->trigger();
        prompter.answerText(path);
        grid->aSave->trigger();
        const QByteArray old = readBytes(path);
        ASSERT_FALSE(old.isEmpty());

        grid->aFill00->trigger();
        const QString reason = spoilt.spoil(disk);
        if (reason.isEmpty())
            continue;
        prompter.clear();
        prompter.answerText(path);
        grid->aSave->trigger();
        disk.free();
        ASSERT_EQ(prompter.count(q("message")), 1);
        EXPECT_EQ(prompter.asked().back().text,
                  q("Impossible d'enregistrer le fichier \"%1\" : %2").arg(path, reason));
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), QStringList{q("dump.txt")});
    }
}

TEST_F(ControllerTest, AdministratorCardPin)
{
    // 12 and abcd are asked again, so the accepted 0042 makes three inputs.
    prompter.answerText(q("12"));
    prompter.answerText(q("abcd"));
    prompter.answerText(q("0042"));
    forms.ui.bPlacardAdm->click();
    EXPECT_EQ(prompter.count(q("input")), 3);
    EXPECT_EQ(card.bytes(0x30, 16), hex("0042bd0042bd504c414341524431ffff"));
    EXPECT_EQ(alerts.last().text, q("Ecriture réussie"));
    EXPECT_TRUE(forms.ui.bPlacardAdm->isEnabled());

    // A code with a sign, a '$' or a blank is asked again: its bytes would not
    // be the digits typed ("-123" would go out as 00 23).
    card.sent.clear();
    prompter.clear();
    for (const char* notDigits : {"-123", "$1A2", " 123", "+123"})
        prompter.answerText(q(notDigits));
    prompter.answerText(q("0123"));
    forms.ui.bPlacardAdm->click();
    EXPECT_EQ(prompter.count(q("input")), 5);
    // 01 + 23 = 24, FF - 24 = DB.
    EXPECT_EQ(card.bytes(0x30, 3), hex("0123db"));

    // Cancelled, the box gives the proposed code: the centre code is written.
    card.sent.clear();
    prompter.clear();
    prompter.answerText(q("0042"));
    // The double click sets centre 0042, so the cancelled code prompt falls back to it.
    controller.eCentreDblClick();
    prompter.answerCancel();
    forms.ui.bDoucheAdm->click();
    ASSERT_GE(card.frames().size(), 2);
    EXPECT_EQ(card.frames()[1].left(4), hex("a1003010"));
    EXPECT_EQ(card.bytes(0x30, 16), hex("0042bd0042bd444f554348455331ffff"));
    EXPECT_EQ(alerts.last().text, q("Ecriture réussie"));
}

TEST_F(ControllerTest, CentreCodeAndEncodingPanel)
{
    // A centre code must be four digits: 12a4 is refused, keeping 0000 and the red LED, while 0042
    // is taken and turns the LED blue.
    prompter.answerText(q("12a4"));
    controller.eCentreDblClick();
    EXPECT_EQ(prompter.asked().back().text, q("code non valide (4 chiffres)"));
    EXPECT_EQ(forms.ui.eCentre->Caption(), q("0000"));
    EXPECT_EQ(forms.ui.eCentre->LED()->ActiveColor(), kCentreRed);
    prompter.answerText(q("0042"));
    controller.eCentreDblClick();
    EXPECT_EQ(forms.ui.eCentre->Caption(), q("0042"));
    EXPECT_EQ(forms.ui.eCentre->LED()->ActiveColor(), kCentreBlue);

    forms.ui.btnEncoder->click();
    EXPECT_EQ(forms.ui.Label31->text(), q("ok"));
    EXPECT_FALSE(forms.ui.btnEncoder->isEnabled()); // for three seconds

    forms.ui.cbSynchro->setChecked(false); // "Resynchro auto" starts checked on the form
    forms.ui.Button10->click();
    EXPECT_TRUE(forms.ui.cbSynchro->isChecked());
    EXPECT_TRUE(forms.ui.cbVersionAuto->isChecked());
    forms.ui.cbBip->setChecked(true);
    // The reset zeroes C0 to C2, reports the locker free and beeps, since cbBip is on.
    card.memory[0xC2] = 0x12;
    forms.ui.RAZCasier1->trigger();
    EXPECT_EQ(card.bytes(0xC0, 3), hex("000000"));
    EXPECT_EQ(status.last(), q(" casier #libre"));
    EXPECT_EQ(card.frames().last(), hex("37000100"));
}

} // namespace

namespace
{

// The window's key is read from its settings after the controller is made:
// the signature takes the key the console gives when the card is signed.
TEST(CardsControllerSigning, SignsWithTheKeyOfTheTime)
{
    PageForms forms;
    FakeCardSender card;
    FakeConsoleActions console;
    CardControllers controllers(forms, card, nullptr, SessionKey(), &console);
    const auto other = SessionKey::fromHex(QStringLiteral("00112233445566778899aabbccddeeff"));
    ASSERT_TRUE(other);
    console.key = *other;
    forms.ui.bCarteConfig->click();

    // Recomputes bytes 0x3E and 0x3F from the card's serial and the tab's default form for a given
    // key, to compare with what was written.
    auto signature = [&card](const SessionKey& k) {
        CardMemory image{};
        for (int i = 0; i < 8; ++i)
            image[std::size_t(i)] = card.memory[std::size_t(i)];
        (void)FormToConfigCard(ConfigCardForm(), image, k); // the tab's defaults
        return QByteArray(1, char(image[0x3E])) + char(image[0x3F]);
    };
    ASSERT_NE(signature(*other), signature(SessionKey())); // the keys sign apart
    EXPECT_EQ(card.bytes(0x3E, 2), signature(*other));
}

} // namespace
