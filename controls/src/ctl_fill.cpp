/*
 * Fills a rectangle on a Canvas according to a chosen style (nothing, a brush, a bitmap, a list
 * bitmap or a gradient), and runs a chain of pixel effects over an image that can end in an alpha
 * blend with such a fill. TCTLShapeFill holds the shared fill data and forwards changes from its
 * owned gradient. TCTLFillObject adds brush, options and placement, and does the drawing in Fill.
 * TCTLAlphaObject wraps a fill object with a blend strength and an image-list source for the list
 * bitmap. TCTLBitmapEffectObject applies flips, grayscale, invert, brightness and then that alpha
 * fill, and it can cache the result until any change calls its NotifyChange.
 */
#include "controls/ctl_fill.h"

#include "controls/ctl_container.h"

#include <QPainter>
#include <cmath>

using namespace platform::gdi;

// --- TCTLShapeFill

TCTLShapeFill::TCTLShapeFill(QObject* parent) : TCTLObject(parent), gradient_(new TCTLGradient(this))
{
    // Edits made directly to the owned gradient are reported as changes of this fill, so listeners
    // on the fill also see them.
    gradient_->OnChange = [this](QObject*) { NotifyChange(); };
}

void TCTLShapeFill::SetBitmap(const QImage& v)
{
    bitmap_ = v;
    NotifyChange();
}

// Copies the fields only and sends no notification; Assign wraps the call in SuspendChanges and
// ResumeChanges(true) so listeners get a single change.
void TCTLShapeFill::CopyShape(const TCTLShapeFill& src)
{
    bitmap_ = src.bitmap_;
    listBitmap_ = src.listBitmap_;
    gradient_->Assign(*src.gradient_);
    style_ = src.style_;
    tileMode_ = src.tileMode_;
}

// Any source that is not a TCTLShapeFill is passed to the base Assign.
bool TCTLShapeFill::Assign(const TCTLObject& source)
{
    const auto* src = dynamic_cast<const TCTLShapeFill*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    SuspendChanges();
    CopyShape(*src);
    ResumeChanges(true);
    return true;
}

QString TCTLShapeFill::SummaryText() const
{
    // The entries must stay in the same order as the TCTLFillStyle values, because style_ is used
    // directly as the index.
    static const char* const names[] = {"Disabled", "BitmapBrush", "Brush",
                                        "Bitmap",   "BitmapList",  "Gradient"};
    return QStringLiteral("{%1}").arg(QLatin1String(names[static_cast<int>(style_)]));
}

// --- TCTLFillObject

TCTLFillObject::TCTLFillObject(QObject* parent) : TCTLShapeFill(parent)
{
    SuspendChanges();
    SetStyle(TCTLFillStyle::sfNone);
    ResumeChanges(false);
}

// The new value is always stored, but a change is reported only when it can be seen: alignment and
// offsets matter only for a single bitmap drawn untiled.
template <class T> void TCTLFillObject::setPlacement(T& field, T v)
{
    if (field == v)
        return;
    field = v;
    const bool bitmapStyle = Style() == TCTLFillStyle::sfBitmap || Style() == TCTLFillStyle::sfBitmapList;
    if (bitmapStyle && TileMode() == TCTLTileMode::tmNone)
        NotifyChange();
}

void TCTLFillObject::SetAlignment(TCTLAlignment v)
{
    setPlacement(alignment_, v);
}

void TCTLFillObject::SetOffsetX(int v)
{
    setPlacement(offsetX_, v);
}

void TCTLFillObject::SetOffsetY(int v)
{
    setPlacement(offsetY_, v);
}

// Accepts any TCTLShapeFill. Brush and options are copied only from another TCTLFillObject; for
// any other source this object keeps its own.
bool TCTLFillObject::Assign(const TCTLObject& source)
{
    const auto* src = dynamic_cast<const TCTLShapeFill*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    SuspendChanges();
    if (const auto* fill = dynamic_cast<const TCTLFillObject*>(src)) {
        brush_ = fill->brush_;
        options_ = fill->options_;
    }
    CopyShape(*src);
    ResumeChanges(true);
    return true;
}

