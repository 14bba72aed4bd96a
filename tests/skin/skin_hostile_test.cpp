// Skins made to hurt: huge descriptions and bitmaps that declare more pixels
// than a skin may hold. Loading stays linear in the description's size, each
// bitmap is decoded once, and a skin over the bounds is refused before its
// pixels are decoded, the skin in use kept.
#include "hostile_files.h"
#include "skin/quick_ini.h"
#include "skin/skin_build.h"
#include "skin/skin_manager.h"
#include "skin/skin_reader.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"
#include "skin/stored_skin.h"
#include "skinpack/container_writer.h"
#include "test_time.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

void putU16(QByteArray& out, quint16 v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    out.append(raw, 2);
}

void putU32(QByteArray& out, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    out.append(raw, 4);
}

// An 8-bit RLE bitmap of two colours in stripes: a few bytes a row, however
// wide it is.
QByteArray rleBitmap(int width, int height)
{
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255) {
            rows.append(static_cast<char>(std::min(left, 255)));
            rows.append(static_cast<char>(y & 1));
        }
        rows.append('\0').append('\0');
    }
    rows.append('\0').append('\1');
    constexpr quint32 kOffset = 14 + 40 + 2 * 4;
    QByteArray out("BM");
    putU32(out, kOffset + static_cast<quint32>(rows.size()));
    putU32(out, 0);
    putU32(out, kOffset);
    putU32(out, 40);
    putU32(out, static_cast<quint32>(width));
    putU32(out, static_cast<quint32>(height));
    putU16(out, 1);
    putU16(out, 8);
    putU32(out, 1); // RLE8
    putU32(out, static_cast<quint32>(rows.size()));
    putU32(out, 2835);
    putU32(out, 2835);
    putU32(out, 2);
    putU32(out, 0);
    putU32(out, 0x00FF00FF);
    putU32(out, 0x00606060);
    return out + rows;
}

QByteArray skinFile(const QByteArray& ini, const QList<skinpack::SkinEntry>& bitmaps)
{
    QList<skinpack::SkinEntry> entries = bitmaps;
    entries.append({QStringLiteral("hostile.ini"), ini});
    return skinpack::PackSkinFile(skinpack::WriteContainer(entries).value());
}

