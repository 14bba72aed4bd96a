/*
 * Draws text as segment displays. LEDSegmentMask maps a character to a bit mask in which bit j
 * lights segment j. TCTLLED builds the sixteen segment outlines from its thickness and bar
 * lengths, and paints one background cell that shows every segment in the inactive checker
 * pattern. DrawLedText copies that cell for each character and then fills the lit segments in the
 * active colour; the same walk over the text, run without drawing, counts lines and columns for
 * MeasureText. TCTLLEDCustomLabel shows either a caption or a zero-padded number through its
 * TCTLLED, routes the LED's changes to ControlChanged, and sizes itself from the measurement when
 * auto-size is on.
 */
#include "controls/ctl_led.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace platform::gdi;

// --- segment masks and the checker

quint16 LEDSegmentMask(QChar ch)
{
    const char16_t u = ch.unicode();
    // Lower-case ASCII letters share the upper-case masks. Characters not listed give 0 and show
    // as a blank cell.
    const char16_t c = (u >= 'a' && u <= 'z') ? char16_t(u - 'a' + 'A') : u;
    switch (c) {
    case '"':
        return 0x0082;
    case '\'':
        return 0x0080;
    case '(':
    case '<':
        return 0x1400;
    case ')':
    case '>':
        return 0x0A00;
    case '*':
        return 0x1F80;
    case '+':
        return 0x0188;
    case '-':
        return 0x0008;
    case '.':
        return 0x8000;
    case '/':
        return 0x0C00;
    case '0':
        return 0x1277;
    case '1':
    case 'I':
        return 0x0180;
    case '2':
        return 0x005D;
    case '3':
        return 0x006D;
    case '4':
        return 0x002E;
    case '5':
    case 'S':
        return 0x006B;
    case '6':
    case 'G':
        return 0x007B;
    case '7':
        return 0x0025;
    case '8':
        return 0x007F;
    case '9':
        return 0x006F;
    case ':':
        return 0xA000;
    case '=':
        return 0x0048;
    case 'A':
        return 0x003F;
    case 'B':
        return 0x01ED;
    case 'C':
    case '[':
        return 0x0053;
    case 'D':
        return 0x01E5;
    case 'E':
        return 0x005B;
    case 'F':
        return 0x001B;
    case 'H':
        return 0x003E;
    case 'J':
        return 0x0074;
    case 'K':
        return 0x141A;
    case 'L':
        return 0x0052;
    case 'M':
        return 0x0636;
    case 'N':
        return 0x1236;
    case 'O':
        return 0x0077;
    case 'P':
        return 0x001F;
    case 'Q':
        return 0x1077;
    case 'R':
        return 0x101F;
    case 'T':
        return 0x0181;
    case 'U':
        return 0x0076;
    case 'V':
        return 0x0C12;
    case 'W':
        return 0x1836;
    case 'X':
        return 0x1E00;
    case 'Y':
        return 0x0700;
    case 'Z':
        return 0x0C41;
    case '\\':
        return 0x1200;
    case ']':
        return 0x0065;
    case '_':
        return 0x0040;
    default:
        return 0;
    }
}

const QImage& CheckerBrushBitmap(ColorRef background, ColorRef inactive)
{
    // One bitmap is cached for the last colour pair and repainted in place when the pair changes,
    // so a returned reference always shows the newest call's colours.
    static QImage bitmap;
    static std::optional<std::pair<ColorRef, ColorRef>> painted;
    if (painted && *painted == std::make_pair(background, inactive))
        return bitmap;
    bitmap = QImage(8, 8, QImage::Format_RGB32);
    const QRgb bg = toQColor(background).rgb();
    const QRgb in = toQColor(inactive).rgb();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            bitmap.setPixel(x, y, ((x ^ y) & 1) ? bg : in);
    painted = std::make_pair(background, inactive);
    return bitmap;
}

// --- TCTLLED

