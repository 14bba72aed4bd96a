#pragma once
// Panels on the windowed base: the plain panel (transparency, picture
// reference, mapping of the parent's background), the bevel panel (a frame
// around the client area, flat borders, size grip), the parent panel (a
// background bitmap offered to its children) and the captioned group box.
#include "controls/ctl_custom_control.h"

#include <QFont>

class TCTLCustomPanel : public TCTLCustomControl
{
public:
    explicit TCTLCustomPanel(QWidget* parent = nullptr);

    // Tells the control itself through the transparency-changed message.
    void SetTransparent(bool v);
    // Negative or unchanged values are ignored.
    void SetImageIndex(int v);
    void SetListIndex(int v);
    void SetCtlXP(bool v);

    const QImage* BackgroundBitmap() const override;
    QPoint BackgroundOffset(QPoint p) const override;
    bool PaintBackground(Canvas& c, const Rect& r, QPoint offset, int unused) override;

protected:
    void moveEvent(QMoveEvent* e) override;
};

class TCTLCustomBevelPanel : public TCTLCustomPanel
{
public:
    explicit TCTLCustomBevelPanel(QWidget* parent = nullptr);
    ~TCTLCustomBevelPanel() override;

    [[nodiscard]] TCTLBevel* Bevel() const { return bevel_; }
    void SetBevel(const TCTLBevel& v) { bevel_->Assign(v); }

    TCTLWindowBorder WindowBorder() const override;
    [[nodiscard]] bool IsThemable() const override { return false; }
    [[nodiscard]] Rect GetGripRect() const override;
    [[nodiscard]] TCTLBevel* FaceBevel() const override;
    [[nodiscard]] bool ShowDesignFrame() const override;
    void ThemeChanged() override;
    void SetCtl3D(bool v) override;
    void MouseEntered() override;
    void MouseExited() override;
    void DrawHotBorder(Canvas& c) override;
    void DrawColdBorder(Canvas& c) override;
    // The client rectangle inside the bevel: where child controls go.
    [[nodiscard]] virtual Rect AlignRectangle() const;
    // The frame's extent as a size of its own.
    [[nodiscard]] int BevelExtent() const;

    // A change of one of the panel's objects (the bevel, a caption font, ...).
    virtual void ObjectChanged(QObject* changed);

protected:
    void Paint(Canvas& c) override;
    void UpdateContentsMargins() override;
    void DoEnter() override;

private:
    TCTLBevel* bevel_;
};

class TCTLCustomParentPanel : public TCTLCustomBevelPanel
{
public:
    explicit TCTLCustomParentPanel(QWidget* parent = nullptr);

    [[nodiscard]] const QImage* OwnBackground() const
    {
        return background_.isNull() ? nullptr : &background_;
    }
    [[nodiscard]] bool OwnBackgroundFlag() const { return ownBackground_; }
    void SetOwnBackgroundFlag(bool v) { ownBackground_ = v; }
    // Makes or drops the background bitmap the panel offers its children.
    virtual void RebuildBackground(bool force);

    [[nodiscard]] bool ShowDesignFrame() const override;
    void ImageChanged() override;
    void ObjectChanged(QObject* changed) override;
    void EraseBackground(Canvas& c) override;
    bool DrawsParentBackground() const override;

    const QImage* BackgroundBitmap() const override;
    bool UsesParentBackground() const override;
    QPoint BackgroundOffset(QPoint p) const override;
    bool PaintBackground(Canvas& c, const Rect& r, QPoint offset, int unused) override;
    void BackgroundChanged(QObject* sender) override;

protected:
    void Loaded() override;
    void Paint(Canvas& c) override;
    void resizeEvent(QResizeEvent* e) override;
    void ImageListDestroyed(QObject* list) override;
    [[nodiscard]] bool ImageInUse() const;

private:
    QImage background_;
    bool ownBackground_ = false;
};

