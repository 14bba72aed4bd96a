// The window's play-list page: the "Read" and "Write" lamps load and save
// "commandes.csv" through the window's prompter.
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "full_disk.h"
#include "odd_files.h"
#include "platform/prompter.h"
#include "user_settings_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

QString cell(const QTableWidget* grid, int row, int col)
{
    const QTableWidgetItem* it = grid->item(row, col);
    return it ? it->text() : QString();
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A window whose play lists live in a folder of their own (the current one).
class PlayListWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        app = StartConsole(FakeServices());
        w = app->window.get();
        // Set after the module: the page must ask whichever prompter is current.
        own = w->Prompter;
        w->Prompter = &prompter;
    }

    void TearDown() override
    {
        app.reset();
        QDir::setCurrent(previous);
    }

    // A right press on "Lire" opens the real file dialog; the user chooses
    // `file` once it shows. The time the dialog took to show and be answered,
    // or -1 when it did not show.
    // The dialog's answer: how long the click took on the wall clock and in
    // the window thread's CPU time, or -1 when no dialog showed.
    struct DialogTime {
        qint64 wallMs = -1;
        qint64 cpuMs = -1;
    };
    DialogTime chooseInDialog(const QString& file)
    {
        bool shown = false;
        QTimer answer;
        QElapsedTimer clock;
        // The name is typed in the dialog's field, as the user does (selectFile
        // leaves a field that has the focus as it is), and given again until
        // the dialog closes; past the hang ceiling the dialog is cancelled.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            if (clock.elapsed() > TestMs(60000)) {
                ADD_FAILURE() << "the file dialog took no answer";
                d->reject();
                return;
            }
            shown = true;
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name)
                name->setText(file);
            else
                d->selectFile(file);
            static_cast<QDialog*>(d)->accept(); // as the button does
        });
        answer.start(10);
        clock.start();
        const qint64 cpuBefore = ThreadCpuNs();
        QTest::mousePress(w->form().btnLoadPL, Qt::RightButton);
        DialogTime t{clock.elapsed(), (ThreadCpuNs() - cpuBefore) / 1'000'000};
        answer.stop();
        return shown ? t : DialogTime{};
    }

    QTemporaryDir dir;
    QString previous;
    platform::ScriptedPrompter prompter;
    platform::Prompter* own = nullptr; // the window's own: Qt's dialogs
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
};

TEST_F(PlayListWindow, ReadLampLoadsTheDefaultOrTheChosenFile)
{
    Ui::TfPrincipale& ui = w->form();
    writeFile(dir.filePath(QStringLiteral("commandes.csv")),
              "Wait;Ins;P1;P2;P3;Data\r\n250;54;0;0;0;\r\n0;A1;0;0;3;\":01;:02\"\r\n");
    const QString other = dir.filePath(QStringLiteral("autre.csv"));
    writeFile(other, "Wait;Ins;P1;P2;P3;Data\r\n10;37;0;1;0;\r\n");

    // Left button: the folder's "commandes.csv", after "OK".
    prompter.answerOk();
    QTest::mousePress(ui.btnLoadPL, Qt::LeftButton);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked().back().kind, QStringLiteral("confirm"));
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("charger la playlist ?"));
    ASSERT_EQ(ui.sgCommandes->columnCount(), 6);
    EXPECT_EQ(ui.sgCommandes->rowCount(), 49);
    EXPECT_EQ(cell(ui.sgCommandes, 0, 0), QStringLiteral("250"));
    EXPECT_EQ(cell(ui.sgCommandes, 0, 1), QStringLiteral("54"));
    EXPECT_EQ(cell(ui.sgCommandes, 1, 5), QStringLiteral(":01;:02"));

    // Right button: the file the dialog gives, without a question.
    prompter.answerText(other);
    QTest::mousePress(ui.btnLoadPL, Qt::RightButton);
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked().back().kind, QStringLiteral("openFile"));
    EXPECT_EQ(cell(ui.sgCommandes, 0, 0), QStringLiteral("10"));
    EXPECT_EQ(cell(ui.sgCommandes, 0, 1), QStringLiteral("37"));
    EXPECT_EQ(cell(ui.sgCommandes, 1, 1), QString());

    // Right button, dialog cancelled: the folder's "commandes.csv" again.
    prompter.answerCancel();
    QTest::mousePress(ui.btnLoadPL, Qt::RightButton);
    EXPECT_EQ(prompter.asked().back().kind, QStringLiteral("openFile"));
    EXPECT_EQ(cell(ui.sgCommandes, 0, 0), QStringLiteral("250"));
    EXPECT_EQ(cell(ui.sgCommandes, 1, 5), QStringLiteral(":01;:02"));
}

