// String, wave and bitmap lists through container files, single items, and
// the global container.
#include "controls/ctl_global_container.h"
#include "controls/ctl_lists.h"

#include "controls/ctl_block_codec.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include <gtest/gtest.h>

#include "full_disk.h"
#include "le_bytes.h"
#include "process_probes.h"

using namespace ctl;

namespace
{

QByteArray wave(int samples, char fill)
{
    // The header for that many sample bytes comes first and the fill bytes follow, making a whole
    // WAVE file.
    return WaveHeader(samples) + QByteArray(samples, fill);
}

// Every pixel depends on x, y and seed, so an exact QImage comparison after a round trip catches
// any shifted or changed pixel.
QImage pattern(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 31 + seed) % 256, (y * 17 + seed) % 256, (x ^ y) * 8 % 256));
    return img;
}

struct Files {
    QTemporaryDir dir;
    // The temporary folder lives as long as the Files object, and its files are removed with it.
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

// Saves one list to file, loads it into another and checks the count and each item's description,
// ident and compressed flag; callers check the contents.
template <typename List> void roundTrip(const List& from, List& to, const QString& file)
{
    from.SaveToFile(file);
    to.LoadFromFile(file);
    ASSERT_EQ(to.ItemCount(), from.ItemCount());
    for (int i = 0; i < from.ItemCount(); ++i) {
        EXPECT_EQ(to.ItemAt(i)->Description(), from.ItemAt(i)->Description());
        EXPECT_EQ(to.ItemAt(i)->Ident(), from.ItemAt(i)->Ident());
        EXPECT_EQ(to.ItemAt(i)->Compressed(), from.ItemAt(i)->Compressed());
    }
}

// A compressed entry of `blocks` blocks, each decoding to 32760 bytes `c`.
QByteArray repeatedBlocks(char c, int blocks)
{
    // 32760 equal bytes compress to a short block, so many copies of it give a huge decoded size
    // from few stored bytes.
    const QByteArray block = CompressBlock(QByteArray(32760, c));
    // The leading int32 is the total of all blocks with their 4-byte sizes, the same layout the
    // codec's streams use.
    QByteArray entry = int32(static_cast<qint32>(blocks * (4 + block.size())));
    entry.reserve(entry.size() + qsizetype(blocks) * (4 + block.size()));
    for (int i = 0; i < blocks; ++i)
        entry += int32(static_cast<qint32>(block.size())) + block;
    return entry;
}

// A string-list stream (no offsets) of items with data: each entry is
// written as it comes, compressed when the flag says so.
QByteArray stringListStream(const QList<std::pair<bool, QByteArray>>& entries)
{
    // The stream starts with the item count; each item then has one flag byte, the data bit plus
    // bit 0 for compressed, followed by its entry.
    QByteArray s = int32(static_cast<qint32>(entries.size()));
    for (const auto& [compressed, entry] : entries)
        s += char(TCTLListItem::kDataBit | (compressed ? 1 : 0)) + entry;
    return s;
}

} // namespace

TEST(Lists, StringListRoundTripsThroughAContainerFile)
{
    Files f;
    TCTLStringList list;
    // The three items hold two lines, no lines, and a 300-character line plus a non-ASCII one;
    // item 1 also gets no description.
    const QList<QStringList> texts = {{"un", "deux"}, {}, {QString(300, QLatin1Char('z')), "é"}};
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = list.Item(list.AddItem());
        item->SetItems(texts[i]);
        item->SetDescription(i == 1 ? QString() : QStringLiteral("texte %1").arg(i));
        item->SetIdent(static_cast<quint16>(i * 1000));
        // Only item 2 is stored compressed, so both storage forms are read back.
        item->SetCompressed(i == 2);
    }
    TCTLStringList back;
    roundTrip(list, back, f.path("t.txt"));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(back.Item(i)->Items(), texts[i]);
}

