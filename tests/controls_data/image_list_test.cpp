// Image list items: strips, masks, the file form and drawing.
#include "controls/ctl_draw.h"
#include "controls/ctl_image_list.h"
#include "platform/gdi_draw.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "le_bytes.h"

using namespace ctl;

namespace
{

// Three 16 x 16 images side by side: red, green and blue squares, each with a
// white border column on the left.
QImage threeImages()
{
    // Each image is 16 pixels wide, so three of them make a strip 48 wide. Every test below relies
    // on image i starting at x = i * 16.
    QImage strip(48, 16, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                strip.setPixel(i * 16 + x, y, x == 0 ? qRgb(255, 255, 255) : colours[i]);
    return strip;
}

// Transparent (white) on the left half of each image, where the image is black.
QImage leftHalfMask()
{
    QImage mask(48, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x)
            mask.setPixel(x, y, x % 16 < 8 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return mask;
}

// The three images with the half under the white part of the mask painted black. This is the form
// the masked tests pair with leftHalfMask.
QImage maskedStrip()
{
    QImage strip = threeImages();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x)
            if (x % 16 < 8)
                strip.setPixel(x, y, qRgb(0, 0, 0));
    return strip;
}

// Serialises one item through WriteItem into an in-memory buffer. The reader tests then patch
// those bytes field by field.
QByteArray itemBytes(const TCTLImageListItem& item)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    item.WriteItem(out);
    return out.data();
}

// Feeds the bytes back through ReadItem. Exceptions thrown by the reader reach the caller
// unchanged.
void readItem(TCTLImageListItem& item, const QByteArray& bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    item.ReadItem(in);
}

// A 20 x 20 target. A 16 x 16 image drawn at (2, 2) leaves a border of the fill colour on every
// side.
QImage canvas(QRgb fill)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

} // namespace

TEST(ImageList, AddingAStripOfThreeImages)
{
    TCTLImageListItem item;
    int changes = 0;
    // Counts every change notification, so the test can check how many fire for one call.
    item.OnChange = [&](QObject*) { ++changes; };
    item.AddStrip(threeImages());
    // One strip of three images fires exactly one change, not one per image.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(item.UsedWidth(), 48);
    ASSERT_EQ(item.ImageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Offsets are 0, 16 and 32, and each rectangle is a full-height column of the strip.
        EXPECT_EQ(item.Entries().at(i).Offset, i * 16);
        EXPECT_EQ(item.ImageRect(i), QRect(i * 16, 0, 16, 16));
    }
    EXPECT_EQ(item.ImageBitmap(2), threeImages().copy(32, 0, 16, 16));
    // PixelAt uses coordinates inside the chosen image and returns a GDI colour reference, not a
    // QRgb.
    EXPECT_EQ(item.PixelAt(1, QPoint(5, 5)), platform::gdi::RGB(0, 200, 0));
    // White is expected, the colour of each image's left column.
    EXPECT_EQ(item.TransparentColor(1), platform::gdi::clWhite);

    TCTLImageListItem more;
    more.AddImages(item);
    more.AddImages(item);
    // The three images are appended twice. The sixth image then sits at 5 * 16 = 80.
    EXPECT_EQ(more.ImageCount(), 6);
    EXPECT_EQ(more.Entries().at(5).Offset, 80);
    // Image 4 of the copy is image 1 of the second append.
    EXPECT_EQ(more.ImageBitmap(4), item.ImageBitmap(1));
}

