#pragma once
// Sixteen-segment LED digits and the LED label: a windowless control that
// shows a short text or an integer as a row of LED cells. Unlit segments are
// a checker dither of the unlit and background colours.
#include "controls/ctl_graphic_control.h"

#include <QColor>
#include <QImage>
#include <QPolygon>
#include <QString>
#include <array>

class QMouseEvent;

// The segments a character lights: bit j lights segment j. Lower-case
// letters light as their capital; unlisted characters light nothing.
[[nodiscard]] quint16 LEDSegmentMask(QChar ch);

// The shared 8 x 8 checker: pixel (x, y) is the background where exactly
// one of x and y is odd, the inactive colour elsewhere. Repainted only when
// another colour pair is asked for.
[[nodiscard]] const QImage& CheckerBrushBitmap(ColorRef background, ColorRef inactive);

class TCTLLED : public TCTLObject
{
public:
    static constexpr int kSegments = 16;
    enum ColorIndex : int { ciActive = 0, ciInActive = 1, ciBackground = 2 };
    enum SizeIndex : int { siHorzsize = 1, siThickness = 2, siVertsize = 3 };

    explicit TCTLLED(QObject* parent = nullptr) : TCTLObject(parent) { segments_.fill(QPolygon(6)); }

    [[nodiscard]] ColorRef Color(int index) const;
    // Stores a different colour, rebuilds the cell and notifies.
    void SetColor(int index, ColorRef v);
    [[nodiscard]] ColorRef ActiveColor() const { return active_; }
    void SetActiveColor(ColorRef v) { SetColor(ciActive, v); }
    [[nodiscard]] ColorRef InActiveColor() const { return inActive_; }
    void SetInActiveColor(ColorRef v) { SetColor(ciInActive, v); }
    [[nodiscard]] ColorRef BackgroundColor() const { return background_; }

    [[nodiscard]] quint8 Size(int index) const;
    void SetSize(int index, quint8 v);
    [[nodiscard]] quint8 Horzsize() const { return horz_; }
    void SetHorzsize(quint8 v) { SetSize(siHorzsize, v); }
    [[nodiscard]] quint8 Thickness() const { return thick_; }
    void SetThickness(quint8 v) { SetSize(siThickness, v); }
    [[nodiscard]] quint8 Vertsize() const { return vert_; }
    void SetVertsize(quint8 v) { SetSize(siVertsize, v); }

    // When set, a disabled owner shows no lit segment.
    [[nodiscard]] bool DisabledDigits() const { return disabledDigits_; }
    void SetDisabledDigits(bool v) { SetField(disabledDigits_, v); }

    // Blinking shows the text on every other drawing.
    [[nodiscard]] bool Blinking() const { return blinking_; }
    virtual void BlinkOn() { blinking_ = true; }
    virtual void BlinkOff();

    [[nodiscard]] int CellWidth() const { return horz_ + 5 * thick_; }
    [[nodiscard]] int CellHeight() const { return 2 * vert_ + 7 * thick_; }
    // Of the last text drawn or measured.
    [[nodiscard]] int Lines() const { return lines_; }
    [[nodiscard]] int Columns() const { return columns_; }
    [[nodiscard]] const QString& Text() const { return text_; }
    // Outline of a segment in cell coordinates; empty for a diagonal too
    // short to draw.
    [[nodiscard]] const QPolygon& Segment(int j) const { return segments_.at(static_cast<size_t>(j)); }
    // One cell with every segment unlit.
    [[nodiscard]] const QImage& CellImage() const { return cell_; }

    void BuildCell();
    // Draws (or with draw false only measures) the text from the
    // rectangle's top-left: one cell per character of 32 and above, a new
    // line at each carriage return.
    void DrawLedText(Canvas& c, const Rect& r, bool draw, bool enabled, const QString& text);
    // The size of the text in cells plus a bevel of the given width.
    [[nodiscard]] Rect MeasureText(const QString& text, int bevelWidth);

    bool Assign(const TCTLObject& source) override;

private:
    void BuildSegments();
    void rebuildAndNotify();

    ColorRef background_ = 0;
    ColorRef inActive_ = 0x008000; // clGreen
    ColorRef active_ = 0x00FF00;   // clLime
    quint8 horz_ = 9;
    quint8 thick_ = 2;
    quint8 vert_ = 7;
    bool blinking_ = false;
    bool blinkPhase_ = false;
    bool disabledDigits_ = true;
    int lines_ = 1;
    int columns_ = 1;
    // Six points each, all (0, 0) before the first build.
    std::array<QPolygon, kSegments> segments_;
    QImage cell_;
    QString text_;
};

