#pragma once
// The geometry and state tables of the control skinners: scroll-bar parts,
// arrows and thumbs, the frame a button, check box or radio button shows in
// each state, range fills, the combo list's thumb drag and the tab layout.
// Frame numbers count from 1.
#include <QRect>
#include <QString>

namespace skin
{

// Scroll-bar parts, numbered like the scroll codes.
enum TScrollPart : int {
    spNone = -1,
    spFirstArrow = 0,
    spSecondArrow = 1,
    spPageBefore = 2,
    spPageAfter = 3,
    spThumb = 5
};

// The part at a position along the bar's axis.
[[nodiscard]] int ScrollHitPart(int pos, int arrowSize, int thumbStart, int thumbEnd, int barLength);
// How long each arrow is drawn: half the bar when two arrows do not fit.
[[nodiscard]] int ScrollArrowLength(int barLength, int arrowSize);

struct TThumbSpan {
    int start = 0;
    int end = 0;
    friend bool operator==(const TThumbSpan&, const TThumbSpan&) = default;
};
// The thumb of a scroll-bar control from its range, page and position
// (wider than int: the window's range ends a page after the control's).
[[nodiscard]] TThumbSpan ControlThumb(int barLength, int arrowSize, qint64 min, qint64 max, qint64 page,
                                      qint64 pos);
// The value a dragged thumb stands for: its offset past the first arrow over
// the free track mapped onto [min, max]; the minimum without a free track.
[[nodiscard]] int ScrollDragValue(int offset, int free, int min, int max);
// The thumb start while it is dragged: the start at the press moved by the
// cursor, kept between the arrows.
[[nodiscard]] int DragThumbStart(int dragThumb, int movement, int arrowSize, int barLength, int thumbLength);
// Frame of the 23-frame Scrollbar strip for an arrow.
[[nodiscard]] int ScrollArrowFrame(bool vertical, bool second, bool enabled, bool hot, bool pressed);
// Frame of the grip on the thumb.
[[nodiscard]] int ScrollGripFrame(bool vertical, bool hot, bool pressed);

// Button-like state codes, also the frames of a 5-frame element.
enum TButtonState : int { bsNormal = 1, bsPressed = 2, bsDisabled = 3, bsHot = 4, bsFocused = 5 };
[[nodiscard]] int ButtonStateCode(bool enabled, bool pressed, bool hot, bool focusedOrDefault);

enum TCheckMark : int { cmUnchecked, cmChecked, cmIndeterminate };
// The frame of a check-box strip of `frames` frames; always within [1, frames].
[[nodiscard]] int CheckBoxFrame(TCheckMark mark, bool enabled, int frames);
[[nodiscard]] int RadioButtonFrame(bool checked, bool enabled, int frames);
// A clamped frame number: within [1, count], 1 for an empty strip.
[[nodiscard]] int ClampStateFrame(int index, int count);

// A caption with every "||" turned into a line break.
[[nodiscard]] QString CaptionLines(const QString& text);

// The filled length of a range bar: nothing unless high > low, else the
// length times (pos - low) / (high - low) with pos clamped to [low, high].
[[nodiscard]] int RangeFill(int length, int low, int high, int pos);

// The position a combo list's dragged thumb stands for: the thumb offset
// over the free track (track - thumb length) mapped onto [min, max - page + 1];
// the minimum when the track leaves the thumb no room.
[[nodiscard]] int ComboThumbPosition(int offset, int track, int thumbLength, int min, int max, int page);

// Tab orientation: 0 top, 1 bottom, 2 left, 3 right.
[[nodiscard]] int TabOrientation(bool bottom, bool vertical);
// The close cross of a tab: the square from 8 to 2 pixels left of its right
// edge and from 2 to 8 pixels below its top.
[[nodiscard]] QRect CloseCrossRect(const QRect& tab);
// The up-down frame of one half: state + 4 for the second (down or right) arrow.
[[nodiscard]] int UpDownFrame(int state, bool secondArrow);

} // namespace skin
