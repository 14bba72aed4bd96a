// The library's file loaders given what is not a file of theirs: a FIFO, a
// device, a sparse file of 2 GB, a file of millions of empty items. Each is
// refused saying why, at once and within bounded memory; a valid file of
// megabytes loads in time linear in its size.
#include "controls/ctl_lists.h"
#include "controls/ctl_wave.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "hostile_files.h"
#include "le_bytes.h"

using namespace ctl;

namespace
{

// 2 to the 31st bytes, one past the largest value a signed 32-bit int can hold.
constexpr qint64 k2GB = qint64(2) << 30;

QByteArray wave(qint32 samples)
{
    QByteArray w = WaveHeader(samples);
    for (qint32 i = 0; i < samples; ++i)
        w += static_cast<char>((i * 7) & 0xFF);
    return w;
}

QByteArray containerHead(const char* magic, qint32 count)
{
    // One byte, an 8-character magic and a 32-bit count, 13 bytes in all.
    return char(8) + QByteArray(magic) + int32(count);
}

// Turns a load's result into text: "loaded", or "threw: " followed by the exception text. This
// lets the child report its outcome as bytes.
QByteArray outcome(const std::function<void()>& load)
{
    try {
        load();
    } catch (const std::exception& e) {
        return QByteArray("threw: ") + e.what();
    }
    return "loaded";
}

QByteArray loadWave(const QString& path)
{
    TCTLWave w;
    return outcome([&] { w.LoadFromFile(path); });
}

QByteArray loadStrings(const QString& path)
{
    TCTLStringList list;
    return outcome([&] { list.LoadFromFile(path); });
}

QByteArray loadBitmaps(const QString& path)
{
    TCTLBitmapList list;
    return outcome([&] { list.LoadFromFile(path); });
}

QByteArray readHeader(const QString& path)
{
    QList<qint32> offsets;
    qint32 count = 0;
    return outcome([&] { (void)ReadContainerHeader(path, &offsets, count); });
}

QByteArray loadItem(const QString& path)
{
    TCTLStringListItem item;
    return outcome([&] { (void)LoadContainerItem(path, ctStringList, nullptr, 0, item); });
}

// A bitmap list item of source kind 4: the BMP file of that path, loaded
// directly. It says nothing but whether it loaded.
QByteArray loadBitmapFile(const QString& path)
{
    TCTLBitmapList list;
    list.SetPathPrefix(ppFixed);
    list.SetSourceKind(4);
    // The source name is set to the directory of the path followed by "bmp". The case below passes
    // the FIFO named bmp7.bmp, matching the item's ident of 7.
    list.SetSourceFileName(path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("bmp"));
    auto* item = list.Item(list.AddItem());
    item->SetIdent(7);
    return item->LoadBitmap() ? "loaded" : "not loaded";
}

QString opening(const QString& path, const char* why)
{
    // The exact message each open refusal must carry, with the path and the reason.
    return QStringLiteral("threw: Impossible d'ouvrir le fichier %1 : %2").arg(path, QString::fromUtf8(why));
}

} // namespace

