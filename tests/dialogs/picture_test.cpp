/*
 * Tests TGDIPPicture, its container and markup drawing of pictures by loading encoded images
 * through files, streams, bytes and assignment, then reading back the size, the bytes, the decoded
 * image and the change callbacks. Images are either built in memory and encoded by Qt, or written
 * by hand as bitmap headers that declare more pixels than they carry, which lets the tests check
 * decoding cost and the bound on declared sizes. Drawing goes through TGPGraphics on a QPainter
 * over a QImage, and the pixels are then inspected to check transparency keying and its caching.
 */
#include "dialogs/gdip_layer.h"
#include "dialogs/gdip_picture.h"
#include "dialogs/gdip_picture_container.h"
#include "dialogs/markup.h"
#include "test_time.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "alloc_probe.h"

using namespace dialogs;

namespace
{

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Tallies of the picture's OnChange and OnClear callbacks, so a test can check how many
// notifications one call fires.
struct Counts {
    int change = 0;
    int clear = 0;
};

void watch(TGDIPPicture& p, Counts& c)
{
    // Both lambdas capture the Counts by reference, so it must stay alive for as long as the
    // picture can still fire them.
    p.OnChange = [&c] { ++c.change; };
    p.OnClear = [&c] { ++c.clear; };
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    QString path = dir.filePath(name);
    // The QFile is closed when it goes out of scope on return, so the bytes are on disk before the
    // caller loads the path.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
}

} // namespace

TEST(GdipPicture, LoadFromFileTakesTheSizeFromTheHeaderByExtension)
{
    QTemporaryDir dir;
    // A PNG header alone: the size comes without decoding anything.
    const QByteArray header = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x2c\0\0\0\x14", 24);
    TGDIPPicture pic;
    Counts c;
    watch(pic, c);
    ASSERT_TRUE(pic.LoadFromFile(writeFile(dir, "head.png", header)));
    EXPECT_FALSE(pic.Empty());
    EXPECT_EQ(QSize(pic.Width(), pic.Height()), QSize(300, 20));
    // One load from a file fires OnClear once and OnChange once, and Data keeps the file's bytes
    // unchanged.
    EXPECT_EQ(c.change, 1);
    EXPECT_EQ(c.clear, 1);
    EXPECT_EQ(pic.Data(), header);

    // Another extension: not empty, 0 by 0 until the size is read from the image.
    const QByteArray realPng = encoded(solid(7, 5, Qt::red), "PNG");
    TGDIPPicture other;
    ASSERT_TRUE(other.LoadFromFile(writeFile(dir, "picture.dat", realPng)));
    EXPECT_FALSE(other.Empty());
    // With an extension other than png, the size stays unread until LoadSize, while ImageFormat is
    // taken from the content.
    EXPECT_EQ(QSize(other.Width(), other.Height()), QSize(0, 0));
    other.LoadSize();
    EXPECT_EQ(QSize(other.Width(), other.Height()), QSize(7, 5));
    EXPECT_EQ(other.ImageFormat(), TImageFormat::Png);

    // A file that cannot be read leaves the picture empty.
    TGDIPPicture missing;
    EXPECT_FALSE(missing.LoadFromFile(dir.filePath("none.png")));
    EXPECT_TRUE(missing.Empty());
}

