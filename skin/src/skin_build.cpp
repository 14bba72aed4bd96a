/*
 * Turns a parsed skin description into a TSkinModel. BuildSkin reads each section through the
 * description Reader and then sets each element's frame count. It raises every count to at least 1
 * and derives images the description does not hold directly: the combo strips, the combo arrow and
 * the toolbar gradient. It finally samples the frame colour. These steps must run in this order,
 * because the combo images depend on the final frame counts. TSkinModel::elements() lists every
 * item that carries a frame count, so loops over it reach each element that exists.
 */
#include "skin/skin_build.h"

#include "skin_description_reader.h"

#include "skin/img_util.h"
#include "skin/quick_ini.h"
#include "skin/skin_draw.h"
#include "skin/skin_reader.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace skin
{

namespace gdi = platform::gdi;
using description::ColourKey;
using description::kColourKeys;
using description::Reader;

namespace
{

// Fallback used when the description has no Track or TRACKVERT section: a generated channel image
// with 3-pixel margins and a single frame.
SkinElement<TSkinItemObject> resourceElement(bool vertical)
{
    auto e = std::make_unique<TSkinItemObject>();
    e->Name = vertical ? QStringLiteral("TRACKVERT") : QStringLiteral("TRACK");
    e->Bitmap = TrackResourceImage(vertical);
    e->LeftWidth = e->TopHeight = e->RightWidth = e->BottomHeight = 3;
    e->Tile = 0;
    e->Frame = 1;
    return e;
}

// An absent element is skipped, so callers need not check for it.
template <class T> void setFrames(const SkinElement<T>& e, int frames)
{
    if (e)
        e->Frame = frames;
}

// Guesses a frame count from a strip of square cells: 16-pixel cells when the image is at least 16
// tall, and 13-pixel cells otherwise, with a minimum of 4. A null image gives 4. Example: 96x16
// gives 6, and 48x13 gives 3, which is raised to 4.
int autoFrames(const QImage& image)
{
    if (image.isNull())
        return 4;
    return std::max(4, image.width() / (image.height() >= 16 ? 16 : 13));
}

// Replaces the SunkEdge and ComboButton images with one composite strip. Each frame is a 50x21
// cell holding the sunk edge, the button in the right-hand b pixels, the optional ExtraImages
// glyph centred on the button, and an interior cleared to the transparent colour. The button keeps
// the strip, with a wide right margin. SunkEdge gets the mirrored strip, with the wide margin on
// the left. Nothing happens unless both elements exist.
void comboFrames(TSkinModel& m)
{
    if (!m.SunkEdge || !m.ComboButton)
        return;
    TSkinItemObject& sunk = *m.SunkEdge;
    TSkinItemBorder& button = *m.ComboButton;
    const int frames = std::max(1, sunk.Frame);
    // b is the width of the arrow zone: the style's scroll bar extent plus 2.
    const int b = ComboArrowWidth() + 2;
    const gdi::Rect cellRect{0, 0, 50, 21};
    QImage strip = gdi::makeBitmap(50 * frames, 21);
    strip.fill(gdi::toQColor(kSkinTransparent));
    {
        Canvas stripCanvas(strip);
        for (int f = 1; f <= frames; ++f) {
            QImage cell = gdi::makeBitmap(50, 21);
            cell.fill(gdi::toQColor(kSkinTransparent));
            {
                Canvas c(cell);
                DrawSkinElement(c, cellRect, sunk.Bitmap, sunk.margins(), f, frames, sunk.Trans == 1, false,
                                false);
                const gdi::Rect area{50 - b, 0, 50, 21};
                DrawSkinElement(c, area, button.Bitmap, button.margins(), f, button.Frame, true, false,
                                false);
                if (m.ExtraImages)
                    DrawSkinFrameCentered(c, area, m.ExtraImages->Bitmap, f, m.ExtraImages->Frame, true);
                // Clears the cell inside a 2-pixel rim, left of the button zone, to the
                // transparent colour.
                c.fillRect({2, 2, 49 - b, 18}, kSkinTransparent);
            }
            stripCanvas.bitBlt(50 * (f - 1), 0, 50, 21, cell, 0, 0);
        }
    }
    button.Style = 2;
    button.LeftWidth = 2;
    button.TopHeight = sunk.TopHeight;
    button.RightWidth = b + 2;
    button.BottomHeight = sunk.BottomHeight;
    button.Bitmap = strip;
    // MirrorBitmap assigns a new image to strip, so the button keeps the unmirrored strip.
    MirrorBitmap(strip);
    sunk.Bitmap = strip;
    sunk.LeftWidth = b + 2;
    sunk.RightWidth = 2;
}

// Makes sure ComboxArrow exists. Without SunkEdge, the arrow reuses the ComboButton image with
// magenta replaced by the button face colour. With a style-2 ComboButton, the style comboFrames
// leaves, it cuts one 17x17 cell per frame, starting 19 pixels left of the frame's right edge and
// 2 pixels down. Example: 4 frames in a strip 200 wide give w = 50, so the first cell starts at x
// = 31. In any other case the arrow keeps its current image.
void comboArrow(TSkinModel& m)
{
    if (!m.ComboxArrow) {
        m.ComboxArrow = std::make_unique<TSkinItemObject>();
        m.ComboxArrow->Name = QStringLiteral("ComboxArrow");
        m.ComboxArrow->Frame = 1;
    }
    TSkinItemObject& arrow = *m.ComboxArrow;
    if (!m.SunkEdge && m.ComboButton) {
        arrow.Bitmap = m.ComboButton->Bitmap;
        if (!arrow.Bitmap.isNull())
            ReplaceMagenta(arrow.Bitmap, m.Colors[scButtonFace]);
        arrow.Frame = m.ComboButton->Frame;
    } else if (m.SunkEdge && m.ComboButton && m.ComboButton->Style == 2) {
        const int frames = std::max(1, m.SunkEdge->Frame);
        const QImage& source = m.ComboButton->Bitmap;
        const int w = source.width() / frames;
        QImage strip = gdi::makeBitmap(17 * frames, 17);
        {
            Canvas c(strip);
            for (int i = 0; i < frames; ++i)
                c.bitBlt(17 * i, 0, 17, 17, source, (i + 1) * w - 19, 2);
        }
        arrow.Bitmap = strip;
        arrow.Frame = frames;
    }
}

// Builds a 10x40 vertical gradient and always overwrites the Toolbar image. BlendColors reads 150
// as per thousand. The light end is 15% button face and 85% white. The dark end is 15% grey and
// 85% frame colour.
void toolbarImage(TSkinModel& m)
{
    const ColorRef c = GetFrameColor(m);
    ColorRef dark = BlendColors(0x808080, c, 150);
    const ColorRef light = BlendColors(m.Colors[scButtonFace], gdi::clWhite, 150);
    const int s = ColorSaturation(c);
    if (s > 110)
        dark = BlendColors(c, gdi::clWhite, (225 - s) * 25 / 140 + 50);
    QImage image = gdi::makeBitmap(10, 40);
    {
        QPainter p(&image);
        FillGradient(p, QRect(0, 0, 10, 40), light, dark, true);
    }
    if (!m.Toolbar) {
        m.Toolbar = std::make_unique<TSkinItemObject>();
        m.Toolbar->Name = QStringLiteral("Toolbar");
    }
    m.Toolbar->Bitmap = image;
    m.Toolbar->Frame = 1;
}

} // namespace

// Every index named in kColourKeys gets its default, and unlisted indices stay 0.
std::array<ColorRef, kSkinColorCount> DefaultSkinColors()
{
    std::array<ColorRef, kSkinColorCount> colours{};
    for (const ColourKey& c : kColourKeys)
        colours[c.index] = c.def;
    return colours;
}

// Collects up to three decimal numbers separated by any non-digit characters. Each number is taken
// modulo 256 as it is read, missing parts stay 0, and numbers after the third are ignored. A
// trailing number counts only when it is the third. Example: "12, 300,7" gives RGB(12, 44, 7),
// while "12 34" gives RGB(12, 0, 0).
ColorRef ParseColorTriple(const QString& text)
{
    std::array<int, 3> parts{};
    int stored = 0;
    int current = 0;
    bool pending = false;
    for (const QChar ch : text.trimmed()) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            current = (current * 10 + (ch.unicode() - '0')) % 256;
            pending = true;
        } else if (pending) {
            if (stored < 3)
                parts[stored] = current;
            ++stored;
            current = 0;
            pending = false;
        }
    }
    if (pending && stored == 2)
        parts[2] = current;
    return gdi::RGB(parts[0], parts[1], parts[2]);
}

