#pragma once
// Bases of the library's windowless controls: an image-list reference and a
// bitmap effect; transparency with immediate repainting of opaque controls;
// an owned bevel.
#include "controls/ctl_base.h"
#include "controls/ctl_bevel.h"
#include "controls/ctl_fill.h"

class TCTLCustomImageList;

// Message sent to a control whose transparency changed; the graphic base
// repaints a visible control on it.
constexpr int CM_CTL_TRANSPARENCYCHANGED = 0xB0CD;
// Message sent to a control whose bevel was assigned; graphic controls
// ignore it.
constexpr int CM_CTL_BEVELCHANGED = 0xB0D1;

class TCTLBaseControl : public TCTLControl
{
public:
    explicit TCTLBaseControl(QWidget* parent = nullptr);
    ~TCTLBaseControl() override;

    [[nodiscard]] TCTLCustomImageList* ImageList() const { return imageList_; }
    // Moves the change link to the new list and follows its destruction.
    void SetImageList(TCTLCustomImageList* list);
    [[nodiscard]] int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v) { imageIndex_ = v; }
    [[nodiscard]] int ListIndex() const { return listIndex_; }
    void SetListIndex(int v) { listIndex_ = v; }
    [[nodiscard]] TCTLBitmapEffectObject* BitmapEffect() const { return effect_; }

    // The reference text of an image list kept in the global container
    // (stored as "Internal"); empty for any other list.
    [[nodiscard]] QString InternalImageList() const;
    void SetInternalImageList(const QString& reference);

    [[nodiscard]] virtual bool DrawsParentBackground() const { return false; }
    virtual void ImageChanged() { ControlChanged(); }
    void BackgroundChanged(QObject* sender) override;

protected:
    void Loaded() override;
    // A list the control refers to is going away.
    virtual void ImageListDestroyed(QObject* list);

private:
    TCTLCustomImageList* imageList_ = nullptr;
    int imageIndex_ = 0;
    int listIndex_ = 0;
    TCTLChangeLink link_;
    QMetaObject::Connection listGone_;
    TCTLBitmapEffectObject* effect_;
};

class TCTLBaseGraphicControl : public TCTLBaseControl
{
public:
    explicit TCTLBaseGraphicControl(QWidget* parent = nullptr);

    [[nodiscard]] bool Transparent() const { return transparent_; }
    bool IsTransparent() const override { return transparent_; }
    bool DrawsParentBackground() const override;

    void ControlChanged() override { Repaint(); }
    // Nothing while updating or loading, or without a parent; a transparent
    // control is invalidated (its parent repaints it), an opaque one
    // repaints at once.
    void Repaint();

protected:
    // For descendants that are opaque by default.
    void MakeOpaque();
    void SetTransparentField(bool v) { transparent_ = v; }
    void Paint(Canvas& c) override;
    bool event(QEvent* e) override;

private:
    bool transparent_ = true;
};

class TCTLGraphicControl : public TCTLBaseGraphicControl
{
public:
    explicit TCTLGraphicControl(QWidget* parent = nullptr);
    ~TCTLGraphicControl() override;

    [[nodiscard]] TCTLBevel* Bevel() const { return bevel_; }

protected:
    void Paint(Canvas& c) override;

private:
    TCTLBevel* bevel_;
};
