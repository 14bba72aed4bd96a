#pragma once
// Glyph-and-caption buttons on the panel base: the button control (layout,
// pressed and focus states, focus rectangle, auto-size) and the three-state
// check box with its built-in glyph strip or an image-list strip.
#include "controls/ctl_panel.h"

#include <QAction>
#include <QPointer>

enum TCTLCheckBoxState : quint8 { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

// Draws one check-box glyph cell: a sunken (or, flat, a single-line) box,
// white when active, with a check mark for the checked and three-state
// looks; the three-state and inactive looks are grey.
void DrawCheckGlyphCell(Canvas& c, const Rect& r, TCTLCheckBoxState state, bool enabled, bool flat);

class TCTLButtonControl : public TCTLCustomPanel
{
public:
    explicit TCTLButtonControl(QWidget* parent = nullptr);
    ~TCTLButtonControl() override;

    TNotifyEvent OnChange;

    [[nodiscard]] TCTLGlyphTextLayout* Alignment() const { return alignment_; }
    void SetAlignment(const TCTLGlyphTextLayout& v) { alignment_->Assign(v); }
    [[nodiscard]] TCTL3DCaption* Font3D() const { return font3D_; }
    void SetFont3D(const TCTL3DCaption& v) { font3D_->Assign(v); }
    [[nodiscard]] bool DownGlyph() const { return downGlyph_; }
    void SetDownGlyph(bool v) { downGlyph_ = v; }
    [[nodiscard]] bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    [[nodiscard]] bool UseBitmap() const { return useBitmap_; }
    void SetUseBitmap(bool v) { useBitmap_ = v; }
    [[nodiscard]] bool GlyphFlat() const { return glyphFlat_; }
    void SetGlyphFlat(bool v);
    [[nodiscard]] TCTLGlyphTextFocusStyle FocusStyle() const { return focusStyle_; }
    void SetFocusStyle(TCTLGlyphTextFocusStyle v);
    [[nodiscard]] ColorRef FocusColor() const { return focusColor_; }
    void SetFocusColor(ColorRef v);
    [[nodiscard]] bool UseFocusColor() const { return useFocusColor_; }
    void SetUseFocusColor(bool v);
    [[nodiscard]] bool ReadOnly() const override { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    [[nodiscard]] bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool v);
    [[nodiscard]] quint8 GlyphSize() const { return glyphSize_; }
    void SetGlyphSize(quint8 v);
    [[nodiscard]] ColorRef GlyphTransparentColor() const { return glyphTransparentColor_; }
    void SetGlyphTransparentColor(ColorRef v);
    [[nodiscard]] bool GlyphTransparent() const { return glyphTransparent_; }
    void SetGlyphTransparent(bool v);
    // Halves the glyph width when set, doubles it when cleared.
    void SetFlat(bool v) override;
    [[nodiscard]] bool PaintingSuspended() const { return paintingSuspended_; }
    void SuspendPainting(bool v) { paintingSuspended_ = v; }
    [[nodiscard]] bool FreeGlyphAfterPaint() const { return freeGlyph_; }
    void SetFreeGlyphAfterPaint(bool v) { freeGlyph_ = v; }

    [[nodiscard]] bool Pressed() const { return pressed_; }
    [[nodiscard]] bool Down() const override { return pressed_; }
    [[nodiscard]] const QImage& GlyphStrip() const { return strip_; }
    [[nodiscard]] int GlyphWidth() const { return glyphWidth_; }
    [[nodiscard]] int GlyphHeight() const { return glyphHeight_; }
    // Where the last layout put the content, the caption and the glyph,
    // and the rectangle it handed back (the focus rectangle).
    [[nodiscard]] const Rect& ContentRect() const { return contentRect_; }
    [[nodiscard]] const Rect& CaptionRect() const { return captionRect_; }
    [[nodiscard]] const Rect& GlyphRect() const { return glyphRect_; }
    [[nodiscard]] const Rect& FocusRect() const { return focusRect_; }

    [[nodiscard]] virtual bool GetChecked() const { return false; }
    virtual void SetChecked(bool) {}

    // The action link: the control shows the action's text, enabled and
    // visible states, tool tip and (checkable actions) checked state, and a
    // click triggers the action. A deleted action unlinks itself.
    [[nodiscard]] QAction* Action() const { return action_; }
    void SetAction(QAction* action);
    // Fires OnClick, then triggers the linked action.
    void Click() override;
    [[nodiscard]] virtual bool MayChange() const { return !readOnly_; }
    virtual void AdjustSize();
    // The content laid out from the top-left corner, with the alignment kept.
    [[nodiscard]] Rect MeasureContent();
    virtual void PrepareGlyphs();
    // Lays out the content of the client area without drawing; the content
    // rectangle.
    Rect LayoutContent();
    virtual void DrawContent(Canvas& c, bool draw, Rect& r) = 0;
    virtual void DrawGlyph(Canvas& c) = 0;
    void DrawButton(Canvas& c);
    void DrawFocus(Canvas& c, const Rect& r) const;