TEST(ImageList, AppendingImagesOneAtATimeGrowsTheStripRarely)
{
    // 2048 appends of one image each (the whole strip of 32768 pixels, masked
    // too): the strips are reallocated, and their pixels copied, a number of
    // times that grows with the log of the images, not with each append.
    TCTLImageListItem item;
    // Masking is on before the appends, so the mask strip has to grow along with the image strip.
    item.SetMasked(true);
    QImage one(16, 16, QImage::Format_RGB32);
    QImage mask(16, 16, QImage::Format_RGB32);
    mask.fill(Qt::white);
    int reallocations = 0;
    qint64 pixelsAllocated = 0;
    const uchar* bits = nullptr;
    for (int i = 0; i < 2048; ++i) {
        one.fill(qRgb(i % 256, i / 256, 7));
        item.AddStrip(one, mask);
        // A change in the strip's bits pointer is taken as a reallocation. Between reallocations
        // the strip already had room for the new image.
        if (item.Strip().constBits() != bits) {
            bits = item.Strip().constBits();
            ++reallocations;
            // Adds up the area of every new strip, the pixels that had to be allocated.
            pixelsAllocated += qint64(item.Strip().width()) * item.Strip().height();
        }
    }
    EXPECT_EQ(item.ImageCount(), 2048);
    EXPECT_EQ(item.UsedWidth(), 32768);
    // 2048 is 2 to the 11th, so a strip that keeps doubling reallocates about 11 times. Sixteen
    // allows some slack.
    EXPECT_LE(reallocations, 16);
    // A geometric series sums to under twice its last term. Four times the final 32768 x 16 strip
    // leaves room for the rest.
    EXPECT_LE(pixelsAllocated, 4 * 32768 * 16);
    // Image 1000 was filled with (1000 % 256, 1000 / 256, 7), which is (232, 3, 7). This checks
    // that copying on growth kept old images in place.
    EXPECT_EQ(item.ImageBitmap(1000).pixel(3, 3), qRgb(1000 % 256, 1000 / 256, 7));
    // 2047 * 16 = 32752 is column 0 of the last image, which came from an all-white mask.
    EXPECT_EQ(item.MaskStrip().pixel(2047 * 16, 0), qRgb(255, 255, 255));

    // A strip with room to spare is written trimmed to its images.
    TCTLImageListItem three;
    for (int i = 0; i < 3; ++i)
        three.AddStrip(one);
    TCTLImageListItem back;
    readItem(back, itemBytes(three));
    EXPECT_EQ(back.ImageCount(), 3);
    // Only the 48 used columns are stored, so the reread strip is 48 wide whatever room the writer
    // had.
    EXPECT_EQ(back.Strip().width(), 48);
    EXPECT_EQ(back.ImageBitmap(2), three.ImageBitmap(2));
}

TEST(ImageList, SizeSettersClearOnlyOnARealChange)
{
    const struct {
        int width;
        int images;
        int widthAfter;
    } cases[] = {{16, 3, 16}, {0, 3, 16}, {-4, 3, 16}, {24, 0, 24}};
    for (const auto& c : cases) {
        TCTLImageListItem item;
        item.AddStrip(threeImages());
        item.SetWidth(c.width);
        EXPECT_EQ(item.ImageCount(), c.images) << c.width;
        EXPECT_EQ(item.Width(), c.widthAfter);
    }
    TCTLImageListItem item;
    item.AddStrip(threeImages());
    // A real height change clears the item completely, leaving no images and no used width.
    item.SetHeight(8);
    EXPECT_TRUE(item.IsEmptyItem());
    EXPECT_EQ(item.UsedWidth(), 0);
}