ColorRef ReadColorValue(const QString& text, ColorRef def)
{
    // Empty text gives def, and any other text is parsed, so text without digits gives RGB(0, 0,
    // 0).
    return text.isEmpty() ? def : ParseColorTriple(text);
}

QImage TrackResourceImage(bool vertical)
{
    // A sunken channel: dark line, mid line, light lines.
    const std::array<QRgb, 4> bands = {qRgb(96, 100, 108), qRgb(150, 154, 160), qRgb(236, 238, 241),
                                       qRgb(255, 255, 255)};
    // A vertical track is 4 wide and 16 tall, with the bands running across x. A horizontal track
    // has them running across y.
    QImage image = gdi::makeBitmap(vertical ? 4 : 16, vertical ? 16 : 4);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, bands[static_cast<size_t>(vertical ? x : y)]);
    return image;
}

int ComboArrowWidth()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // 16 is used when no QApplication exists.
    return 16;
}

// Samples the Top bitmap one third across and one third down its first frame, taking the frame
// height as the bitmap height divided by Frame. A missing or empty image gives the button face
// colour.
ColorRef GetFrameColor(const TSkinModel& m)
{
    const QImage& top = m.Top.Bitmap;
    if (top.isNull() || top.width() == 0 || top.height() == 0)
        return m.Colors[scButtonFace];
    const int frames = std::max(1, m.Top.Frame);
    return gdi::fromQColor(QColor(top.pixel(top.width() / 3, (top.height() / frames) / 3)));
}

