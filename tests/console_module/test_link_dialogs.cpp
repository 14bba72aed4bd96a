/*
 * Checks the module's dialogs: the card-wait progress dialog, open-file dialogs built from
 * pipe-style filter descriptions, and choosing a file through the scripted prompter.
 */
#include "print_helpers.h"

#include "module/link_dialogs.h"

#include "platform/prompter.h"

#include <QFileDialog>

#include <gtest/gtest.h>

using namespace module;

TEST(CardWaitProgress, AdvancesToItsMaximumThenStops)
{
    // With a maximum of 3, tick returns true while the value is still below 3 after advancing, and
    // false from then on; the value stays at 3.
    CardWaitProgress p(nullptr, 3);
    EXPECT_EQ(p.dialog().windowTitle(), QStringLiteral("Attente de carte..."));
    EXPECT_EQ(p.dialog().labelText(), QStringLiteral("Passez une carte"));
    EXPECT_TRUE(p.tick());
    EXPECT_TRUE(p.tick());
    EXPECT_FALSE(p.tick());
    EXPECT_FALSE(p.tick());
    EXPECT_EQ(p.dialog().value(), 3);
}

TEST(OpenDialogs, FiltersTitlesAndExistingFilesOnly)
{
    EXPECT_EQ(QtFileFilter(FirmwareOpenDialog().filter), QStringLiteral("Firmware Orvan (*.fvrn)"));
    EXPECT_EQ(QtFileFilter(PlayListOpenDialog().filter), QStringLiteral("PlayList (*.csv);;Tout (*.*)"));
    // A "Name|*.a;*.b" description becomes Qt's "Name (*.a *.b)".
    EXPECT_EQ(QtFileFilter(QStringLiteral("Images|*.bmp;*.png")), QStringLiteral("Images (*.bmp *.png)"));

    const auto d = MakeOpenDialog(FirmwareOpenDialog(), nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Recherche du Firmware Orvan"));
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("fvrn"));
    EXPECT_EQ(d->labelText(QFileDialog::Accept), QStringLiteral("Charger"));
    EXPECT_EQ(MakeOpenDialog(PlayListOpenDialog(), nullptr)->windowTitle(),
              QStringLiteral("Chargement d'une liste de commandes"));
}

TEST(OpenDialogs, ChoosingThroughThePrompter)
{
    platform::ScriptedPrompter prompter;
    // Answers are used in order. The firmware dialog adds its default suffix fvrn to a bare name,
    // the playlist keeps ".txt" as typed, and a cancel gives no file.
    prompter.answerText(QStringLiteral("/tmp/lecteur"));
    prompter.answerText(QStringLiteral("/tmp/liste.txt"));
    prompter.answerCancel();
    EXPECT_EQ(ChooseFile(prompter, FirmwareOpenDialog()), QStringLiteral("/tmp/lecteur.fvrn"));
    EXPECT_EQ(ChooseFile(prompter, PlayListOpenDialog()), QStringLiteral("/tmp/liste.txt"));
    EXPECT_FALSE(ChooseFile(prompter, PlayListOpenDialog()));
    EXPECT_EQ(prompter.asked().front().title, QStringLiteral("Recherche du Firmware Orvan"));
}
