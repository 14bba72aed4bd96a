#pragma once
// The HTML-like mark-up of the message dialog's body: one call measures,
// paints or hit-tests a text of runs and tags laid out line by line in a
// rectangle, and gives its plain text and the link under a point.
#include "dialogs/gdip_picture_container.h"
#include "dialogs/gdip_progress.h"

#include <QImage>
#include <QObject>
#include <vector>

namespace dialogs
{

// Pictures shown by "IDX:n" sources: images of one size.
class TMarkupImageList : public QObject
{
public:
    using QObject::QObject;
    QSize ImageSize{16, 16};
    std::vector<QImage> Images;
    [[nodiscard]] int Count() const { return static_cast<int>(Images.size()); }
};

struct MarkupParams {
    TGdipFont Font; // the starting font; never changed
    QString Text;
    QRect Rect; // text starts 1 pixel right of its left edge; width <= 0: no wrapping
    const TMarkupImageList* Images = nullptr;
    QPoint Mouse;
    int FocusLink = -1;
    int HoverLink = -1;
    int ShadowOffset = 0;
    bool HitTestOnly = false;
    bool MeasureOnly = false;
    bool Printing = false;
    bool Selected = false; // colour changes of the mark-up are ignored
    bool BlinkPhase = false;
    bool UnderlineHoveredLinkOnly = false;
    bool WordWrap = true;
    double ResolutionFactor = 1.0;
    ColorRef LinkColor = 0xFF0000; // clBlue
    ColorRef HoverColor = platform::gdi::clNone;
    ColorRef HoverFontColor = platform::gdi::clNone;
    ColorRef ShadowColor = 0x808080; // clGray
    TGDIPPictureContainer* PictureContainer = nullptr;
    int LineSpacing = 0;
};

struct MarkupResult {
    bool OnLink = false; // the point lies on link text or a linked picture
    QString Anchor;      // HREF of the link under the point
    QString PlainText;   // runs without tags, "\r" for each line break
    QString FocusAnchor;
    int Width = 0;
    int Height = 0;
    int LinkCount = 0;
    int HoverLinkIndex = -1;
    QRect HoverRect;
};

[[nodiscard]] MarkupResult MarkupDraw(TGPGraphics& g, const MarkupParams& params);

// Named colours ("clred", "clbtnface", ...) compared in lower case; unknown
// names give black.
[[nodiscard]] ColorRef ColorFromName(const QString& name);
// "#RRGGBB" as a colour value; anything else gives black.
[[nodiscard]] ColorRef ColorFromHex(const QString& hex);

// Outside text made safe to place into mark-up: it shows as typed and
// cannot open tags.
[[nodiscard]] QString MarkupEscape(const QString& text);

// The text with "&amp;", "&quot;", "&sect;", "&permil;", "&reg;", "&copy;",
// "&para;", "&trade;" and "&euro;" (in any case) replaced until none is left,
// as the mark-up does before it reads its tags.
[[nodiscard]] QString DecodeEntities(const QString& text);
// A run of text with "&nbsp;", "&lt;" and "&gt;" replaced.
[[nodiscard]] QString DecodeRunEntities(const QString& run);

} // namespace dialogs