TEST(GdipPicture, StreamsBytesAndAssignment)
{
    const QByteArray bmp = encoded(solid(4, 3, Qt::blue), "BMP");
    TGDIPPicture pic;
    Counts c;
    watch(pic, c);

    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    // Neither an empty stream nor a null stream changes the picture, so no OnChange is counted.
    pic.LoadFromStream(&empty);
    pic.LoadFromStream(nullptr);
    EXPECT_TRUE(pic.Empty());
    EXPECT_EQ(c.change, 0);

    QBuffer in;
    in.setData(bmp);
    in.open(QIODevice::ReadOnly);
    pic.LoadFromStream(&in);
    EXPECT_FALSE(pic.Empty());
    EXPECT_EQ(QSize(pic.Width(), pic.Height()), QSize(4, 3));
    EXPECT_EQ(c.change, 1);

    QByteArray saved;
    QBuffer out(&saved);
    out.open(QIODevice::WriteOnly);
    pic.SaveToStream(&out);
    EXPECT_EQ(saved, bmp);
    EXPECT_EQ(pic.WriteData(), bmp);

    TGDIPPicture fromLayout;
    Counts quiet;
    watch(fromLayout, quiet);
    // ReadData is the load path that fires no OnChange, as the separate quiet Counts shows.
    fromLayout.ReadData(bmp);
    EXPECT_EQ(QSize(fromLayout.Width(), fromLayout.Height()), QSize(4, 3));
    EXPECT_EQ(quiet.change, 0);

    TGDIPPicture copy;
    copy.Assign(&pic);
    EXPECT_FALSE(copy.Empty());
    EXPECT_EQ(copy.Data(), bmp);
    EXPECT_EQ(copy.Width(), 4);

    // Assigning null clears the picture: this makes the first OnClear and the second OnChange, the
    // first having come from the stream load.
    pic.Assign(nullptr);
    EXPECT_TRUE(pic.Empty());
    EXPECT_EQ(QSize(pic.Width(), pic.Height()), QSize(0, 0));
    EXPECT_EQ(c.clear, 1);
    EXPECT_EQ(c.change, 2);
}

TEST(GdipPicture, AssignedImageKeepsItsTransparency)
{
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    img.setPixel(1, 1, qRgba(10, 20, 30, 255));
    TGDIPPicture pic;
    pic.AssignImage(img);
    EXPECT_EQ(QSize(pic.Width(), pic.Height()), QSize(3, 2));
    // The image is converted back to ARGB32 so that alpha can be read whatever format the picture
    // decoded to.
    const QImage back = pic.Image().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
    EXPECT_EQ(back.pixel(1, 1), qRgba(10, 20, 30, 255));
}

TEST(GdipPicture, TransparentBitmapKeysOutItsColour)
{
    QImage img = solid(4, 4, Qt::white);
    img.setPixel(1, 1, qRgb(0, 0, 255));
    struct Case {
        const char* name;
        TTransparentMode mode;
        bool transparent;
        QRgb atKeyed; // what (0, 0) shows afterwards
    };
    const QRgb background = qRgb(0, 255, 0);
    // The fixed case leaves TransparentColor at its default and still expects white to be keyed
    // out, so it relies on that default.
    for (const Case& c : {Case{"fixed white", TTransparentMode::Fixed, true, background},
                          Case{"automatic: lower-left pixel", TTransparentMode::Auto, true, background},
                          Case{"not transparent", TTransparentMode::Fixed, false, qRgb(255, 255, 255)}}) {
        SCOPED_TRACE(c.name);
        TGDIPPicture pic;
        pic.LoadFromBytes(encoded(img, "BMP"));
        pic.Transparent = c.transparent;
        pic.TransparentMode = c.mode;
        QImage canvas = solid(6, 6, QColor::fromRgb(background));
        {
            QPainter p(&canvas);
            TGPGraphics g(p);
            // The 4x4 image lands at offset (1, 1): image pixel (0, 0) shows at canvas (1, 1), the
            // blue pixel at canvas (2, 2), and canvas (0, 0) lies outside the picture and keeps
            // the background.
            pic.DrawOnGraphics(g, QRectF(1, 1, 4, 4));
        }
        EXPECT_EQ(canvas.pixel(1, 1) & 0xFFFFFF, c.atKeyed & 0xFFFFFF);
        EXPECT_EQ(canvas.pixel(2, 2) & 0xFFFFFF, 0x0000FFu); // the kept pixel
        EXPECT_EQ(canvas.pixel(0, 0) & 0xFFFFFF, background & 0xFFFFFF);
    }
}