// A description naming `image` from 44 places: element sections, borders,
// the buttons' strips and caption buttons.
QByteArray namedEverywhere(const QString& image)
{
    QByteArray ini = "[TitlebarSkin]\nSkinName=hostile\n[Personality]\n";
    for (const char* key : {"Left", "Right", "Top", "Bottom", "TextBack", "menuBar"})
        ini += QStringLiteral("%1=%2\n").arg(QLatin1String(key), image).toLatin1();
    ini += QStringLiteral("[Buttons]\nBitmap=%1\nCheckButton=%1\nRadioButton=%1\n").arg(image).toLatin1();
    int named = 9;
    for (const char* section :
         {"Progress.Chunk", "GroupBoxEdge", "GroupBox", "StatusBarEdges", "Tab.Pane", "ToolBars", "Headerbar",
          "MenuItem", "MenuBackground", "Scrollbar", "HorzScroll", "VertScroll", "HorzScrollThumb",
          "VertScrollThumb", "Trackbar.ThumbHorz", "Trackbar.ThumbVert", "Track", "TRACKVERT"}) {
        ini += QStringLiteral("[%1]\nImage=%2\n").arg(QLatin1String(section), image).toLatin1();
        ++named;
    }
    for (int i = 0; named < 44; ++i, ++named)
        ini += QStringLiteral("[Button%1]\nAction=1\nButtonImage=%2\n").arg(i).arg(image).toLatin1();
    return ini;
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak resident size from now on: the kernel's high-water mark reset.
void resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

long peakResidentSinceResetKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Runs skin_demo on a skin file to a sheet; its wait status (-1 when it
// hung) and what it used.
int runDemo(const QByteArray& sheet, const QByteArray& skin, rusage& usage,
            qint64 ceilingMs = TestMs(300 * 1000))
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(SKIN_DEMO, SKIN_DEMO, sheet.constData(), skin.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // A generous ceiling against a hang, not a measurement.
    const qint64 kCeilingMs = ceilingMs;
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    pid_t ended = 0;
    while ((ended = wait4(child, &status, WNOHANG, &usage)) == 0 && clock.elapsed() < kCeilingMs)
        usleep(20 * 1000);
    if (ended == 0) {
        kill(child, SIGKILL);
        wait4(child, &status, 0, &usage);
        ADD_FAILURE() << "skin_demo still running after " << kCeilingMs << " ms";
        return -1;
    }
    return status;
}

struct Messages {
    static inline QStringList seen;
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text) { seen.append(text); }
};

class HostileSkinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Messages::seen.clear();
        previous_ = qInstallMessageHandler(&Messages::handler);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous_);
        skin::FreeSkinManager();
    }

    // Our stored skin in a skin data component, then the hostile file.
    void loadOverStoredSkin(skin::TSkinSet& set, const QByteArray& hostile)
    {
        QByteArray stored = skin::TSkinSet::StoredSkinStream(skin::StoredSkinFile());
        QBuffer buffer(&stored);
        buffer.open(QIODevice::ReadOnly);
        ASSERT_TRUE(set.ReadSkinStream(buffer));
        ASSERT_FALSE(set.NoSkin());
        QFile f(dir_.filePath(QStringLiteral("hostile.skin")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hostile);
        f.close();
        set.setSkinFile(f.fileName());
    }

    QTemporaryDir dir_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace

// First in this program, so the peak it reads is the loading's own.
TEST_F(HostileSkinTest, AHugeBitmapNamedManyTimesIsRefusedBeforeItIsDecoded)
{
    const QByteArray hostile = skinFile(namedEverywhere(QStringLiteral("big.bmp")),
                                        {{QStringLiteral("big.bmp"), rleBitmap(5600, 5600)}});
    skin::TSkinSet set;
    const long before = peakResidentKiB();
    loadOverStoredSkin(set, hostile);
    // One decode alone would be 30 MiB.
    EXPECT_LT(peakResidentKiB() - before, 24 * 1024);
    EXPECT_EQ(set.model().SkinName, "steel-grey") << "our stored skin stays in use";
    EXPECT_FALSE(set.model().Buttons.Bitmap.isNull());
    EXPECT_FALSE(set.NoSkin());
    EXPECT_EQ(Messages::seen.filter(QStringLiteral("skin refused")).size(), 1)
        << Messages::seen.join('\n').toStdString();
}

// Caption buttons by the thousand: a 30 KB skin file declaring 6,008 is
// refused (more sections than a description may hold); of 1,000 the first
// are kept up to the bound, and a window skinned with them lays out and
// paints that many.
TEST_F(HostileSkinTest, CaptionButtonsByTheThousandAreBounded)
{
    const auto buttons = [](int count) {
        QByteArray ini = "[TitlebarSkin]\nSkinName=boutons\n";
        for (int i = 0; i < count; ++i)
            ini += "[Button" + QByteArray::number(i) + "]\nAction=" + QByteArray::number(i % 5) +
                   "\nButtonImage=b.bmp\nXcoord=" + QByteArray::number(i % 300) + "\nVisibility=0\n";
        return skinFile(ini, {{QStringLiteral("b.bmp"), rleBitmap(48, 16)}});
    };
    const QByteArray thousands = buttons(6008);
    ASSERT_LT(thousands.size(), 64 * 1024);
    {
        skin::TSkinSet set;
        loadOverStoredSkin(set, thousands);
        EXPECT_EQ(set.model().SkinName, "steel-grey") << "refused, our stored skin stays in use";
        EXPECT_EQ(Messages::seen.filter(QStringLiteral("skin refused")).size(), 1);
    }

    QElapsedTimer clock;
    clock.start();
    resetPeakResident();
    const long before = peakResidentSinceResetKiB();
    skin::TSkinSet set;
    loadOverStoredSkin(set, buttons(1000));
    ASSERT_EQ(set.model().SkinName, "boutons");
    EXPECT_EQ(set.model().CaptionButtons.size(), std::size_t(skin::kSkinMaxCaptionButtons) + 3);
    EXPECT_EQ(set.model().CaptionButtons.front()->Name, "BUTTON0");
    QWidget window;
    window.setWindowTitle(QStringLiteral("Fenêtre"));
    window.resize(400, 300);
    window.show();
    {
        skin::TSkinnedForm form(&window, &set);
        form.Start();
        EXPECT_LE(form.captionButtons().size(), std::size_t(skin::kSkinMaxCaptionButtons) + 3);
        for (int i = 0; i < 5; ++i)
            (void)window.grab();
    }
    // Generous ceilings against a hang or a runaway, not measurements.
    EXPECT_LT(clock.elapsed(), TestMs(20000));
    EXPECT_LT(peakResidentSinceResetKiB() - before, 256 * 1024);
}

// Descriptions over the bounds, generated at full size: 100,000 sections
// (a 240 KB skin file), and more text than a description may hold. Both are
// refused with the memory bounded, the skin in use kept.
TEST_F(HostileSkinTest, DescriptionsOverTheBoundsAreRefused)
{
    QByteArray sections;
    for (int i = 0; i < 100000; ++i)
        sections += "[S" + QByteArray::number(i) + "]\nk=1\n";
    QByteArray long_ = "[Personality]\n";
    while (long_.size() <= skin::kSkinMaxDescriptionBytes)
        long_ += "; " + QByteArray(60, 'x') + "\n";
    for (const QByteArray& ini : {sections, long_}) {
        Messages::seen.clear();
        const QByteArray hostile = skinFile(ini, {});
        resetPeakResident();
        const long before = peakResidentSinceResetKiB();
        skin::TSkinSet set;
        loadOverStoredSkin(set, hostile);
        EXPECT_EQ(set.model().SkinName, "steel-grey") << "our stored skin stays in use";
        EXPECT_FALSE(set.NoSkin());
        EXPECT_EQ(Messages::seen.filter(QStringLiteral("skin refused")).size(), 1)
            << Messages::seen.join('\n').toStdString();
        EXPECT_LT(peakResidentSinceResetKiB() - before, 192 * 1024) << hostile.size() << " bytes";
    }
    // The description reader indexes the sections up to its bound.
    skin::TQuickIni bounded;
    bounded.LoadFromBytes(sections);
    EXPECT_EQ(bounded.SectionCount(), skin::kQuickIniMaxSections);
    EXPECT_TRUE(bounded.SectionsOverBound());
    EXPECT_EQ(bounded.ReadString(QStringLiteral("S0"), QStringLiteral("k"), {}), "1");
    EXPECT_EQ(bounded.ReadString(QStringLiteral("S99999"), QStringLiteral("k"), {}), "");
}

TEST_F(HostileSkinTest, SkinsOverTheBoundsAreRefusedAndTheSkinInUseKept)
{
    struct Case {
        const char* what;
        QByteArray ini;
        QList<skinpack::SkinEntry> bitmaps;
    };
    QByteArray fiveBig = "[Personality]\n";
    QList<skinpack::SkinEntry> five;
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("b%1.bmp").arg(i);
        five.append({name, rleBitmap(2048, 2048)});
        fiveBig += QStringLiteral("%1=%2\n")
                       .arg(QLatin1String(std::array{"Left", "Right", "Top", "Bottom", "TextBack"}[i]), name)
                       .toLatin1();
    }
    const Case cases[] = {
        {"a side longer than allowed",
         "[Track]\nImage=wide.bmp\n",
         {{QStringLiteral("wide.bmp"), rleBitmap(skin::kSkinMaxBitmapSide + 1, 1)}}},
        {"one bitmap over the pixels allowed",
         "[Track]\nImage=big.bmp\n",
         {{QStringLiteral("big.bmp"), rleBitmap(2049, 2048)}}},
        {"bitmaps over the skin's pixels together", fiveBig, five},
    };
    const QByteArray stored = skin::TSkinSet::StoredSkinStream(skin::StoredSkinFile()).mid(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Messages::seen.clear();
        skin::TSkinSet set;
        loadOverStoredSkin(set, skinFile(c.ini, c.bitmaps));
        const skin::TSkinModel& m = set.model();
        EXPECT_FALSE(set.NoSkin());
        EXPECT_EQ(m.SkinName, "steel-grey");
        EXPECT_TRUE(set.SkinStream() == stored) << "the stored skin's stream";
        EXPECT_FALSE(m.Buttons.Bitmap.isNull());
        EXPECT_LE(m.Track->Bitmap.width(), 16) << "the stored skin's track";
        EXPECT_EQ(Messages::seen.filter(QStringLiteral("skin refused")).size(), 1)
            << Messages::seen.join('\n').toStdString();
    }
    // Right at the bounds, a skin loads.
    skin::TSkinSet set;
    loadOverStoredSkin(
        set, skinFile("[Track]\nImage=edge.bmp\n", {{QStringLiteral("edge.bmp"), rleBitmap(2048, 2048)}}));
    EXPECT_EQ(set.model().Track->Bitmap.size(), QSize(2048, 2048));
}