// Files of the size bound the grid cannot hold: rows and cells past its own
// are dropped as the file is read, so the window stays responsive.
TEST_F(PlayListWindow, LargeFilesLoadAtOnce)
{
    Ui::TfPrincipale& ui = w->form();
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"1 MiB of blank lines", QByteArray(1 << 20, '\n')},
        {"300 KB of separators", "Wait;Ins;P1;P2;P3;Data\r\n250;54" + QByteArray(300000, ';')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.filePath(QStringLiteral("commandes.csv")), c.text);
        prompter.answerOk();
        QElapsedTimer t;
        t.start();
        QTest::mousePress(ui.btnLoadPL, Qt::LeftButton);
        EXPECT_LT(t.elapsed(), TestMs(10000)); // a hang, not a measurement
        EXPECT_EQ(ui.sgCommandes->rowCount(), 49);
        EXPECT_LE(ui.sgCommandes->columnCount(), 16);
        EXPECT_GE(ui.sgCommandes->columnCount(), 6);
    }
    EXPECT_EQ(cell(ui.sgCommandes, 0, 1), QStringLiteral("54"));
}

// A "commandes.csv" or a chosen file that cannot be read as it stands (2 GB,
// a pipe, a folder, a link to /dev/zero) is not loaded, without a question,
// and the operator is told why; the grid keeps what it held.
TEST_F(PlayListWindow, ReadLampSaysWhyAFileIsNotLoaded)
{
    Ui::TfPrincipale& ui = w->form();
    const QString path = dir.filePath(QStringLiteral("commandes.csv"));
    writeFile(path, "Wait;Ins;P1;P2;P3;Data\r\n250;54;0;0;0;\r\n");
    prompter.answerOk();
    QTest::mousePress(ui.btnLoadPL, Qt::LeftButton);
    ASSERT_EQ(cell(ui.sgCommandes, 0, 1), QStringLiteral("54"));
    const QString chosen = dir.filePath(QStringLiteral("autre.csv"));

    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        const QString file = button == Qt::LeftButton ? path : chosen;
        for (const OddFile& c : kOddFiles) {
            SCOPED_TRACE(std::string(c.name) + (button == Qt::LeftButton ? ", left" : ", right"));
            bool made = false;
            const auto writer = MakeOddFile(c.kind, file, made);
            ASSERT_TRUE(made);
            const QString why = QStringLiteral("playlist non chargée, ") +
                                OddFileReason(c.kind, QStringLiteral("1 Mio")) + QStringLiteral(" : ") + file;
            const auto said = [&] { return MemoText(*w, ui.MainMemo).split(QLatin1Char('\n')).count(why); };
            const qsizetype before = said();
            prompter.clear();
            if (button == Qt::RightButton)
                prompter.answerText(file);
            QTest::mousePress(ui.btnLoadPL, button);
            EXPECT_EQ(prompter.count(QStringLiteral("confirm")), 0);
            EXPECT_EQ(cell(ui.sgCommandes, 0, 1), QStringLiteral("54"));
            EXPECT_EQ(ui.sgCommandes->rowCount(), 49);
            EXPECT_EQ(said(), before + 1) << MemoText(*w, ui.MainMemo).toStdString();
            EXPECT_TRUE(MemoText(*w, ui.MemoDebug).contains(QLatin1Char('!') + why));
            if (writer) {
                EXPECT_FALSE(writer->unblocked());
            }
        }
    }
}