// Returns true when the Reader recorded no refusal, and copies the Reader's message into refusal
// when one is given. Every step runs either way, so the model is filled even when the skin is
// refused.
bool BuildSkin(TSkinModel& m, const TQuickIni& ini, const TSkinReader& container, QString* refusal)
{
    const Reader r(ini, container);
    m.SkinName = r.str(QStringLiteral("TitlebarSkin"), "SkinName");
    r.borders(m);
    r.colours(m);
    r.captionButtons(m);
    r.buttons(m);
    r.title(m);

    // The button text colour is passed to every element read below.
    const ColorRef text = m.Colors[scButtonText];
    const auto sec = [](const char* name) { return QString::fromLatin1(name); };
    m.Progress = r.progressElement(sec("Progress"));
    m.ProgressChunk = r.element<TSkinItemObject>(sec("Progress.Chunk"), true, text);
    m.MenuBar = r.menuBar(sec("Personality"));
    m.GroupBoxEdge = r.element<TSkinItemObject>(sec("GroupBoxEdge"), true, text);
    m.GroupBox = r.element<TSkinItemBoxLabel>(sec("GroupBox"), false, text);
    if (m.GroupBox) {
        m.GroupBox->BackgroundAlignment = r.num(sec("GroupBox"), "BackgroundAlignment");
        m.GroupBox->BackgroundLeftShift = r.length(sec("GroupBox"), "BackgroundLeftShift");
        m.GroupBox->BackgroundRightShift = r.length(sec("GroupBox"), "BackgroundRightShift");
    }
    m.Tabs = r.borderElement(sec("Tabs"), "Border", text);
    m.StatusBarEdges = r.element<TSkinItemObject>(sec("StatusBarEdges"), true, text);
    m.TabPane = r.element<TSkinItemObject>(sec("Tab.Pane"), true, text);
    if (m.TabPane) {
        // Tab pane margins are capped at 4 pixels.
        for (qint32* margin :
             {&m.TabPane->LeftWidth, &m.TabPane->TopHeight, &m.TabPane->RightWidth, &m.TabPane->BottomHeight})
            *margin = std::min(*margin, 4);
    }
    m.ToolBars = r.element<TSkinItemObject>(sec("ToolBars"), true, text);
    m.ComboButton = r.borderElement(sec("ComboButton"), "****", text);
    m.SunkEdge = r.element<TSkinItemObject>(sec("SunkEdge"), true, text);
    // ExtraBitmap keeps a mirrored copy of the button image, taken before comboFrames replaces
    // Bitmap.
    if (m.ComboButton && !m.ComboButton->Bitmap.isNull()) {
        m.ComboButton->ExtraBitmap = m.ComboButton->Bitmap;
        MirrorBitmap(m.ComboButton->ExtraBitmap);
    }
    const std::array<std::pair<SkinElement<TSkinItemObject>*, const char*>, 9> plain = {{
        {&m.ExtraImages, "ExtraImages"},
        {&m.Headerbar, "Headerbar"},
        {&m.MenuItem, "MenuItem"},
        {&m.MenuBackground, "MenuBackground"},
        {&m.Scrollbar, "Scrollbar"},
        {&m.HorzScroll, "HorzScroll"},
        {&m.VertScroll, "VertScroll"},
        {&m.HorzScrollThumb, "HorzScrollThumb"},
        {&m.VertScrollThumb, "VertScrollThumb"},
    }};
    for (const auto& [e, name] : plain)
        *e = r.element<TSkinItemObject>(sec(name), true, text);
    const std::array<const char*, 6> thumbs = {"Trackbar.ThumbHorz", "Trackbar.ThumbVert",
                                               "Trackbar.ThumbLeft", "Trackbar.ThumbRight",
                                               "Trackbar.ThumbUp",   "Trackbar.ThumbDown"};
    for (size_t i = 0; i < thumbs.size(); ++i)
        m.TrackThumbs[i] = r.element<TSkinItemObject>(sec(thumbs[i]), true, text);
    m.UpDownHorz = r.borderElement(sec("UpDown.Horz"), "GlyphImage", text);
    m.UpDownVert = r.borderElement(sec("UpDown.Vert"), "GlyphImage", text);
    m.Track = r.element<TSkinItemObject>(sec("Track"), true, text);
    if (!m.Track)
        m.Track = resourceElement(false);
    m.TrackVert = r.element<TSkinItemObject>(sec("TRACKVERT"), true, text);
    if (!m.TrackVert)
        m.TrackVert = resourceElement(true);

    // Frame counts are fixed per element, whatever the section said.
    m.Buttons.Frame = 5;
    m.Title.Frame = 2;
    // A progress bar with a non-zero Style has one frame, and any other has two.
    setFrames(m.Progress, m.Progress && m.Progress->Style != 0 ? 1 : 2);
    setFrames(m.MenuBar, 2);
    setFrames(m.GroupBoxEdge, 2);
    setFrames(m.GroupBox, 1);
    setFrames(m.Tabs, 5);
    setFrames(m.StatusBarEdges, 3);
    setFrames(m.TabPane, 1);
    setFrames(m.ToolBars, 5);
    setFrames(m.ComboButton, 4);
    setFrames(m.SunkEdge, 4);
    setFrames(m.ExtraImages, 5);
    // Headerbar keeps the count from its section unless that count is 0.
    if (m.Headerbar && m.Headerbar->Frame == 0)
        m.Headerbar->Frame = 5;
    setFrames(m.MenuItem, 5);
    setFrames(m.MenuBackground, 1);
    setFrames(m.Scrollbar, 23);
    setFrames(m.HorzScroll, 4);
    setFrames(m.VertScroll, 4);
    // Scroll thumbs take FrameCount from their own section, defaulting to 3.
    setFrames(m.HorzScrollThumb, r.num(sec("HorzScrollThumb"), "FrameCount", 3));
    setFrames(m.VertScrollThumb, r.num(sec("VertScrollThumb"), "FrameCount", 3));
    for (const auto& t : m.TrackThumbs)
        setFrames(t, 5);
    setFrames(m.UpDownHorz, 8);
    setFrames(m.UpDownVert, 8);
    // Radio and check frame counts of 0 are guessed from the widths of their images.
    if (m.Buttons.RadioButtonFrame == 0)
        m.Buttons.RadioButtonFrame = autoFrames(m.Buttons.RadioBitmap);
    if (m.Buttons.CheckButtonFrame == 0)
        m.Buttons.CheckButtonFrame = autoFrames(m.Buttons.CheckBitmap);
    // Counts read from the description divide widths: none below 1.
    for (TSkinItemObject* e : m.elements())
        e->Frame = std::max(1, e->Frame);
    m.Buttons.RadioButtonFrame = std::max(1, m.Buttons.RadioButtonFrame);
    m.Buttons.CheckButtonFrame = std::max(1, m.Buttons.CheckButtonFrame);

    // These steps need the final counts. toolbarImage and FrameColor both sample the Top bitmap
    // through GetFrameColor.
    comboFrames(m);
    comboArrow(m);
    toolbarImage(m);
    m.FrameColor = GetFrameColor(m);
    if (refusal)
        *refusal = r.refusal();
    return r.refusal().isEmpty();
}