TEST_F(HostileSkinTest, ABitmapNamedManyTimesIsDecodedOnce)
{
    skin::TSkinReader reader;
    const QByteArray ini = namedEverywhere(QStringLiteral("Small.bmp"));
    ASSERT_TRUE(reader.LoadFromStream(skinFile(ini, {{QStringLiteral("small.bmp"), rleBitmap(64, 20)}})));
    skin::TQuickIni description;
    description.LoadFromBytes(ini);
    skin::TSkinModel m;
    ASSERT_TRUE(skin::BuildSkin(m, description, reader));
    QSet<qint64> buffers;
    int named = 0;
    for (const skin::TSkinItemObject* e : m.elements())
        if (e->Bitmap.size() == QSize(64, 20)) {
            buffers.insert(e->Bitmap.cacheKey());
            ++named;
        }
    EXPECT_GE(named, 30);
    EXPECT_EQ(buffers.size(), 1);
}

// A description of many small sections (empty ones, caption buttons,
// colours, repeated sections, long lines) read and built: eight times the
// text takes about eight times as long.
TEST_F(HostileSkinTest, LoadingIsLinearInTheDescriptionsSize)
{
    const auto description = [](int blocks) {
        QByteArray ini;
        for (int i = 0; i < blocks; ++i) {
            ini += "[]\n[]\n[]\n[]\n";
            ini += "[Button" + QByteArray::number(i) + "]\nAction=-1\nVisibility=0\n";
            ini += "[Colour" + QByteArray::number(i) + "]\ncolor=1 2 3\n";
            ini += "[Personality]\nLeftTopHeight=3\nTextBack=" + QByteArray(400, 'x') + ".bmp\n";
        }
        return ini;
    };
    skin::TSkinReader reader;
    ASSERT_TRUE(reader.LoadFromStream(skinFile("", {})));
    // The thread's CPU time in ms, which a busy machine does not stretch.
    const auto timeOf = [&](const QByteArray& ini) {
        const qint64 from = ThreadCpuNs();
        skin::TQuickIni description;
        description.LoadFromBytes(ini);
        skin::TSkinModel m;
        EXPECT_TRUE(skin::BuildSkin(m, description, reader));
        return std::max<qint64>((ThreadCpuNs() - from) / 1'000'000, 1);
    };
    const QByteArray small = description(500);
    const QByteArray large = description(4000);
    ASSERT_GT(large.size(), 2 * 1000 * 1000);
    // Best of a few runs, and one more for the large text when it looks
    // slow: a busy machine stretches single runs, not the growth.
    const qint64 smallMs = std::min({timeOf(small), timeOf(small), timeOf(small)});
    qint64 largeMs = timeOf(large);
    if (largeMs >= 30 * smallMs + 200)
        largeMs = std::min(largeMs, timeOf(large));
    EXPECT_LT(largeMs, 30 * smallMs + 200) << smallMs << " ms, then " << largeMs << " ms";
}

