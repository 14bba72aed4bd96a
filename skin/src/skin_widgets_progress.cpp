// Skinned progress bars and sliders.

#include "skin/skin_widgets.h"

#include "skin_widget_paint.h"

#include "skin/skin_draw.h"
#include "skin/skin_set.h"

#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace skin
{

namespace gdi = platform::gdi;
using namespace widget_paint;

// The bar paints itself only when the skin has a Progress image, the same test DrawSkin makes
// before it draws anything.
bool TSkinProgress::PaintsItself() const
{
    return hasImage(Data->model().Progress.get());
}

// The bar is composed lying down in an off-screen 24-bit image, with width and height swapped for
// a vertical bar. That image is mirrored when reversed and turned -90 degrees when vertical, then
// drawn at the rect's top-left, and the text, if shown, goes on top.
void TSkinProgress::DrawSkin(Canvas& dc, const Rect& rect)
{
    const auto* bar = qobject_cast<const QProgressBar*>(Handle.data());
    const TSkinModel& m = Data->model();
    if (!bar || !hasImage(m.Progress.get()))
        return;
    const bool vertical = bar->orientation() == Qt::Vertical;
    // Composed lying down, turned for a vertical bar.
    const int w = vertical ? rect.height() : rect.width();
    const int h = vertical ? rect.width() : rect.height();
    // After the -90 turn, a w by h image becomes h by w and matches the vertical rect, so one set
    // of horizontal drawing code serves both orientations.
    QImage work = gdi::makeBitmap(w, h, 24);
    {
        Canvas c(work);
        c.painter().fillRect(0, 0, w, h, FaceColor());
        // Filled only while the maximum and the value are above 0: chunks by
        // value / maximum, the plain bar by its share of the range.
        const bool chunks = m.Progress->Style == 1 && hasImage(m.ProgressChunk.get());
        const int high = bar->maximum();
        const int pos = bar->value();
        // A maximum or a value of 0 or below gives no fill, whatever the minimum is: a range of
        // -10 to -1 never fills. Chunks count from 0; the plain bar counts from the bar's minimum.
        const int fill = high <= 0 || pos <= 0 ? 0
                         : chunks              ? RangeFill(w, 0, high, pos)
                                               : RangeFill(w, bar->minimum(), high, pos);
        if (chunks) {
            const TSkinItemObject& chunk = *m.ProgressChunk;
            // In chunk mode the trough is frame 1 of the Progress image.
            drawFrame(c, {0, 0, w, h}, m.Progress.get(), 1);
            if (fill > 0 && chunk.Tile == 1) {
                // Whole chunks side by side, cut at the filled length.
                const QImage& image = chunk.Bitmap;
                // The margin as read may be any integer: kept within the bar.
                const int x = std::clamp(chunk.LeftWidth, -2, w) + 2;
                const int length = std::min(fill, w - 2 - x);
                QPainter& p = c.painter();
                p.save();
                // The clip cuts the last chunk at the filled length; a negative length becomes a
                // clip of zero width.
                p.setClipRect(x, 0, std::max(length, 0), h);
                const int y = (h - image.height()) / 2;
                // i runs up to length / width inclusive, so a partial last chunk is drawn and then
                // clipped: length 60 with 8-pixel chunks draws 8 chunks over 64 pixels, cut at 60.
                for (int i = 0; i <= length / image.width(); ++i)
                    p.drawImage(x + i * image.width(), y, image);
                p.restore();
            } else if (fill > 0) {
                // Other chunk tiling stretches one chunk image from x 2 to 2 + fill, inset 2
                // pixels and kept 2 pixels short of the right end.
                StretchSkinBar(c, {2, 2, std::min(2 + fill, w - 2), h - 2}, chunk.Bitmap, chunk.margins(), 1,
                               1, false);
            }
        } else {
            // The plain style draws the Progress element twice, first across the full width and
            // then across the first fill pixels, with a different last frame argument.
            DrawElementFrame(c, {0, 0, w, h}, 2, 1, *m.Progress);
            if (fill > 0)
                DrawElementFrame(c, {0, 0, fill, h}, 2, 2, *m.Progress);
        }
    }
    // Filled from the other end when inverted (a horizontal bar reads the
    // layout direction as well), from the bottom up when vertical.
    const bool reversed = vertical ? bar->invertedAppearance()
                                   : bar->invertedAppearance() != (bar->layoutDirection() == Qt::RightToLeft);
    if (reversed)
        work = work.mirrored(true, false);
    if (vertical)
        work = work.transformed(QTransform().rotate(-90));
    dc.painter().drawImage(rect.left, rect.top, work);
    if (!bar->isTextVisible())
        return;
    // The text takes the skin's button-text colour.
    const QColor colour = gdi::toQColor(colorOf(this, scButtonText));
    if (!vertical) {
        drawText(dc, rect.toQRect(), Qt::AlignCenter, bar->text(), colour, bar->font());
        return;
    }
    // Along a vertical bar, read from the top down or from the bottom up.
    const bool upwards = bar->textDirection() == QProgressBar::BottomToTop;
    QPainter& p = dc.painter();
    p.save();
    // The painter is moved to the rect's centre and turned, so text laid in a rect of swapped size
    // around the origin runs along the bar.
    p.translate(rect.toQRect().center() + QPointF(0.5, 0.5));
    p.rotate(upwards ? -90 : 90);
    // Example: a rect 20 wide and 200 high gives along = (-100, -10, 200 wide, 20 high).
    const QRect along(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width());
    drawText(dc, along, Qt::AlignCenter, bar->text(), colour, bar->font());
    p.restore();
}

// Draws tick marks 4 pixels long on the chosen sides, 1 pixel in from the slider's edges. Each
// mark sits at a value from min upwards, one interval apart, placed by
// QStyle::sliderPositionFromValue over the groove length less the handle and shifted by half the
// handle, so the marks line up with the handle's centre.
void TSkinTrackBar::drawTicks(Canvas& dc, const QSlider* slider, const QRect& groove,
                              const QRect& handle) const
{
    const QSlider::TickPosition where = slider->tickPosition();
    if (where == QSlider::NoTicks)
        return;
    const bool vertical = slider->orientation() == Qt::Vertical;
    const int min = slider->minimum();
    const int max = slider->maximum();
    const int handleLength = vertical ? handle.height() : handle.width();
    const int available = (vertical ? groove.height() : groove.width()) - handleLength;
    // There is nothing to place when the groove is no longer than the handle or the range is
    // empty.
    if (available <= 0 || max <= min)
        return;
    // Vertical sliders count upwards by default, so upsideDown is the inverse of
    // invertedAppearance there; DrawSkin uses the same rule, so ticks and handle agree.
    const bool upsideDown = vertical ? !slider->invertedAppearance() : slider->invertedAppearance();
    // Without an interval of its own, a tick every single step, or every
    // page step when single steps would be under 3 pixels apart (as the
    // slider draws them itself).
    const qint64 span = qint64(max) - min;
    qint64 interval = slider->tickInterval();
    if (interval <= 0) {
        interval = slider->singleStep();
        // Example: available 100, span 100 and single step 1 give 1 * 100 / 100 = 1, which is
        // under 3, so the page step is used.
        if (interval * available / span < 3)
            interval = slider->pageStep();
    }
    // Never more than one tick every 2 pixels.
    interval = std::max({interval, qint64(1), (span * 2 + available - 1) / available});
    const int start = (vertical ? groove.top() : groove.left()) + handleLength / 2;
    const QRect r = slider->rect();
    QPainter& p = dc.painter();
    p.save();
    p.setPen(gdi::toQColor(gdi::ColorToRGB(slider->isEnabled() ? gdi::clWindowText : gdi::clBtnShadow)));
    // v is 64-bit, so stepping past max cannot overflow. A mark lands on max only when the span is
    // a multiple of the interval.
    for (qint64 v = min; v <= max; v += interval) {
        const int at =
            start + QStyle::sliderPositionFromValue(min, max, static_cast<int>(v), available, upsideDown);
        // Each value is marked once per side; TicksBothSides marks both sides.
        for (const bool before : {true, false}) {
            const bool wanted = where == QSlider::TicksBothSides ||
                                (before ? where == QSlider::TicksAbove : where == QSlider::TicksBelow);
            if (!wanted)
                continue;
            if (vertical) {
                const int x = before ? r.left() + 1 : r.right() - 4;
                p.drawLine(x, at, x + 3, at);
            } else {
                const int y = before ? r.top() + 1 : r.bottom() - 4;
                p.drawLine(at, y, at, y + 3);
            }
        }
    }
    p.restore();
}

// Fills the parent's background first. Groove and handle rects come from the style, using an
// option copied from the slider. The channel is drawn from a skin image or as two lines, then the
// ticks, and last the thumb, so the thumb covers any tick under it.
void TSkinTrackBar::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* slider = qobject_cast<QSlider*>(Handle.data());
    if (!slider)
        return;
    const TSkinModel& m = Data->model();
    const bool vertical = slider->orientation() == Qt::Vertical;
    fillParentBackground(this, dc, rect);
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.upsideDown = vertical ? !slider->invertedAppearance() : slider->invertedAppearance();
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QStyle* style = slider->style();
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider);
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    const TSkinItemObject* channel = (vertical ? m.TrackVert : m.Track).get();
    if (hasImage(channel)) {
        const QImage& img = channel->Bitmap;
        Rect r;
        if (vertical) {
            // A vertical channel takes the image's full width centred on the groove; a horizontal
            // one takes the image height, capped at the groove's height and centred. A groove
            // centre of 10 with h 4 covers rows 8 to 11.
            const int w = img.width();
            r = {groove.center().x() - w / 2, groove.top(), groove.center().x() - w / 2 + w,
                 groove.bottom() + 1};
        } else {
            const int h = std::min(img.height(), groove.height());
            r = {groove.left(), groove.center().y() - h / 2, groove.right() + 1,
                 groove.center().y() - h / 2 + h};
        }
        StretchSkinBar(dc, r, img, channel->margins(), 1, 1, vertical);
    } else {
        // A sunken channel of two lines.
        const QPoint c = groove.center();
        QPainter& p = dc.painter();
        p.save();
        p.setPen(gdi::toQColor(colorOf(this, scButtonShadow)));
        if (vertical)
            p.drawLine(c.x() - 1, groove.top(), c.x() - 1, groove.bottom());
        else
            p.drawLine(groove.left(), c.y() - 1, groove.right(), c.y() - 1);
        p.setPen(Qt::white);
        if (vertical)
            p.drawLine(c.x(), groove.top(), c.x(), groove.bottom());
        else
            p.drawLine(groove.left(), c.y(), groove.right(), c.y());
        p.restore();
    }
    drawTicks(dc, slider, groove, handle);
    const TSkinItemObject* thumb = m.TrackThumbs[vertical ? 1 : 0].get();
    if (hasImage(thumb)) {
        // The thumb image always uses frame 2; hover and press do not change it.
        DrawSkinFrame(dc, Rect::fromQRect(handle), thumb->Bitmap, 2, framesOf(*thumb), true);
    } else {
        // Without a thumb image, the handle is a face-coloured fill inside a one-pixel shadow
        // frame.
        dc.painter().fillRect(handle.adjusted(1, 1, -1, -1), FaceColor());
        dc.frameRect(Rect::fromQRect(handle), colorOf(this, scButtonShadow));
    }
}

} // namespace skin
