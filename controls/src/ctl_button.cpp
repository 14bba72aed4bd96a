/*
 * Implements painted glyph-and-caption buttons and, on top of them, a check box whose box glyph
 * comes from a built-in strip or from an image list. TCTLButtonControl lays out and draws its
 * content through the virtual DrawContent, used both for painting and, with drawing off, for
 * measuring auto size; KeepLayout stores the rectangles found. Mouse and key input take the focus,
 * track the pressed state and turn a release inside the control into Click, which also triggers an
 * attached QAction whose state the button mirrors. TCTLCustomCheckBox builds its glyph strip when
 * first needed, picks a cell from state, enablement, pressed, flat, hot and focus, and cycles its
 * state on click, space or its caption mnemonic.
 */
#include "controls/ctl_button.h"

#include "controls/ctl_image_list.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

using namespace platform::gdi;

void DrawCheckGlyphCell(Canvas& c, const Rect& r, TCTLCheckBoxState state, bool enabled, bool flat)
{
    Rect box = r;
    if (flat) {
        c.frameRect(box, clBtnShadow);
        box = box.inflated(-1, -1);
    } else {
        DrawEdge(c, box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    }
    // The box is filled with clBtnFace when disabled or grayed, and with clWindow otherwise.
    c.fillRect(box, enabled && state != cbGrayed ? clWindow : clBtnFace);
    if (state == cbUnchecked)
        return;
    // The mark: a short stroke down to a third of the width, then a long
    // one up, each a third of the box thick.
    const int n = std::min(box.width(), box.height());
    // Example with n = 12: third 4 and tip 3, so columns 0-3 start at rows 4 to 7 and columns 4-9
    // climb back from 6 to 1, each 4 pixels tall and cut off at the box bottom.
    const int third = std::max(1, n / 3);
    const int tip = (n - 3) / 3;
    const ColorRef ink = !enabled ? clGrayText : state == cbGrayed ? clBtnShadow : clWindowText;
    for (int j = 0; j + 1 < n - 1; ++j) {
        const int y = j <= tip ? third + j : third + 2 * tip - j;
        if (y < 0)
            break;
        c.fillRect(
            {box.left + 1 + j, box.top + y, box.left + 2 + j, std::min(box.bottom, box.top + y + third)},
            ink);
    }
}

// --- TCTLButtonControl

TCTLButtonControl::TCTLButtonControl(QWidget* parent)
    : TCTLCustomPanel(parent), alignment_(new TCTLGlyphTextLayout(this)), font3D_(new TCTL3DCaption(this))
{
    alignment_->SetSpacing(4);
    SetParentColor(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    resize(105, 17);
    // Changes to the layout or the 3D caption resize and repaint the button through
    // ControlChanged.
    alignment_->OnChange = [this](QObject*) { ControlChanged(); };
    font3D_->OnChange = [this](QObject*) { ControlChanged(); };
}

TCTLButtonControl::~TCTLButtonControl()
{
    // The callbacks are cleared so the child objects cannot call back into a button being
    // destroyed.
    alignment_->OnChange = nullptr;
    font3D_->OnChange = nullptr;
}

void TCTLButtonControl::SetAutoSize(bool v)
{
    if (autoSize_ == v)
        return;
    autoSize_ = v;
    AdjustSize();
}

void TCTLButtonControl::SetGlyphFlat(bool v)
{
    if (glyphFlat_ == v)
        return;
    glyphFlat_ = v;
    // A check box showing an image-list glyph does not depend on these glyph settings, so the
    // strip is rebuilt only for built-in glyphs and plain buttons.
    if (auto* box = dynamic_cast<TCTLCustomCheckBox*>(this); !box || !box->UsesImageListGlyph()) {
        PrepareGlyphs();
        ControlChanged();
    }
}

void TCTLButtonControl::SetFocusStyle(TCTLGlyphTextFocusStyle v)
{
    if (focusStyle_ == v)
        return;
    focusStyle_ = v;
    // Focus settings are visible only on a focused button, so other buttons skip the repaint.
    if (Focused())
        ControlChanged();
}

void TCTLButtonControl::SetFocusColor(ColorRef v)
{
    if (focusColor_ == v)
        return;
    focusColor_ = v;
    if (Focused())
        ControlChanged();
}

void TCTLButtonControl::SetUseFocusColor(bool v)
{
    if (useFocusColor_ == v)
        return;
    useFocusColor_ = v;
    if (Focused())
        ControlChanged();
}

void TCTLButtonControl::SetMultiLine(bool v)
{
    if (multiLine_ == v)
        return;
    multiLine_ = v;
    ControlChanged();
}

void TCTLButtonControl::SetGlyphSize(quint8 v)
{
    if (glyphSize_ == v)
        return;
    glyphSize_ = v;
    if (auto* box = dynamic_cast<TCTLCustomCheckBox*>(this); !box || !box->UsesImageListGlyph()) {
        PrepareGlyphs();
        ControlChanged();
    }
}

void TCTLButtonControl::SetGlyphTransparentColor(ColorRef v)
{
    if (glyphTransparentColor_ == v)
        return;
    glyphTransparentColor_ = v;
    ControlChanged();
}

void TCTLButtonControl::SetGlyphTransparent(bool v)
{
    if (glyphTransparent_ == v)
        return;
    glyphTransparent_ = v;
    Invalidate();
}

void TCTLButtonControl::SetFlat(bool v)
{
    if (Flat() == v)
        return;
    TCTLCustomPanel::SetFlat(v);
    auto* box = dynamic_cast<TCTLCustomCheckBox*>(this);
    if (box && !box->UsesImageListGlyph()) {
        // The built-in strip has twice the cells when flat: built again at
        // the next paint, after this setting.
        ReleaseGlyphStrip();
        Invalidate();
        return;
    }
    // Outside the built-in check strip, the cell width halves when flat is set and doubles when
    // cleared, e.g. 32 to 16 and back.
    glyphWidth_ = v ? glyphWidth_ / 2 : glyphWidth_ * 2;
    if (box)
        Invalidate();
}

void TCTLButtonControl::AdjustSize()
{
    if (!autoSize_ || IsLoading())
        return;
    const Rect r = MeasureContent();
    // The content measured at top-left alignment sets the size; its right and bottom edges become
    // the width and height.
    SetBounds(x(), y(), r.right, r.bottom);
}

Rect TCTLButtonControl::MeasureContent()
{
    // The change callback is detached so the temporary alignment switch cannot call
    // ControlChanged, and through it AdjustSize, again during measurement.
    auto bound = std::move(alignment_->OnChange);
    alignment_->OnChange = nullptr;
    const TCTLAlignment kept = alignment_->Alignment();
    alignment_->SetAlignment(TCTLAlignment::agTopLeft);
    const Rect r = LayoutContent();
    alignment_->SetAlignment(kept);
    alignment_->OnChange = std::move(bound);
    return r;
}

QSize TCTLButtonControl::sizeHint() const
{
    // Measuring lays the content out on a scratch canvas only.
    const Rect r = const_cast<TCTLButtonControl*>(this)->MeasureContent();
    // Sizes are kept at least 1 by 1 even for empty content.
    return {std::max(r.right, 1), std::max(r.bottom, 1)};
}

void TCTLButtonControl::PrepareGlyphs()
{
    strip_ = QImage();
    // The strip is reset to 1 by 1 before the virtual BuildGlyphs draws the real one.
    strip_ = makeBitmap(1, 1);
    BuildGlyphs();
}

Rect TCTLButtonControl::LayoutContent()
{
    QImage scratch = makeBitmap(std::max(1, width()), std::max(1, height()));
    Canvas c(scratch);
    Rect r = ClientRect();
    // Drawing is off here; the result comes from contentRect_, which DrawContent stores through
    // KeepLayout.
    DrawContent(c, false, r);
    return contentRect_;
}

void TCTLButtonControl::KeepLayout(const TCTLGlyphTextRects& rects, const Rect& focus)
{
    contentRect_ = rects.bounds;
    captionRect_ = rects.text;
    glyphRect_ = rects.glyph;
    focusRect_ = focus;
}

void TCTLButtonControl::DrawButton(Canvas& c)
{
    Rect r = ClientRect();
    // With useBitmap_ set, the button is drawn off-screen and copied in one step.
    if (useBitmap_) {
        QImage off = makeBitmap(std::max(1, width()), std::max(1, height()));
        {
            Canvas oc(off);
            EraseBackground(oc);
            DrawContent(oc, true, r);
        }
        c.bitBlt(0, 0, off.width(), off.height(), off, 0, 0);
        return;
    }
    EraseBackground(c);
    DrawContent(c, true, r);
}

void TCTLButtonControl::DrawFocus(Canvas& c, const Rect& r) const
{
    c.setBrush(clNone);
    c.setPen(useFocusColor_ ? focusColor_ : clBtnText, 1, Qt::DotLine);
    c.rectangle(r);
    // The pen goes back to the button text colour for whatever is drawn next.
    c.setPen(clBtnText);
}

void TCTLButtonControl::ControlChanged()
{
    // Changes during loading wait for Loaded(), which sizes the button once.
    if (IsLoading())
        return;
    AdjustSize();
    if (!paintingSuspended_)
        Invalidate();
}

void TCTLButtonControl::ThemeChanged()
{
    TCTLCustomPanel::ThemeChanged();
    // The strip is dropped here and rebuilt at the next paint, since DrawContent prepares a null
    // strip.
    strip_ = QImage();
    Invalidate();
}

void TCTLButtonControl::MouseEntered()
{
    TCTLCustomPanel::MouseEntered();
    // A flat button repaints its hot look on enter and exit, unless it is focused and unthemed.
    if (Flat() && (!Focused() || IsThemed()))
        Invalidate();
}

void TCTLButtonControl::MouseExited()
{
    TCTLCustomPanel::MouseExited();
    if (Flat() && (!Focused() || IsThemed()))
        Invalidate();
}

void TCTLButtonControl::Loaded()
{
    TCTLCustomPanel::Loaded();
    AdjustSize();
}

void TCTLButtonControl::Paint(Canvas& c)
{
    if (IsLoading())
        return;
    DrawButton(c);
}

void TCTLButtonControl::TextChanged()
{
    TextChangedHook();
    Invalidate();
}

void TCTLButtonControl::focusInEvent(QFocusEvent* e)
{
    TCTLCustomPanel::focusInEvent(e);
    // repaint() draws at once, so the focus mark follows the focus change without waiting for the
    // event loop.
    repaint();
}

void TCTLButtonControl::focusOutEvent(QFocusEvent* e)
{
    TCTLCustomPanel::focusOutEvent(e);
    repaint();
}

void TCTLButtonControl::resizeEvent(QResizeEvent* e)
{
    TCTLCustomPanel::resizeEvent(e);
    Invalidate();
}

void TCTLButtonControl::SetAction(QAction* action)
{
    if (action_ == action)
        return;
    disconnect(actionChanged_);
    action_ = action;
    if (!action)
        return;
    const auto follow = [this] {
        if (!action_)
            return;
        SetCaption(action_->text());
        setEnabled(action_->isEnabled());
        setToolTip(action_->toolTip());
        // A hidden action hides the button, but the button is shown only while its parent is
        // visible.
        if (!action_->isVisible())
            hide();
        else if (parentWidget() && parentWidget()->isVisible())
            show();
        if (action_->isCheckable() && action_->isChecked() != GetChecked()) {
            // clicksDisabled_ makes any Click reached while mirroring the checked state skip
            // triggering the action again.
            clicksDisabled_ = true;
            SetChecked(action_->isChecked());
            clicksDisabled_ = false;
        }
    };
    actionChanged_ = connect(action, &QAction::changed, this, follow);
    follow();
}

void TCTLButtonControl::Click()
{
    TCTLCustomPanel::Click();
    // The action fires after the control's own click handling, and never while clicks are
    // disabled.
    if (action_ && !clicksDisabled_)
        action_->trigger();
}

bool TCTLButtonControl::takeFocusForMouse()
{
    // Nothing to take: design mode, focus already held, or a control that accepts no focus.
    if (IsDesigning() || hasFocus() || focusPolicy() == Qt::NoFocus)
        return true;
    // Taking the focus must not click the control.
    clicksDisabled_ = true;
    setFocus(Qt::MouseFocusReason);
    clicksDisabled_ = false;
    // Another control may have kept the focus (a check on leaving it).
    return window()->focusWidget() == this;
}

void TCTLButtonControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && !takeFocusForMouse()) {
        e->ignore();
        return;
    }
    TCTLCustomPanel::mouseDoubleClickEvent(e);
}

void TCTLButtonControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (!takeFocusForMouse()) {
            e->ignore();
            return;
        }
        // The pressed look lasts until the left button is released.
        pressed_ = true;
        Invalidate();
    }
    TCTLCustomPanel::mousePressEvent(e);
}

void TCTLButtonControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        Invalidate();
        // A release outside the control only clears the pressed look; only a release inside
        // clicks.
        if (rect().contains(e->position().toPoint()) && !clicksDisabled_)
            Click();
    }
    TCTLCustomPanel::mouseReleaseEvent(e);
}

// --- TCTLCustomCheckBox

TCTLCustomCheckBox::TCTLCustomCheckBox(QWidget* parent) : TCTLButtonControl(parent)
{
    SetTabStop(true);
}

void TCTLCustomCheckBox::SetState(TCTLCheckBoxState v)
{
    if (state_ == v)
        return;
    state_ = v;
    Invalidate(); // the glyph
    // The glyph repaints in every case, but OnChange is not called while loading.
    if (!IsLoading() && OnChange)
        OnChange(this);
}

void TCTLCustomCheckBox::SetChecked(bool v)
{
    if (v == Checked())
        return;
    SetState(v ? cbChecked : cbUnchecked);
}

void TCTLCustomCheckBox::SetGlyphNumber(quint8 v)
{
    // At least one glyph set is kept, so the strip width is never divided by zero.
    v = std::max<quint8>(v, 1);
    if (glyphNumber_ == v)
        return;
    glyphNumber_ = v;
    ImageChanged();
}