class TCTLLEDCustomLabel : public TCTLGraphicControl
{
    Q_OBJECT

public:
    enum TCTLLEDStyle { lsString = 0, lsInteger = 1 };
    Q_ENUM(TCTLLEDStyle)

    explicit TCTLLEDCustomLabel(QWidget* parent = nullptr);
    ~TCTLLEDCustomLabel() override;

    [[nodiscard]] bool AutoSize() const { return autoSize_; }
    // An auto-sized label keeps a fixed size in layouts.
    void SetAutoSize(bool v);
    [[nodiscard]] quint8 Digits() const { return digits_; }
    // A byte: 0 and below are ignored, more than 255 gives 255.
    void SetDigits(int v);
    [[nodiscard]] int Value() const { return value_; }
    // In lsInteger style the label repaints at once; in lsString style the
    // value is only stored.
    void SetValue(int v);
    [[nodiscard]] TCTLLEDStyle Style() const { return style_; }
    void SetStyle(TCTLLEDStyle v);
    [[nodiscard]] const QString& Caption() const { return caption_; }
    void SetCaption(const QString& v);
    [[nodiscard]] ColorRef Color() const { return color_; }
    void SetColor(ColorRef v);
    void SetTransparent(bool v);

    [[nodiscard]] TCTLLED* LED() const { return led_; }
    void SetLED(const TCTLLED& v) { led_->Assign(v); }
    void SetBevel(const TCTLBevel& v);

    [[nodiscard]] virtual QString GetDisplayText() const;
    // The number's decimal text left-padded with "0" to Digits characters,
    // or Digits minus signs when it is longer.
    [[nodiscard]] QString FormatValue(int number) const;
    // Sizes the label to its text; in a layout the measured size is the
    // label's fixed size hint.
    void DoAutoSize();
    void ControlChanged() override;
    [[nodiscard]] QSize sizeHint() const override;

signals:
    void clicked();
    void doubleClicked();

protected:
    void Loaded() override;
    void Paint(Canvas& c) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool autoSize_ = false;
    quint8 digits_ = 2;
    TCTLLED* led_;
    int value_ = 0;
    TCTLLEDStyle style_ = lsString;
    QString caption_;
    ColorRef color_ = platform::gdi::clBlack;
    QSize measured_;
};

// The LED label of the forms. Its properties can be set from a .ui file
// (dynamic properties, stdset="0"); colours there are plain RGB.
class TCTLLEDLabel : public TCTLLEDCustomLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(int Digits READ Digits WRITE SetDigits)
    Q_PROPERTY(TCTLLEDCustomLabel::TCTLLEDStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QColor Color READ qColor WRITE setQColor)
    Q_PROPERTY(QColor ActiveColor READ activeQColor WRITE setActiveQColor)
    Q_PROPERTY(QColor InActiveColor READ inActiveQColor WRITE setInActiveQColor)
    Q_PROPERTY(bool DisabledDigits READ disabledDigits WRITE setDisabledDigits)
    Q_PROPERTY(int Horzsize READ horzsize WRITE setHorzsize)
    Q_PROPERTY(int Vertsize READ vertsize WRITE setVertsize)
    Q_PROPERTY(int Thickness READ thickness WRITE setThickness)

public:
    using TCTLLEDCustomLabel::TCTLLEDCustomLabel;

private:
    [[nodiscard]] QColor qColor() const { return platform::gdi::toQColor(Color()); }
    void setQColor(const QColor& c) { SetColor(platform::gdi::fromQColor(c)); }
    [[nodiscard]] QColor activeQColor() const { return platform::gdi::toQColor(LED()->ActiveColor()); }
    void setActiveQColor(const QColor& c) { LED()->SetActiveColor(platform::gdi::fromQColor(c)); }
    [[nodiscard]] QColor inActiveQColor() const { return platform::gdi::toQColor(LED()->InActiveColor()); }
    void setInActiveQColor(const QColor& c) { LED()->SetInActiveColor(platform::gdi::fromQColor(c)); }
    [[nodiscard]] bool disabledDigits() const { return LED()->DisabledDigits(); }
    void setDisabledDigits(bool v) { LED()->SetDisabledDigits(v); }
    [[nodiscard]] int horzsize() const { return LED()->Horzsize(); }
    void setHorzsize(int v) { LED()->SetHorzsize(static_cast<quint8>(v)); }
    [[nodiscard]] int vertsize() const { return LED()->Vertsize(); }
    void setVertsize(int v) { LED()->SetVertsize(static_cast<quint8>(v)); }
    [[nodiscard]] int thickness() const { return LED()->Thickness(); }
    void setThickness(int v) { LED()->SetThickness(static_cast<quint8>(v)); }
};
