// Group boxes: their caption geometry and TCTLCustomGroupBox.

#include "controls/ctl_panel.h"

#include "controls/ctl_image_list.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLayout>
#include <QShortcutEvent>
#include <QStyle>

using namespace platform::gdi;

// --- group box geometry

TCTLGroupBoxRects GroupBoxRects(TCTLGroupCaptionAlign a, int w, int hgt, int h, int captionOffset)
{
    using G = TCTLGroupCaptionAlign;
    // Sets which edge captionOffset is measured from. For example, gcaTopLeft shifts the caption
    // away from the left, and gcaTopRight shifts it away from the right.
    const bool atStart =
        a == G::gcaTopLeft || a == G::gcaLeftBottom || a == G::gcaBottomLeft || a == G::gcaRightTop;
    const bool atEnd =
        a == G::gcaTopRight || a == G::gcaLeftTop || a == G::gcaBottomRight || a == G::gcaRightBottom;
    const int s = atStart ? captionOffset : 0;
    const int t = atEnd ? captionOffset : 0;
    // The frame line runs through the middle of the caption band. For a top caption with w = 185,
    // hgt = 105, h = 16 and offset 8, the caption is {8,0,185,16} and the frame is {0,7,185,105}.
    const int half = h / 2 - 1;
    switch (CaptionSide(a)) {
    case 0:
        return {{s, 0, w - t, h}, {0, half, w, hgt}};
    case 1:
        return {{0, t, h, hgt - s}, {half, 0, w, hgt}};
    case 2:
        return {{s, hgt - h, w - t, hgt}, {0, 0, w, hgt - half}};
    default:
        return {{w - h, s + 2, w, hgt - t}, {0, 0, w - half, hgt}};
    }
}

// Vertical captions map to the corner they start from; for example, gcaLeftTop is drawn as
// agTopLeft. Any value not listed falls back to agTopLeft.
TCTLAlignment GroupCaptionPlacement(TCTLGroupCaptionAlign a)
{
    using G = TCTLGroupCaptionAlign;
    using A = TCTLAlignment;
    switch (a) {
    case G::gcaTopLeft:
    case G::gcaLeftTop:
        return A::agTopLeft;
    case G::gcaTopCenter:
        return A::agTopCenter;
    case G::gcaTopRight:
    case G::gcaRightTop:
        return A::agTopRight;
    case G::gcaLeftBottom:
    case G::gcaBottomLeft:
        return A::agBottomLeft;
    case G::gcaLeftCenter:
        return A::agCenterLeft;
    case G::gcaBottomCenter:
        return A::agBottomCenter;
    case G::gcaBottomRight:
    case G::gcaRightBottom:
        return A::agBottomRight;
    case G::gcaRightCenter:
        return A::agCenterRight;
    }
    return A::agTopLeft;
}

// --- TCTLCustomGroupBox

TCTLCustomGroupBox::TCTLCustomGroupBox(QWidget* parent)
    : TCTLCustomParentPanel(parent), captionFont3D_(new TCTL3DCaption(this)), effect_(new TCTLFxCaption(this))
{
    SetParentColor(true);
    Bevel()->SetWindowSupports(false);
    Bevel()->SetMode(TCTLBevelMode::bmWindows);
    captionFont_ = font();
    // Changes to the 3D caption settings go to ObjectChanged, which copies them into effect_ and
    // measures the caption again.
    captionFont3D_->OnChange = [this](QObject* sender) { ObjectChanged(sender); };
    // The caption height is measured before the first resize and window rebuild, so the band has
    // its size from the start.
    UpdateCaptionMetrics();
    resize(185, 105);
    RecreateWnd();
}

TCTLCustomGroupBox::~TCTLCustomGroupBox()
{
    captionFont3D_->OnChange = nullptr;
}

void TCTLCustomGroupBox::SetShowAccelChar(bool v)
{
    if (showAccelChar_ == v)
        return;
    showAccelChar_ = v;
    ControlChanged();
}

void TCTLCustomGroupBox::SetAlignment(TCTLGroupCaptionAlign v)
{
    if (alignment_ == v)
        return;
    alignment_ = v;
    // Changing the side can change the text angle, so the caption is refreshed in the same way as
    // for a 3D settings change before the window is rebuilt.
    ObjectChanged(captionFont3D_);
    RecreateWnd();
}

