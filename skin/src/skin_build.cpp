#include "skin/skin_build.h"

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

namespace
{

struct ColourKey {
    int index;
    const char* key;
    ColorRef def;
};

// In the order they are read; Menubar's default is the face colour read before it.
constexpr std::array<ColourKey, 16> kColourKeys = {{
    {scWindowText, "WindowText", gdi::clWindowText},
    {scButtonFace, "ButtonFace", gdi::clBtnFace},
    {scScrollbar, "Scrollbar", gdi::sysColorRef(gdi::COLOR_SCROLLBAR)},
    {scHilightText, "HilightText", gdi::clHighlightText},
    {scHilight, "Hilight", gdi::clHighlight},
    {scMenubar, "Menubar", gdi::clBtnFace},
    {scMenu, "Menu", gdi::sysColorRef(gdi::COLOR_MENU)},
    {scMenuText, "MenuText", gdi::sysColorRef(gdi::COLOR_MENUTEXT)},
    {scButtonText, "ButtonText", gdi::clBtnText},
    {scButtonHilight, "ButtonHilight", gdi::clBtnHighlight},
    {scButtonlight, "Buttonlight", gdi::clBtnHighlight},
    {scButtonShadow, "ButtonShadow", gdi::clBtnShadow},
    {scButtonDkShadow, "ButtonDkShadow", gdi::cl3DDkShadow},
    {scMenuBarText, "MenuBarText", gdi::sysColorRef(gdi::COLOR_MENUTEXT)},
    {scTitleTextActive, "TitleTextActive", gdi::sysColorRef(gdi::COLOR_CAPTIONTEXT)},
    {scTitleTextNoActive, "TitleTextNoActive", gdi::sysColorRef(gdi::COLOR_INACTIVECAPTIONTEXT)},
}};

// Reads the description and the container's bitmaps.
class Reader
{
public:
    Reader(const TQuickIni& ini, const TSkinReader& container) : ini_(ini), container_(container) {}

    [[nodiscard]] QString str(const QString& section, const char* key, const QString& def = {}) const
    {
        return ini_.ReadString(section, QLatin1String(key), def);
    }
    [[nodiscard]] qint32 num(const QString& section, const char* key, qint32 def = 0) const
    {
        return ini_.ReadInteger(section, QLatin1String(key), def);
    }
    [[nodiscard]] qint32 num(const QString& section, const QString& key, qint32 def = 0) const
    {
        return ini_.ReadInteger(section, key, def);
    }