TEST(LoaderFiles, WhatIsNoFileOfTheirsIsRefusedAtOnceSayingWhy)
{
    HostileFiles files;
    const QString fifo = files.fifo(QStringLiteral("fifo"));
    const QString bmpFifo = files.fifo(QStringLiteral("bmp7.bmp"));
    const QString zero = HostileFiles::endless();
    // A sparse 2 GB file whose header claims 2 to the 30th samples.
    const QString bigWave = files.sparse(QStringLiteral("big.wav"), k2GB, WaveHeader(1 << 30));
    const QString bigStrings =
        files.sparse(QStringLiteral("big.txt"), k2GB, containerHead("CTLSLL30", 400 * 1000 * 1000));
    const QString bigBitmaps =
        files.sparse(QStringLiteral("big.bmp"), k2GB, containerHead("CTLBML30", 400 * 1000 * 1000));
    // Four million empty items in 20 MB: within the file's bound, not the items'.
    const QString manyItems =
        files.sparse(QStringLiteral("many.txt"), 13 + 5 * 4000000, containerHead("CTLSLL30", 4000000));
    // An empty path means the file could not be made, which would leave a case without meaning.
    ASSERT_FALSE(fifo.isEmpty() || bmpFifo.isEmpty() || bigWave.isEmpty() || bigStrings.isEmpty() ||
                 bigBitmaps.isEmpty() || manyItems.isEmpty());

    const struct {
        const char* name;
        std::function<QByteArray(const QString&)> load;
        QString path;
        QString said;
    } cases[] = {
        {"wave from a FIFO", loadWave, fifo, opening(fifo, "pas un fichier ordinaire")},
        {"wave from /dev/zero", loadWave, zero, opening(zero, "pas un fichier ordinaire")},
        {"wave of 2 GB", loadWave, bigWave, opening(bigWave, "fichier trop grand (plus de 256 Mio)")},
        {"string list from a FIFO", loadStrings, fifo, opening(fifo, "pas un fichier ordinaire")},
        {"string list from /dev/zero", loadStrings, zero, opening(zero, "pas un fichier ordinaire")},
        {"string list of 2 GB", loadStrings, bigStrings,
         opening(bigStrings, "fichier trop grand (plus de 48 Mio)")},
        {"string list of four million items", loadStrings, manyItems,
         QStringLiteral("threw: Nombre d'éléments incorrect")},
        {"bitmap list from a FIFO", loadBitmaps, fifo, opening(fifo, "pas un fichier ordinaire")},
        {"bitmap list of 2 GB", loadBitmaps, bigBitmaps,
         opening(bigBitmaps, "fichier trop grand (plus de 97 Mio)")},
        {"container header from a FIFO", readHeader, fifo, opening(fifo, "pas un fichier ordinaire")},
        {"container header of 2 GB", readHeader, bigStrings,
         opening(bigStrings, "fichier trop grand (plus de 292 Mio)")},
        {"container header of four million items", readHeader, manyItems,
         QStringLiteral("threw: Nombre d'éléments incorrect")},
        {"container item from a FIFO", loadItem, fifo, opening(fifo, "pas un fichier ordinaire")},
        {"container item from /dev/zero", loadItem, zero, opening(zero, "pas un fichier ordinaire")},
        {"bitmap file that is a FIFO", loadBitmapFile, bmpFifo, QStringLiteral("not loaded")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading runs in a child process with a 60-second ceiling, so a loader that hangs cannot
        // stall the test run.
        const ChildLoad r = LoadInChild([&] { return c.load(c.path); }, TestMs(60000));
        EXPECT_TRUE(r.ended) << "still loading at the ceiling";
        EXPECT_EQ(QString::fromUtf8(r.said), c.said);
        // Refused without reading it, or, within the file's bound, read once.
        const qint64 mostReadKb = c.path == manyItems ? QFileInfo(manyItems).size() / 1024 + 64 : 1024;
        EXPECT_LT(r.readKb, mostReadKb);
        EXPECT_LT(r.cpuMs, CpuBoundMs(2000)) << r.ms << " ms of wall time";
        // Peak memory growth must stay under 256 MB.
        EXPECT_LT(r.peakGrowthKb, 256 * 1024);
    }
}

// A string list and a wave of megabytes, then eight times as much: the
// thread's CPU time grows about eightfold, not more.
TEST(LoaderFiles, ValidFilesOfMegabytesLoadInLinearTime)
{
    HostileFiles files;
    const auto stringFile = [&](int lines, const QString& name) {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text.append(QStringLiteral("ligne numéro %1 du texte").arg(i));
        TCTLStringList list;
        for (int part = 0; part < 4; ++part) {
            // The lines are split into four items of a quarter each, and the odd-numbered items
            // are compressed.
            list.Item(list.AddItem())->SetItems(text.mid(part * lines / 4, lines / 4));
            list.Item(part)->SetCompressed(part % 2 == 1);
        }
        // An empty file is made in the temporary directory, and SaveToFile then writes over it.
        QString path = files.file(name, {});
        list.SaveToFile(path);
        return path;
    };
    const struct {
        const char* name;
        QString small;
        QString large;
        std::function<void(const QString&)> load;
    } cases[] = {
        {"string list", stringFile(40000, QStringLiteral("s.txt")),
         stringFile(320000, QStringLiteral("l.txt")),
         [](const QString& path) {
             TCTLStringList list;
             list.LoadFromFile(path);
             ASSERT_EQ(list.ItemCount(), 4);
         }},
        {"wave", files.file(QStringLiteral("s.wav"), wave(1 << 20)),
         files.file(QStringLiteral("l.wav"), wave(8 << 20)),
         [](const QString& path) {
             TCTLWave w;
             w.LoadFromFile(path);
             ASSERT_TRUE(w.HasData());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The large file must pass 4 MB, so the timing is not dominated by fixed costs.
        ASSERT_GT(QFileInfo(c.large).size(), 4 * 1000 * 1000);
        const auto timeOf = [&](const QString& path) {
            const qint64 from = ThreadCpuNs();
            c.load(path);
            // Rounding to at least 1 ms keeps a very fast small load from making the bound zero.
            return std::max<qint64>((ThreadCpuNs() - from) / 1'000'000, 1);
        };
        // The fastest of three small runs, to damp scheduling noise.
        const qint64 smallMs = std::min({timeOf(c.small), timeOf(c.small), timeOf(c.small)});
        qint64 largeMs = timeOf(c.large);
        // A large run over the bound gets one second try before it fails.
        if (largeMs >= 30 * smallMs + 200)
            largeMs = std::min(largeMs, timeOf(c.large));
        // Eight times the data must take less than 30 times the small time plus 200 ms.
        EXPECT_LT(largeMs, 30 * smallMs + 200) << smallMs << " ms, then " << largeMs << " ms";
    }
}
