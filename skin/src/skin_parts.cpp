/*
 * Stateless geometry and frame-index helpers for drawing skinned controls: scroll bar hit testing,
 * arrow and thumb placement, mapping a drag back to a value, and picking image frames for arrows,
 * grips, buttons, check boxes and radio buttons. Proportional scaling goes through mulDiv64 in 64
 * bits, and clampToInt narrows the result back, so wide ranges neither overflow nor lose precision
 * before rounding. Callers combine them: for example, ScrollArrowLength shrinks the arrows on a
 * short bar, ControlThumb places the thumb, and ScrollHitPart then tests a position against those
 * values.
 */
#include "skin/skin_parts.h"

#include "platform/gdi_colour.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace skin
{

namespace
{

constexpr int kMinThumb = 8;
constexpr int kNoRange = 9999999;

// a * b / c rounded half away from zero, in 64 bits: ranges as wide as the
// whole int span stay exact. Operands stay far below 2^31 * 2^33.
qint64 mulDiv64(qint64 a, qint64 b, qint64 c)
{
    // ControlThumb, ScrollDragValue, RangeFill and ComboThumbPosition each rule out a zero divisor
    // before calling.
    if (c == 0)
        return -1;
    const qint64 num = a * b;
    qint64 q = num / c;
    const qint64 r = num % c;
    // Half away from zero: 7*1/2 gives q=3, r=1, and 2>=2 bumps q to 4; -7/2 gives q=-3, r=-1, and
    // the differing signs step q to -4.
    if (std::abs(r) * 2 >= std::abs(c))
        q += ((num < 0) != (c < 0)) ? -1 : 1;
    return q;
}

int clampToInt(qint64 v)
{
    return static_cast<int>(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// Parts are tested in order along the bar: with arrowSize 16, thumb 40..60 and barLength 200, 10
// is the first arrow, 30 page before, 50 thumb, 100 page after and 190 the second arrow.
int ScrollHitPart(int pos, int arrowSize, int thumbStart, int thumbEnd, int barLength)
{
    if (pos < arrowSize)
        return spFirstArrow;
    if (pos < thumbStart)
        return spPageBefore;
    if (pos < thumbEnd)
        return spThumb;
    if (pos < barLength - arrowSize)
        return spPageAfter;
    return spSecondArrow;
}

int ScrollArrowLength(int barLength, int arrowSize)
{
    // A bar shorter than two arrows splits its length between them: barLength 20 with arrowSize 16
    // gives arrows of 10.
    return barLength < 2 * arrowSize ? barLength / 2 : arrowSize;
}

TThumbSpan ControlThumb(int barLength, int arrowSize, qint64 min, qint64 max, qint64 page, qint64 pos)
{
    // Equal limits divide by the large kNoRange instead, so the scaling below stays defined.
    const qint64 range = max == min ? kNoRange : max - min;
    const int track = barLength - 2 * arrowSize;
    TThumbSpan t;
    if (page > 0) {
        // Thumb length is the track's share of page-1 over the range: track 168, page 11, range
        // 100 gives 16.8, rounded to 17.
        int length = clampToInt(mulDiv64(track, page - 1, range));
        int span = track;
        // A thumb widened to kMinThumb has its start scaled over the track minus that width, so it
        // still ends inside the track.
        if (length < kMinThumb) {
            length = kMinThumb;
            span = track - kMinThumb;
        }
        // pos at min pins the thumb right after the first arrow without any scaling.
        t.start = pos == min ? arrowSize : clampToInt(arrowSize + mulDiv64(span, pos - min, range));
        t.end = clampToInt(qint64(t.start) + length);
    } else {
        // Without a page the thumb is one arrow long and travels over the bar minus three arrow
        // lengths: the two arrows and itself.
        t.start = clampToInt(arrowSize + mulDiv64(barLength - 3 * arrowSize, pos - min, range));
        t.end = clampToInt(qint64(t.start) + arrowSize);
    }
    return t;
}

// Inverse of the thumb placement: offset 50 of free 100 over 0..200 gives 100; the result is
// clamped to min..max, and a non-positive free gives min.
int ScrollDragValue(int offset, int free, int min, int max)
{
    if (free <= 0)
        return min;
    return clampToInt(std::clamp<qint64>(min + mulDiv64(offset, qint64(max) - min, free), min, max));
}

int DragThumbStart(int dragThumb, int movement, int arrowSize, int barLength, int thumbLength)
{
    // last is the furthest start that keeps the thumb off the second arrow; when the thumb is
    // longer than the track, the lower bound arrowSize wins.
    const int last = barLength - arrowSize - thumbLength;
    return std::max(arrowSize, std::min(dragThumb + movement, last));
}

int ScrollArrowFrame(bool vertical, bool second, bool enabled, bool hot, bool pressed)
{
    // Each arrow has four frames from its base (1 or 9 by orientation, plus 4 for the second
    // arrow): +1 pressed, +2 disabled, +3 hot, with disabled outranking pressed and pressed
    // outranking hot. A hot second vertical arrow is 9+4+3 = 16.
    const int base = (vertical ? 9 : 1) + (second ? 4 : 0);
    if (!enabled)
        return base + 2;
    if (pressed)
        return base + 1;
    return hot ? base + 3 : base;
}

int ScrollGripFrame(bool vertical, bool hot, bool pressed)
{
    // Base 17 horizontal or 20 vertical, then +1 pressed or +2 hot.
    const int base = vertical ? 20 : 17;
    if (pressed)
        return base + 1;
    return hot ? base + 2 : base;
}

int ButtonStateCode(bool enabled, bool pressed, bool hot, bool focusedOrDefault)
{
    if (!enabled)
        return bsDisabled;
    if (pressed)
        return bsPressed;
    if (hot)
        return bsHot;
    return focusedOrDefault ? bsFocused : bsNormal;
}

// Frames are 1-based; a count of zero or less acts as one, so the result is at least 1.
int ClampStateFrame(int index, int count)
{
    return std::clamp(index, 1, std::max(count, 1));
}

int CheckBoxFrame(TCheckMark mark, bool enabled, int frames)
{
    // Twelve-frame strips have their own indeterminate frames, 9 enabled and 12 disabled, returned
    // before the general layout.
    if (frames == 12 && mark == cmIndeterminate)
        return enabled ? 9 : 12;
    // General layout: 1 unchecked, 2 checked, +2 when disabled, and indeterminate forced to 4, so
    // the index is always 1..4.
    int frame = mark == cmChecked ? 2 : 1;
    if (!enabled)
        frame += 2;
    if (mark == cmIndeterminate)
        frame = 4;
    // Twelve-frame strips reorder those four: checked enabled 2 becomes 5, unchecked disabled 3
    // becomes 4, checked disabled 4 becomes 8.
    if (frames == 12) {
        static constexpr int kRemap[] = {0, 1, 5, 4, 8};
        frame = kRemap[frame];
    }
    return ClampStateFrame(frame, frames);
}

int RadioButtonFrame(bool checked, bool enabled, int frames)
{
    int frame = checked ? 2 : 1;
    if (!enabled)
        frame += 2;
    // Eight-frame radio strips use the same reordering as twelve-frame check boxes.
    if (frames == 8) {
        static constexpr int kRemap[] = {0, 1, 5, 4, 8};
        frame = kRemap[frame];
    }
    return ClampStateFrame(frame, frames);
}

QString CaptionLines(const QString& text)
{
    QString s = text;
    // A doubled bar marks a line break: "Yes||No" becomes two lines.
    return s.replace(QStringLiteral("||"), QStringLiteral("\n"));
}

int RangeFill(int length, int low, int high, int pos)
{
    if (high <= low)
        return 0;
    // pos is first clamped into low..high, so the fill stays in 0..length: length 200, range
    // 0..50, pos 20 gives 80.
    return clampToInt(mulDiv64(length, qint64(std::clamp(pos, low, high)) - low, qint64(high) - low));
}

int ComboThumbPosition(int offset, int track, int thumbLength, int min, int max, int page)
{
    // free is how far the thumb can move; offset may reach one past it before scaling.
    const int free = track - thumbLength;
    // With a page, values run from min to max-page+1: track 100, thumb 20, range 0..100, page 10,
    // offset 40 gives 40*90/80 = 45.
    if (page > 0) {
        if (free <= 0)
            return min;
        const int o = std::clamp(offset, 0, free + 1);
        const qint64 pos = min + mulDiv64(o, qint64(max) - min - page, free);
        return clampToInt(std::clamp<qint64>(pos, min, std::max<qint64>(min, qint64(max) - page + 1)));
    }
    // Without a page, the offset is scaled over the whole track rather than the free length.
    if (track <= 0)
        return min;
    const int o = std::clamp(offset, 0, free + 1);
    return clampToInt(std::clamp<qint64>(min + mulDiv64(o, qint64(max) - min, track), min, max));
}

int TabOrientation(bool bottom, bool vertical)
{
    // Vertical tabs give 2 or 3 and horizontal 0 or 1, the higher code for bottom.
    if (vertical)
        return bottom ? 3 : 2;
    return bottom ? 1 : 0;
}

QRect CloseCrossRect(const QRect& tab)
{
    // right is one past QRect::right(), so the 6x6 cross ends 2 pixels inside the tab's right edge
    // and starts 2 below its top.
    const int right = tab.left() + tab.width();
    return QRect(right - 8, tab.top() + 2, 6, 6);
}

int UpDownFrame(int state, bool secondArrow)
{
    // The second arrow's frames follow the first arrow's four.
    return state + (secondArrow ? 4 : 0);
}

} // namespace skin