// Qt's own dialog settings (QtProject.conf in the user's folder) made
// hostile: 200 MB, a pipe, 2 GB, a link to a device. A right press on "Lire"
// opens the real file dialog at once; answered with a file, the list loads.
// The odd file is said set aside, and left as it was: never read nor
// written, the device behind the link still a device. A good file gets the
// dialog's history.
TEST_F(PlayListWindow, FileDialogSetsOddDialogSettingsAside)
{
    Ui::TfPrincipale& ui = w->form();
    UserSettingsFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString conf = folder.qtProject();
    const QString list = dir.filePath(QStringLiteral("autre.csv"));
    writeFile(list, "Wait;Ins;P1;P2;P3;Data\r\n10;37;0;1;0;\r\n");
    // A device node of the test's own (as /dev/null), never one of /dev;
    // without the right to make one, a pipe stands in for it.
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    const QString device = devices.filePath(QStringLiteral("null"));
    const QByteArray deviceName = QFile::encodeName(device);
    const bool charDevice = ::mknod(deviceName.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    ASSERT_TRUE(charDevice || ::mkfifo(deviceName.constData(), 0600) == 0);
    const auto deviceKept = [&] {
        struct stat st {
        };
        return ::stat(deviceName.constData(), &st) == 0 &&
               (charDevice ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
    };

    enum class Kind { Sized, Pipe, DeviceLink, Good, Written };
    const QString tooLarge = QStringLiteral("fichier trop grand (plus de 1 Mio)");
    const QString notAFile = QStringLiteral("pas un fichier ordinaire");
    const QString serialised = QStringLiteral("valeur sérialisée refusée (FileDialog/history)");
    // The dialogs' own values, as Qt writes them: a list of URLs (a type by
    // its name), a URL, a header's state.
    const QByteArray dialogValues =
        "[FileDialog]\nshortcuts=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\fQList<QUrl>\\0\\0\\0\\0\\x1"
        "\\0\\0\\0\\vfile:///tmp\n"
        "lastVisited=@Variant(\\0\\0\\0\\x11\\0\\0\\0\\vfile:///tmp)\n"
        "treeViewHeader=@ByteArray(\\0\\0\\0\\xff)\nviewMode=Detail\n";
    // A history 40,000 lists deep; one that claims 2^32 - 1 items.
    QByteArray nested("history=@Variant(");
    for (int i = 0; i < 40000; ++i)
        nested += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    nested += "\\0\\0\\0\\t\\0\\0\\0\\0)\n";
    const QByteArray huge("history=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\n");
    const struct {
        const char* name;
        Kind kind;
        qint64 size;
        QString why;          // empty: read
        QByteArray text = {}; // Written: the file
    } cases[] = {
        {"200 MB", Kind::Sized, qint64(200) << 20, tooLarge},
        {"a pipe", Kind::Pipe, 0, notAFile},
        {"2 GB", Kind::Sized, qint64(2) << 30, tooLarge},
        {"a link to a device", Kind::DeviceLink, 0, notAFile},
        {"a good file", Kind::Good, 0, {}},
        {"a history 40,000 lists deep", Kind::Written, 0, serialised, dialogValues + nested},
        {"a history of 2^32 - 1 items", Kind::Written, 0, serialised, dialogValues + huge},
        {"the dialogs' own values", Kind::Written, 0, {}, dialogValues},
    };
    w->Prompter = own;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(conf);
        std::unique_ptr<FifoWriter> writer;
        switch (c.kind) {
        case Kind::Sized: {
            QFile big(conf);
            ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.write("[FileDialog]\n") > 0 &&
                        big.resize(c.size));
            break;
        }
        case Kind::Pipe:
            ASSERT_EQ(::mkfifo(QFile::encodeName(conf).constData(), 0600), 0);
            writer = std::make_unique<FifoWriter>(conf);
            break;
        case Kind::DeviceLink:
            ASSERT_TRUE(QFile::link(device, conf));
            break;
        case Kind::Good:
            writeFile(conf, "[FileDialog]\nviewMode=Detail\n");
            break;
        case Kind::Written:
            writeFile(conf, c.text);
            break;
        }
        ui.sgCommandes->setItem(0, 1, new QTableWidgetItem(QString()));
        const qsizetype notesBefore =
            MemoText(*w, ui.MainMemo).count(QStringLiteral("Réglages des dialogues ignorés"));
        const DialogTime took = chooseInDialog(list);
        std::cout << "[dialog settings] " << c.name << ": dialog answered after " << took.wallMs << " ms ("
                  << took.cpuMs << " ms CPU)\n";
        EXPECT_GE(took.wallMs, 0);
        // The work the settings file cost the window; the wall clock is a
        // ceiling against a wait on the file.
        EXPECT_LT(took.cpuMs, CpuBoundMs(2000));
        EXPECT_LT(took.wallMs, TestMs(60000));
        EXPECT_EQ(cell(ui.sgCommandes, 0, 1), QStringLiteral("37"));

        const QStringList status = MemoText(*w, ui.MainMemo).split(QLatin1Char('\n'));
        const QString said =
            QStringLiteral("Réglages des dialogues ignorés, ") + c.why + QStringLiteral(" : ") + conf;
        if (c.why.isEmpty()) {
            QFile f(conf);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains("lastVisited"));
        } else {
            EXPECT_TRUE(status.contains(said)) << MemoText(*w, ui.MainMemo).toStdString();
            EXPECT_TRUE(MemoText(*w, ui.MemoDebug)
                            .contains(QStringLiteral("!réglages des dialogues ignorés, ") + c.why +
                                      QStringLiteral(" : ") + conf));
        }
        if (c.kind == Kind::Written) {
            // Read, the value set aside gone, the dialogs' own values kept.
            QFile f(conf);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray now = f.readAll();
            EXPECT_TRUE(now.contains("lastVisited"));
            const QByteArray setAside = c.text.mid(dialogValues.size()).trimmed();
            if (!setAside.isEmpty()) {
                EXPECT_FALSE(now.contains(setAside.mid(setAside.indexOf('='))));
            }
            EXPECT_LT(now.size(), 4096);
            if (c.why.isEmpty()) {
                EXPECT_EQ(MemoText(*w, ui.MainMemo).count(QStringLiteral("Réglages des dialogues ignorés")),
                          notesBefore);
            }
        }
        const QFileInfo after(conf);
        switch (c.kind) {
        case Kind::Sized:
            EXPECT_EQ(after.size(), c.size);
            break;
        case Kind::Pipe:
            EXPECT_FALSE(writer->unblocked());
            break;
        case Kind::DeviceLink:
            EXPECT_TRUE(after.isSymLink());
            EXPECT_TRUE(deviceKept());
            break;
        case Kind::Good:
        case Kind::Written:
            break;
        }
    }
}