enum class TCTLGroupCaptionAlign : quint8 {
    gcaTopLeft,
    gcaTopCenter,
    gcaTopRight,
    gcaLeftBottom,
    gcaLeftCenter,
    gcaLeftTop,
    gcaBottomLeft,
    gcaBottomCenter,
    gcaBottomRight,
    gcaRightTop,
    gcaRightCenter,
    gcaRightBottom
};

// The edge a caption position lies on: 0 top, 1 left, 2 bottom, 3 right.
[[nodiscard]] constexpr int CaptionSide(TCTLGroupCaptionAlign a)
{
    return static_cast<int>(a) / 3;
}

struct TCTLGroupBoxRects {
    Rect caption; // where the caption is placed
    Rect frame;   // what the frame is drawn over
};
// The caption area and frame rectangle of a group box of the size, for a
// caption of height h, with the caption offset at the start or end of its
// edge.
[[nodiscard]] TCTLGroupBoxRects GroupBoxRects(TCTLGroupCaptionAlign a, int width, int height, int h,
                                              int captionOffset);
// Where the caption sits inside its area.
[[nodiscard]] TCTLAlignment GroupCaptionPlacement(TCTLGroupCaptionAlign a);

class TCTLCustomGroupBox : public TCTLCustomParentPanel
{
public:
    explicit TCTLCustomGroupBox(QWidget* parent = nullptr);
    ~TCTLCustomGroupBox() override;

    [[nodiscard]] bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool v);
    [[nodiscard]] TCTLGroupCaptionAlign Alignment() const { return alignment_; }
    void SetAlignment(TCTLGroupCaptionAlign v);
    [[nodiscard]] int CaptionOffset() const { return captionOffset_; }
    void SetCaptionOffset(int v);
    [[nodiscard]] const QFont& CaptionFont() const { return captionFont_; }
    // Clears CaptionParentFont.
    void SetCaptionFont(const QFont& f);
    [[nodiscard]] bool CaptionParentFont() const { return captionParentFont_; }
    void SetCaptionParentFont(bool v);
    [[nodiscard]] TCTL3DCaption* CaptionFont3D() const { return captionFont3D_; }
    void SetCaptionFont3D(const TCTL3DCaption& v) { captionFont3D_->Assign(v); }
    [[nodiscard]] bool CtlXPCaptionColor() const { return ctlXPCaptionColor_; }
    void SetCtlXPCaptionColor(bool v);
    [[nodiscard]] int CaptionHeight() const { return captionHeight_; }
    [[nodiscard]] const TCTLFxCaption* CaptionEffect() const { return effect_; }

    void UpdateCaptionMetrics();
    [[nodiscard]] bool IsThemable() const override { return true; }
    [[nodiscard]] QString ThemeClassName() const override { return QStringLiteral("Button"); }
    TCTLWindowBorder WindowBorder() const override { return TCTLWindowBorder::wbNone; }
    void ObjectChanged(QObject* changed) override;
    Rect AlignRectangle() const override;
    // The rectangle the caption text takes (empty without a caption).
    [[nodiscard]] Rect CaptionTextRect() const;
    // Its children's layout when it has one, else its created size; at
    // least the frame and the whole caption.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void Paint(Canvas& c) override;
    void TextChanged() override;
    void EnabledChanged() override { repaint(); }
    void FontChanged() override;
    bool event(QEvent* e) override;
    void PaintGroupBox(Canvas& c);

private:
    [[nodiscard]] bool hasCaption() const { return !Caption().trimmed().isEmpty(); }

    bool showAccelChar_ = true;
    TCTLGroupCaptionAlign alignment_ = TCTLGroupCaptionAlign::gcaTopLeft;
    int captionOffset_ = 8;
    QFont captionFont_;
    bool captionParentFont_ = true;
    TCTL3DCaption* captionFont3D_;
    bool ctlXPCaptionColor_ = true;
    int captionHeight_ = 0;
    TCTLFxCaption* effect_;
    int shortcutId_ = 0;
};