    void ControlChanged() override;
    [[nodiscard]] bool IsThemable() const override { return true; }
    [[nodiscard]] QString ThemeClassName() const override { return QStringLiteral("Button"); }
    void ThemeChanged() override;
    void MouseEntered() override;
    void MouseExited() override;

protected:
    virtual void BuildGlyphs() {}
    virtual void TextChangedHook() {}
    void ReleaseGlyphStrip() { strip_ = QImage(); }
    void SetGlyphCell(int w, int h) { glyphWidth_ = w, glyphHeight_ = h; }
    QImage& Strip() { return strip_; }
    void KeepLayout(const TCTLGlyphTextRects& rects, const Rect& focus);
    [[nodiscard]] bool ClicksDisabled() const { return clicksDisabled_; }
    void SetClicksDisabled(bool v) { clicksDisabled_ = v; }

    void Loaded() override;
    void Paint(Canvas& c) override;
    void TextChanged() override;
    void EnabledChanged() override { ControlChanged(); }
    void FontChanged() override { ControlChanged(); }
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

public:
    // Glyph and caption with their spacing, so layouts do not squeeze them.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // Focus on a mouse press; false when the control could not take it.
    bool takeFocusForMouse();

    TCTLGlyphTextLayout* alignment_;
    TCTL3DCaption* font3D_;
    bool downGlyph_ = false;
    bool pressed_ = false;
    bool freeGlyph_ = true;
    bool autoSize_ = false;
    bool useBitmap_ = false;
    bool clicksDisabled_ = false;
    QPointer<QAction> action_;
    QMetaObject::Connection actionChanged_;
    bool glyphFlat_ = false;
    TCTLGlyphTextFocusStyle focusStyle_ = TCTLGlyphTextFocusStyle::fcText;
    ColorRef focusColor_ = 0x808080; // clGray
    bool useFocusColor_ = false;
    bool readOnly_ = false;
    bool multiLine_ = true;
    QImage strip_;
    int glyphWidth_ = 0;
    quint8 glyphSize_ = 13;
    int glyphHeight_ = 0;
    ColorRef glyphTransparentColor_ = 0x008080; // clOlive
    bool paintingSuspended_ = false;
    bool glyphTransparent_ = false;
    Rect contentRect_;
    Rect captionRect_;
    Rect glyphRect_;
    Rect focusRect_;
};

class TCTLCustomCheckBox : public TCTLButtonControl
{
public:
    static constexpr int kBuiltInGlyphs = 3;

    explicit TCTLCustomCheckBox(QWidget* parent = nullptr);

    [[nodiscard]] bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool v) { allowGrayed_ = v; }
    [[nodiscard]] TCTLCheckBoxState State() const { return state_; }
    // A change repaints the glyph and, unless loading, fires OnChange.
    void SetState(TCTLCheckBoxState v);
    [[nodiscard]] bool Checked() const { return GetChecked(); }
    [[nodiscard]] quint8 GlyphNumber() const { return glyphNumber_; }
    // 0 is stored as 1.
    void SetGlyphNumber(quint8 v);

    bool GetChecked() const override { return state_ == cbChecked; }
    void SetChecked(bool v) override;
    // Unchecked -> grayed (with AllowGrayed) or checked; checked ->
    // unchecked; grayed -> checked.
    virtual void Toggle();
    void Click() override;
    // The cell of the glyph strip the current state shows.
    [[nodiscard]] int GlyphIndex() const;
    // True when the glyph comes from the image list.
    [[nodiscard]] bool UsesImageListGlyph() const;

    void PrepareGlyphs() override;
    void DrawContent(Canvas& c, bool draw, Rect& r) override;
    void DrawGlyph(Canvas& c) override;

protected:
    void BuildGlyphs() override;
    void ImageChanged() override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void TextChangedHook() override;
    void DoEnter() override;

private:
    [[nodiscard]] Rect glyphCell(int index) const;
    void drawGlyphAt(Canvas& c, const Rect& place);

    bool allowGrayed_ = false;
    TCTLCheckBoxState state_ = cbUnchecked;
    quint8 glyphNumber_ = 3;
    int shortcutId_ = 0;
};

class TCTLCheckBox : public TCTLCustomCheckBox
{
public:
    using TCTLCustomCheckBox::TCTLCustomCheckBox;
};