// Qt's dialog settings cannot be written back (a full disk, a read-only
// folder): the dialog still answers, and the failed save is said with why.
TEST_F(PlayListWindow, DialogSettingsThatCannotBeSavedAreSaid)
{
    Ui::TfPrincipale& ui = w->form();
    const QString list = dir.filePath(QStringLiteral("autre.csv"));
    writeFile(list, "Wait;Ins;P1;P2;P3;Data\r\n10;37;0;1;0;\r\n");
    w->Prompter = own;
    for (const DiskSpoil& spoilt : kDiskSpoils) {
        SCOPED_TRACE(spoilt.name);
        FullDisk disk;
        UserSettingsFolder folder; // put back when it goes
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk.folder());
        const QString conf = disk.path(QStringLiteral("QtProject.conf"));
        writeFile(conf, "[FileDialog]\nviewMode=Detail\n");
        const QString why = spoilt.spoil(disk);
        if (why.isEmpty()) {
            std::cout << "[skipped] " << spoilt.name << ": cannot be made here\n";
            continue;
        }
        ui.sgCommandes->setItem(0, 1, new QTableWidgetItem(QString()));
        EXPECT_GE(chooseInDialog(list).wallMs, 0);
        EXPECT_EQ(cell(ui.sgCommandes, 0, 1), QStringLiteral("37"));
        const QString said = QStringLiteral("Impossible d'enregistrer le fichier \"%1\" : %2").arg(conf, why);
        EXPECT_EQ(MemoText(*w, ui.MainMemo).split(QLatin1Char('\n')).count(said), 1)
            << MemoText(*w, ui.MainMemo).toStdString();
        EXPECT_TRUE(MemoText(*w, ui.MemoDebug).contains(QLatin1Char('!') + said));
        disk.free();
    }
}

TEST_F(PlayListWindow, WriteLampSavesTheGrid)
{
    Ui::TfPrincipale& ui = w->form();
    const QString path = dir.filePath(QStringLiteral("commandes.csv"));
    QTest::mousePress(ui.btnLoadPL, Qt::LeftButton); // no file yet: an empty grid
    ui.sgCommandes->setItem(0, 1, new QTableWidgetItem(QStringLiteral("54")));
    ui.sgCommandes->setItem(0, 5, new QTableWidgetItem(QStringLiteral("a;b")));

    // "Annuler" writes nothing.
    prompter.answerNo();
    QTest::mouseClick(ui.btnSavePL, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(path));

    prompter.answerOk();
    QTest::mouseClick(ui.btnSavePL, Qt::LeftButton);
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("sauvegarder la playlist ?"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray("Wait;Ins;P1;P2;P3;Data\r"));
    EXPECT_EQ(lines[1], QByteArray(";54;;;;\"a;b\"\r"));
}

