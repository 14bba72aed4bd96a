#pragma once
// Paints one rounded dialog button: face, gloss, border, picture and caption.
#include "dialogs/gdip_progress.h"

namespace dialogs
{

enum TGDIPButtonLayout { blPictureLeft, blPictureRight, blPictureBottom, blPictureTop, blNone };

struct TDialogButtonLook {
    ColorRef faceColor = platform::gdi::clBtnFace;
    ColorRef borderColor = platform::gdi::clBlack;
    int borderWidth = 1;
    int borderOpacity = 255;
    int opacity = 255;
    bool withBorder = true;
    bool down = false;
};

class TGDIPDialogButton : public TPersistentLook
{
public:
    [[nodiscard]] TGdipFont Font() const { return m_font; }
    void SetFont(const TGdipFont& f) { store(m_font, f); }
    [[nodiscard]] TGDIPButtonLayout Layout() const { return m_layout; }
    void SetLayout(TGDIPButtonLayout l) { store(m_layout, l); }
    [[nodiscard]] int Spacing() const { return m_spacing; }
    void SetSpacing(int s) { store(m_spacing, s); }

    // Where the caption goes inside the button (X, Y, W, H) and where a picture
    // of `pictureSize` goes (empty size: no picture).
    struct Placement {
        QRectF text;
        QPointF picture;
        qreal lineWidth = 0; // the widest line of the caption as measured
    };
    [[nodiscard]] Placement Place(TGPGraphics& g, const QString& caption, const QRectF& box, bool down,
                                  QSize pictureSize) const;

    void Draw(TGPGraphics& g, const QString& caption, int X, int Y, int W, int H,
              const TDialogButtonLook& look, TGDIPPicture* picture = nullptr,
              bool captionInRect = false) const;

private:
    TGdipFont m_font;
    TGDIPButtonLayout m_layout = blPictureLeft;
    int m_spacing = 3;
};

} // namespace dialogs
