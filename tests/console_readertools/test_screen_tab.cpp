/*
 * Drives ScreenTab through the console's form widgets and checks what reaches a sender and what
 * the operator sees. tab() builds the tab over a given sender, records its status and debug lines,
 * and makes pauses return at once, so each click finishes before the next line runs. File sends go
 * either to a ScriptedSender or to a simulated reader engine that stores what it receives. Each
 * error is expected as one dialog on the ScriptedPrompter, with the button enabled again
 * afterwards.
 */
#include "readertools/screen_tab.h"

#include "engine_sender.h"
#include "page_forms.h"
#include "scripted_sender.h"

#include "platform/prompter.h"
#include "readersim/reader_engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace readertools;

namespace
{

// The console's forms with the fields the cases start from.
struct ScreenWidgets : PageForms {
    ScreenWidgets()
    {
        ui.Edit1->setText(QStringLiteral("Hello world !"));
        ui.JvSpinEdit2->setValue(3);
        ui.Edit3->setText(QStringLiteral("custom\\"));
        ui.JvSpinEdit3->setValue(200);
        ui.Edit2->setText(QStringLiteral("custom\\pub1.jpg"));
        ui.JvSpinEdit1->setValue(3);
        ui.cbBip->setChecked(true);
    }
};

// The QFile closes when it goes out of scope, so the bytes are on disk before the path is used;
// empty bytes still create the file.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

QByteArray Pattern(int n)
{
    QByteArray b;
    // Truncating i*31+7 to a char makes the bytes vary, so a reordered chunk would not match.
    for (int i = 0; i < n; ++i)
        b.append(static_cast<char>(i * 31 + 7));
    return b;
}

class ScreenTabTest : public ::testing::Test
{
protected:
    // Each call destroys any earlier tab along with its connections, so a case can rebuild the tab
    // over a new sender or after changing options.
    ScreenTab& tab(pages::CommandSender& sender)
    {
        tab_ = std::make_unique<ScreenTab>(w.ui.display(), w.ui.options(), sender, prompter);
        tab_->setPause([](int) {});
        QObject::connect(tab_.get(), &ToolController::statusLine, [this](const QString& s) { status << s; });
        QObject::connect(tab_.get(), &ToolController::debugLine, [this](const QString& s) { debug << s; });
        return *tab_;
    }
    ScreenWidgets w;
    platform::ScriptedPrompter prompter;
    QStringList status;
    QStringList debug;
    std::unique_ptr<ScreenTab> tab_;
};

} // namespace

TEST_F(ScreenTabTest, TextGoesOutThenOneBeep)
{
    ScriptedSender sender;
    tab(sender);
    // The length label is filled as soon as the tab is built, before any click.
    EXPECT_EQ(w.ui.lLen->text(), QStringLiteral("13"));
    w.ui.bSendMsg->click();
    ASSERT_EQ(sender.sent.size(), 2);
    EXPECT_EQ(sender.sent[0].command.bytes(), QByteArray::fromHex("C1C1560D03") + "Hello world !");
    // A beep follows the text; its third byte is the count, one beep here.
    EXPECT_EQ(sender.sent[1].command.bytes(), QByteArray::fromHex("37000100"));
    EXPECT_EQ(status,
              QStringList{QStringLiteral("Envoi de texte à afficher sur l'ecran : \"Hello world !\"")});
    EXPECT_TRUE(w.ui.bSendMsg->isEnabled());

    // An even length gets its blank in the field too.
    w.ui.Edit1->setText(QStringLiteral("Hello world!"));
    w.ui.cBgColor->setCurrentIndex(1);
    w.ui.bSendMsg->click();
    // The 12-character text gets its padding blank written back into the field, and the label
    // shows 13.
    EXPECT_EQ(w.ui.Edit1->text(), QStringLiteral("Hello world! "));
    EXPECT_EQ(w.ui.lLen->text(), QStringLiteral("13"));
    EXPECT_EQ(sender.sent[2].command.p2, 'R');
    EXPECT_EQ(sender.sent[2].command.p3, 13);
    // Index 1 is the red background, and the text itself is painted in that colour.
    EXPECT_EQ(w.ui.Edit1->palette().color(QPalette::Text), QColor(255, 0, 0));

    // With "Bip" unchecked the text goes out alone.
    w.ui.cbBip->setChecked(false);
    ScreenTab& quiet = tab(sender);
    sender.sent.clear();
    quiet.bSendMsgClick();
    // Only the text command goes out, with no beep after it.
    ASSERT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(sender.sent[0].command.ins, 0xC1);
}

TEST_F(ScreenTabTest, CardReactionsShowTheirTextOnTheirBackground)
{
    struct Case {
        const char* text;
        int item;
        char letter;
        int p3; // the text padded to an odd length
    };
    // "Passage autorisé" has 16 characters and "Passage refusé" 14, so each gains a blank; item 0
    // selects green and item 1 red, and the message sets both the colour box and the text field.
    for (const Case& c : {Case{"Passage autorisé", 0, 'V', 17}, Case{"Passage refusé", 1, 'R', 15}}) {
        SCOPED_TRACE(c.text);
        ScriptedSender sender;
        tab(sender).showCardMessage(QString::fromUtf8(c.text), c.item);
        ASSERT_FALSE(sender.sent.isEmpty());
        const pages::CommandBody& sent = sender.sent[0].command;
        EXPECT_EQ(sent.ins, 0xC1);
        EXPECT_EQ(sent.p2, c.letter);
        EXPECT_EQ(sent.p3, c.p3);
        EXPECT_EQ(w.ui.cBgColor->currentIndex(), c.item);
        EXPECT_TRUE(w.ui.Edit1->text().startsWith(QString::fromUtf8(c.text)));
    }
}