void TCTLCustomCheckBox::Toggle()
{
    switch (state_) {
    case cbUnchecked:
        // With allowGrayed_ the cycle is unchecked, grayed, checked, unchecked; without it,
        // unchecked and checked alternate.
        SetState(allowGrayed_ ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TCTLCustomCheckBox::Click()
{
    // The state changes before the base click, so the action and listeners see the new state.
    if (MayChange())
        Toggle();
    TCTLButtonControl::Click();
}

bool TCTLCustomCheckBox::UsesImageListGlyph() const
{
    auto* list = ImageList();
    // A themed check box never uses the image list, even when a valid image is set.
    return !IsThemed() && list && list->IsValidIndex(ListIndex(), ImageIndex());
}

int TCTLCustomCheckBox::GlyphIndex() const
{
    const bool fromList = UsesImageListGlyph();
    const int count = fromList ? glyphNumber_ : kBuiltInGlyphs;
    const int s = std::min<int>(state_, count - 1);
    // Cells come in pairs, enabled then disabled, for each state value s, clamped to the last
    // available state. For s = 1, enabled and flat, neither hot, focused nor pressed: 0 + 2 + 6 =
    // 8.
    int index = (isEnabled() ? 0 : 1) + 2 * s;
    if (Pressed() && ((!fromList && IsThemed()) || (fromList && DownGlyph()))) {
        index += 6;
        if (Flat())
            index += 6;
    }
    if (Flat() && !Hot() && !Focused())
        index += 6;
    if (Flat() && IsThemed() && Focused() && !Hot())
        index += 6;
    return index;
}

void TCTLCustomCheckBox::BuildGlyphs()
{
    const int g = GlyphSize();
    // A flat strip repeats the six state and enablement cells once more, so it holds 12 cells; for
    // a glyph size of 13 that is 156 by 13.
    const int cells = Flat() ? 12 : 6;
    Strip() = makeBitmap(g * cells, g);
    Strip().fill(toQColor(GlyphTransparentColor()));
    {
        Canvas c(Strip());
        static const struct {
            TCTLCheckBoxState state;
            bool enabled;
        } kCells[] = {{cbUnchecked, true}, {cbUnchecked, false}, {cbChecked, true},
                      {cbChecked, false},  {cbGrayed, true},     {cbGrayed, false}};
        for (int i = 0; i < cells; ++i) {
            const auto& k = kCells[i % 6];
            DrawCheckGlyphCell(c, {i * g, 0, (i + 1) * g, g}, k.state, k.enabled, GlyphFlat());
        }
    }
    SetGlyphCell(Strip().width() / cells, g);
}

void TCTLCustomCheckBox::PrepareGlyphs()
{
    if (!UsesImageListGlyph()) {
        TCTLButtonControl::PrepareGlyphs();
        return;
    }
    ReleaseGlyphStrip();
    QImage bmp;
    ImageList()->GetImageBitmap(ListIndex(), ImageIndex(), &bmp);
    Strip() = bmp;
    // A list bitmap holds two cells (enabled and disabled) per glyph set. With down glyphs and
    // flat both set the width divides by 3 more: 384 wide with 3 sets gives 64, then 21.
    int w = bmp.width() / (glyphNumber_ * 2);
    if (DownGlyph() && Flat())
        w /= 3;
    else if (DownGlyph() || Flat())
        w /= 2;
    SetGlyphCell(w, bmp.height());
}

void TCTLCustomCheckBox::ImageChanged()
{
    PrepareGlyphs();
    ControlChanged();
}

Rect TCTLCustomCheckBox::glyphCell(int index) const
{
    return {index * GlyphWidth(), 0, (index + 1) * GlyphWidth(), GlyphStrip().height()};
}

void TCTLCustomCheckBox::DrawContent(Canvas& c, bool draw, Rect& r)
{
    c.setBrush(Color());
    c.setFont(font());
    c.setTextColor(clBtnText);
    // The strip is built on first use or after it was released.
    if (GlyphStrip().isNull())
        PrepareGlyphs();
    Rect cell = glyphCell(GlyphIndex());
    Rect bounds = ClientRect();
    bounds.left += 1;
    unsigned flags = isEnabled() ? unsigned(tfEnabled) : 0u;
    using F = TCTLGlyphTextFocusStyle;
    switch (FocusStyle()) {
    case F::fcText:
        flags |= tfFocusText;
        break;
    case F::fcGlyph:
        flags |= tfFocusGlyph;
        break;
    case F::fcGlyphText:
        flags |= tfFocusBoth;
        break;
    default:
        break;
    }
    // When only measuring, DrawGlyphAndText lays out without painting.
    if (!draw)
        flags |= tfMeasureOnly;
    TCTLGlyphTextRects rects;
    DrawGlyphAndText(c, Caption(), Font3D(), bounds, &GlyphStrip(), cell, nullptr, GlyphTransparentColor(),
                     *Alignment(), MultiLine(), true, GlyphTransparent(), flags, 0, &rects);
    KeepLayout(rects, cell);
    // The glyph cell serves both as the kept focus rectangle and as the rectangle returned in r.
    r = cell;
    if (draw && Focused() && FocusStyle() != F::fcNone)
        DrawFocus(c, FocusStyle() == F::fcControl ? ClientRect() : cell);
    // With FreeGlyphAfterPaint the strip is released after each paint and rebuilt at the next one.
    if (draw && FreeGlyphAfterPaint())
        ReleaseGlyphStrip();
}

void TCTLCustomCheckBox::drawGlyphAt(Canvas& c, const Rect& place)
{
    if (GlyphStrip().isNull())
        PrepareGlyphs();
    // When the parent background is drawn and a bitmap exists, the glyph area is copied from it at
    // the mapped point; otherwise it is filled with the control colour.
    if (DrawsParentBackground() && BackgroundBitmap()) {
        const QPoint src = MapToParentBackground(this, QPoint(place.left, place.top));
        c.bitBlt(place.left, place.top, place.width(), place.height(), *BackgroundBitmap(), src.x(), src.y());
    } else {
        c.fillRect(place, Color());
    }
    DrawPicture(c, place, &GlyphStrip(), glyphCell(GlyphIndex()),
                GlyphTransparent() ? unsigned(dpTransparent) : 0u, GlyphTransparentColor());
    if (FocusStyle() == TCTLGlyphTextFocusStyle::fcGlyph && Focused())
        DrawFocus(c, GlyphRect());
    if (FreeGlyphAfterPaint())
        ReleaseGlyphStrip();
}

void TCTLCustomCheckBox::DrawGlyph(Canvas& c)
{
    drawGlyphAt(c, GlyphRect());
}

void TCTLCustomCheckBox::keyPressEvent(QKeyEvent* e)
{
    TCTLButtonControl::keyPressEvent(e);
    // Auto-repeat is ignored, so holding space toggles once.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && MayChange() && Focused()) {
        Toggle();
        e->accept();
    }
}

bool TCTLCustomCheckBox::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        // The caption's accelerator: focus, then toggle.
        if (isEnabled() && focusPolicy() != Qt::NoFocus) {
            // Toggling only happens if this control actually received the focus.
            setFocus(Qt::ShortcutFocusReason);
            if (Focused() && MayChange())
                Toggle();
            return true;
        }
    }
    return TCTLButtonControl::event(e);
}

void TCTLCustomCheckBox::TextChangedHook()
{
    // The previous mnemonic shortcut is released before the new caption's one is grabbed; a
    // caption without a mnemonic leaves the id at 0.
    releaseShortcut(shortcutId_);
    const QKeySequence key = QKeySequence::mnemonic(Caption());
    shortcutId_ = key.isEmpty() ? 0 : grabShortcut(key);
}

void TCTLCustomCheckBox::DoEnter()
{
    TCTLButtonControl::DoEnter();
    // Entering repaints the control so its focus look shows.
    Invalidate();
}