namespace
{

// A w x h rectangle placed in r by the alignment.
Rect place(const Rect& r, int w, int h, TCTLAlignment a)
{
    // Reads the alignment value as a 3x3 grid. For example, value 4 gives col 1 and row 1, so a
    // 40x20 picture in {10,10,110,60} lands at x = 10+(100-40)/2 = 40 and y = 10+(50-20)/2 = 25,
    // which is {40,25,80,45}.
    const int i = static_cast<int>(a);
    const int col = i % 3; // left, centre, right
    const int row = i / 3; // top, centre, bottom
    const int x = col == 0 ? r.left : col == 1 ? r.left + (r.width() - w) / 2 : r.right - w;
    const int y = row == 0 ? r.top : row == 1 ? r.top + (r.height() - h) / 2 : r.bottom - h;
    return {x, y, x + w, y + h};
}

} // namespace

// Returns false when nothing was drawn on purpose (sfNone, or a bitmap style with no picture), and
// true once the style has been handled. A null sfBrushBitmap image also returns true, even though
// nothing is painted.
bool TCTLFillObject::Fill(Canvas& c, const Rect& r, ColorRef colour) const
{
    const bool fillInner = Options() & foFillInner;
    switch (Style()) {
    case TCTLFillStyle::sfNone:
        return false;
    case TCTLFillStyle::sfBrushBitmap:
        if (!Bitmap().isNull()) {
            // The pattern is aligned on the canvas origin, as a brush is.
            c.painter().fillRect(r.toQRect(), QBrush(Bitmap()));
        }
        return true;
    case TCTLFillStyle::sfBrush:
        c.setPen(colour);
        // A solid brush paints its own colour. Any other brush style first fills with the colour
        // passed in and then lays the hatch in the brush colour over it. NoBrush leaves only that
        // base fill.
        if (brush_.Style == Qt::SolidPattern) {
            c.fillRect(r, brush_.Color);
        } else {
            c.fillRect(r, colour);
            if (brush_.Style != Qt::NoBrush)
                c.painter().fillRect(r.toQRect(), QBrush(toQColor(brush_.Color), brush_.Style));
        }
        return true;
    case TCTLFillStyle::sfBitmap:
    case TCTLFillStyle::sfBitmapList: {
        const QImage& pic = Style() == TCTLFillStyle::sfBitmap ? Bitmap() : ListBitmap();
        // With no picture, foFillInner still clears the area to the colour passed in, so stale
        // pixels are not left behind.
        if (pic.isNull()) {
            if (fillInner)
                c.fillRect(r, colour);
            return false;
        }
        // foQuickDraw leaves out dpPalette. Each tile mode below adds its own placement flag on
        // top of this one.
        const unsigned flags = (Options() & foQuickDraw) ? 0u : unsigned(dpPalette);
        const Rect all{0, 0, pic.width(), pic.height()};
        switch (TileMode()) {
        // Only this mode uses alignment_ and the offsets. The picture keeps its own size, and the
        // offsets are added after alignment.
        case TCTLTileMode::tmNone: {
            if (fillInner)
                c.fillRect(r, colour);
            const Rect at = place(r, pic.width(), pic.height(), alignment_).offset(offsetX_, offsetY_);
            DrawPicture(c, at, &pic, all, flags, colour);
            break;
        }
        case TCTLTileMode::tmCenter:
            if (fillInner)
                c.fillRect(r, colour);
            DrawPicture(c, r, &pic, all, flags | dpCenter, colour);
            break;
        case TCTLTileMode::tmStretch:
            DrawPicture(c, r, &pic, all, flags | dpStretch, colour);
            break;
        case TCTLTileMode::tmTile:
            DrawPicture(c, r, &pic, all, flags | dpTile, colour);
            break;
        }
        return true;
    }
    case TCTLFillStyle::sfGradient:
        // foGrUseBitmap selects gfBuffered, so the gradient is built in an offscreen image and
        // then copied to the canvas.
        DrawGradientSteps(c, r, Gradient()->Style(), Gradient()->Steps(), Gradient()->Palette(),
                          (Options() & foGrUseBitmap) ? unsigned(gfBuffered) : 0u);
        return true;
    }
    return false;
}