void TCTLCustomGroupBox::SetCaptionOffset(int v)
{
    if (captionOffset_ == v)
        return;
    captionOffset_ = v;
    ControlChanged();
}

void TCTLCustomGroupBox::SetCaptionFont(const QFont& f)
{
    // A font of its own: the parent's font no longer applies. The caption
    // height keeps its value until the next metrics update.
    captionFont_ = f;
    captionParentFont_ = false;
    TCTLCustomParentPanel::ObjectChanged(nullptr);
}

void TCTLCustomGroupBox::SetCaptionParentFont(bool v)
{
    if (captionParentFont_ == v)
        return;
    captionParentFont_ = v;
    if (parentWidget())
        FontChanged();
}

void TCTLCustomGroupBox::SetCtlXPCaptionColor(bool v)
{
    if (ctlXPCaptionColor_ == v)
        return;
    ctlXPCaptionColor_ = v;
    Invalidate();
}

void TCTLCustomGroupBox::UpdateCaptionMetrics()
{
    const int side = CaptionSide(alignment_);
    // Captions on the left side are turned 90 degrees and those on the right side 270. The width
    // of a rotated caption is its height.
    effect_->SetAngle(side == 1 ? 90 : side == 3 ? 270 : 0);
    if (effect_->Angle() != 0) {
        // A 1x1 image only supplies a canvas for testing the font. A rotated caption that is not
        // in a TrueType font switches to the Arial family.
        QImage probe(1, 1, QImage::Format_RGB32);
        Canvas c(probe);
        c.setFont(captionFont_);
        if (!IsTrueTypeFont(c))
            captionFont_.setFamily(QStringLiteral("Arial"));
    }
    captionHeight_ = CaptionLineHeight(effect_, captionFont_);
}

void TCTLCustomGroupBox::ObjectChanged(QObject* changed)
{
    if (changed == captionFont3D_) {
        // The settings are copied with changes suspended and resumed with false, and the metrics
        // and redraw follow directly here.
        effect_->SuspendChanges();
        static_cast<TCTL3DCaption*>(effect_)->Assign(*captionFont3D_);
        effect_->ResumeChanges(false);
        UpdateCaptionMetrics();
        if (!IsLoading())
            Invalidate();
        return;
    }
    TCTLCustomParentPanel::ObjectChanged(changed);
}

Rect TCTLCustomGroupBox::AlignRectangle() const
{
    // The caption band is kept whatever the caption says.
    Rect r = TCTLCustomParentPanel::AlignRectangle();
    switch (CaptionSide(alignment_)) {
    case 0:
        // The child area never reaches into the caption band on the caption's side. Its other
        // edges stay as the base class gives them.
        r.top = std::max(r.top, captionHeight_);
        break;
    case 1:
        r.left = std::max(r.left, captionHeight_);
        break;
    case 2:
        r.bottom = std::min(r.bottom, height() - captionHeight_);
        break;
    default:
        r.right = std::min(r.right, width() - captionHeight_);
        break;
    }
    return r;
}

Rect TCTLCustomGroupBox::CaptionTextRect() const
{
    if (!hasCaption())
        return {};
    const TCTLGroupBoxRects rects =
        GroupBoxRects(alignment_, width(), height(), captionHeight_, captionOffset_);
    return MeasureAlignedCaption(GroupCaptionPlacement(alignment_), Caption(), effect_, rects.caption,
                                 captionFont_, false, showAccelChar_, DT_SINGLELINE);
}

QSize TCTLCustomGroupBox::minimumSizeHint() const
{
    // The contents margins hold the frame and the caption band.
    const QMargins m = contentsMargins();
    QSize size = layout() ? layout()->totalMinimumSize() : QSize(m.left() + m.right(), m.top() + m.bottom());
    if (hasCaption()) {
        // The length along the caption is the text width plus the offset plus 4. For example, 60
        // px text with offset 8 needs 72 px. Left and right captions swap the two dimensions.
        const int along = QFontMetrics(captionFont_).horizontalAdvance(Caption()) + captionOffset_ + 4;
        const int side = CaptionSide(alignment_);
        size = size.expandedTo(side == 0 || side == 2 ? QSize(along, captionHeight_)
                                                      : QSize(captionHeight_, along));
    }
    return size;
}

QSize TCTLCustomGroupBox::sizeHint() const
{
    // Without a layout, the default is 185x105, the same size the constructor sets.
    const QSize own = layout() ? TCTLCustomParentPanel::sizeHint() : QSize(185, 105);
    return own.expandedTo(TCTLCustomGroupBox::minimumSizeHint());
}

