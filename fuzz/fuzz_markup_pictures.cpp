// Mark-up with pictures: the input gives a picture file for a named picture
// of a container, the size of an image list and a mark-up text that shows
// them (IMG, LI TYPE="IMAGE", ALT under the mouse). Painted, hit-tested and
// measured; sizes stay sane and the picture decodes within its bound.
#include "dialogs/markup.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

namespace
{

void startApplication()
{
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_markup_pictures";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

} // namespace

// Input: flags, image-list edge, picture length (2 bytes, little-endian),
// the picture file, then the mark-up text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 4096)
        return 0;
    startApplication();
    const uint8_t flags = data[0];
    const int edge = data[1] % 64;
    const size_t pictureLength = std::min<size_t>(data[2] | (data[3] << 8), size - 4);
    const QByteArray pictureBytes(reinterpret_cast<const char*>(data + 4),
                                  static_cast<qsizetype>(pictureLength));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 4 + pictureLength),
                                           static_cast<qsizetype>(size - 4 - pictureLength));

    dialogs::TGDIPPictureContainer box;
    dialogs::TPictureItem& item = box.Items().Add();
    item.Name = QStringLiteral("p");
    item.Picture().LoadFromBytes(pictureBytes);
    item.Picture().Transparent = (flags & 1) != 0;
    const QImage decoded = item.Picture().Image();
    if (qint64{decoded.width()} * decoded.height() > dialogs::TGDIPPicture::kMaxPicturePixels)
        std::abort();
    box.Items().Add().Name = QStringLiteral("empty");

    dialogs::TMarkupImageList list;
    list.ImageSize = QSize(edge, edge);
    for (int i = 0; i < 3; ++i) {
        QImage img(std::max(edge, 1), std::max(edge, 1), QImage::Format_ARGB32);
        img.fill(QColor::fromHsv(i * 100, 255, 255));
        list.Images.push_back(img);
    }

    QImage canvas(96, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    for (const int mode : {0, 1, 2}) { // measure, hit test, paint
        QPainter p(&canvas);
        dialogs::TGPGraphics g(p);
        dialogs::MarkupParams mp;
        mp.Font = dialogs::TGdipFont{QFont(QStringLiteral("Tahoma"), 8), 0};
        mp.Text = text;
        mp.Rect = QRect(0, 0, (flags & 2) ? 90 : 0, 60);
        mp.MeasureOnly = mode == 0;
        mp.HitTestOnly = mode == 1;
        mp.Printing = (flags & 4) != 0;
        mp.WordWrap = (flags & 8) != 0;
        mp.Images = &list;
        mp.PictureContainer = &box;
        mp.LineSpacing = 2;
        mp.Mouse = QPoint((flags >> 4) * 6, (flags >> 4) * 4);
        const dialogs::MarkupResult r = dialogs::MarkupDraw(g, mp);
        if (r.Height < 2 || r.Width < 0 || r.LinkCount < 0 || r.PlainText.size() > text.size())
            std::abort();
        if (r.OnLink && r.LinkCount == 0)
            std::abort();
    }
    return 0;
}