// --- TCTLAlphaObject

TCTLAlphaObject::TCTLAlphaObject(QObject* parent) : TCTLObject(parent), fill_(new TCTLFillObject(this))
{
    // Changes in the inner fill are reported as changes of this alpha object, and from there they
    // reach the effect object that owns it.
    fill_->OnChange = [this](QObject*) { NotifyChange(); };
}

void TCTLAlphaObject::SetImageList(TCTLCustomImageList*)
{
    imageList_ = nullptr;
    UpdatePicture();
}

void TCTLAlphaObject::SetStrength(double)
{
    const bool was = strength_ != 0.0;
    strength_ = 0.0;
    if (was)
        NotifyChange();
}

void TCTLAlphaObject::SetImageIndex(int)
{
    imageIndex_ = 0;
    UpdatePicture();
}

void TCTLAlphaObject::SetListIndex(int)
{
    listIndex_ = 0;
    UpdatePicture();
}

// Copies the image at (listIndex_, imageIndex_) into the fill's list bitmap. If there is no list
// or the index is invalid, the list bitmap is cleared instead. The change is always reported.
void TCTLAlphaObject::UpdatePicture()
{
    if (imageList_ && imageList_->IsValidIndex(listIndex_, imageIndex_)) {
        QImage pic;
        imageList_->GetImageBitmap(listIndex_, imageIndex_, &pic);
        fill_->SetListBitmap(pic);
    } else {
        fill_->SetListBitmap({});
    }
    NotifyChange();
}

// The comparison uses six decimal places, so 0.5000004 and 0.5 both round to 500000 and count as
// equal.
bool TCTLAlphaObject::StrengthStored() const
{
    return std::llround(strength_ * 1e6) != std::llround(kDefaultStrength * 1e6);
}

bool TCTLAlphaObject::Assign(const TCTLObject& source)
{
    const auto* src = dynamic_cast<const TCTLAlphaObject*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    // Assigning an object to itself would copy its fields onto themselves, so it returns at once.
    if (src == this)
        return true;
    SuspendChanges();
    fill_->Assign(*src->fill_);
    transparent_ = src->transparent_;
    strength_ = src->strength_;
    imageIndex_ = src->imageIndex_;
    listIndex_ = src->listIndex_;
    // Only the pointer to the image list is copied, so both objects then refer to the same list.
    imageList_ = src->imageList_;
    ResumeChanges(true);
    return true;
}

QString TCTLAlphaObject::SummaryText() const
{
    const TCTLFillStyle s = fill_->Style();
    if (s == TCTLFillStyle::sfNone)
        return QStringLiteral("{Disabled}");
    // Every style other than gradient and brush, including sfBrushBitmap, is reported as "bmp".
    const char* kind = s == TCTLFillStyle::sfGradient  ? "grad"
                       : (s == TCTLFillStyle::sfBrush) ? "brush"
                                                       : "bmp";
    return QStringLiteral("{Enabled (%1), strength: %2}").arg(QLatin1String(kind)).arg(strength_, 0, 'f', 3);
}

// --- TCTLBitmapEffectObject

TCTLBitmapEffectObject::TCTLBitmapEffectObject(QObject* parent)
    : TCTLObject(parent), alpha_(new TCTLAlphaObject(this))
{
    alpha_->OnChange = [this](QObject*) { NotifyChange(); };
}

void TCTLBitmapEffectObject::clearFlag(bool& flag)
{
    if (!flag)
        return;
    flag = false;
    NotifyChange();
}