void TCTLCustomGroupBox::TextChanged()
{
    Invalidate();
    RecreateWnd();
    // The old mnemonic is released before a new one is taken. For example, "&Options" grabs Alt+O,
    // while hidden accelerators or a caption with no mnemonic leave shortcutId_ at 0.
    releaseShortcut(shortcutId_);
    const QKeySequence key = QKeySequence::mnemonic(Caption());
    shortcutId_ = showAccelChar_ && !key.isEmpty() ? grabShortcut(key) : 0;
}

void TCTLCustomGroupBox::FontChanged()
{
    // Only a caption that follows the parent font takes the new widget font and is measured again.
    if (captionParentFont_) {
        captionFont_ = font();
        captionParentFont_ = true;
        UpdateCaptionMetrics();
        RecreateWnd();
    }
    Invalidate();
}

bool TCTLCustomGroupBox::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        // The caption's accelerator focuses the first child that takes it.
        if (isEnabled())
            for (QObject* o : children())
                if (auto* w = qobject_cast<QWidget*>(o);
                    w && w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
                    // The first direct child in children() order that is enabled and can take
                    // focus receives it. With no such child, the base class handles the event.
                    w->setFocus(Qt::ShortcutFocusReason);
                    return true;
                }
        return TCTLCustomParentPanel::event(e);
    }
    return TCTLCustomParentPanel::event(e);
}

void TCTLCustomGroupBox::Paint(Canvas& c)
{
    PaintGroupBox(c);
}

void TCTLCustomGroupBox::PaintGroupBox(Canvas& c)
{
    if (IsLoading())
        return;
    EraseBackground(c);
    const Rect client = ClientRect();
    Rect frame = client;
    // Without a caption, the frame covers the whole client rectangle.
    TCTLGroupBoxRects rects{};
    if (hasCaption()) {
        rects = GroupBoxRects(alignment_, width(), height(), captionHeight_, captionOffset_);
        frame = rects.frame;
    }
    Bevel()->SetWindowSupports(false);
    if (Bevel()->Mode() == TCTLBevelMode::bmWindows)
        DrawBorderStyle(c, frame, TCTLBorderStyle::lsFrameInset);
    else
        FaceBevel()->Paint(c, frame, true);
    if (!hasCaption())
        return;

    Rect text = CaptionTextRect();
    Rect band = text;
    // The band reaches 2 px further than the text on its leading edge, so the frame line stops
    // short of the first letter.
    switch (CaptionSide(alignment_)) {
    case 0:
    case 2:
        band.left -= 2;
        break;
    case 1:
        band.bottom += 2;
        break;
    default:
        band.top -= 2;
        break;
    }
    // The band is filled so the frame line does not show through the caption. A transparent box
    // copies the matching part of the parent's background, and an opaque one uses the face colour.
    if (DrawsParentBackground() && BackgroundBitmap()) {
        const QPoint src = MapToParentBackground(this, QPoint(band.left, band.top));
        c.bitBlt(band.left, band.top, band.width(), band.height(), *BackgroundBitmap(), src.x(), src.y());
    } else {
        c.fillRect(band, FaceColor());
    }
    c.setBrush(FaceColor());
    c.setFont(captionFont_);
    c.setTextColor(clBtnText);
    // Indexed by the alignment value, so the rows must stay in the grid order that place() in the
    // fill code also uses.
    static const unsigned kFormat[] = {DT_LEFT | DT_TOP,     DT_CENTER | DT_TOP,     DT_RIGHT | DT_TOP,
                                       DT_LEFT | DT_VCENTER, DT_CENTER | DT_VCENTER, DT_RIGHT | DT_VCENTER,
                                       DT_LEFT | DT_BOTTOM,  DT_CENTER | DT_BOTTOM,  DT_RIGHT | DT_BOTTOM};
    unsigned format =
        DT_SINGLELINE | DT_EXPANDTABS | kFormat[static_cast<int>(GroupCaptionPlacement(alignment_))];
    if (!showAccelChar_)
        format |= DT_NOPREFIX;
    Rect inner = text.inflated(-1, -1);
    Draw3DText(c, Caption(), effect_, inner, format, isEnabled() ? unsigned(tfEnabled) : 0u);
    // The widget font is restored, because the canvas was switched to the caption font for the
    // text.
    c.setFont(font());
}
