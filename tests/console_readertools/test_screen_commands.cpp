/*
 * Exercises the helpers that build the reader's screen commands and the FileTransfer job that
 * sends a file step by step. Each Bytes expectation compares the whole serialized command:
 * instruction, a second byte, p2, p3, then the data. Text plans pad the text to an odd length, so
 * the duration byte plus the text keeps the data even. A ScriptedSender drives each transfer,
 * which must go start, chunks, end, and a failed reply stops it before the end command.
 */
#include "readertools/screen_commands.h"

#include "scripted_sender.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace readertools;

namespace
{

QByteArray Bytes(const pages::CommandBody& c)
{
    return c.bytes();
}

// (i*7+3)&0xFF gives 3, 10, 17 and so on, so chunks joined in the wrong order or missing a byte
// would not match the file.
QByteArray Pattern(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(static_cast<char>((i * 7 + 3) & 0xFF));
    return b;
}

} // namespace

TEST(ScreenText, HelloWorldOnGreenFor3Seconds)
{
    const auto plan = PlanShowText(QStringLiteral("Hello world !"), Background::Green, 3);
    ASSERT_TRUE(plan);
    // Thirteen characters is already odd, so no blank is added: p3 is 0x0D, the duration 3 leads
    // the data, and the data is 14 bytes.
    EXPECT_EQ(Bytes(plan->command), QByteArray::fromHex("C1C1560D03") + QByteArray("Hello world !"));
    EXPECT_EQ(plan->text, QStringLiteral("Hello world !"));
    EXPECT_EQ(plan->status, QStringLiteral("Envoi de texte à afficher sur l'ecran : \"Hello world !\""));
}

TEST(ScreenText, EvenLengthGetsABlankAndDataStaysEven)
{
    struct Case {
        QString text;
        Background bg;
        quint8 letter;
        quint8 p3;
    };
    // "Hello world!" has 12 characters and gains a blank to reach 13; "é" stays at 1, and the
    // empty text becomes a lone blank. Green, Red and Blue put V, R and B in p2.
    const Case cases[] = {
        {QStringLiteral("Hello world!"), Background::Red, 'R', 13},
        {QStringLiteral("é"), Background::Blue, 'B', 1},
        {QString(), Background::Green, 'V', 1},
    };
    for (const Case& c : cases) {
        const auto plan = PlanShowText(c.text, c.bg, 5);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->command.p2, c.letter);
        EXPECT_EQ(plan->command.p3, c.p3) << c.text.toStdString();
        EXPECT_EQ(plan->command.data.size() % 2, 0);
        // The plan keeps the padded text, so its length matches p3.
        EXPECT_EQ(plan->text.size(), c.p3);
    }
    // The text goes in the reader's code page, one byte a character.
    EXPECT_EQ(PlanShowText(QStringLiteral("é"), Background::Blue, 5)->command.data,
              QByteArray::fromHex("05E9"));
}

