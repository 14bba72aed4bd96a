// Outside bytes as a skin description, built into the skin model over a few
// bitmaps of odd sizes, then every element drawn at a few sizes: frame counts
// and margins read from the text must never divide by zero, loop forever or
// reach outside a bitmap.
#include "skin/quick_ini.h"
#include "skin/skin_build.h"
#include "skin/skin_draw.h"
#include "skin/skin_reader.h"
#include "skinpack/container_writer.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace
{

QByteArray bmp(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(QColor(255, 0, 255));
    for (int x = 0; x < w; x += 2)
        image.setPixel(x, h / 2, qRgb(40, 50, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// a.bmp 1 x 1, b.bmp 7 x 3, c.bmp 60 x 21, d.bmp 208 x 16, e.bmp an entry that is no bitmap.
const skin::TSkinReader& bitmaps()
{
    static const skin::TSkinReader reader = [] {
        skin::TSkinReader r;
        const QList<skinpack::SkinEntry> entries = {
            {QStringLiteral("a.bmp"), bmp(1, 1)},          {QStringLiteral("b.bmp"), bmp(7, 3)},
            {QStringLiteral("c.bmp"), bmp(60, 21)},        {QStringLiteral("d.bmp"), bmp(208, 16)},
            {QStringLiteral("e.bmp"), QByteArray("BMxx")},
        };
        if (!r.LoadFromStream(skinpack::PackSkinFile(skinpack::WriteContainer(entries).value())))
            std::abort();
        return r;
    }();
    return reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_skin_description";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    skin::TQuickIni ini;
    ini.LoadFromBytes(text);
    skin::TSkinModel model;
    if (!skin::BuildSkin(model, ini, bitmaps()))
        std::abort();

    if (model.Buttons.CheckButtonFrame < 1 || model.Buttons.RadioButtonFrame < 1 ||
        model.CaptionButtons.size() < 3)
        std::abort();
    if (model.TabPane && std::max({model.TabPane->LeftWidth, model.TabPane->TopHeight,
                                   model.TabPane->RightWidth, model.TabPane->BottomHeight}) > 4)
        std::abort();
    QImage target = platform::gdi::makeBitmap(40, 24);
    platform::gdi::Canvas canvas(target);
    for (const skin::TSkinItemObject* e : model.elements()) {
        if (e->Frame < 1)
            std::abort();
        for (const platform::gdi::Rect r :
             {platform::gdi::Rect{0, 0, 40, 24}, platform::gdi::Rect{2, 2, 5, 4}}) {
            for (int frame = 1; frame <= std::min(e->Frame, 3); ++frame) {
                skin::DrawSkinElement(canvas, r, e->Bitmap, e->margins(), frame, e->Frame, e->Trans == 1,
                                      e->Tile != 0, false);
                skin::DrawSkinBar(canvas, r, e->Bitmap, e->margins(), frame, e->Frame, e->Trans == 1, false);
                skin::StretchSkinBar(canvas, r, e->Bitmap, e->margins(), frame, e->Frame, true);
            }
        }
    }
    return 0;
}