TEST(PictureContainer, FindsByNameFoldingOnlyAsciiLetters)
{
    TGDIPPictureContainer box;
    EXPECT_EQ(box.Version(), QStringLiteral("1.0.0.0"));
    auto add = [&](const char* name, int tag) -> TPictureItem& {
        TPictureItem& item = box.Items().Add();
        item.Name = QString::fromUtf8(name);
        item.Tag = tag;
        return item;
    };
    TPictureItem& logo = add("Logo", 1);
    // "LOGO" equals "Logo" once ASCII is folded; the lookups expect the earlier item, so the first
    // match in order wins.
    TPictureItem& logoAgain = add("LOGO", 2);
    TPictureItem& blank = add("", 3);
    TPictureItem& accent = add("été", 4);

    struct Case {
        const char* name;
        TPictureItem* want;
    };
    // "ÉTÉ" misses "été" because only ASCII letters fold, while "éTé" matches since only the T
    // differs in case; "" finds the item whose name is empty.
    const Case cases[] = {
        {"logo", &logo},  {"LoGo", &logo},    {"", &blank},      {"ÉTÉ", nullptr},
        {"éTé", &accent}, {"logos", nullptr}, {"lógo", nullptr},
    };
    for (const Case& c : cases) {
        TGDIPPicture* found = box.FindPicture(QString::fromUtf8(c.name));
        // Addresses are compared, so FindPicture must return the item's own picture rather than a
        // copy.
        EXPECT_EQ(found, c.want ? &c.want->Picture() : nullptr) << c.name;
    }
    (void)logoAgain;

    TGDIPPictureContainer none;
    none.Items().Add().Name = QStringLiteral("x");
    // This container has no item with an empty name, so a null name finds nothing.
    EXPECT_EQ(none.FindPicture(QString()), nullptr);
}

TEST(PictureContainer, ItemAssignCopiesNameTagAndPicture)
{
    TPictureItem a, b;
    a.Name = QStringLiteral("n");
    a.Tag = 7;
    a.Picture().LoadFromBytes(encoded(solid(2, 2, Qt::red), "PNG"));
    b.Assign(a);
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.Tag, 7);
    // Equal Data and Width show that the picture's bytes and size were copied along with the name
    // and tag.
    EXPECT_EQ(b.Picture().Data(), a.Picture().Data());
    EXPECT_EQ(b.Picture().Width(), 2);
}

namespace
{

// A bitmap file whose header declares `width` by `height` pixels of 24 bits,
// with only `pixelBytes` bytes of pixels after it.
QByteArray declaredBitmap(qint32 width, qint32 height, int pixelBytes)
{
    // 54 bytes are the 14-byte bitmap file header plus the 40-byte info header; the pixel bytes
    // follow as zeros. For example, 16 pixel bytes give 70 bytes in all.
    QByteArray b(54 + pixelBytes, '\0');
    auto* d = reinterpret_cast<uchar*>(b.data());
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(static_cast<quint32>(b.size()), d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(width, d + 18);
    qToLittleEndian<qint32>(height, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    return b;
}

} // namespace

TEST(GdipPicture, DecodesOnceUntilItsBytesChange)
{
    TGDIPPicture p;
    p.LoadFromBytes(encoded(solid(30, 20, Qt::red), "PNG"));
    const qint64 first = p.Image().cacheKey();
    // An unchanged cacheKey means the bytes were decoded once and the same QImage is returned
    // again.
    EXPECT_EQ(p.Image().cacheKey(), first);
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&target);
        TGPGraphics g(painter);
        p.DrawOnGraphics(g, QRectF(0, 0, 30, 20));
    }
    // Drawing reuses the cached decode instead of decoding again.
    EXPECT_EQ(p.Image().cacheKey(), first);
    // New bytes must drop the cached image: the size and the pixel read next come from the blue
    // 5x6 picture.
    p.LoadFromBytes(encoded(solid(5, 6, Qt::blue), "PNG"));
    EXPECT_EQ(p.Image().size(), QSize(5, 6));
    EXPECT_EQ(p.Image().pixel(0, 0), qRgb(0, 0, 255));
    TGDIPPicture copy;
    copy.Assign(&p);
    EXPECT_EQ(copy.Image().size(), QSize(5, 6));
}