TEST(Lists, WaveListKeepsItemsAfterAnEmptyWave)
{
    Files f;
    TCTLWaveList list;
    const QByteArray sounds[] = {wave(40, 'a'), QByteArray(), wave(3000, 'c')};
    for (int i = 0; i < 3; ++i) {
        auto* item = list.Item(list.AddItem());
        // Item 1 gets no wave data and must load back as empty without shifting the items after
        // it.
        if (!sounds[i].isEmpty())
            item->Wave()->SetWaveData(sounds[i]);
        item->SetIdent(static_cast<quint16>(i + 1));
        item->SetCompressed(i == 2);
    }
    TCTLWaveList back;
    roundTrip(list, back, f.path("w.wav"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back.Item(i)->Wave()->Data(), sounds[i]);
    EXPECT_TRUE(back.Item(1)->IsEmptyItem());
    EXPECT_EQ(back.Item(2)->Wave()->Header().SampleRate, 8000u);
}

TEST(Lists, BitmapListRoundTripsEveryPixelFormat)
{
    Files f;
    TCTLBitmapList list;
    // Each item gets its own pixel format and every second one is compressed; a sixth item is then
    // added empty.
    const TCTLSavePixelFormat formats[] = {spfDefault, spfMono, spf4bit, spf8bit, spf16bit};
    for (int i = 0; i < 5; ++i) {
        auto* item = list.Item(list.AddItem());
        item->SetBitmap(pattern(10 + i, 6, i * 50));
        item->SetPixelFormat(formats[i]);
        item->SetCompressed(i % 2 == 1);
    }
    list.AddItem(); // an empty one
    TCTLBitmapList back;
    roundTrip(list, back, f.path("b.bmp"));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.Item(i)->PixelFormat(), formats[i]);
        EXPECT_EQ(back.Item(i)->LoadedBitmap().size(), QSize(10 + i, 6));
    }
    // Only items 0 and 4 are compared pixel for pixel; the others are checked by size only.
    EXPECT_EQ(back.Item(0)->LoadedBitmap().convertToFormat(QImage::Format_RGB32), pattern(10, 6, 0));
    EXPECT_EQ(back.Item(4)->LoadedBitmap().convertToFormat(QImage::Format_RGB32), pattern(14, 6, 200));
    EXPECT_TRUE(back.Item(5)->IsEmptyItem());
    // ImageCount is 0 for the empty item and 1 for an item with a bitmap.
    EXPECT_EQ(back.ImageCount(5), 0);
    EXPECT_EQ(back.ImageCount(0), 1);
    // For item 1's 11 by 6 bitmap, ImageSize gives the width for 0, the height for 1 and 0 for 2.
    EXPECT_EQ(back.ImageSize(1, 0), 11);
    EXPECT_EQ(back.ImageSize(1, 1), 6);
    EXPECT_EQ(back.ImageSize(1, 2), 0);
    // Index 9 is past the list's six items, and TransparentColor and PixelAt are expected to give
    // 0xFFFFFF there.
    EXPECT_EQ(back.TransparentColor(9, 0), 0xFFFFFFu);
    EXPECT_EQ(back.PixelAt(QPoint(0, 0), 9, 0), 0xFFFFFFu);
}

TEST(Lists, AFileOfAnotherTypeIsRefusedWithItsName)
{
    Files f;
    TCTLStringList strings;
    strings.Item(strings.AddItem())->SetItems({"x"});
    const QString name = f.path("s.txt");
    strings.SaveToFile(name);
    TCTLWaveList waves;
    waves.AddItem();
    try {
        waves.LoadFromFile(name);
        FAIL() << "loaded a string list as waves";
    } catch (const ECTLFileError& e) {
        // LoadFromFile's message has a space before the name, while LoadContainerItem's below has
        // a colon and a space, so the two are checked apart.
        EXPECT_EQ(e.Message(), QStringLiteral("Impossible d'ouvrir le fichier ") + name);
    }
    TCTLWaveListItem item;
    try {
        (void)LoadContainerItem(name, ctWaveList, nullptr, 0, item);
        FAIL() << "read an item of another type";
    } catch (const ECTLFileError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Impossible d'ouvrir le fichier: ") + name);
    }
}

