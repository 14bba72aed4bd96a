// Outside text through the mark-up engine: measured, painted and hit-tested
// in a small rectangle. Sizes stay sane, the plain text is never longer than
// the input, and escaped text always comes back as typed.
#include "dialogs/markup.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

namespace
{

void ensureApplication()
{
    // Created once per process; the offscreen platform is chosen unless the environment already
    // names one, so no display is needed.
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_markup";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

dialogs::MarkupResult draw(QImage& img, const QString& text, uint8_t flags, QRect rect)
{
    QPainter p(&img);
    dialogs::TGPGraphics g(p);
    dialogs::MarkupParams mp;
    mp.Font = dialogs::TGdipFont{QFont(QStringLiteral("Tahoma"), 8), 0};
    mp.Text = text;
    mp.Rect = rect;
    // The low two bits pick the mode: 0 measures only, 1 hit-tests only, and 2 or 3 paint.
    mp.MeasureOnly = (flags & 3) == 0;
    mp.HitTestOnly = (flags & 3) == 1;
    mp.WordWrap = (flags & 4) != 0;
    mp.Selected = (flags & 8) != 0;
    mp.UnderlineHoveredLinkOnly = (flags & 16) != 0;
    // Flag bit 32 makes link 0 the hovered link and bit 64 makes link 1 the focused one; otherwise
    // -1 means none.
    mp.HoverLink = (flags & 32) ? 0 : -1;
    mp.FocusLink = (flags & 64) ? 1 : -1;
    mp.LineSpacing = 2;
    mp.ShadowOffset = 2;
    // The mouse point follows the flags: flags 200 gives (0, 16).
    mp.Mouse = QPoint(flags % 40, flags % 23);
    return dialogs::MarkupDraw(g, mp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty input has no flag byte; inputs over 2048 bytes are skipped.
    if (size < 1 || size > 2048)
        return 0;
    ensureApplication();
    const uint8_t flags = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QImage img(64, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);

    // Bit 128 gives a 40-pixel-wide rectangle, otherwise width 0.
    const QRect rect(0, 0, (flags & 128) ? 40 : 0, 40);
    const dialogs::MarkupResult r = draw(img, text, flags, rect);
    if (r.Height < 2 || r.Width < 0 || r.LinkCount < 0)
        std::abort();
    if (r.PlainText.size() > text.size())
        std::abort();
    if (!r.Anchor.isEmpty() && r.HoverLinkIndex < 0)
        std::abort();

    // Escaped, the same text is plain text only.
    QString typed = text;
    // CR and LF become spaces in the expected plain text, which the escaped draw below must
    // return.
    typed.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The escaped text is drawn with flags 0, which means measure only, in a zero-width rectangle,
    // and must show no links.
    const dialogs::MarkupResult e = draw(img, dialogs::MarkupEscape(text), 0, QRect(0, 0, 0, 40));
    if (e.PlainText != typed || e.LinkCount != 0)
        std::abort();
    return 0;
}