TEST(GdipPicture, DeclaredSizesBeyondTheBoundAreNotDecoded)
{
    const QByteArray hostile = declaredBitmap(3, 3'289'090, 16);
    ASSERT_EQ(hostile.size(), 70);
    TGDIPPicture p;
    QElapsedTimer timer;
    timer.start();
    p.LoadFromBytes(hostile);
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        TGPGraphics g(painter);
        // Each of the drawing paths is run, repeatedly, so that none of them may try the decode
        // that the load refused.
        for (int i = 0; i < 3; ++i)
            p.DrawOnGraphics(g, QRectF(0, 0, 40, 40));
        p.Draw(painter, QRect(0, 0, 40, 40));
    }
    EXPECT_LT(timer.elapsed(), TestMs(5000)); // a hang, not a measurement
    // The refused picture has a null image and width 0, and the target stays fully transparent at
    // (5, 5).
    EXPECT_TRUE(p.Image().isNull());
    EXPECT_EQ(p.Width(), 0);
    EXPECT_EQ(target.pixel(5, 5), 0u);
    // Within the bound a short file still decodes to its declared size.
    p.LoadFromBytes(declaredBitmap(4, 4, 48));
    EXPECT_EQ(p.Image().size(), QSize(4, 4));
}

TEST(GdipPicture, TransparentBitmapIsKeyedOncePerContentAndKey)
{
    // 200 references to a 70-byte BMP declaring 2048 x 2048, painted keyed
    // on its colour: the keyed image (16 MB) is made once, not per drawing.
    TGDIPPictureContainer container;
    TPictureItem& item = container.Items().Add();
    item.Name = QStringLiteral("p");
    TGDIPPicture& pic = item.Picture();
    pic.LoadFromBytes(declaredBitmap(2048, 2048, 16));
    // The header declares 2048 x 2048 while only 16 pixel bytes follow, and the decode still takes
    // the declared size.
    ASSERT_EQ(pic.Image().size(), QSize(2048, 2048));
    pic.Transparent = true;
    MarkupParams params;
    params.Text = QString(QStringLiteral("<IMG SRC=\"p\">")).repeated(200);
    params.Rect = QRect(0, 0, 0, 300);
    params.PictureContainer = &container;
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::green);
    QElapsedTimer timer;
    timer.start();
    const qint64 allocated = BytesAllocatedDuring([&] {
        // Two passes: the second must reuse the keyed image made in the first.
        for (int pass = 0; pass < 2; ++pass) {
            QPainter painter(&target);
            TGPGraphics g(painter);
            (void)MarkupDraw(g, params);
            pic.Draw(painter, QRect(0, 0, 10, 10));
        }
    });
    if (CanCountAllocations()) {
        // A keyed 2048 x 2048 image is 16 MB, and 200 of them would be about 3.2 GB; the 64 MB
        // ceiling allows only a few. It is checked only where allocations can be counted.
        EXPECT_LT(allocated, 64LL * 1024 * 1024);
    }
    EXPECT_LT(timer.elapsed(), 120000); // a ceiling against a hang only

    // Another key makes the keyed image again, with the new key.
    QImage img = solid(4, 4, Qt::white);
    img.setPixel(1, 1, qRgb(0, 0, 255));
    TGDIPPicture small;
    small.LoadFromBytes(encoded(img, "BMP"));
    small.Transparent = true;
    QImage canvas = solid(4, 4, Qt::green);
    const auto draw = [&] {
        QPainter painter(&canvas);
        TGPGraphics g(painter);
        small.DrawOnGraphics(g, QRectF(0, 0, 4, 4));
    };
    draw(); // keyed on white, the lower-left pixel
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(0, 0, 255));
    small.TransparentMode = TTransparentMode::Fixed;
    small.TransparentColor = 0xFF0000; // blue
    canvas.fill(Qt::green);
    draw();
    // After the key changes to blue, white shows again at (0, 0) and the blue pixel at (1, 1)
    // shows the green canvas, so the cached keyed image was made again with the new key.
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(0, 255, 0));
}