// The header keeps its designed widths (25, the data 135) where its text
// fits, and widens a column whose title the font would cut ("Wait"), also
// when the font changes after the load.
TEST_F(PlayListWindow, HeaderTitlesFitTheirColumns)
{
    Ui::TfPrincipale& ui = w->form();
    QTableWidget* grid = ui.sgCommandes;
    w->show();
    const auto fits = [grid] {
        const QFontMetrics fm(grid->horizontalHeader()->font());
        for (int col = 0; col < grid->columnCount(); ++col) {
            QString title = grid->horizontalHeaderItem(col)->text();
            if (grid->columnWidth(col) < fm.horizontalAdvance(title) + 2)
                return title;
        }
        return QString();
    };
    QHeaderView* header = grid->horizontalHeader();
    QFont small = header->font();
    small.setPixelSize(7);
    header->setFont(small);
    prompter.answerCancel();
    QTest::mousePress(ui.btnLoadPL, Qt::RightButton); // no file: the empty grid
    ASSERT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Wait"));
    EXPECT_EQ(fits(), QString());
    EXPECT_EQ(grid->columnWidth(1), 25);
    EXPECT_EQ(grid->columnWidth(5), 135);

    QFont large = header->font();
    large.setPixelSize(20);
    header->setFont(large);
    QCoreApplication::processEvents();
    EXPECT_EQ(fits(), QString());
    EXPECT_GT(grid->columnWidth(0), 25);
    EXPECT_GE(grid->horizontalHeader()->minimumHeight(), QFontMetrics(large).height());
    grid->resize(grid->width() / 2, grid->height());
    w->hide();
}

// A save that cannot be made keeps the old file and says so.
TEST_F(PlayListWindow, WriteLampThatFailsKeepsTheOldFileAndSaysSo)
{
    struct Case {
        const char* name;
        // Spoils the disk or the file; the reason said, empty to skip the case.
        std::function<QString(FullDisk&, const QString&)> spoil;
    };
    const QByteArray old = "Wait;Ins;P1;P2;P3;Data\r\n;37;;;;\r\n";
    QList<Case> cases;
    for (const DiskSpoil& d : kDiskSpoils)
        cases.append({d.name, [d](FullDisk& disk, const QString&) { return d.spoil(disk); }});
    cases.append({"read-only file", [](FullDisk&, const QString& p) {
                      // Permissions do not bind root.
                      if (::geteuid() == 0)
                          return QString();
                      QFile::setPermissions(p, QFile::ReadOwner);
                      return QString::fromUtf8("accès refusé");
                  }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDisk disk;
        // The window's play lists live in the current folder at its start.
        app.reset();
        ASSERT_TRUE(QDir::setCurrent(disk.folder()));
        app = StartConsole(FakeServices());
        w = app->window.get();
        w->Prompter = &prompter;
        Ui::TfPrincipale& ui = w->form();
        const QString path = disk.path(QStringLiteral("commandes.csv"));
        writeFile(path, old);
        ui.sgCommandes->setItem(0, 1, new QTableWidgetItem(QStringLiteral("54")));
        const QString reason = c.spoil(disk, path);
        if (reason.isEmpty()) {
            app.reset();
            ASSERT_TRUE(QDir::setCurrent(dir.path()));
            continue;
        }
        prompter.clear();
        prompter.answerOk();
        QTest::mouseClick(ui.btnSavePL, Qt::LeftButton);
        disk.free();
        ASSERT_EQ(prompter.count(QStringLiteral("message")), 1);
        const QString said = prompter.asked().back().text;
        EXPECT_TRUE(said.startsWith(QStringLiteral("Impossible d'enregistrer le fichier \"")) &&
                    said.endsWith(QStringLiteral("/commandes.csv\" : ") + reason))
            << said.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
        EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), QStringList{QStringLiteral("commandes.csv")});
        app.reset();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
}

} // namespace
