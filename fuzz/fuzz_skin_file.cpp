// Whole skin files as a skin data component loads them: decoded, the
// container read, the description built into the skin model with its
// bitmaps. Large inputs are welcome (-max_len=1048576 and more): whatever a
// file declares, the pixels one skin holds stay within the bounds.
#include "skin/quick_ini.h"
#include "skin/skin_build.h"
#include "skin/skin_reader.h"

#include <QGuiApplication>
#include <QSet>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "orvan.skin.warning=false");
        static int argc = 1;
        static char name[] = "fuzz_skin_file";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    skin::TSkinReader reader;
    if (!reader.LoadFromStream(bytes))
        return 0;
    QString name;
    skin::TQuickIni ini;
    ini.LoadFromBytes(reader.ExtractEntryContaining(QStringLiteral(".ini"), name));
    skin::TSkinModel model;
    const bool built = skin::BuildSkin(model, ini, reader);

    // Each bitmap within its own bounds; all of them within the skin's, with
    // room for the few images derived from them (mirrored combo strips).
    QSet<qint64> seen;
    qint64 pixels = 0;
    const auto count = [&](const QImage& image) {
        const qint64 p = qint64(image.width()) * image.height();
        if (image.width() > skin::kSkinMaxBitmapSide || image.height() > skin::kSkinMaxBitmapSide ||
            p > skin::kSkinMaxBitmapPixels)
            std::abort();
        if (!seen.contains(image.cacheKey())) {
            seen.insert(image.cacheKey());
            pixels += p;
        }
    };
    for (const skin::TSkinItemObject* e : model.elements()) {
        count(e->Bitmap);
        if (e->Frame < 1)
            std::abort();
    }
    count(model.Buttons.CheckBitmap);
    count(model.Buttons.RadioBitmap);
    if (pixels > skin::kSkinMaxPixels + 3 * skin::kSkinMaxBitmapPixels)
        std::abort();
    if (built && model.CaptionButtons.size() < 3)
        std::abort();
    return 0;
}