TEST(ImageList, ImagesOfAnotherSizeOrBeyondTheStripAreRefused)
{
    TCTLImageListItem item;
    TCTLImageListItem other;
    // Images 8 wide make 32 / 8 = 4 images, which cannot join an item of width 16.
    other.SetWidth(8);
    other.AddStrip(QImage(32, 16, QImage::Format_RGB32));
    try {
        item.AddImages(other);
        FAIL();
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Taille d'image incorrecte"));
    }
    // A strip one row short of the height of 16 is refused as well.
    EXPECT_THROW(item.AddStrip(QImage(48, 15, QImage::Format_RGB32)), EInvalidGraphicOperation);

    // 32768 pixels is the widest strip allowed. It holds exactly 2048 images, and the last starts
    // at 2047 * 16 = 32752.
    QImage wide(32768, 16, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    item.AddStrip(wide);
    EXPECT_EQ(item.ImageCount(), 2048);
    EXPECT_EQ(item.Entries().last().Offset, 32752);
    TCTLImageListItem one;
    one.AddStrip(threeImages().copy(0, 0, 16, 16));
    try {
        // A 2049th image would pass the 32768-pixel limit, so the whole addition is refused and
        // the count stays at 2048.
        item.AddImages(one);
        FAIL();
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Trop d'images"));
    }
    EXPECT_EQ(item.ImageCount(), 2048);
}

TEST(ImageList, ThreeImagesRoundTripThroughAContainerFile)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool masked;
        bool compressed;
        TCTLSavePixelFormat format;
    } cases[] = {
        {"plain", false, false, spfDefault},
        {"masked and compressed", true, true, spfDefault},
        {"24 bits", true, false, spf16bit},
        {"8 bits", false, true, spf8bit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCTLImageList list;
        // Both the list's default and the item's own flag are set to the case's value.
        list.SetDefaultCompressed(c.compressed);
        auto* item = list.Item(list.AddItem());
        item->SetDescription(QStringLiteral("icônes"));
        item->SetIdent(7);
        item->SetCompressed(c.compressed);
        item->SetPixelFormat(c.format);
        item->SetMasked(c.masked);
        item->AddStrip(c.masked ? maskedStrip() : threeImages(), c.masked ? leftHalfMask() : QImage());
        // The second item is saved with no images. It must come back as an item with an image
        // count of 0, not be dropped.
        list.AddItem(); // an empty item after it
        const QString name = dir.filePath(QStringLiteral("i.iml"));
        list.SaveToFile(name);

        TCTLImageList back;
        back.LoadFromFile(name);
        ASSERT_EQ(back.ItemCount(), 2);
        const TCTLImageListItem* read = back.Item(0);
        EXPECT_EQ(read->Description(), QStringLiteral("icônes"));
        EXPECT_EQ(read->Ident(), 7);
        EXPECT_EQ(read->PixelFormat(), c.format);
        EXPECT_EQ(read->Masked(), c.masked);
        EXPECT_EQ(back.ImageCount(0), 3);
        EXPECT_EQ(back.ImageCount(1), 0);
        EXPECT_EQ(read->UsedWidth(), 48);
        // The reread strip must match the saved one pixel for pixel in every case listed.
        EXPECT_EQ(read->Strip(), item->Strip());
        if (c.masked) {
            // The mask must come back exactly as given to AddStrip.
            EXPECT_EQ(read->MaskStrip(), leftHalfMask());
        }

        TCTLImageListItem single;
        // The item is read straight from the container file, without loading the whole list.
        ASSERT_TRUE(LoadContainerItem(name, ctImageList, nullptr, 0, single));
        EXPECT_EQ(single.Strip(), item->Strip());
    }
}

TEST(ImageList, OperationsCheckBothIndexes)
{
    TCTLImageList list;
    list.Item(list.AddItem())->AddStrip(threeImages());
    const struct {
        int list;
        int image;
    } bad[] = {{1, 0}, {-1, 0}, {0, 3}, {0, -1}};
    for (const auto& b : bad) {
        EXPECT_FALSE(list.IsValidIndex(b.list, b.image));
        // Each query on a bad pair answers white (0xFFFFFF) rather than throwing.
        EXPECT_EQ(list.TransparentColor(b.list, b.image), 0xFFFFFFu);
        EXPECT_EQ(list.PixelAt(QPoint(1, 1), b.list, b.image), 0xFFFFFFu);
        EXPECT_TRUE(list.ImageRect(b.list, b.image).isNull());
        QImage bitmap(1, 1, QImage::Format_RGB32);
        list.GetImageBitmap(b.list, b.image, &bitmap);
        // GetImageBitmap leaves the target bitmap at its 1 x 1 size.
        EXPECT_EQ(bitmap.size(), QSize(1, 1));
        QImage target = canvas(qRgb(9, 9, 9));
        {
            platform::gdi::Canvas c(target);
            list.Draw(c, 0, 0, b.list, b.image);
        }
        // Drawing a bad pair must leave every pixel of the canvas as it was.
        EXPECT_EQ(target, canvas(qRgb(9, 9, 9)));
    }
    // A missing list reports -1 images, which sets it apart from an empty one with 0.
    EXPECT_EQ(list.ImageCount(1), -1);
    EXPECT_EQ(list.ImageSize(1, 0), 0);
    // For a valid list, the second argument 0 or 1 gives 16 and 2 gives 0. A missing list gives 0.
    EXPECT_EQ(list.ImageSize(0, 0), 16);
    EXPECT_EQ(list.ImageSize(0, 1), 16);
    EXPECT_EQ(list.ImageSize(0, 2), 0);
    EXPECT_EQ(list.ImageCanvas(1), nullptr);
    // x = 16 is one past the 16-pixel image, so it falls back to white. x = 15 is its last red
    // column.
    EXPECT_EQ(list.PixelAt(QPoint(16, 0), 0, 0), 0xFFFFFFu);
    EXPECT_EQ(list.PixelAt(QPoint(15, 0), 0, 0), platform::gdi::RGB(200, 0, 0));
    EXPECT_TRUE(list.IsValidIndex(0, 2));
}