// Only the built-in elements are named here. Optional elements are named when they are created.
// Custom colours all start white.
TSkinModel::TSkinModel()
{
    Colors = DefaultSkinColors();
    Left.Name = QStringLiteral("Left");
    Right.Name = QStringLiteral("Right");
    Top.Name = QStringLiteral("Top");
    Bottom.Name = QStringLiteral("Bottom");
    Buttons.Name = QStringLiteral("Buttons");
    Title.Name = QStringLiteral("Title");
    CustomColors.fill(gdi::clWhite);
}

std::vector<const TSkinItemObject*> TSkinModel::elements() const
{
    // Reuses the non-const list. The const_cast only gathers addresses and modifies nothing.
    const std::vector<TSkinItemObject*> list = const_cast<TSkinModel*>(this)->elements();
    return {list.begin(), list.end()};
}

std::vector<TSkinItemObject*> TSkinModel::elements()
{
    // The border elements come first, then each caption button, Buttons and Title, then every
    // optional element that exists, and finally the track thumbs that are present.
    std::vector<TSkinItemObject*> list = {&Left, &Right, &Top, &Bottom};
    for (const auto& b : CaptionButtons)
        list.push_back(b.get());
    list.push_back(&Buttons);
    list.push_back(&Title);
    const std::array<TSkinItemObject*, 26> optional = {
        Progress.get(),    ProgressChunk.get(), MenuBar.get(),         GroupBoxEdge.get(),
        GroupBox.get(),    Tabs.get(),          StatusBarEdges.get(),  TabPane.get(),
        ToolBars.get(),    ComboButton.get(),   SunkEdge.get(),        ExtraImages.get(),
        Headerbar.get(),   MenuItem.get(),      MenuBackground.get(),  Scrollbar.get(),
        HorzScroll.get(),  VertScroll.get(),    HorzScrollThumb.get(), VertScrollThumb.get(),
        UpDownHorz.get(),  UpDownVert.get(),    Track.get(),           TrackVert.get(),
        ComboxArrow.get(), Toolbar.get(),
    };
    for (TSkinItemObject* e : optional)
        if (e)
            list.push_back(e);
    for (const auto& t : TrackThumbs)
        if (t)
            list.push_back(t.get());
    return list;
}

} // namespace skin