// The demo sheet of a skin declaring huge drawings and thousands of frames:
// each drawing at most 512 px a side, 32 frames an element, the sheet at most
// 8192 px high (plus its margin), drawn with the memory bounded.
TEST_F(HostileSkinTest, TheDemoSheetOfAHostileSkinIsBounded)
{
    QByteArray ini = "[TitlebarSkin]\nSkinName=immense\n[Personality]\nLeft=wide.bmp\nTop=tall.bmp\n";
    for (int i = 0; i < 1000; ++i)
        ini += "[Button" + QByteArray::number(i) + "]\nAction=" + QByteArray::number(i % 5) +
               (i % 2 ? "\nButtonImage=wide.bmp\nframe=1\n" : "\nButtonImage=tall.bmp\nframe=100000\n");
    const QString skinPath = dir_.filePath(QStringLiteral("immense.skin"));
    QFile f(skinPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(skinFile(ini, {{QStringLiteral("wide.bmp"), rleBitmap(8192, 400)},
                           {QStringLiteral("tall.bmp"), rleBitmap(400, 8192)}}));
    f.close();
    const QByteArray sheet = dir_.filePath(QStringLiteral("sheet.png")).toLocal8Bit();
    const QByteArray skinArg = skinPath.toLocal8Bit();

    rusage usage{};
    const int status = runDemo(sheet, skinArg, usage);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The sheet is at most 1808 x 8208 pixels of 4 bytes (59 MB); the
    // sanitizers' own share comes on top.
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << usage.ru_maxrss << " KiB";

    const QImage image(QString::fromLocal8Bit(sheet));
    ASSERT_FALSE(image.isNull());
    constexpr int kLabel = 200;
    constexpr int kGap = 10;
    constexpr int kMargin = 16;
    EXPECT_LE(image.width(), kLabel + 3 * 512 + 4 * kGap + 2 * kMargin);
    EXPECT_LE(image.height(), 8192 + kMargin);
    EXPECT_GT(image.height(), 4096) << "the sheet holds the rows that fit";
}

// Margins a skin declares out of all measure, or below nothing: the demo
// sheet lays them out within the frame, as the engine draws them.
TEST_F(HostileSkinTest, TheDemoSheetOfASkinWithHugeMarginsIsDrawn)
{
    constexpr const char* kMax = "2147483647";
    constexpr const char* kMin = "-2147483648";
    const struct {
        const char* name;
        const char* left;
        const char* top;
        const char* right;
        const char* bottom;
    } cases[] = {
        {"all huge", kMax, kMax, kMax, kMax},          {"sides huge", kMax, "0", kMax, "0"},
        {"top and bottom huge", "0", kMax, "0", kMax}, {"huge and below nothing", kMax, kMin, kMin, kMax},
        {"all below nothing", kMin, kMin, kMin, kMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray ini = "[TitlebarSkin]\nSkinName=marges\n[Personality]\nLeft=small.bmp\nTop=small.bmp\n";
        for (const char* section : {"MenuItem", "MenuBackground", "Progress.Chunk", "GroupBox", "Tab.Pane"})
            ini += QByteArray("[") + section + "]\nImage=small.bmp\nFrame=2\nLeftWidth=" + c.left +
                   "\nTopHeight=" + c.top + "\nRightWidth=" + c.right + "\nBottomHeight=" + c.bottom + "\n";
        const QString skinPath = dir_.filePath(QStringLiteral("marges.skin"));
        QFile f(skinPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(skinFile(ini, {{QStringLiteral("small.bmp"), rleBitmap(40, 20)}}));
        f.close();
        const QString sheet = dir_.filePath(QStringLiteral("marges.png"));
        QFile::remove(sheet);
        rusage usage{};
        const int status = runDemo(sheet.toLocal8Bit(), skinPath.toLocal8Bit(), usage);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const QImage image(sheet);
        ASSERT_FALSE(image.isNull());
        EXPECT_LE(image.width(), 200 + 3 * 512 + 4 * 10 + 2 * 16);
    }
}

// A skin file that is a FIFO, a device or a sparse file of 2 GB: setting it
// refuses it at once, saying why, reads nothing of it and keeps the skin in
// use, as for a file that does not exist; the demo says why it cannot read it.
TEST_F(HostileSkinTest, ASkinFileThatIsNoFileOfOursIsRefusedAtOnceSayingWhy)
{
    HostileFiles files;
    const QString fifo = files.fifo(QStringLiteral("fifo.skin"));
    const QString big = files.sparse(QStringLiteral("big.skin"), qint64(2) << 30, skinFile("", {}).left(64));
    ASSERT_FALSE(fifo.isEmpty() || big.isEmpty());
    const struct {
        const char* name;
        QString path;
        const char* why;
    } cases[] = {
        {"a FIFO", fifo, "pas un fichier ordinaire"},
        {"/dev/zero", HostileFiles::endless(), "pas un fichier ordinaire"},
        {"a file of 2 GB", big, "fichier trop grand (plus de 64 Mio)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildLoad r = LoadInChild(
            [&] {
                skin::TSkinSet set;
                QByteArray stored = skin::TSkinSet::StoredSkinStream(skin::StoredSkinFile());
                QBuffer buffer(&stored);
                buffer.open(QIODevice::ReadOnly);
                if (!set.ReadSkinStream(buffer))
                    return QByteArray("stored skin not read");
                Messages::seen.clear();
                set.setSkinFile(c.path);
                return QByteArray(set.NoSkin() ? "no skin" : "skin") +
                       (set.SkinFile() == c.path ? ", named" : "") + ", " + set.model().SkinName.toUtf8() +
                       ", " + Messages::seen.filter(QStringLiteral("skin file refused")).join('|').toUtf8();
            },
            TestMs(60000));
        EXPECT_TRUE(r.ended) << "still loading at the ceiling";
        EXPECT_EQ(QString::fromUtf8(r.said),
                  QStringLiteral("no skin, named, steel-grey, skin file refused: %1 - %2")
                      .arg(c.path, QString::fromUtf8(c.why)));
        // Refused without reading it.
        EXPECT_LT(r.readKb, 1024);
        EXPECT_LT(r.cpuMs, CpuBoundMs(2000)) << r.ms << " ms of wall time";
        EXPECT_LT(r.peakGrowthKb, 256 * 1024);

        rusage usage{};
        const QByteArray sheet = dir_.filePath(QStringLiteral("sheet.png")).toLocal8Bit();
        const int status = runDemo(sheet, c.path.toLocal8Bit(), usage, TestMs(30000));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    }
}

// File names as the system gives them: a skin file and a sheet whose names
// are not valid UTF-8 (Latin-1 "é") are read and written under those names;
// a sheet that is a FIFO is refused at once, not waited on.
TEST_F(HostileSkinTest, TheDemoTakesFileNamesAsTheirBytes)
{
    const QByteArray folder = QFile::encodeName(dir_.path());
    const QByteArray skin = folder + "/caf\xE9.skin";
    const QByteArray stored = skin::StoredSkinFile();
    {
        const int fd = ::open(skin.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, stored.constData(), size_t(stored.size())), stored.size());
        ::close(fd);
    }
    const QByteArray sheet = folder + "/feuille\xE9.png";
    rusage usage{};
    int status = runDemo(sheet, skin, usage, TestMs(120000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat st = {};
    ASSERT_EQ(::stat(sheet.constData(), &st), 0);
    EXPECT_GT(st.st_size, 0);

    const QByteArray fifo = folder + "/sheet.fifo";
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    status = runDemo(fifo, skin, usage, TestMs(30000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// A skin file of megabytes, then of eight times as many: setting it takes
// about eight times the thread's CPU time, not more.
TEST_F(HostileSkinTest, AValidSkinFileOfMegabytesLoadsInLinearTime)
{
    // Bits that do not repeat pack to about their own size.
    const auto filler = [](int bytes) {
        QByteArray out(bytes, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char& c : out) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x >> 24);
        }
        return out;
    };
    const auto skinOf = [&](const char* name, int bytes) {
        QString path = dir_.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(skinFile("[TitlebarSkin]\nSkinName=large\n", {{QStringLiteral("extra.dat"), filler(bytes)}}));
        return path;
    };
    const QString small = skinOf("small.skin", 256 << 10);
    const QString large = skinOf("large.skin", 2 << 20);
    ASSERT_GT(QFile(large).size(), 2 * 1000 * 1000);
    const auto timeOf = [](const QString& path) {
        const qint64 from = ThreadCpuNs();
        skin::TSkinSet set;
        set.setSkinFile(path);
        EXPECT_FALSE(set.NoSkin());
        EXPECT_EQ(set.model().SkinName, "large");
        return std::max<qint64>((ThreadCpuNs() - from) / 1'000'000, 1);
    };
    const qint64 smallMs = std::min({timeOf(small), timeOf(small), timeOf(small)});
    qint64 largeMs = timeOf(large);
    if (largeMs >= 30 * smallMs + 200)
        largeMs = std::min(largeMs, timeOf(large));
    EXPECT_LT(largeMs, 30 * smallMs + 200) << smallMs << " ms, then " << largeMs << " ms";
}