TEST(Lists, SingleItemsAreReadWithOrWithoutAnOffsetList)
{
    Files f;
    TCTLStringList list;
    for (int i = 0; i < 4; ++i)
        list.Item(list.AddItem())->SetItems({QStringLiteral("ligne %1").arg(i)});
    list.Item(2)->SetCompressed(true);
    const QString name = f.path("l.txt");
    list.SaveToFile(name);

    QList<qint32> offsets;
    qint32 count = 0;
    // ReadContainerHeader returns the container type and fills in both the offset list and the
    // item count.
    ASSERT_EQ(ReadContainerHeader(name, &offsets, count), ctStringList);
    ASSERT_EQ(count, 4);
    // Reading from last to first means each read must find its item alone, not continue from where
    // the previous read stopped.
    for (int i = 3; i >= 0; --i) {
        for (const QList<qint32>* given :
             {static_cast<const QList<qint32>*>(nullptr), static_cast<const QList<qint32>*>(&offsets)}) {
            TCTLStringListItem item;
            ASSERT_TRUE(LoadContainerItem(name, ctStringList, given, i, item));
            EXPECT_EQ(item.Items(), QStringList({QStringLiteral("ligne %1").arg(i)}));
        }
    }
    TCTLStringListItem item;
    // Index 4, equal to the count, and index -1 both return false instead of throwing.
    EXPECT_FALSE(LoadContainerItem(name, ctStringList, nullptr, 4, item));
    EXPECT_FALSE(LoadContainerItem(name, ctStringList, &offsets, -1, item));
}

TEST(Lists, EmptyItemsWriteTheirHeaderOnly)
{
    const struct {
        bool compressed;
        QString description;
        quint16 ident;
        QByteArray header;
    } cases[] = {
        {false, {}, 0, QByteArray(1, '\0')},
        {true, {}, 0, QByteArray(1, '\1')},
        {false, QStringLiteral("ab"), 0,
         QByteArray("\x02\x02"
                    "ab")},
        {false, {}, 0x1234, QByteArray("\x04") + int32(0x1234)},
    };
    // Each case sets one header field on an item without data and expects only its header bytes,
    // with nothing after them.
    for (const auto& c : cases) {
        TCTLStringListItem item;
        item.SetCompressed(c.compressed);
        item.SetDescription(c.description);
        item.SetIdent(c.ident);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        item.WriteItem(out);
        EXPECT_EQ(out.data().toHex(), c.header.toHex());
        // An empty item never has the data bit; an item with one line and no other fields has
        // exactly that bit.
        EXPECT_EQ(item.HeaderFlags() & TCTLListItem::kDataBit, 0);
    }
    TCTLStringListItem full;
    full.SetItems({"x"});
    EXPECT_EQ(full.HeaderFlags(), TCTLListItem::kDataBit);
}

TEST(Lists, DamagedContainerContentFailsAndLeavesTheListEmpty)
{
    TCTLStringList source;
    for (int i = 0; i < 3; ++i)
        source.Item(source.AddItem())->SetItems({"abc", "def"});
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    // Passing true writes item offsets after the count, so the lyingEntry position below is 4 * 4
    // + 1: the count and three offsets, 16 bytes, then the first item's flag byte.
    source.SaveToStream(saved, true);
    const QByteArray good = saved.data();

    QByteArray lyingCount = good;
    lyingCount.replace(0, 4, int32(1000));
    QByteArray lyingEntry = good;
    lyingEntry.replace(4 * 4 + 1, 4, int32(0x7FFFFFFF)); // first item's text size
    // The damaged forms are the last three bytes cut off, a count of 1000, a text size of
    // 0x7FFFFFFF, and a stream that is only a count of -2.
    const QByteArray cases[] = {good.left(good.size() - 3), lyingCount, lyingEntry, int32(-2)};
    for (const QByteArray& bytes : cases) {
        TCTLStringList list;
        list.AddItem();
        int changes = 0;
        list.OnChange = [&](QObject*) { ++changes; };
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        // The list held one item before the load; a failed load must still empty it and call
        // OnChange exactly once.
        EXPECT_THROW(list.LoadFromStream(in, true), ECTLDataError);
        EXPECT_EQ(list.ItemCount(), 0);
        EXPECT_EQ(changes, 1);
    }
    QBuffer in;
    in.setData(good);
    in.open(QIODevice::ReadOnly);
    TCTLStringList list;
    list.LoadFromStream(in, true);
    EXPECT_EQ(list.ItemCount(), 3);
}

