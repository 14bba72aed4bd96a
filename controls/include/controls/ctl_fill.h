#pragma once
// How an area is filled (brush, bitmap, list picture or gradient) and how a
// control's background picture is altered (flips, grey scale, inversion,
// brightness, an alpha-blended fill). Effects are switched off in this
// program: their setters keep the off value and EffectsAvailable is false.
#include "controls/ctl_base.h"
#include "controls/ctl_draw.h"
#include "controls/ctl_gradient.h"

#include <QImage>
#include <QString>

class TCTLCustomImageList;

enum TCTLFillOption : quint8 { foFillInner = 1, foQuickDraw = 2, foGrUseBitmap = 4 };
using TCTLFillOptions = quint8;

// A brush: a colour and a pattern (solid, hatches, clear).
struct TCTLBrush {
    ColorRef Color = platform::gdi::clWhite;
    Qt::BrushStyle Style = Qt::SolidPattern;
    bool operator==(const TCTLBrush&) const = default;
};

class TCTLShapeFill : public TCTLObject
{
public:
    explicit TCTLShapeFill(QObject* parent = nullptr);

    [[nodiscard]] const QImage& Bitmap() const { return bitmap_; }
    void SetBitmap(const QImage& v);
    [[nodiscard]] TCTLGradient* Gradient() const { return gradient_; }
    void SetGradient(const TCTLGradient& v) { gradient_->Assign(v); }
    [[nodiscard]] TCTLFillStyle Style() const { return style_; }
    void SetStyle(TCTLFillStyle v) { SetField(style_, v); }
    [[nodiscard]] TCTLTileMode TileMode() const { return tileMode_; }
    void SetTileMode(TCTLTileMode v) { SetField(tileMode_, v); }
    // The picture of sfBitmapList, set by the owner; no notification.
    [[nodiscard]] const QImage& ListBitmap() const { return listBitmap_; }
    void SetListBitmap(const QImage& v) { listBitmap_ = v; }

    bool Assign(const TCTLObject& source) override;
    [[nodiscard]] QString SummaryText() const override;

protected:
    // Copies the shape fill's own settings without notifying.
    void CopyShape(const TCTLShapeFill& src);

private:
    QImage bitmap_;
    TCTLGradient* gradient_;
    TCTLFillStyle style_ = TCTLFillStyle::sfBrush;
    TCTLTileMode tileMode_ = TCTLTileMode::tmTile;
    QImage listBitmap_;
};

class TCTLFillObject : public TCTLShapeFill
{
public:
    explicit TCTLFillObject(QObject* parent = nullptr);

    [[nodiscard]] TCTLAlignment Alignment() const { return alignment_; }
    // The placement setters notify only when the placement shows: bitmap
    // styles drawn with tmNone.
    void SetAlignment(TCTLAlignment v);
    [[nodiscard]] int OffsetX() const { return offsetX_; }
    void SetOffsetX(int v);
    [[nodiscard]] int OffsetY() const { return offsetY_; }
    void SetOffsetY(int v);
    [[nodiscard]] const TCTLBrush& Brush() const { return brush_; }
    void SetBrush(const TCTLBrush& v) { SetField(brush_, v); }
    [[nodiscard]] TCTLFillOptions Options() const { return options_; }
    void SetOptions(TCTLFillOptions v) { SetField(options_, v); }

    // Fills r; colour is the pen colour of brushes, the hatch background
    // and the fill behind pictures. False when nothing (or only the colour)
    // was drawn.
    bool Fill(Canvas& c, const Rect& r, ColorRef colour) const;

    bool Assign(const TCTLObject& source) override;

private:
    template <class T> void setPlacement(T& field, T v);

    TCTLAlignment alignment_ = TCTLAlignment::agTopLeft;
    int offsetX_ = 0;
    int offsetY_ = 0;
    TCTLBrush brush_;
    TCTLFillOptions options_ = foFillInner | foGrUseBitmap;
};

class TCTLAlphaObject : public TCTLObject
{
public:
    static constexpr double kDefaultStrength = 0.6;

    explicit TCTLAlphaObject(QObject* parent = nullptr);

    // The setters below store the off value whatever they are given.
    [[nodiscard]] TCTLCustomImageList* ImageList() const { return imageList_; }
    void SetImageList(TCTLCustomImageList* v);
    [[nodiscard]] double Strength() const { return strength_; }
    void SetStrength(double v);
    [[nodiscard]] int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v);
    [[nodiscard]] int ListIndex() const { return listIndex_; }
    void SetListIndex(int v);
    [[nodiscard]] bool Transparent() const { return transparent_; }
    [[nodiscard]] TCTLFillObject* FillObject() const { return fill_; }
    void SetFillObject(const TCTLFillObject& v) { fill_->Assign(v); }

    // The list picture of the fill object from the image list's entry, or
    // cleared when the list holds none; then notifies.
    void UpdatePicture();
    // Whether a stored layout keeps the strength (it differs from 0.6).
    [[nodiscard]] bool StrengthStored() const;

    bool Assign(const TCTLObject& source) override;
    [[nodiscard]] QString SummaryText() const override;

private:
    TCTLCustomImageList* imageList_ = nullptr;
    double strength_ = kDefaultStrength;
    int imageIndex_ = 0;
    int listIndex_ = 0;
    bool transparent_ = false;
    TCTLFillObject* fill_;
};

class TCTLBitmapEffectObject : public TCTLObject
{
public:
    explicit TCTLBitmapEffectObject(QObject* parent = nullptr);

    [[nodiscard]] static bool EffectsAvailable() { return false; }

    [[nodiscard]] TCTLAlphaObject* AlphaBlend() const { return alpha_; }
    void SetAlphaBlend(const TCTLAlphaObject& v) { alpha_->Assign(v); }
    // The flag setters clear a set flag (and notify) whatever they are given.
    [[nodiscard]] bool Invert() const { return invert_; }
    void SetInvert(bool) { clearFlag(invert_); }
    [[nodiscard]] bool GrayScale() const { return grayScale_; }
    void SetGrayScale(bool) { clearFlag(grayScale_); }
    [[nodiscard]] bool FlipVertical() const { return flipVertical_; }
    void SetFlipVertical(bool) { clearFlag(flipVertical_); }
    [[nodiscard]] bool FlipHorizontal() const { return flipHorizontal_; }
    void SetFlipHorizontal(bool) { clearFlag(flipHorizontal_); }
    [[nodiscard]] bool Monochrome() const { return monochrome_; }
    void SetMonochrome(bool) { clearFlag(monochrome_); }
    [[nodiscard]] bool Buffered() const { return buffered_; }
    void SetBuffered(bool);
    [[nodiscard]] qint16 Brightness() const { return brightness_; }
    void SetBrightness(qint16);

    [[nodiscard]] bool BufferValid() const { return bufferValid_; }
    void ResetCache() { bufferValid_ = false; }
    // The source rectangle, with the effects on, into the target bitmap.
    void Apply(const QImage& source, const Rect& r, QImage& target);

    void NotifyChange() override;
    bool Assign(const TCTLObject& source) override;
    [[nodiscard]] QString SummaryText() const override;

private:
    void clearFlag(bool& flag);

    TCTLAlphaObject* alpha_;
    bool bufferValid_ = false;
    bool invert_ = false;
    bool buffered_ = false;
    bool grayScale_ = false;
    bool flipVertical_ = false;
    bool monochrome_ = false;
    bool flipHorizontal_ = false;
    QImage buffer_;
    qint16 brightness_ = 0;
};