namespace
{

int roundEven(double v)
{
    // nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// A hexagon l+2h wide and 2h high with pointed ends, spanning (x, y) to (x+l+2h, y+2h).
QPolygon horizontalBar(int x, int y, int l, int h)
{
    return QPolygon({{x, y + h},
                     {x + h, y},
                     {x + h + l, y},
                     {x + l + 2 * h, y + h},
                     {x + h + l, y + 2 * h},
                     {x + h, y + 2 * h}});
}

// The vertical counterpart: 2h wide and l+2h high, pointed at the top and bottom.
QPolygon verticalBar(int x, int y, int h, int l)
{
    return QPolygon({{x + h, y},
                     {x + 2 * h, y + h},
                     {x + 2 * h, y + h + l},
                     {x + h, y + 2 * h + l},
                     {x, y + h + l},
                     {x, y + h}});
}

// A diagonal with no horizontal or vertical extent keeps the outline it had.
QPolygon diagonal(const QPolygon& had, int x, int y, int dx, int dy, int w)
{
    if (dx == 0 || dy == 0)
        return had;
    // Half the width, signed to follow the diagonal's direction, offsets the corner points at each
    // end.
    const int s = roundEven(sign(dx) * w / 2.0);
    const int t = roundEven(sign(dy) * w / 2.0);
    return QPolygon(
        {{x, y}, {x + s, y}, {x + dx, y + dy - t}, {x + dx, y + dy}, {x + dx - s, y + dy}, {x, y + t}});
}

QPolygon dot(int x, int y, int w)
{
    // A w-by-w square with its top edge at y-1; the last three points coincide.
    return QPolygon({{x + w, y - 1}, {x + w, y + w - 1}, {x, y + w - 1}, {x, y - 1}, {x, y - 1}, {x, y - 1}});
}

} // namespace

ColorRef TCTLLED::Color(int index) const
{
    // Unknown indexes give clNone.
    switch (index) {
    case ciActive:
        return active_;
    case ciInActive:
        return inActive_;
    case ciBackground:
        return background_;
    default:
        return clNone;
    }
}

void TCTLLED::SetColor(int index, ColorRef v)
{
    ColorRef* field = index == ciActive ? &active_ : index == ciInActive ? &inActive_ : &background_;
    // Out-of-range indexes and unchanged colours are ignored; any change rebuilds the cell.
    if (index < ciActive || index > ciBackground || *field == v)
        return;
    *field = v;
    rebuildAndNotify();
}

quint8 TCTLLED::Size(int index) const
{
    // Unknown indexes give 0.
    return index == siHorzsize ? horz_ : index == siThickness ? thick_ : index == siVertsize ? vert_ : 0;
}

void TCTLLED::SetSize(int index, quint8 v)
{
    quint8* field = index == siHorzsize ? &horz_ : index == siThickness ? &thick_ : &vert_;
    if (index < siHorzsize || index > siVertsize || *field == v)
        return;
    *field = v;
    rebuildAndNotify();
}

void TCTLLED::rebuildAndNotify()
{
    BuildCell();
    NotifyChange();
}

void TCTLLED::BlinkOff()
{
    blinking_ = false;
    NotifyChange();
}

void TCTLLED::BuildSegments()
{
    // T is the thickness, H and V are the horizontal and vertical bar lengths, h is half the
    // thickness, C is the x of the centre bars and R is about 1.5T. With T 4, H 10 and V 10, h is
    // 2, C is 13, R is 6, and the bottom bar sits at y 5T+2V = 40.
    const int T = thick_;
    const int H = horz_;
    const int V = vert_;
    const int h = T / 2;
    const int C = (4 * T + H) / 2;
    const int R = roundEven(1.5 * T);
    // Indexes follow the mask bits: 0, 3 and 6 are the top, middle and bottom bars, 1 and 4 the
    // left bars, 2 and 5 the right bars, 7 and 8 the centre bars, 9 to 12 the diagonals and 13 to
    // 15 the dots. Each diagonal is passed its current outline, which it keeps when dx or dy is
    // zero.
    segments_ = {
        horizontalBar(2 * T, T, H, h),
        verticalBar(T, 2 * T, h, V),
        verticalBar(3 * T + H, 2 * T, h, V),
        horizontalBar(2 * T, 3 * T + V, H, h),
        verticalBar(T, 4 * T + V, h, V),
        verticalBar(3 * T + H, 4 * T + V, h, V),
        horizontalBar(2 * T, 5 * T + 2 * V, H, h),
        verticalBar(C, 2 * T, h, V),
        verticalBar(C, 4 * T + V, h, V),
        diagonal(segments_[9], C - h, 2 * T + V, T - H / 2, T - V, T),
        diagonal(segments_[10], C + R, 2 * T + V, H / 2 - T, T - V, T),
        diagonal(segments_[11], C - h, 5 * T + V, T - H / 2, V - T, T),
        diagonal(segments_[12], C + R, 5 * T + V, H / 2 - T, V - T, T),
        dot(C - 1, 3 * T + V, T),
        dot(C - 1, T, T),
        dot(C - 1, 5 * T + 2 * V, T),
    };
}

void TCTLLED::BuildCell()
{
    // The segments are rebuilt first because the cell's pattern is painted from their outlines.
    BuildSegments();
    const int w = CellWidth();
    const int h = CellHeight();
    cell_ = QImage(w, h, QImage::Format_RGB32);
    cell_.fill(toQColor(background_));
    // The segments' area, filled without outline as a pattern brush would.
    QImage area(w, h, QImage::Format_RGB32);
    area.fill(Qt::black);
    {
        Canvas c(area);
        c.setPen(clNone);
        c.setBrush(clWhite);
        for (const QPolygon& p : segments_)
            if (!p.isEmpty())
                c.polygon(p);
    }
    const QImage& checker = CheckerBrushBitmap(background_, inActive_);
    const QRgb white = QColor(Qt::white).rgb();
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(area.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(cell_.scanLine(y));
        // Each segment pixel takes the checker colour at (x mod 8, y mod 8), so the pattern tiles
        // across the cell; all other pixels keep the background.
        for (int x = 0; x < w; ++x)
            if (in[x] == white)
                out[x] = checker.pixel(x & 7, y & 7);
    }
}

void TCTLLED::DrawLedText(Canvas& c, const Rect& r, bool draw, bool enabled, const QString& text)
{
    // Counts restart on each call, and an empty text still counts one line and one column.
    lines_ = 1;
    columns_ = 1;
    int column = 0;
    int y = r.top;
    text_ = text;
    // All sixteen segments need both bar lengths above 3; otherwise only the first seven mask bits
    // are drawn.
    const bool sixteen = vert_ > 3 && horz_ > 3;
    // With disabledDigits_ set, a disabled control shows only unlit cells.
    const bool mayLight = !disabledDigits_ || enabled;
    const int cw = CellWidth();
    const int ch = CellHeight();
    // Cells outside the canvas are not drawn: a text can be far wider than
    // what is shown of it.
    const QRect shown =
        draw ? c.painter().transform().inverted().mapRect(QRect(0, 0, c.width(), c.height())) : QRect();
    if (draw) {
        c.setPen(active_);
        c.setBrush(active_);
    }
    for (const QChar character : text) {
        // A carriage return starts a new line one cell lower at column 0; other control characters
        // take no cell.
        if (character.unicode() == 13) {
            ++lines_;
            y = r.top + (lines_ - 1) * ch;
            column = 0;
            continue;
        }
        if (character.unicode() < 32)
            continue;
        if (draw) {
            // The cell is built on first use.
            if (cell_.isNull())
                BuildCell();
            const int x = r.left + column * cw;
            // Cells that are skipped still count toward columns_, so measuring and drawing agree.
            if (!shown.intersects(QRect(x, y, cw, ch))) {
                ++column;
                columns_ = std::max(columns_, column);
                continue;
            }
            c.bitBlt(x, y, cw, ch, cell_, 0, 0);
            if (mayLight) {
                // During the off phase of a blink, every cell shows unlit.
                const quint16 mask = (blinking_ && !blinkPhase_) ? 0 : LEDSegmentMask(character);
                const int last = sixteen ? kSegments : 7;
                for (int j = 0; j < last; ++j)
                    if ((mask >> j) & 1 && !segments_[static_cast<size_t>(j)].isEmpty())
                        c.polygon(segments_[static_cast<size_t>(j)].translated(x, y));
            }
        }
        ++column;
        columns_ = std::max(columns_, column);
    }
    // The phase flips once per call, so consecutive paints alternate; measuring calls flip it too.
    if (blinking_)
        blinkPhase_ = !blinkPhase_;
}

Rect TCTLLED::MeasureText(const QString& text, int bevelWidth)
{
    QImage none(1, 1, QImage::Format_RGB32);
    Canvas c(none);
    DrawLedText(c, {0, 0, 0, 0}, false, true, text);
    // The width adds a bevel on each side plus one pixel, and the height adds only the bevels. The
    // text 12, carriage return, 345, with a 20×30 cell and bevel 2, gives 3 columns and 2 lines,
    // so 65 by 64.
    return {0, 0, columns_ * CellWidth() + 2 * bevelWidth + 1, lines_ * CellHeight() + 2 * bevelWidth};
}

bool TCTLLED::Assign(const TCTLObject& source)
{
    // Sources of another type are left to the base class. The background colour is not copied.
    const auto* src = dynamic_cast<const TCTLLED*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    if (src == this)
        return true;
    horz_ = src->horz_;
    vert_ = src->vert_;
    thick_ = src->thick_;
    disabledDigits_ = src->disabledDigits_;
    active_ = src->active_;
    inActive_ = src->inActive_;
    rebuildAndNotify();
    return true;
}

// --- TCTLLEDCustomLabel

TCTLLEDCustomLabel::TCTLLEDCustomLabel(QWidget* parent) : TCTLGraphicControl(parent), led_(new TCTLLED(this))
{
    MakeOpaque();
    // Any change in the LED, such as a colour or size, goes through the label's ControlChanged.
    led_->OnChange = [this](QObject*) { ControlChanged(); };
}

TCTLLEDCustomLabel::~TCTLLEDCustomLabel()
{
    // The LED is a child of the label and outlives this destructor body, so the callback into the
    // label is cut first.
    led_->OnChange = nullptr;
}

void TCTLLEDCustomLabel::SetAutoSize(bool v)
{
    if (v == autoSize_)
        return;
    autoSize_ = v;
    // While auto-sizing, the layout must keep the measured size.
    setSizePolicy(v ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                  v ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    ControlChanged();
}

void TCTLLEDCustomLabel::SetDigits(int v)
{
    if (v <= 0)
        return;
    // Values above 255 are clamped, so 300 gives 255.
    const auto digits = static_cast<quint8>(std::min(v, 255));
    if (digits == digits_)
        return;
    digits_ = digits;
    ControlChanged();
}

void TCTLLEDCustomLabel::SetValue(int v)
{
    if (v == value_)
        return;
    value_ = v;
    // Only the integer style shows the value. Its text always has digits_ characters, so no resize
    // is needed and a direct repaint is enough.
    if (style_ == lsInteger && !IsLoading() && parentWidget())
        repaint();
}

void TCTLLEDCustomLabel::SetStyle(TCTLLEDStyle v)
{
    if (v == style_)
        return;
    style_ = v;
    ControlChanged();
}

void TCTLLEDCustomLabel::SetCaption(const QString& v)
{
    if (v == caption_)
        return;
    caption_ = v;
    ControlChanged();
}

void TCTLLEDCustomLabel::SetColor(ColorRef v)
{
    if (v == color_)
        return;
    color_ = v;
    ControlChanged();
    // The LED's background follows the label colour.
    led_->SetColor(TCTLLED::ciBackground, v);
}

void TCTLLEDCustomLabel::SetTransparent(bool v)
{
    if (v == Transparent())
        return;
    // A transparent label no longer paints every pixel, so the opaque-paint hint is turned off.
    setAttribute(Qt::WA_OpaquePaintEvent, !v);
    SetTransparentField(v);
    QEvent e(CtlEventType(CM_CTL_TRANSPARENCYCHANGED));
    QCoreApplication::sendEvent(this, &e);
}

void TCTLLEDCustomLabel::SetBevel(const TCTLBevel& v)
{
    Bevel()->Assign(v);
    QEvent e(CtlEventType(CM_CTL_BEVELCHANGED));
    QCoreApplication::sendEvent(this, &e);
}

QString TCTLLEDCustomLabel::GetDisplayText() const
{
    return style_ == lsInteger ? FormatValue(value_) : caption_;
}

QString TCTLLEDCustomLabel::FormatValue(int number) const
{
    const QString text = QString::number(number);
    // A number longer than the digit count shows as dashes: with 4 digits, 12345 gives ---- and 42
    // gives 0042.
    if (text.size() > digits_)
        return QString(digits_, QLatin1Char('-'));
    return text.rightJustified(digits_, QLatin1Char('0'));
}

void TCTLLEDCustomLabel::DoAutoSize()
{
    const Rect r = led_->MeasureText(GetDisplayText(), Bevel()->Extent());
    // right and bottom are the measured width and height, since the rect starts at 0,0.
    measured_ = QSize(r.right, r.bottom);
    resize(measured_);
    updateGeometry();
}

QSize TCTLLEDCustomLabel::sizeHint() const
{
    return autoSize_ && measured_.isValid() ? measured_ : TCTLGraphicControl::sizeHint();
}

void TCTLLEDCustomLabel::ControlChanged()
{
    if (autoSize_)
        DoAutoSize();
    TCTLGraphicControl::ControlChanged();
}

void TCTLLEDCustomLabel::Loaded()
{
    TCTLGraphicControl::Loaded();
    // Auto-size runs again once loading has ended.
    if (autoSize_)
        DoAutoSize();
}

void TCTLLEDCustomLabel::Paint(Canvas& c)
{
    if (IsLoading())
        return;
    const QString text = GetDisplayText();
    // The bevel paints itself and returns the area left for the digits.
    const Rect inner = Bevel()->Paint(c, {0, 0, width(), height()}, Transparent());
    if (inner.isEmpty())
        return;
    // Only the part of the label the canvas holds goes through the bitmap.
    const QRect shown =
        inner.toQRect() & c.painter().transform().inverted().mapRect(QRect(0, 0, c.width(), c.height()));
    if (shown.isEmpty())
        return;
    QImage bitmap(shown.size(), QImage::Format_RGB32);
    bitmap.fill(toQColor(color_));
    // Kept in step by SetColor already; no second repaint from inside this one.
    led_->SuspendChanges();
    led_->SetColor(TCTLLED::ciBackground, color_);
    led_->ResumeChanges(false);
    {
        Canvas bc(bitmap);
        // The text rectangle is shifted into bitmap coordinates: with inner.left 2 and shown.left
        // 100 the text starts at x -98, so only cells that reach the bitmap are drawn.
        const int left = inner.left - shown.left();
        const int top = inner.top - shown.top();
        led_->DrawLedText(bc, {left, top, left + inner.width(), top + inner.height()}, true, isEnabled(),
                          text);
    }
    if (Transparent()) {
        // Pixels of the label's colour let what is behind show through.
        QImage keyed = bitmap.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = toQColor(color_).rgb();
        for (int y = 0; y < keyed.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
            for (int x = 0; x < keyed.width(); ++x)
                if (line[x] == key)
                    line[x] = 0;
        }
        c.painter().drawImage(shown.topLeft(), keyed);
    } else {
        c.bitBlt(shown.left(), shown.top(), shown.width(), shown.height(), bitmap, 0, 0);
    }
}

void TCTLLEDCustomLabel::paintEvent(QPaintEvent* e)
{
    // Only the part asked for is rendered: a label sized to a long text may
    // be far larger than any screen.
    const QRect part = e->rect() & rect();
    if (part.isEmpty())
        return;
    QImage img(part.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        Canvas c(img);
        // Translating by the rect's corner lets Paint work in widget coordinates while writing
        // only into the part image; Paint reads this transform back to find what is shown.
        c.painter().translate(-part.topLeft());
        Paint(c);
    }
    QPainter p(this);
    p.drawImage(part.topLeft(), img);
}

void TCTLLEDCustomLabel::mouseReleaseEvent(QMouseEvent* e)
{
    TCTLGraphicControl::mouseReleaseEvent(e);
    // A click counts only when the left button is released inside the label.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void TCTLLEDCustomLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    TCTLGraphicControl::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
}