TEST(Lists, HostileStringListsAreRefusedWithinBoundedMemory)
{
    // Every line is a string of its own: a few bytes that decode to millions
    // of line ends, or to one line of 260 MB, are refused before the lines
    // are made; one stream's entries share one bound.
    QList<std::pair<bool, QByteArray>> shared;
    for (int i = 0; i < 20; ++i)
        shared.append({false, int32(60000) + QByteArray(60000, '\r')});
    const struct {
        const char* name;
        QByteArray stream;
    } cases[] = {
        {"33 million line ends in 40 KB", stringListStream({{true, repeatedBlocks('\r', 1000)}})},
        {"one line of 268 MB in 340 KB", stringListStream({{true, repeatedBlocks('x', 8200)}})},
        {"1.1 million line ends uncompressed",
         stringListStream({{false, int32(1100000) + QByteArray(1100000, '\n')}})},
        {"twenty entries of 60000 lines", stringListStream(shared)},
    };
    for (const auto& c : cases) {
        QBuffer in;
        in.setData(c.stream);
        in.open(QIODevice::ReadOnly);
        TCTLStringList list;
        QElapsedTimer clock;
        clock.start();
        // PeakGrowthKb measures how much the process memory peak rises while the lambda runs; the
        // refused load must stay under 256 MB of growth.
        const qint64 grownKb =
            PeakGrowthKb([&] { EXPECT_THROW(list.LoadFromStream(in, false), ECTLStreamError); });
        EXPECT_EQ(list.ItemCount(), 0) << c.name;
        EXPECT_LT(grownKb, 256 * 1024) << c.name;
        EXPECT_LT(clock.elapsed(), 120000) << c.name; // a ceiling against a hang only
    }

    // A big list of real text still loads whole.
    QStringList lines;
    // 300000 real lines, stored compressed, must still load, so the bound cannot sit below what
    // large ordinary texts need.
    for (int i = 0; i < 300000; ++i)
        lines.append(QStringLiteral("ligne numéro %1 du texte").arg(i));
    TCTLStringList source;
    source.Item(source.AddItem())->SetItems(lines);
    source.Item(0)->SetCompressed(true);
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    source.SaveToStream(saved, true);
    QBuffer in;
    in.setData(saved.data());
    in.open(QIODevice::ReadOnly);
    TCTLStringList back;
    back.LoadFromStream(in, true);
    ASSERT_EQ(back.ItemCount(), 1);
    EXPECT_EQ(back.Item(0)->Items(), lines);
}

TEST(Lists, SavingOnAFullDiskFailsAndKeepsTheOldFile)
{
    // Each file is larger than the small disk: the disk runs full on the way.
    TCTLStringList strings;
    strings.Item(strings.AddItem())->SetItems({QString(300000, QLatin1Char('n'))});
    TCTLWave sound;
    sound.SetWaveData(wave(300000, 'w'));
    const struct {
        const char* name;
        std::function<void(const QString&)> save;
    } writers[] = {
        {"container", [&](const QString& file) { strings.SaveToFile(file); }},
        {"wave", [&](const QString& file) { sound.SaveToFile(file); }},
    };
    for (const auto& w : writers) {
        FullDisk disk;
        const QString file = disk.path(QStringLiteral("old.dat"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old data");
        }
        if (!disk.onTmpfs())
            disk.fill();
        try {
            w.save(file);
            ADD_FAILURE() << w.name << " saved on a full disk";
        } catch (const ECTLFileError& e) {
            // The reason, in French.
            EXPECT_EQ(
                e.Message(),
                QStringLiteral("Impossible d'enregistrer le fichier %1 : %2").arg(file, disk.fullReason()))
                << w.name;
        }
        // After space is freed, the old file must still hold its old bytes and be the only file in
        // the folder, so a failed save leaves no other file behind.
        disk.free();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old data")) << w.name;
        EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), QStringList{QStringLiteral("old.dat")})
            << w.name;
    }
}