    // A ".bmp" entry of the container (extension as written), else an empty image.
    [[nodiscard]] QImage bitmap(const QString& value) const
    {
        const QString name =
            QFileInfo(QString(value).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (name.isEmpty() || dot < 0 || name.mid(dot) != QLatin1String(".bmp"))
            return {};
        const QByteArray bytes = container_.ExtractEntry(name);
        if (bytes.isEmpty())
            return {};
        return QImage::fromData(bytes, "BMP");
    }

    void readColours2(TSkinItemObject& e, const QString& section, ColorRef def) const
    {
        e.NormalColour2 = ReadColorValue(str(section, "NormalColour2"), def);
        e.MouseOverColour2 = ReadColorValue(str(section, "MouseOverColour2"), def);
        e.PressedColour2 = ReadColorValue(str(section, "PressedColour2"), def);
    }

    // The keys shared by the element sections, without Frame and colours.
    void readCommon(TSkinItemObject& e, const QString& section, const QString& image) const
    {
        e.Name = section;
        e.Bitmap = bitmap(image);
        e.Style = num(section, "Style");
        e.LeftWidth = num(section, "LeftWidth");
        e.RightWidth = num(section, "RightWidth");
        e.TopHeight = num(section, "TopHeight");
        e.BottomHeight = num(section, "BottomHeight");
        e.Trans = num(section, "Trans");
        e.Tile = num(section, "Tile");
        if (e.Tile > 1)
            e.Tile = 0;
    }

    template <class T>
    [[nodiscard]] SkinElement<T> element(const QString& section, bool readFrame, ColorRef textDefault) const
    {
        const QString image = str(section, "Image");
        if (image.isEmpty())
            return nullptr;
        auto e = std::make_unique<T>();
        readCommon(*e, section, image);
        if (readFrame)
            e->Frame = num(section, "Frame");
        e->NormalColour = num(section, "NormalColour", -1);
        e->MouseOverColour = num(section, "MouseOverColour", -1);
        e->PressedColour = num(section, "PressedColour", -1);
        readColours2(*e, section, textDefault);
        return e;
    }

    [[nodiscard]] SkinElement<TSkinItemBorder> borderElement(const QString& section, const char* secondKey,
                                                             ColorRef textDefault) const
    {
        auto e = element<TSkinItemBorder>(section, false, textDefault);
        if (e) {
            const QString second = str(section, secondKey);
            if (!second.isEmpty())
                e->ExtraBitmap = bitmap(second);
        }
        return e;
    }

    [[nodiscard]] SkinElement<TSkinItemBorder> progressElement(const QString& section) const
    {
        const QString image = str(section, "Bitmap");
        if (image.isEmpty())
            return nullptr;
        auto e = std::make_unique<TSkinItemBorder>();
        readCommon(*e, section, image);
        e->Tile = std::min(num(section, "Tile"), 1);
        return e;
    }

    [[nodiscard]] SkinElement<TSkinItemObject> menuBar(const QString& section) const
    {
        const QString image = str(section, "menuBar");
        if (image.isEmpty())
            return nullptr;
        auto e = std::make_unique<TSkinItemObject>();
        e->Name = QStringLiteral("menuBar");
        e->Bitmap = bitmap(image);
        e->Tile = std::min(num(section, "TileMenu", 1), 1);
        e->LeftWidth = num(section, "TileLeftMenu", 1);
        e->RightWidth = num(section, "TileRightMenu", 1);
        return e;
    }

    void borders(TSkinModel& m) const
    {
        const QString section = QStringLiteral("Personality");
        const std::array<std::pair<TSkinItemBorder*, QString>, 4> list = {{
            {&m.Left, QStringLiteral("Left")},
            {&m.Right, QStringLiteral("Right")},
            {&m.Top, QStringLiteral("Top")},
            {&m.Bottom, QStringLiteral("Bottom")},
        }};
        for (const auto& [b, k] : list) {
            const qint32 first = num(section, k + QLatin1String("TopHeight"));
            const qint32 second = num(section, k + QLatin1String("BotHeight"));
            const bool sides = b == &m.Left || b == &m.Right;
            b->TopHeight = sides ? first : 0;
            b->BottomHeight = sides ? second : 0;
            b->LeftWidth = sides ? 0 : first;
            b->RightWidth = sides ? 0 : second;
            b->Frame = num(section, k + QLatin1String("Frame"), 1);
            b->Tile = std::min(num(section, k + QLatin1String("Stretch"), 1), 1);
            b->Trans = num(section, k + QLatin1String("Trans"), 1);
            b->Bitmap = bitmap(ini_.ReadString(section, k, QString()));
        }
    }

    void colours(TSkinModel& m) const
    {
        const QString section = QStringLiteral("Colours");
        for (const ColourKey& c : kColourKeys) {
            const QString value = str(section, c.key);
            const bool given = !value.isEmpty();
            m.ColorGiven[c.index] = given;
            const ColorRef def = c.index == scMenubar ? m.Colors[scButtonFace] : c.def;
            m.Colors[c.index] = given ? ParseColorTriple(value) : def;
        }
        m.SectionColors.clear();
        for (const QString& s : ini_.ReadSections()) {
            const QString up = s.toUpper();
            if (up.startsWith(QLatin1String("COLOUR")) && up != QLatin1String("COLOURS"))
                m.SectionColors.append(ReadColorValue(str(s, "color"), gdi::clWindowText));
        }
        for (int n = 0; n < 10; ++n)
            m.CustomColors[n] = ReadColorValue(
                ini_.ReadString(QStringLiteral("Customcolors"), QStringLiteral("Color%1").arg(n), QString()),
                gdi::clWhite);
    }

    void captionButtons(TSkinModel& m) const
    {
        m.CaptionButtons.clear();
        QStringList sections = ini_.ReadSections();
        for (qsizetype i = sections.size() - 1; i >= 0; --i) {
            const QString up = sections[i].toUpper();
            const bool reserved = up == QLatin1String("BUTTONS") || up == QLatin1String("BUTTON.RADIO") ||
                                  up == QLatin1String("BUTTON.CHECKBOX") || up == QLatin1String("BUTTON");
            const bool hidden =
                num(sections[i], "Action", 0) == -1 && num(sections[i], "Visibility", -1) != 0;
            if (reserved || !up.startsWith(QLatin1String("BUTTON")) || hidden)
                sections.removeAt(i);
        }
        QPoint remembered;
        for (const QString& s : sections) {
            auto b = std::make_unique<TSkinItemSysButton>();
            b->Name = s.toUpper();
            b->Action = num(s, "Action");
            b->Align = num(s, "Align");
            b->Xcoord = num(s, "Xcoord");
            b->Ycoord = num(s, "Ycoord");
            b->Visibility = num(s, "Visibility");
            b->Visibility1 = num(s, "Visibility1", b->Action == -1 ? -1 : 0);
            if (b->Action == 1 && b->Visibility == 2)
                remembered = QPoint(b->Xcoord, b->Ycoord);
            if (b->Action == 4) {
                b->Xcoord = remembered.x();
                b->Ycoord = remembered.y();
            }
            b->CombineOp = num(s, "CombineOp", -1);
            b->Frame = num(s, "frame");
            b->Bitmap = bitmap(str(s, "ButtonImage"));
            if (b->Frame == 0) {
                b->Frame = 6;
                if (!b->Bitmap.isNull() && b->Bitmap.height() > 0)
                    b->Frame = double(b->Bitmap.width()) / b->Bitmap.height() <= 3.8 ? 3 : 6;
                if (b->Action < 0)
                    b->Frame = 6;
            }
            if (b->Action == 3 || b->Action == 11)
                b->Bitmap = QImage();
            m.CaptionButtons.push_back(std::move(b));
        }
        const QImage mdi = bitmap(str(QStringLiteral("MDICONTROLS"), "Image"));
        for (int i = 0; i < 3; ++i) {
            auto b = std::make_unique<TSkinItemSysButton>();
            b->Name = QStringLiteral("MDI%1").arg(i);
            b->Action = 7 + i;
            b->Align = b->Visibility = b->Visibility1 = 100;
            b->Frame = 4;
            if (!mdi.isNull()) {
                const int w = mdi.width() / 12;
                b->Bitmap = mdi.copy(4 * w * i, 0, w * 4, mdi.height());
                b->Xcoord = (w + 4) * (3 - i);
            }
            m.CaptionButtons.push_back(std::move(b));
        }
    }

    void buttons(TSkinModel& m) const
    {
        const QString s = QStringLiteral("Buttons");
        TSkinItemButton& b = m.Buttons;
        b.Name = s;
        b.LeftWidth = num(s, "LeftWidth");
        b.RightWidth = num(s, "RightWidth");
        b.TopHeight = num(s, "TopHeight");
        b.BottomHeight = num(s, "BottomHeight");
        b.Trans = num(s, "Trans");
        b.Bitmap = bitmap(str(s, "Bitmap"));
        b.Tile = num(s, "Tile");
        b.CheckBitmap = bitmap(str(s, "CheckButton"));
        b.RadioBitmap = bitmap(str(s, "RadioButton"));
        b.NormalColour = num(s, "NormalColour", -1);
        b.MouseOverColour = num(s, "MouseOverColour", -1);
        b.PressedColour = num(s, "PressedColour", -1);
        b.RadioButtonFrame = num(s, "RadioButtonFrame");
        b.CheckButtonFrame = num(s, "CheckButtonFrame");
        if (b.Tile > 1)
            b.Tile = 0;
        b.HasNormalColour2 = !str(s, "NormalColour2").isEmpty();
        b.HasMouseOverColour2 = !str(s, "MouseOverColour2").isEmpty();
        b.HasPressedColour2 = !str(s, "PressedColour2").isEmpty();
        readColours2(b, s, m.Colors[scButtonText]);
    }

    void title(TSkinModel& m) const
    {
        const QString s = QStringLiteral("Personality");
        TSkinItemTitle& t = m.Title;
        t.Bitmap = bitmap(str(s, "TextBack"));
        t.LeftWidth = num(s, "TextShift");
        t.TopHeight = num(s, "TextShiftVert");
        t.RightWidth = num(s, "TextRightClip");
        t.BottomHeight = 0;
        t.TextAlignment = num(s, "TextAlignment");
        t.Textbackground = num(s, "Textbackground");
        t.FontHeight = num(QStringLiteral("Fonts"), "FontHeight", 14);
        t.TXTBackleft = num(s, "TXTBackleft");
        t.TXTBackRight = num(s, "TXTBackRight");
        t.ActiveText = t.InActiveText = gdi::clNone;
        readRGB(s, QStringLiteral("ActiveText"), t.ActiveText);
        readRGB(s, QStringLiteral("InActiveText"), t.InActiveText);
    }

    void readRGB(const QString& section, const QString& name, ColorRef& colour) const
    {
        const qint32 r = num(section, name + QLatin1Char('R'), -1);
        const qint32 g = num(section, name + QLatin1Char('G'), -1);
        const qint32 b = num(section, name + QLatin1Char('B'), -1);
        if (r >= 0 && g >= 0 && b >= 0)
            colour = gdi::RGB(r % 256, g % 256, b % 256);
    }

private:
    const TQuickIni& ini_;
    const TSkinReader& container_;
};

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

template <class T> void setFrames(const SkinElement<T>& e, int frames)
{
    if (e)
        e->Frame = frames;
}

int autoFrames(const QImage& image)
{
    if (image.isNull())
        return 4;
    return std::max(4, image.width() / (image.height() >= 16 ? 16 : 13));
}

void comboFrames(TSkinModel& m)
{
    if (!m.SunkEdge || !m.ComboButton)
        return;
    TSkinItemObject& sunk = *m.SunkEdge;
    TSkinItemBorder& button = *m.ComboButton;
    const int frames = std::max(1, sunk.Frame);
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
    MirrorBitmap(strip);
    sunk.Bitmap = strip;
    sunk.LeftWidth = b + 2;
    sunk.RightWidth = 2;
}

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

std::array<ColorRef, kSkinColorCount> DefaultSkinColors()
{
    std::array<ColorRef, kSkinColorCount> colours{};
    for (const ColourKey& c : kColourKeys)
        colours[c.index] = c.def;
    return colours;
}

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
    return text.isEmpty() ? def : ParseColorTriple(text);
}

QImage TrackResourceImage(bool vertical)
{
    // A sunken channel: dark line, mid line, light lines.
    const std::array<QRgb, 4> bands = {qRgb(96, 100, 108), qRgb(150, 154, 160), qRgb(236, 238, 241),
                                       qRgb(255, 255, 255)};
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
    return 16;
}

ColorRef GetFrameColor(const TSkinModel& m)
{
    const QImage& top = m.Top.Bitmap;
    if (top.isNull() || top.width() == 0 || top.height() == 0)
        return m.Colors[scButtonFace];
    const int frames = std::max(1, m.Top.Frame);
    return gdi::fromQColor(QColor(top.pixel(top.width() / 3, (top.height() / frames) / 3)));
}

void BuildSkin(TSkinModel& m, const TQuickIni& ini, const TSkinReader& container)
{
    const Reader r(ini, container);
    m.SkinName = r.str(QStringLiteral("TitlebarSkin"), "SkinName");
    r.borders(m);
    r.colours(m);
    r.captionButtons(m);
    r.buttons(m);
    r.title(m);

    const ColorRef text = m.Colors[scButtonText];
    const auto sec = [](const char* name) { return QString::fromLatin1(name); };
    m.Progress = r.progressElement(sec("Progress"));
    m.ProgressChunk = r.element<TSkinItemObject>(sec("Progress.Chunk"), true, text);
    m.MenuBar = r.menuBar(sec("Personality"));
    m.GroupBoxEdge = r.element<TSkinItemObject>(sec("GroupBoxEdge"), true, text);
    m.GroupBox = r.element<TSkinItemBoxLabel>(sec("GroupBox"), false, text);
    if (m.GroupBox) {
        m.GroupBox->BackgroundAlignment = r.num(sec("GroupBox"), "BackgroundAlignment");
        m.GroupBox->BackgroundLeftShift = r.num(sec("GroupBox"), "BackgroundLeftShift");
        m.GroupBox->BackgroundRightShift = r.num(sec("GroupBox"), "BackgroundRightShift");
    }
    m.Tabs = r.borderElement(sec("Tabs"), "Border", text);
    m.StatusBarEdges = r.element<TSkinItemObject>(sec("StatusBarEdges"), true, text);
    m.TabPane = r.element<TSkinItemObject>(sec("Tab.Pane"), true, text);
    if (m.TabPane) {
        for (qint32* margin :
             {&m.TabPane->LeftWidth, &m.TabPane->TopHeight, &m.TabPane->RightWidth, &m.TabPane->BottomHeight})
            *margin = std::min(*margin, 4);
    }
    m.ToolBars = r.element<TSkinItemObject>(sec("ToolBars"), true, text);
    m.ComboButton = r.borderElement(sec("ComboButton"), "****", text);
    m.SunkEdge = r.element<TSkinItemObject>(sec("SunkEdge"), true, text);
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
    if (m.Headerbar && m.Headerbar->Frame == 0)
        m.Headerbar->Frame = 5;
    setFrames(m.MenuItem, 5);
    setFrames(m.MenuBackground, 1);
    setFrames(m.Scrollbar, 23);
    setFrames(m.HorzScroll, 4);
    setFrames(m.VertScroll, 4);
    setFrames(m.HorzScrollThumb, r.num(sec("HorzScrollThumb"), "FrameCount", 3));
    setFrames(m.VertScrollThumb, r.num(sec("VertScrollThumb"), "FrameCount", 3));
    for (const auto& t : m.TrackThumbs)
        setFrames(t, 5);
    setFrames(m.UpDownHorz, 8);
    setFrames(m.UpDownVert, 8);
    if (m.Buttons.RadioButtonFrame == 0)
        m.Buttons.RadioButtonFrame = autoFrames(m.Buttons.RadioBitmap);
    if (m.Buttons.CheckButtonFrame == 0)
        m.Buttons.CheckButtonFrame = autoFrames(m.Buttons.CheckBitmap);
    // Counts read from the description divide widths: none below 1.
    for (TSkinItemObject* e : m.elements())
        e->Frame = std::max(1, e->Frame);
    m.Buttons.RadioButtonFrame = std::max(1, m.Buttons.RadioButtonFrame);
    m.Buttons.CheckButtonFrame = std::max(1, m.Buttons.CheckButtonFrame);

    comboFrames(m);
    comboArrow(m);
    toolbarImage(m);
    m.FrameColor = GetFrameColor(m);
}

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
    const std::vector<TSkinItemObject*> list = const_cast<TSkinModel*>(this)->elements();
    return {list.begin(), list.end()};
}

std::vector<TSkinItemObject*> TSkinModel::elements()
{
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