TEST(ScreenText, TooLongForTheSecuredCommandIsRefused)
{
    QString error;
    EXPECT_TRUE(PlanShowText(QString(kMaxScreenText, QLatin1Char('a')), Background::Green, 3));
    // 246 characters become 247 with the blank: still fits.
    EXPECT_TRUE(PlanShowText(QString(kMaxScreenText - 1, QLatin1Char('a')), Background::Green, 3));
    // One character more pads to two past the limit and is refused, with a reason written to
    // error.
    EXPECT_FALSE(PlanShowText(QString(kMaxScreenText + 1, QLatin1Char('a')), Background::Green, 3, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ScreenText, BackgroundColours)
{
    // Red sits in the low byte, so Red is 0x0000FF and Blue 0x800000.
    EXPECT_EQ(BackgroundTextColour(Background::Green), 0x008000u);
    EXPECT_EQ(BackgroundTextColour(Background::Red), 0x0000FFu);
    EXPECT_EQ(BackgroundTextColour(Background::Blue), 0x800000u);
}

TEST(ScreenFiles, CommandLayouts)
{
    // The start command has no data and p3 0; chunk, end and delete put the data length in p3, so
    // the 12-byte name custom\a.jpg gives 0x0C.
    EXPECT_EQ(Bytes(FileStartCommand()), QByteArray::fromHex("C1C24400"));
    EXPECT_EQ(Bytes(FileChunkCommand("abc")), QByteArray::fromHex("C1C24303") + "abc");
    EXPECT_EQ(Bytes(FileEndCommand("custom\\a.jpg")), QByteArray::fromHex("C1C2460C") + "custom\\a.jpg");
    EXPECT_EQ(Bytes(DeleteFileCommand("x.jpg")), QByteArray::fromHex("C1C25305") + "x.jpg");
    // The display time 3 goes in p2 rather than in the data; the 15-byte name gives 0x0F.
    EXPECT_EQ(Bytes(ShowPictureCommand("custom\\pub1.jpg", 3)),
              QByteArray::fromHex("C1C3030F") + "custom\\pub1.jpg");
}

TEST(ScreenFiles, RemoteNameTakesTheFolderOfTheCurrentName)
{
    // The folder is everything up to the current name's last backslash, and only the file name of
    // the local path is kept, with either separator; with no backslash, only the file name
    // remains.
    EXPECT_EQ(RemoteNameFor(QStringLiteral("custom\\"), QStringLiteral("C:\\img\\logo.jpg")),
              QStringLiteral("custom\\logo.jpg"));
    EXPECT_EQ(RemoteNameFor(QStringLiteral("custom\\old.png"), QStringLiteral("/home/u/pics/new.png")),
              QStringLiteral("custom\\new.png"));
    EXPECT_EQ(RemoteNameFor(QStringLiteral("flat.jpg"), QStringLiteral("/tmp/b.jpg")),
              QStringLiteral("b.jpg"));
}

TEST(ScreenFiles, StoredNameLimits)
{
    EXPECT_FALSE(StoredName(QString()));
    EXPECT_TRUE(StoredName(QString(kMaxStoredName, QLatin1Char('n'))));
    QString error;
    EXPECT_FALSE(StoredName(QString(kMaxStoredName + 1, QLatin1Char('n')), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ScreenFiles, LoadFileBytesRefusesMissingAndEmptyFiles)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(LoadFileBytes(dir.filePath(QStringLiteral("none.jpg")), &error));
    // The screen tab shows these exact texts in its dialog.
    EXPECT_EQ(error, QStringLiteral("Fichier non trouvé"));

    QFile empty(dir.filePath(QStringLiteral("empty.jpg")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_FALSE(LoadFileBytes(empty.fileName(), &error));
    EXPECT_EQ(error, QStringLiteral("Fichier vide"));

    QFile full(dir.filePath(QStringLiteral("f.jpg")));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.write(Pattern(450));
    full.close();
    EXPECT_EQ(LoadFileBytes(full.fileName()), Pattern(450));
}

TEST(FileTransferJob, ChunksOfTheChosenSizeThenTheName)
{
    struct Case {
        int size;
        int chunk;
        QList<int> chunks;
        int progressMax;
    };
    // progressMax is not the chunk count: 450 bytes at 200 go in three chunks yet expect 2.
    const Case cases[] = {
        {450, 200, {200, 200, 50}, 2},
        {100, 200, {100}, 1},
        {400, 200, {200, 200}, 2},
        {1, 240, {1}, 1},
    };
    for (const Case& c : cases) {
        ScriptedSender sender;
        const QByteArray file = Pattern(c.size);
        FileTransfer job(file, c.chunk, "custom\\pub1.jpg");
        EXPECT_EQ(job.progressMax(), c.progressMax);
        sender.run(job);
        ASSERT_EQ(sender.sent.size(), c.chunks.size() + 2);
        EXPECT_EQ(Bytes(sender.sent.first().command), QByteArray::fromHex("C1C24400"));
        QByteArray joined;
        for (qsizetype i = 0; i < c.chunks.size(); ++i) {
            const auto& cmd = sender.sent[i + 1].command;
            EXPECT_EQ(cmd.p2, 'C');
            EXPECT_EQ(cmd.p3, c.chunks[i]);
            EXPECT_EQ(cmd.data.size(), c.chunks[i]);
            joined += cmd.data;
        }
        EXPECT_EQ(joined, file);
        // The end command's p3 is 0x0F, the 15 bytes of custom\pub1.jpg.
        EXPECT_EQ(Bytes(sender.sent.last().command), QByteArray::fromHex("C1C2460F") + "custom\\pub1.jpg");
        EXPECT_TRUE(job.stored());
        EXPECT_EQ(job.chunksDone(), c.chunks.size());
    }
}

TEST(FileTransferJob, AFailedChunkStopsWithoutTheEnd)
{
    // The counter numbers each step sent; the third, the second chunk, gets status 0x6A and every
    // other step succeeds.
    ScriptedSender sender([n = 0](const pages::OperationStep&) mutable {
        return ++n == 3 ? ScriptedSender::Status(0x6A) : ScriptedSender::Ok();
    });
    FileTransfer job(Pattern(450), 200, "a.jpg");
    sender.run(job);
    EXPECT_EQ(sender.sent.size(), 3); // start, chunk 1, chunk 2 (failed)
    EXPECT_EQ(job.state(), pages::Operation::State::Failed);
    EXPECT_EQ(job.errorText(), QStringLiteral("Erreur survenue"));
    // Only the chunk the reader accepted counts as done.
    EXPECT_EQ(job.chunksDone(), 1);
    EXPECT_EQ(sender.count(0xC1), 3);
    EXPECT_NE(sender.sent.last().command.p2, 'F');
}

TEST(FileTransferJob, AnEmptyFileSendsNothing)
{
    ScriptedSender sender;
    // With nothing to send, the job fails before any step, even the start command.
    FileTransfer job(QByteArray(), 200, "a.jpg");
    sender.run(job);
    EXPECT_TRUE(sender.sent.isEmpty());
    EXPECT_EQ(job.state(), pages::Operation::State::Failed);
}
