/*
 * Turns a parsed skin description, read through TQuickIni, and the container holding its bitmaps
 * into the fields of a TSkinModel. Reader offers typed lookups: plain numbers, lengths clamped to
 * plus or minus kMaxSkinLength, colours, and bitmaps decoded on first use and cached under a
 * lower-cased file name. Each section reader fills one part of the model, and colours has to run
 * before buttons, which takes its text default from the colours already stored. Decoding keeps a
 * running pixel total. Once any bitmap breaks the bounds, it records a refusal and decodes nothing
 * further.
 */
#pragma once

// The skin description's sections read into the skin model, with the
// container's bitmaps.

#include "skin/img_util.h"
#include "skin/quick_ini.h"
#include "skin/skin_build.h"
#include "skin/skin_draw.h"
#include "skin/skin_reader.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <array>

namespace skin::description
{

namespace gdi = platform::gdi;

// index selects the slot in the model's colour arrays, key is the entry in Colours, and def is
// used when the entry is absent or empty.
struct ColourKey {
    int index;
    const char* key;
    ColorRef def;
};

// In the order they are read; Menubar's default is the face colour read before it.
// Far beyond any bitmap or screen.
inline constexpr qint32 kMaxSkinLength = 32767;

// Walked in this order by colours(). The Menubar row's def is ignored there in favour of the
// ButtonFace value already stored in the model.
inline constexpr std::array<ColourKey, 16> kColourKeys = {{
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
    // Only references are held, so the description and the container must outlive the Reader.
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
    // A length in pixels (a margin, a shift, a place): bounded, so that a
    // few of them added stay an int, whatever the skin declares.
    [[nodiscard]] qint32 length(const QString& section, const char* key, qint32 def = 0) const
    {
        // For example, 100000 becomes 32767 and -50000 becomes -32767.
        return std::clamp(num(section, key, def), -kMaxSkinLength, kMaxSkinLength);
    }
    [[nodiscard]] qint32 length(const QString& section, const QString& key, qint32 def = 0) const
    {
        return std::clamp(num(section, key, def), -kMaxSkinLength, kMaxSkinLength);
    }

    // A ".bmp" entry of the container (extension as written), else an empty
    // image. Each entry is decoded once, however many sections name it.
    [[nodiscard]] QImage bitmap(const QString& value) const
    {
        // Backslashes become slashes so QFileInfo keeps only the last path component. For example,
        // "parts\\Title.bmp" gives "Title.bmp", while "Title.BMP" fails the case-sensitive
        // extension test.
        const QString name =
            QFileInfo(QString(value).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (name.isEmpty() || dot < 0 || name.mid(dot) != QLatin1String(".bmp"))
            return {};
        QString key = name;
        // ASCII-only lower-casing gives the cache key and the name asked of the container, so
        // "Title.bmp" and "TITLE.bmp" share one entry.
        for (QChar& c : key)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() - 'A' + 'a');
        const auto known = decoded_.constFind(key);
        if (known != decoded_.cend())
            return known.value();
        QImage image = decode(key);
        // Failed decodes are cached as empty images too, so a missing entry is not extracted
        // again.
        decoded_.insert(key, image);
        return image;
    }

    // Why the skin is refused (a bitmap over the bounds), empty when it is not.
    [[nodiscard]] const QString& refusal() const { return refusal_; }

    // Each second colour uses def as ReadColorValue's fallback when its key is absent.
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
        e.LeftWidth = length(section, "LeftWidth");
        e.RightWidth = length(section, "RightWidth");
        e.TopHeight = length(section, "TopHeight");
        e.BottomHeight = length(section, "BottomHeight");
        e.Trans = num(section, "Trans");
        e.Tile = num(section, "Tile");
        // A Tile above 1 is stored as 0, while 0, 1 and negative values are kept as read.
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
        // The extra bitmap is read only when the main element exists and secondKey names a
        // non-empty value.
        auto e = element<TSkinItemBorder>(section, false, textDefault);
        if (e) {
            const QString second = str(section, secondKey);
            if (!second.isEmpty())
                e->ExtraBitmap = bitmap(second);
        }
        return e;
    }

    // Uses the Bitmap key instead of Image and reads no colours. Tile is then capped at 1,
    // overriding readCommon's mapping: Tile=3 becomes 0 there and then 1 here.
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
        // TileMenu defaults to 1 and is capped at 1, and both tile widths default to 1.
        const QString image = str(section, "menuBar");
        if (image.isEmpty())
            return nullptr;
        auto e = std::make_unique<TSkinItemObject>();
        e->Name = QStringLiteral("menuBar");
        e->Bitmap = bitmap(image);
        e->Tile = std::min(num(section, "TileMenu", 1), 1);
        e->LeftWidth = length(section, "TileLeftMenu", 1);
        e->RightWidth = length(section, "TileRightMenu", 1);
        return e;
    }

