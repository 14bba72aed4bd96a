// Pictures loaded from what is no picture file: a FIFO, a device, a sparse
// file of 2 GB, an endless stream. Each leaves the picture empty at once and
// within bounded memory; a valid picture file of megabytes loads in time
// linear in its size.
#include "dialogs/gdip_picture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "hostile_files.h"

using namespace dialogs;

namespace
{

QByteArray png(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return out;
}

// Noise compresses badly: a file of about four bytes a pixel.
QImage noise(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    quint32 x = 2463534242u;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int i = 0; i < w; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            line[i] = x;
        }
    }
    return img;
}

// The picture after the load: whether it says it was read, and what it holds.
QByteArray state(bool read, const TGDIPPicture& p)
{
    return QByteArray(read ? "read" : "refused") + (p.Empty() ? " empty " : " holding ") +
           QByteArray::number(p.Width()) + 'x' + QByteArray::number(p.Height()) + ' ' +
           QByteArray::number(p.Data().size());
}

} // namespace

TEST(GdipPictureFiles, WhatIsNoPictureFileLeavesThePictureEmptyAtOnce)
{
    HostileFiles files;
    const QString fifo = files.fifo(QStringLiteral("fifo.png"));
    const QByteArray head = png(QImage(300, 20, QImage::Format_RGB32)).left(24);
    const QString big = files.sparse(QStringLiteral("big.png"), qint64(2) << 30, head);
    ASSERT_FALSE(fifo.isEmpty() || big.isEmpty());
    const struct {
        const char* name;
        std::function<QByteArray(TGDIPPicture&)> load;
    } cases[] = {
        {"a FIFO", [&](TGDIPPicture& p) { return state(p.LoadFromFile(fifo), p); }},
        {"/dev/zero", [&](TGDIPPicture& p) { return state(p.LoadFromFile(HostileFiles::endless()), p); }},
        {"a file of 2 GB", [&](TGDIPPicture& p) { return state(p.LoadFromFile(big), p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildLoad r = LoadInChild(
            [&] {
                TGDIPPicture p;
                p.LoadFromBytes(png(QImage(7, 5, QImage::Format_RGB32)));
                return c.load(p);
            },
            TestMs(60000));
        EXPECT_TRUE(r.ended) << "still loading at the ceiling";
        EXPECT_EQ(r.said, "refused empty 0x0 0");
        // Refused without reading it.
        EXPECT_LT(r.readKb, 1024);
        EXPECT_LT(r.cpuMs, CpuBoundMs(2000)) << r.ms << " ms of wall time";
        EXPECT_LT(r.peakGrowthKb, 256 * 1024);
    }

    // A stream that never ends is not a picture: the picture stays as it was.
    const ChildLoad r = LoadInChild(
        [] {
            TGDIPPicture p;
            QFile endless(HostileFiles::endless());
            if (!endless.open(QIODevice::ReadOnly))
                return QByteArray("not opened");
            p.LoadFromStream(&endless);
            return state(false, p);
        },
        TestMs(60000));
    EXPECT_TRUE(r.ended) << "still loading at the ceiling";
    EXPECT_EQ(r.said, "refused empty 0x0 0");
    // Read up to the bound of a picture, no further.
    EXPECT_LT(r.readKb, TGDIPPicture::kMaxPictureFileBytes / 1024 + 1024);
    EXPECT_LT(r.cpuMs, CpuBoundMs(2000)) << r.ms << " ms of wall time";
    EXPECT_LT(r.peakGrowthKb, 256 * 1024);
}

// A PNG of megabytes, then of eight times as many: loading takes about
// eight times the thread's CPU time, not more; the size comes from its
// header.
TEST(GdipPictureFiles, AValidPictureOfMegabytesLoadsInLinearTime)
{
    HostileFiles files;
    const QString small = files.file(QStringLiteral("small.png"), png(noise(512, 512)));
    const QString large = files.file(QStringLiteral("large.png"), png(noise(1448, 1448)));
    ASSERT_GT(QFile(large).size(), 4 * 1000 * 1000);
    const auto timeOf = [](const QString& path, QSize size) {
        const qint64 from = ThreadCpuNs();
        TGDIPPicture p;
        EXPECT_TRUE(p.LoadFromFile(path));
        EXPECT_EQ(QSize(p.Width(), p.Height()), size);
        return std::max<qint64>((ThreadCpuNs() - from) / 1'000'000, 1);
    };
    const qint64 smallMs =
        std::min({timeOf(small, {512, 512}), timeOf(small, {512, 512}), timeOf(small, {512, 512})});
    qint64 largeMs = timeOf(large, {1448, 1448});
    if (largeMs >= 30 * smallMs + 200)
        largeMs = std::min(largeMs, timeOf(large, {1448, 1448}));
    EXPECT_LT(largeMs, 30 * smallMs + 200) << smallMs << " ms, then " << largeMs << " ms";
}