TEST_F(ScreenTabTest, AFileReachesTheSimulatedReaderInChunksUnderItsName)
{
    QTemporaryDir dir;
    const QByteArray file = Pattern(450);
    readersim::ReaderConfig config;
    config.number = 1;
    readersim::ReaderEngine engine(config);
    // Commands go to reader 1 of the engine, which keeps the uploaded files and a log of notes.
    readersim::testing::EngineSender sender(engine, 1);
    tab(sender);

    // Choosing a local file fills the remote name with the folder from Edit3, custom\, plus the
    // file name.
    w.ui.JvFilenameEdit1->setText(WriteFile(dir, QStringLiteral("logo.jpg"), file));
    EXPECT_EQ(w.ui.Edit3->text(), QStringLiteral("custom\\logo.jpg"));
    // Earlier notes are dropped, so the log holds only this send.
    engine.clearLog();
    w.ui.bSendFile->click();

    EXPECT_EQ(engine.tools().files().value("custom\\logo.jpg"), file);
    QStringList notes;
    for (const auto& e : engine.log()) {
        if (e.kind == readersim::FrameLogEntry::Kind::Note)
            notes << e.text;
    }
    // A beep comes before and after, and the 450 bytes go as 200, 200 and 50, stored under the
    // remote name.
    EXPECT_EQ(notes, (QStringList{QStringLiteral("beep x1"), QStringLiteral("file transfer started"),
                                  QStringLiteral("file chunk 200"), QStringLiteral("file chunk 200"),
                                  QStringLiteral("file chunk 50"),
                                  QStringLiteral("file custom\\logo.jpg stored, 450 bytes"),
                                  QStringLiteral("beep x1")}));
    EXPECT_TRUE(prompter.asked().empty());
    EXPECT_TRUE(debug.contains(QStringLiteral("envoi terminé, stockage fichier \"custom\\logo.jpg\"")));
    // The progress bar returns to 0 when the transfer ends.
    EXPECT_EQ(w.ui.jpFile->value(), 0);
    EXPECT_TRUE(w.ui.bSendFile->isEnabled());
}

TEST_F(ScreenTabTest, FileErrorsStopBeforeOrDuringTheTransfer)
{
    QTemporaryDir dir;
    struct Case {
        QString path;
        ScriptedSender::Reply reply;
        QString dialog;
        int sent;
    };
    // Every step times out, so the first command, the beep, is the only one sent.
    const auto silent = [](const pages::OperationStep&) { return ScriptedSender::TimedOut(); };
    const auto failThirdChunk = [n = 0](const pages::OperationStep&) mutable {
        return ++n == 5 ? ScriptedSender::Status(0x62) : ScriptedSender::Ok();
    };
    // A missing or empty file stops before anything is sent, and the loader's text becomes the
    // dialog.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("none.jpg")), {}, QStringLiteral("Fichier non trouvé"), 0},
        {WriteFile(dir, QStringLiteral("empty.jpg"), {}), {}, QStringLiteral("Fichier vide"), 0},
        {WriteFile(dir, QStringLiteral("a.jpg"), Pattern(450)), silent,
         QStringLiteral("Pas de réponse du lecteur"), 1},
        // beep, start, chunk, chunk, chunk (refused): no end command.
        {WriteFile(dir, QStringLiteral("b.jpg"), Pattern(450)), failThirdChunk,
         QStringLiteral("Erreur survenue"), 5},
    };
    for (const Case& c : cases) {
        ScriptedSender sender(c.reply);
        tab(sender);
        // Cleared each case, so the first question asked belongs to this case.
        prompter.clear();
        w.ui.JvFilenameEdit1->setText(c.path);
        w.ui.bSendFile->click();
        EXPECT_EQ(sender.sent.size(), c.sent) << c.path.toStdString();
        ASSERT_EQ(prompter.count(QStringLiteral("message")), 1);
        EXPECT_EQ(prompter.asked().front().text, c.dialog);
        EXPECT_TRUE(w.ui.bSendFile->isEnabled());
    }
}

TEST_F(ScreenTabTest, ShowAndDeleteStoredFiles)
{
    ScriptedSender sender;
    tab(sender);
    w.ui.bShowPict->click();
    // The beep goes first, then the show command with the name from Edit2.
    ASSERT_EQ(sender.sent.size(), 2);
    EXPECT_EQ(sender.sent[1].command.bytes(), QByteArray::fromHex("C1C3030F") + "custom\\pub1.jpg");
    EXPECT_EQ(status.last(), QStringLiteral("Affichage du fichier \"custom\\pub1.jpg\" pendant 3s"));

    // Cancelled: nothing goes out.
    w.ui.bDelFile->click();
    EXPECT_EQ(sender.sent.size(), 2);

    prompter.answerYes();
    w.ui.bDelFile->click();
    // The beep and the delete command follow the confirmation; the delete carries the 15-byte
    // name.
    ASSERT_EQ(sender.sent.size(), 4);
    EXPECT_EQ(sender.sent[3].command.bytes(), QByteArray::fromHex("C1C2530F") + "custom\\pub1.jpg");
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("Fichier supprimé"));

    // Every C1 command now fails while the beep still succeeds, so the delete is refused and the
    // dialog adds a hint after a carriage return.
    sender.setReply([](const pages::OperationStep& s) {
        return s.command.ins == 0xC1 ? ScriptedSender::Status(0x6A) : ScriptedSender::Ok();
    });
    prompter.answerYes();
    w.ui.bDelFile->click();
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("Erreur survenue\r(fichier non trouvé ?)"));
}