TEST(Lists, AssignCopiesItemsOfTheSameKindWithOneNotification)
{
    TCTLStringList from;
    from.SetDefaultCompressed(true);
    from.Item(from.AddItem())->SetItems({"a"});
    from.Item(from.AddItem())->SetItems({"b"});
    TCTLStringList to;
    to.AddItem();
    int changes = 0;
    to.OnChange = [&](QObject*) { ++changes; };
    // Assign copies both items and the DefaultCompressed setting, and calls OnChange once rather
    // than once per item.
    EXPECT_TRUE(to.Assign(from));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(to.DefaultCompressed());
    ASSERT_EQ(to.ItemCount(), 2);
    EXPECT_EQ(to.Item(1)->Items(), QStringList({"b"}));
    TCTLWaveList waves;
    // A list of another kind is refused with false and stays unchanged.
    EXPECT_FALSE(waves.Assign(from));
    EXPECT_EQ(waves.ItemCount(), 0);
}

TEST(Lists, WaveDataIsCheckedBeforeItIsAdopted)
{
    TCTLWave w;
    w.SetWaveData(wave(8, 'q'));
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 count;
    } cases[] = {
        {"not a WAVE file", QByteArray(64, 'x'), 64},
        {"count beyond the data", wave(8, 'r'), 500},
        {"negative count", wave(8, 'r'), -1},
        {"header cut", wave(8, 'r').left(20), 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer in;
        in.setData(c.bytes);
        in.open(QIODevice::ReadOnly);
        // Each bad load throws ECTLDataError before the wave data is replaced, so the earlier
        // 8-sample wave stays.
        EXPECT_THROW(w.LoadWaveData(c.count, in), ECTLDataError);
        EXPECT_EQ(w.Data(), wave(8, 'q'));
    }
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    // Loading from an empty stream leaves the wave without data instead of throwing.
    w.LoadFromStream(empty);
    EXPECT_FALSE(w.HasData());
}