    // Reads the four sides from Personality, each from keys prefixed by its side name, with the
    // bitmap named by the bare side key. For Left and Right, TopHeight and BotHeight become top
    // and bottom heights; for Top and Bottom they become left and right widths. For example,
    // TopTopHeight=10 sets m.Top.LeftWidth to 10. Frame, Stretch (stored as Tile, capped at 1) and
    // Trans default to 1.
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
            const qint32 first = length(section, k + QLatin1String("TopHeight"));
            const qint32 second = length(section, k + QLatin1String("BotHeight"));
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
        // ColorGiven records which keys were present, and the ButtonFace value read first serves
        // as Menubar's default.
        for (const ColourKey& c : kColourKeys) {
            const QString value = str(section, c.key);
            const bool given = !value.isEmpty();
            m.ColorGiven[c.index] = given;
            const ColorRef def = c.index == scMenubar ? m.Colors[scButtonFace] : c.def;
            m.Colors[c.index] = given ? ParseColorTriple(value) : def;
        }
        m.SectionColors.clear();
        // Every section whose upper-cased name starts with COLOUR, except COLOURS itself, appends
        // its color entry in section order.
        for (const QString& s : ini_.ReadSections()) {
            const QString up = s.toUpper();
            if (up.startsWith(QLatin1String("COLOUR")) && up != QLatin1String("COLOURS"))
                m.SectionColors.append(ReadColorValue(str(s, "color"), gdi::clWindowText));
        }
        // Color0 to Color9 of Customcolors, white when absent.
        for (int n = 0; n < 10; ++n)
            m.CustomColors[n] = ReadColorValue(
                ini_.ReadString(QStringLiteral("Customcolors"), QStringLiteral("Color%1").arg(n), QString()),
                gdi::clWhite);
    }

    void captionButtons(TSkinModel& m) const
    {
        m.CaptionButtons.clear();
        QStringList sections;
        // Collects sections named BUTTON... other than the four reserved ones, in section order. A
        // section is skipped when Action is -1 and Visibility is not 0; Visibility defaults to -1,
        // so Action -1 alone hides it. Collection stops once kSkinMaxCaptionButtons are gathered.
        for (const QString& s : ini_.ReadSections()) {
            const QString up = s.toUpper();
            const bool reserved = up == QLatin1String("BUTTONS") || up == QLatin1String("BUTTON.RADIO") ||
                                  up == QLatin1String("BUTTON.CHECKBOX") || up == QLatin1String("BUTTON");
            const bool hidden = num(s, "Action", 0) == -1 && num(s, "Visibility", -1) != 0;
            if (!reserved && up.startsWith(QLatin1String("BUTTON")) && !hidden)
                sections.append(s);
            if (sections.size() == kSkinMaxCaptionButtons)
                break;
        }
        QPoint remembered;
        for (const QString& s : sections) {
            auto b = std::make_unique<TSkinItemSysButton>();
            b->Name = s.toUpper();
            b->Action = num(s, "Action");
            b->Align = num(s, "Align");
            b->Xcoord = length(s, "Xcoord");
            b->Ycoord = length(s, "Ycoord");
            b->Visibility = num(s, "Visibility");
            b->Visibility1 = num(s, "Visibility1", b->Action == -1 ? -1 : 0);
            // The position of a button with Action 1 and Visibility 2 is reused by later buttons
            // with Action 4. Buttons with Action 4 that come before it get (0, 0).
            if (b->Action == 1 && b->Visibility == 2)
                remembered = QPoint(b->Xcoord, b->Ycoord);
            if (b->Action == 4) {
                b->Xcoord = remembered.x();
                b->Ycoord = remembered.y();
            }
            b->CombineOp = num(s, "CombineOp", -1);
            b->Frame = num(s, "frame");
            b->Bitmap = bitmap(str(s, "ButtonImage"));
            // Without a frame count, the bitmap's aspect ratio picks 3 or 6 frames. For example,
            // 57 x 19 gives a ratio of 3.0 and 3 frames, while 114 x 19 gives 6. A negative Action
            // always gets 6.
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
        // Three more buttons with Actions 7, 8 and 9 always follow, even beyond
        // kSkinMaxCaptionButtons. Their strip is cut into 12 equal columns, 4 per button, placed
        // right to left. For example, a 192-wide image gives w = 16, so button 0 copies x 0 to 63
        // at Xcoord 60, button 1 x 64 at 40, and button 2 x 128 at 20.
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
        b.LeftWidth = length(s, "LeftWidth");
        b.RightWidth = length(s, "RightWidth");
        b.TopHeight = length(s, "TopHeight");
        b.BottomHeight = length(s, "BottomHeight");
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
        // The Has flags record whether each second colour was written. The second colours fall
        // back to the model's ButtonText colour, so colours() must have filled it first.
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
        // The text offsets reuse the margin fields: TextShift as left, TextShiftVert as top and
        // TextRightClip as right.
        t.LeftWidth = length(s, "TextShift");
        t.TopHeight = length(s, "TextShiftVert");
        t.RightWidth = length(s, "TextRightClip");
        t.BottomHeight = 0;
        t.TextAlignment = num(s, "TextAlignment");
        t.Textbackground = num(s, "Textbackground");
        t.FontHeight = num(QStringLiteral("Fonts"), "FontHeight", 14);
        t.TXTBackleft = length(s, "TXTBackleft");
        t.TXTBackRight = length(s, "TXTBackRight");
        // Both text colours stay clNone unless readRGB finds all three components.
        t.ActiveText = t.InActiveText = gdi::clNone;
        readRGB(s, QStringLiteral("ActiveText"), t.ActiveText);
        readRGB(s, QStringLiteral("InActiveText"), t.InActiveText);
    }

    void readRGB(const QString& section, const QString& name, ColorRef& colour) const
    {
        // All three components must be non-negative, and each is taken modulo 256, so 300 gives
        // 44. If any is missing, colour is left as it was.
        const qint32 r = num(section, name + QLatin1Char('R'), -1);
        const qint32 g = num(section, name + QLatin1Char('G'), -1);
        const qint32 b = num(section, name + QLatin1Char('B'), -1);
        if (r >= 0 && g >= 0 && b >= 0)
            colour = gdi::RGB(r % 256, g % 256, b % 256);
    }

private:
    // The entry's declared size is checked against the bounds before any
    // pixel is decoded; once the skin is refused nothing more is decoded.
    [[nodiscard]] QImage decode(const QString& name) const
    {
        if (!refusal_.isEmpty())
            return {};
        QByteArray bytes = container_.ExtractEntry(name);
        if (bytes.isEmpty())
            return {};
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The format is forced to BMP with detection off, so an entry holding another format is
        // not decoded.
        QImageReader reader(&buffer, "BMP");
        reader.setAutoDetectImageFormat(false);
        // The header's declared size is checked before reading. An unknown size is let through
        // here and checked again once the image is read.
        if (!admit(name, reader.size()))
            return {};
        QImage image = reader.read();
        if (image.isNull() || !admit(name, image.size()))
            return {};
        // Only images that were decoded and admitted count towards the running total.
        pixels_ += qint64(image.width()) * image.height();
        return image;
    }

    [[nodiscard]] bool admit(const QString& name, QSize size) const
    {
        // An invalid size is admitted; decode checks the real size after reading.
        if (!size.isValid())
            return true;
        const qint64 pixels = qint64(size.width()) * size.height();
        // Each bitmap is checked against its own side and pixel bounds, then the total with this
        // one added is checked against the whole-skin bound in 64-bit arithmetic. The first
        // failure sets refusal_, after which decode returns empty images for every later entry.
        if (size.width() > kSkinMaxBitmapSide || size.height() > kSkinMaxBitmapSide ||
            pixels > kSkinMaxBitmapPixels) {
            refusal_ = QStringLiteral("bitmap %1 is %2 x %3 pixels, more than %4 pixels allowed")
                           .arg(name)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(kSkinMaxBitmapPixels);
            return false;
        }
        if (pixels_ + pixels > kSkinMaxPixels) {
            refusal_ =
                QStringLiteral("its bitmaps hold more than %1 pixels (at %2)").arg(kSkinMaxPixels).arg(name);
            return false;
        }
        return true;
    }

    const TQuickIni& ini_;
    const TSkinReader& container_;
    // Mutable so const lookups can cache; keyed by the lower-cased name and holding empty images
    // for entries that failed.
    mutable QHash<QString, QImage> decoded_;
    // Running total of pixels in admitted images.
    mutable qint64 pixels_ = 0;
    mutable QString refusal_;
};

} // namespace skin::description