void TCTLBitmapEffectObject::SetBuffered(bool)
{
    if (!buffered_)
        return;
    buffered_ = false;
    bufferValid_ = false;
    buffer_ = QImage();
    NotifyChange();
}

void TCTLBitmapEffectObject::SetBrightness(qint16)
{
    if (brightness_ == 0)
        return;
    brightness_ = 0;
    NotifyChange();
}

// Any change, including one passed on from alpha_, marks the cached result stale, so the next
// Apply builds it again.
void TCTLBitmapEffectObject::NotifyChange()
{
    bufferValid_ = false;
    TCTLObject::NotifyChange();
}

// Crops r out of source as RGB32 and then applies the enabled effects in a fixed order: flip
// vertical, mirror, grayscale, invert, brightness, alpha blend. For example, flipping and then
// mirroring gives a 180-degree turn.
void TCTLBitmapEffectObject::Apply(const QImage& source, const Rect& r, QImage& target)
{
    // A valid cache is returned as it is, without reading source or r.
    if (buffered_ && bufferValid_) {
        target = buffer_;
        return;
    }
    const Rect all{0, 0, r.width(), r.height()};
    target = source.copy(r.toQRect()).convertToFormat(QImage::Format_RGB32);
    // Each effect reads the current target and writes into a copy of it, which then becomes the
    // new target. The copy already has the right size and format.
    const auto step = [&](auto effect) {
        QImage out = target;
        effect(target, all, out, all);
        target = out;
    };
    if (flipVertical_)
        step(EffectFlipVertical);
    if (flipHorizontal_)
        step(EffectMirror);
    if (grayScale_)
        step(EffectGrayscale);
    if (invert_)
        step(EffectInvert);
    if (brightness_ != 0) {
        QImage out = target;
        EffectBrightness(target, all, out, all, brightness_);
        target = out;
    }
    // The overlay is the alpha fill drawn over the whole area with white as its base colour.
    if (alpha_->FillObject()->Style() != TCTLFillStyle::sfNone) {
        QImage over = makeBitmap(r.width(), r.height(), 24);
        {
            Canvas c(over);
            alpha_->FillObject()->Fill(c, all, clWhite);
        }
        QImage out = target;
        // The result per channel is target + (overlay - target) * Strength. Strength 0 keeps the
        // image unchanged, and 1 replaces it with the overlay.
        EffectBlend(over, target, all, all, out, alpha_->Strength(), all);
        target = out;
    }
    if (buffered_) {
        buffer_ = target;
        bufferValid_ = true;
    }
}

bool TCTLBitmapEffectObject::Assign(const TCTLObject& source)
{
    const auto* src = dynamic_cast<const TCTLBitmapEffectObject*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    if (src == this)
        return true;
    flipVertical_ = src->flipVertical_;
    flipHorizontal_ = src->flipHorizontal_;
    grayScale_ = src->grayScale_;
    invert_ = src->invert_;
    brightness_ = src->brightness_;
    SetBuffered(false);
    alpha_->Assign(*src->alpha_);
    // Clears bufferValid_, so the copied settings take effect on the next Apply.
    NotifyChange();
    return true;
}

// Lists the enabled effects as short tags in the order Apply runs them. Brightness appears only as
// "B", without its value.
QString TCTLBitmapEffectObject::SummaryText() const
{
    QStringList parts;
    if (alpha_->FillObject()->Style() != TCTLFillStyle::sfNone)
        parts << QStringLiteral("alpha");
    if (flipVertical_)
        parts << QStringLiteral("FV");
    if (flipHorizontal_)
        parts << QStringLiteral("FH");
    if (grayScale_)
        parts << QStringLiteral("GS");
    if (invert_)
        parts << QStringLiteral("INV");
    if (brightness_ != 0)
        parts << QStringLiteral("B");
    return QStringLiteral("{%1}").arg(parts.isEmpty() ? QStringLiteral("Disabled")
                                                      : parts.join(QLatin1Char(',')));
}