TEST(Lists, BitmapsComeFromTheListsSource)
{
    Files f;
    const QImage img = pattern(8, 5, 3);
    {
        QFile bmp(f.path("ima42.bmp"));
        ASSERT_TRUE(bmp.open(QIODevice::WriteOnly));
        // No file named images.bmp exists, yet kinds 3 and 4 with ident 42 find this image while
        // ident 43 finds nothing, so the file read depends on both the source name and the ident.
        bmp.write(BuildBmpFile(img, 65536));
    }
    TCTLBitmapList stored;
    for (int i = 0; i < 3; ++i)
        stored.Item(stored.AddItem())->SetBitmap(pattern(4 + i, 4, i));
    stored.SaveToFile(f.path("lib.bmp"));
    // The test's resource 7 is 3 x 2 pixels of red x * 80, green y * 100, blue 50.
    QImage resource(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            resource.setPixel(x, y, qRgb(x * 80, y * 100, 50));

    const struct {
        const char* name;
        quint8 kind;
        const char* file;
        quint16 ident;
        QImage expected;
    } cases[] = {
        {"single bitmap file", 3, "images.bmp", 42, img},
        {"bitmap file loaded directly", 4, "images.bmp", 42, img},
        {"missing bitmap file", 3, "images.bmp", 43, QImage()},
        {"item of a container file", 1, "lib.bmp", 2, pattern(6, 4, 2)},
        {"item beyond the container file", 1, "lib.bmp", 3, QImage()},
        {"missing container file", 1, "none.bmp", 0, QImage()},
        {"program resource", 2, "", 7, resource},
        {"missing resource", 2, "", 9999, QImage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCTLBitmapList list;
        list.SetPathPrefix(ppFixed);
        list.SetSourceKind(c.kind);
        list.SetSourceFileName(f.path(c.file));
        auto* item = list.Item(list.AddItem());
        item->SetIdent(c.ident);
        // LoadBitmap returns whether an image was found; when none is, Bitmap() is null and index
        // 0 is not valid.
        EXPECT_EQ(item->LoadBitmap(), !c.expected.isNull());
        EXPECT_EQ(item->Bitmap().convertToFormat(QImage::Format_RGB32), c.expected);
        EXPECT_EQ(list.IsValidIndex(0, 0), !c.expected.isNull());
    }
}

TEST(GlobalContainer, InternalListsAreNamedByTheirMagic)
{
    CreateGlobalContainer();
    TCTLContainer* g = GlobalContainer();
    ASSERT_NE(g, nullptr);
    // A newly created global container starts with empty bitmap and image lists.
    EXPECT_TRUE(g->BitmapList()->IsEmpty() && g->ImageList()->IsEmpty());
    const struct {
        QString text;
        TCTLCustomImageList* list;
    } cases[] = {
        {"CTLBML30", g->BitmapList()},
        {"CTLIML30", g->ImageList()},
        {"CTLSLL30", nullptr},
        {"ctlbml30", nullptr},
        {"", nullptr},
        {"CTLBML30 ", nullptr},
    };
    // The magic must match exactly, including letter case and length, so lowercase, a trailing
    // space, an empty text or another list's magic returns null.
    for (const auto& c : cases)
        EXPECT_EQ(ReadInternalList(c.text), c.list) << c.text.toStdString();
    EXPECT_EQ(WriteInternalList(g->BitmapList()), QStringLiteral("CTLBML30"));
    EXPECT_EQ(WriteInternalList(g->ImageList()), QStringLiteral("CTLIML30"));
    TCTLImageList own;
    EXPECT_FALSE(IsInternalList(&own));
    // A list that does not belong to the global container gets an empty name.
    EXPECT_EQ(WriteInternalList(&own), QString());

    QObject* sender = nullptr;
    g->OnChange = [&](QObject* s) { sender = s; };
    // A change in any of its lists is a change of the container.
    g->StringList()->AddItem();
    EXPECT_EQ(sender, g);
    sender = nullptr;
    g->WaveList()->AddItem();
    EXPECT_EQ(sender, g);
    QObject* listSender = nullptr;
    // A list's own OnChange reports the changed item as sender, not the list or the container.
    g->StringList()->OnChange = [&](QObject* s) { listSender = s; };
    g->StringList()->Item(0)->SetIdent(5);
    EXPECT_EQ(listSender, g->StringList()->Item(0));
    // A container being designed copies its changed lists into the global one.
    TCTLContainer designed;
    designed.SetDesigning(true);
    designed.WaveList()->AddItem();
    designed.WaveList()->Item(0)->SetIdent(77);
    ASSERT_EQ(g->WaveList()->ItemCount(), 1);
    EXPECT_EQ(g->WaveList()->Item(0)->Ident(), 77);
    // A container that is not being designed leaves the global lists alone, so the global string
    // list keeps its one item.
    TCTLContainer running;
    running.StringList()->AddItem();
    EXPECT_EQ(g->StringList()->ItemCount(), 1);
    FreeGlobalContainer();
    EXPECT_EQ(GlobalContainer(), nullptr);
    // After FreeGlobalContainer the magic no longer leads to any list.
    EXPECT_EQ(ReadInternalList(QStringLiteral("CTLBML30")), nullptr);
}