TEST(ImageList, ReaderRefusesHostileSizes)
{
    TCTLImageListItem item;
    item.AddStrip(threeImages());
    const QByteArray good = itemBytes(item);
    // Body after the one-byte header: height, width, alloc-by, masked, count.
    auto with = [&](int field, qint32 v) {
        QByteArray b = good;
        // The offset 1 skips the header byte, and each field is 4 bytes. Height is at 1 and width
        // at 5.
        b.replace(1 + 4 * field, 4, int32(v));
        return b;
    };
    auto withCount = [&](qint32 v) {
        QByteArray b = good;
        // The count follows height, width and alloc-by at 4 bytes each, plus the one-byte masked
        // flag: 4 + 4 + 4 + 1 = 13.
        b.replace(1 + 13, 4, int32(v));
        return b;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"height 0", with(0, 0)},
        {"negative height", with(0, -16)},
        {"width 0", with(1, 0)},
        {"negative width", with(1, -16)},
        {"strip beyond 32768 pixels", withCount(2049)},
        {"count overflowing with the width", withCount(0x10000001)},
        {"negative count", withCount(-1)},
        {"count not matching the strip", withCount(2)},
        {"height not matching the strip", with(0, 8)},
        {"strip cut", good.left(good.size() - 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCTLImageListItem target;
        EXPECT_THROW(readItem(target, c.bytes), ECTLDataError);
        // A refused read must leave the target empty, with nothing half-loaded.
        EXPECT_TRUE(target.IsEmptyItem());
    }
    TCTLImageListItem target;
    // The same bytes unpatched load all three images, so each failure above comes from its patch.
    readItem(target, good);
    EXPECT_EQ(target.ImageCount(), 3);
}

TEST(ImageList, MaskedDrawingKeepsTheBackgroundWhereTheMaskIsWhite)
{
    TCTLImageListItem item;
    item.SetMasked(true);
    // Image 1 is green on its right half and black under the white left half of the mask.
    item.AddStrip(maskedStrip(), leftHalfMask());
    const QRgb background = qRgb(10, 20, 30);
    const QRgb bk = qRgb(250, 250, 0);
    const QRgb blend = qRgb(0, 0, 0);
    const struct {
        const char* name;
        quint8 style;
        platform::gdi::ColorRef bkColor;
        platform::gdi::ColorRef blendColor;
        quint8 imageType;
        QRgb atLeft;     // pixel (2, 3) of the image, where the mask is white
        QRgb atRight;    // pixel (11, 3), where the image shows
        QRgb atRightOdd; // pixel (11, 4)
    } cases[] = {
        {"masked", 3, platform::gdi::clNone, platform::gdi::clNone, 0, background, qRgb(0, 200, 0),
         qRgb(0, 200, 0)},
        {"style 2 without background", 2, platform::gdi::clNone, platform::gdi::clNone, 0, background,
         qRgb(0, 200, 0), qRgb(0, 200, 0)},
        {"style 2 over a background", 2, platform::gdi::RGB(250, 250, 0), platform::gdi::clNone, 0, bk,
         qRgb(0, 200, 0), qRgb(0, 200, 0)},
        {"checkerboard dither", 1, platform::gdi::RGB(250, 250, 0), platform::gdi::RGB(0, 0, 0), 0, blend,
         qRgb(0, 200, 0), blend},
        {"grid dither", 0, platform::gdi::RGB(250, 250, 0), platform::gdi::RGB(0, 0, 0), 0, blend,
         qRgb(0, 200, 0), blend},
        {"the mask itself", 3, platform::gdi::clNone, platform::gdi::clNone, 1, qRgb(255, 255, 255),
         qRgb(0, 0, 0), qRgb(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        item.SetDrawingStyle(c.style);
        item.SetBkColor(c.bkColor);
        item.SetBlendColor(c.blendColor);
        item.SetImageType(c.imageType);
        QImage target = canvas(background);
        {
            platform::gdi::Canvas c(target);
            // Image 1 lands at (2, 2), so image pixel (2, 3) is target (4, 5) and (11, 3) is (13,
            // 5).
            item.DrawImage(c, 2, 2, 1);
            // The canvas must be back in source-over mode after drawing, even though drawing
            // through a mask needs other modes.
            EXPECT_EQ(c.painter().compositionMode(), QPainter::CompositionMode_SourceOver);
        }
        EXPECT_EQ(target.pixel(4, 5), c.atLeft);
        EXPECT_EQ(target.pixel(13, 5), c.atRight);
        EXPECT_EQ(target.pixel(13, 6), c.atRightOdd);
        // (1, 1) and (18, 18) lie just outside the 16 x 16 square at (2, 2), so nothing may be
        // drawn there.
        EXPECT_EQ(target.pixel(1, 1), background);
        EXPECT_EQ(target.pixel(18, 18), background);
    }

    TCTLImageListItem plain;
    plain.AddStrip(threeImages());
    QImage target = canvas(background);
    {
        platform::gdi::Canvas c(target);
        plain.DrawImage(c, 0, 0, 2);
    }
    // Without a mask, the image is copied exactly, white column included.
    EXPECT_EQ(target.copy(0, 0, 16, 16), threeImages().copy(32, 0, 16, 16));
}

TEST(ImageList, TurningTheMaskOnAndOff)
{
    TCTLImageListItem item;
    item.AddStrip(threeImages());
    item.SetMasked(true);
    // Turning the mask on for existing images builds a mask as large as the strip and marks each
    // entry.
    EXPECT_EQ(item.MaskStrip().size(), QSize(48, 16));
    for (const auto& e : item.Entries())
        EXPECT_EQ(e.Masked, 1);
    item.SetMasked(false);
    // Turning it off drops the mask strip but keeps all three images.
    EXPECT_TRUE(item.MaskStrip().isNull());
    EXPECT_EQ(item.ImageCount(), 3);
    EXPECT_EQ(item.Entries().at(2).Masked, 0);
}

TEST(ImageList, FramedAndStretchedDrawingGoThroughThePictureRoutines)
{
    using platform::gdi::Rect;
    const QRgb background = qRgb(10, 20, 30);
    const QRgb green = qRgb(0, 200, 0);
    const QRgb white = qRgb(255, 255, 255);
    TCTLImageList list;
    list.Item(list.AddItem())->AddStrip(threeImages());
    auto* masked = list.Item(list.AddItem());
    masked->SetMasked(true);
    masked->AddStrip(maskedStrip(), leftHalfMask());

    const struct {
        const char* name;
        int list;
        bool stretched;
        unsigned flags;
        QPoint probe;
        QRgb expected;
    } cases[] = {
        // Centred in 20 x 20: the image sits at (2, 2); its white left column
        // is its transparent colour.
        {"framed, transparent colour", 0, false, dpCenter | dpTransparent, QPoint(2, 9), background},
        {"framed, inside the image", 0, false, dpCenter | dpTransparent, QPoint(9, 9), green},
        {"framed, opaque", 0, false, dpCenter, QPoint(2, 9), white},
        {"framed, outside the image", 0, false, dpCenter, QPoint(1, 1), background},
        {"framed through the mask", 1, false, dpCenter, QPoint(5, 9), background},
        {"framed through the mask, shown half", 1, false, dpCenter, QPoint(13, 9), green},
        // Stretched to 20 x 20.
        {"stretched, left column", 0, true, dpStretch, QPoint(0, 5), white},
        {"stretched, right edge", 0, true, dpStretch, QPoint(19, 19), green},
        {"stretched through the mask", 1, true, dpStretch, QPoint(5, 5), background},
        {"stretched through the mask, shown half", 1, true, dpStretch, QPoint(15, 5), green},
        {"bad list index", 2, false, dpCenter, QPoint(9, 9), background},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage target = canvas(background);
        // Filled with -1 so the test can see DrawFramed write the rectangle, including the empty
        // one for a bad list.
        Rect out{-1, -1, -1, -1};
        {
            platform::gdi::Canvas p(target);
            if (c.stretched)
                list.DrawStretched(p, Rect{0, 0, 20, 20}, c.flags, 0, platform::gdi::clNone, c.list, 1);
            else
                list.DrawFramed(p, Rect{0, 0, 20, 20}, c.flags, c.list, 1, &out);
        }
        EXPECT_EQ(target.pixel(c.probe), c.expected);
        if (!c.stretched) {
            // Centring 16 in 20 puts the image at (20 - 16) / 2 = 2, ending at 18. A bad list
            // index yields an empty rectangle.
            EXPECT_EQ(out, c.list < 2 ? (Rect{2, 2, 18, 18}) : Rect{});
        }
    }
}

namespace
{

// An image-list stream (no offsets) of n items, each one 1-bit strip of
// width x height declared as width / count images of `declared` wide.
// A black 1-bit BMP file, written straight (no pixel loop).
QByteArray blackMonoBmp(int width, int height)
{
    // Each BMP row is padded to a multiple of 32 bits. Width 16 needs 4 bytes, and width 32768
    // needs 4096.
    const qint32 row = ((width + 31) / 32) * 4;
    const qint32 pixels = row * height;
    QByteArray bmp("BM");
    // The 62 bytes before the pixels are a 14-byte file header, a 40-byte info header and a
    // two-entry palette of 8 bytes.
    bmp += int32(62 + pixels) + int32(0) + int32(62);
    bmp += int32(40) + int32(width) + int32(height);
    bmp += QByteArray("\x01\x00\x01\x00", 4) + int32(0) + int32(pixels) + QByteArray(16, '\0');
    bmp += QByteArray("\0\0\0\0\xff\xff\xff\0", 8);
    // Every pixel byte is zero, so every pixel takes the first palette entry.
    bmp += QByteArray(pixels, '\0');
    return bmp;
}

QByteArray bigImageListStream(int n, int width, int height, int declared)
{
    const QByteArray bmp = blackMonoBmp(width, height);
    QByteArray item;
    item += char(0x10); // header: mono pixel format, uncompressed
    // The fields are height, image width, an alloc-by of 4, a zero masked byte and the image
    // count. For example, 32768 / 64 gives 512 images of 64 x 128.
    item += int32(height) + int32(declared) + int32(4) + char(0) + int32(width / declared);
    // The bitmap is preceded by its length in bytes.
    item += int32(static_cast<qint32>(bmp.size())) + bmp;
    // The stream starts with the item count, followed directly by the items.
    QByteArray out = int32(n);
    for (int i = 0; i < n; ++i)
        out += item;
    return out;
}

QString loadError(TCTLImageList& list, const QByteArray& bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    try {
        // A data error becomes its message. A load that succeeds returns an empty string.
        list.LoadFromStream(in, false);
    } catch (const ECTLDataError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(ImageList, OneFileDecodesABoundedNumberOfPixels)
{
    // 32768 x 128 pixels an item, 1 bit each: half a megabyte in the file,
    // 16 MB once decoded.
    const qint64 perItem = 32768 * 128;
    // How many such items fit in one file's decoding bound, kMaxDecodedPixels.
    const int fit = static_cast<int>(kMaxDecodedPixels / perItem);
    TCTLImageList list;
    const QByteArray within = bigImageListStream(fit, 32768, 128, 64);
    // Each item is over half a megabyte, so this also proves that fit is at least four.
    ASSERT_GT(within.size(), 2 * 1000 * 1000);
    EXPECT_EQ(loadError(list, within), QString());
    EXPECT_EQ(list.ItemCount(), fit);

    // One more item: refused as a whole, nothing of it kept.
    EXPECT_EQ(loadError(list, bigImageListStream(fit + 1, 32768, 128, 64)), "Image trop grande");
    // The refused load leaves the list empty, without even the items that fitted.
    EXPECT_EQ(list.ItemCount(), 0);
}

TEST(ImageList, BitmapOfAnotherSizeIsRefusedBeforeDecoding)
{
    // The item says 16 x 16, the bitmap's header many times more than one
    // file may decode: the size check speaks first.
    TCTLImageList list;
    // This item declares 16384 x 4096 itself, so the size bound refuses it.
    EXPECT_EQ(loadError(list, bigImageListStream(1, 16384, 4096, 16384)), "Image trop grande");
    // After the item count: the header byte, then the height.
    const QByteArray lying = bigImageListStream(1, 16384, 4096, 16).replace(4 + 1, 4, int32(16));
    // The size mismatch is reported instead of the decoding bound.
    EXPECT_EQ(loadError(list, lying), "Taille d'image incorrecte");
    EXPECT_EQ(list.ItemCount(), 0);
}
