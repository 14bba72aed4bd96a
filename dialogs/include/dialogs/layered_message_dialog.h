/*
 * Declares a message dialog object that holds the look and behaviour of a pop-up, the button and
 * body-text objects it owns, and the frameless widget that shows it. Each setter made by
 * DIALOGS_RELAYOUT_PROPERTY stores a new value and then calls the owning class's private
 * changed(). The dialog's changed() runs Relayout. The button and body-text classes keep a pointer
 * to their dialog, which names them as friends. Measured sizes go into TDialogLayout through a
 * replaceable TDialogMeasurer, and AreasFor splits a client size into part rectangles. PaintDialog
 * then paints the whole dialog through the painting layer, and the pop-up is painted from one back
 * buffer.
 */
#pragma once
// A message dialog shown as a frameless translucent pop-up painted in one
// piece: caption band, mark-up body, optional progress bar and rounded
// buttons. Execute returns the result of the button, key or time-out that
// closed it.
#include "dialogs/gdip_dialog_button.h"
#include "dialogs/markup.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QEventLoop;

namespace dialogs
{

// The nine fixed values list rows top, centre and bottom, each as left, centre and right; hlCustom
// comes last and places nothing itself.
enum TLayeredMessageDialogLocation {
    hlTopLeft,
    hlTopCenter,
    hlTopRight,
    hlCenterLeft,
    hlCenterCenter,
    hlCenterRight,
    hlBottomLeft,
    hlBottomCenter,
    hlBottomRight,
    hlCustom
};
enum TLayeredMessageDialogButtonLayout { blHorizontal, blVertical };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

// Modal results the dialog gives.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
// Kept apart from mrOk and mrCancel so a close by the time-out timer can be told from a button
// result.
constexpr int mrTimeOut = 8;

// Top-left corner of an item of `size` placed in `area` by `location`
// (hlCustom gives the area's corner; callers use their own offsets).
[[nodiscard]] QPoint PlaceInArea(const QRectF& area, QSize size, TLayeredMessageDialogLocation location);
// Each of red, green and blue moved towards 255 by `percent` of the distance.
[[nodiscard]] ColorRef LightenColor(ColorRef color, int percent);

class TLayeredMessageDialog;
class TLayeredMessageDialogForm;

// The getter returns a copy. The setter needs operator== on the type, which TGdipFont defaults.
// Setting a value equal to the stored one returns early with no changed() call: SetMargin(5) while
// Margin is 5 runs no relayout. The macro expands inside each class, so changed() is that class's
// own member.
#define DIALOGS_RELAYOUT_PROPERTY(Type, Name, Field)                                                         \
    [[nodiscard]] Type Name() const                                                                          \
    {                                                                                                        \
        return Field;                                                                                        \
    }                                                                                                        \
    void Set##Name(const Type& v)                                                                            \
    {                                                                                                        \
        if ((Field) == v)                                                                                    \
            return;                                                                                          \
        (Field) = v;                                                                                         \
        changed();                                                                                           \
    }

// One dialog button. Its look, result and picture are stored here and each property change goes
// through changed(); Down, Hover and Rect are plain fields outside the property scheme.
class TLayeredMessageDialogButton
{
public:
    // The dialog pointer is stored, not owned; the button does not outlive the collection of the
    // dialog holding it.
    explicit TLayeredMessageDialogButton(TLayeredMessageDialog* dialog);

    DIALOGS_RELAYOUT_PROPERTY(QString, Caption, m_caption)
    DIALOGS_RELAYOUT_PROPERTY(int, ButtonResult, m_result)
    DIALOGS_RELAYOUT_PROPERTY(ColorRef, Color, m_color)
    DIALOGS_RELAYOUT_PROPERTY(ColorRef, ColorDown, m_colorDown)
    DIALOGS_RELAYOUT_PROPERTY(ColorRef, ColorFocused, m_colorFocused)
    DIALOGS_RELAYOUT_PROPERTY(ColorRef, ColorDisabled, m_colorDisabled)
    DIALOGS_RELAYOUT_PROPERTY(ColorRef, HoverColor, m_hoverColor)
    DIALOGS_RELAYOUT_PROPERTY(ColorRef, BorderColor, m_borderColor)
    DIALOGS_RELAYOUT_PROPERTY(int, BorderWidth, m_borderWidth)
    DIALOGS_RELAYOUT_PROPERTY(int, BorderOpacity, m_borderOpacity)
    DIALOGS_RELAYOUT_PROPERTY(int, Opacity, m_opacity)
    DIALOGS_RELAYOUT_PROPERTY(TGDIPButtonLayout, PictureLocation, m_pictureLocation)
    DIALOGS_RELAYOUT_PROPERTY(int, Spacing, m_spacing)
    DIALOGS_RELAYOUT_PROPERTY(bool, Enabled, m_enabled)
    [[nodiscard]] TGDIPPicture& Picture() { return m_picture; }
    void Assign(const TLayeredMessageDialogButton& other);

    // Transient state.
    bool Down = false;
    bool Hover = false;
    // The area ButtonAt tests, and only while the button is enabled; a default empty rectangle
    // holds no point.
    QRectF Rect;

private:
    void changed();
    TLayeredMessageDialog* m_dialog;
    QString m_caption;
    // Defaults to mrOk, so a button added without a result gives 1.
    int m_result = mrOk;
    ColorRef m_color = 0x808080;
    ColorRef m_colorDown = 0x808080;
    ColorRef m_colorFocused = 0xC0C0C0;
    ColorRef m_colorDisabled = 0x797979;
    ColorRef m_hoverColor = 0xC0C0C0;
    ColorRef m_borderColor = platform::gdi::clBlack;
    int m_borderWidth = 1;
    int m_borderOpacity = 255;
    int m_opacity = 255;
    TGDIPButtonLayout m_pictureLocation = blPictureLeft;
    int m_spacing = 0;
    bool m_enabled = true;
    TGDIPPicture m_picture;
};

// Owns its buttons through unique_ptr, so a reference from Add or Items stays valid when later
// additions grow the vector, until that button is deleted or cleared.
class TLayeredMessageDialogButtons
{
public:
    explicit TLayeredMessageDialogButtons(TLayeredMessageDialog* dialog) : m_dialog(dialog) {}
    TLayeredMessageDialogButton& Add();
    [[nodiscard]] int Count() const { return static_cast<int>(m_items.size()); }
    // at() throws std::out_of_range for an index below 0 or at least Count(). The const method
    // still hands out a mutable button, since constness does not reach the pointed-to item.
    [[nodiscard]] TLayeredMessageDialogButton& Items(int i) const
    {
        return *m_items.at(static_cast<size_t>(i));
    }
    void Delete(int i);
    void Clear();

private:
    TLayeredMessageDialog* m_dialog;
    std::vector<std::unique_ptr<TLayeredMessageDialogButton>> m_items;
};

// The mark-up body of the dialog, with its font, placement (a location plus Left and Top), link
// colour and drop shadow; the shadow is drawn ShadowOffset pixels away, 5 by default.
class TLayeredMessageDialogHTMLText
{
public:
    explicit TLayeredMessageDialogHTMLText(TLayeredMessageDialog* dialog) : m_dialog(dialog) {}
    DIALOGS_RELAYOUT_PROPERTY(QString, Text, m_text)
    DIALOGS_RELAYOUT_PROPERTY(TGdipFont, Font, m_font)
    DIALOGS_RELAYOUT_PROPERTY(TLayeredMessageDialogLocation, Location, m_location)
    DIALOGS_RELAYOUT_PROPERTY(int, Left, m_left)
    DIALOGS_RELAYOUT_PROPERTY(int, Top, m_top)
    DIALOGS_RELAYOUT_PROPERTY(ColorRef, URLColor, m_urlColor)
    DIALOGS_RELAYOUT_PROPERTY(ColorRef, ShadowColor, m_shadowColor)
    DIALOGS_RELAYOUT_PROPERTY(int, ShadowOffset, m_shadowOffset)
    void Assign(const TLayeredMessageDialogHTMLText& other);

private:
    void changed();
    TLayeredMessageDialog* m_dialog;
    QString m_text;
    TGdipFont m_font;
    TLayeredMessageDialogLocation m_location = hlCenterLeft;
    int m_left = 0;
    int m_top = 0;
    ColorRef m_urlColor = 0xFF0000;
    ColorRef m_shadowColor = 0x808080;
    int m_shadowOffset = 5;
};

// One colour set of a tone; clNone in a field is the value left as it stands.
struct TDialogTone {
    ColorRef Brush = platform::gdi::clNone;
    ColorRef Border = platform::gdi::clNone;
    ColorRef Text = platform::gdi::clNone;
};
using TDialogTones = std::array<TDialogTone, 5>;

class IDialogStyle
{
public:
    virtual ~IDialogStyle() = default;
    virtual void ApplyStyle(int style) = 0;
};

class IDialogTones
{
public:
    virtual ~IDialogTones() = default;
    virtual void ApplyTones(const TDialogTones& tones) = 0;
};

// How the dialog measures texts; tests put in their own.
class TDialogMeasurer
{
public:
    virtual ~TDialogMeasurer() = default;
    // The size `text` takes in `font` when laid out in `layout`; the dialog's measuring goes
    // through this, so a test measurer gives fixed sizes without fonts.
    [[nodiscard]] virtual QSizeF MeasureText(const QString& text, const TGdipFont& font,
                                             const QRectF& layout) = 0;
    // Width and height of a measure-only mark-up call.
    [[nodiscard]] virtual QSize MeasureMarkup(const MarkupParams& params) = 0;
};

// The measured layout, in pixels.
struct TDialogLayout {
    double ButtonWidth = 0;
    double ButtonHeight = 0;
    double CaptionHeight = 0;
    double CaptionWidth = 0;
    double BodyHeight = 0;
    double BodyWidth = 0;
    double ProgressHeight = 0;
    double ProgressWidth = 0;
    // The pop-up size the parts add up to, in the same pixels as the other fields.
    double TotalWidth = 0;
    double TotalHeight = 0;
};

// Part rectangles AreasFor gives for a client size; Inner is the area the other parts are placed
// within.
struct TDialogAreas {
    QRectF Inner, Caption, Body, Progress, Buttons;
};

// QObject base gives the QPointer members and the QTimer a home; it also implements the style and
// tone interfaces so callers can restyle it through either.
class TLayeredMessageDialog : public QObject, public IDialogStyle, public IDialogTones
{
    Q_OBJECT
public:
    // Widest and highest the pop-up (and its back buffer) may be; a body
    // taller than that is cut at the bottom, above the buttons.
    static constexpr int kMaxPopupSide = 2048;

    explicit TLayeredMessageDialog(QObject* owner = nullptr);
    ~TLayeredMessageDialog() override;

    DIALOGS_RELAYOUT_PROPERTY(QString, Caption, m_caption)
    DIALOGS_RELAYOUT_PROPERTY(TGdipFont, CaptionFont, m_captionFont)
    DIALOGS_RELAYOUT_PROPERTY(int, CaptionHeight, m_captionHeight)
    DIALOGS_RELAYOUT_PROPERTY(TLayeredMessageDialogLocation, CaptionLocation, m_captionLocation)
    DIALOGS_RELAYOUT_PROPERTY(int, CaptionLeft, m_captionLeft)
    DIALOGS_RELAYOUT_PROPERTY(int, CaptionTop, m_captionTop)
    DIALOGS_RELAYOUT_PROPERTY(TGdipFont, ButtonFont, m_buttonFont)
    DIALOGS_RELAYOUT_PROPERTY(TLayeredMessageDialogButtonLayout, ButtonLayout, m_buttonLayout)
    DIALOGS_RELAYOUT_PROPERTY(int, ButtonSpacing, m_buttonSpacing)
    DIALOGS_RELAYOUT_PROPERTY(int, DefaultButton, m_defaultButton)
    DIALOGS_RELAYOUT_PROPERTY(int, Margin, m_margin)
    DIALOGS_RELAYOUT_PROPERTY(bool, ProgressVisible, m_progressVisible)
    DIALOGS_RELAYOUT_PROPERTY(double, ProgressMinimum, m_progressMinimum)
    DIALOGS_RELAYOUT_PROPERTY(double, ProgressMaximum, m_progressMaximum)
    DIALOGS_RELAYOUT_PROPERTY(TLayeredMessageDialogLocation, ProgressPosition, m_progressPosition)
    DIALOGS_RELAYOUT_PROPERTY(int, ProgressLeft, m_progressLeft)
    DIALOGS_RELAYOUT_PROPERTY(int, ProgressTop, m_progressTop)
    DIALOGS_RELAYOUT_PROPERTY(int, ProgressWidth, m_progressWidth)
    DIALOGS_RELAYOUT_PROPERTY(int, ProgressHeight, m_progressHeight)
    DIALOGS_RELAYOUT_PROPERTY(bool, Modal, m_modal)
    DIALOGS_RELAYOUT_PROPERTY(bool, AutoClose, m_autoClose)
    DIALOGS_RELAYOUT_PROPERTY(bool, EnableKeyEvents, m_enableKeyEvents)
    DIALOGS_RELAYOUT_PROPERTY(TFormStyle, FormStyle, m_formStyle)
    DIALOGS_RELAYOUT_PROPERTY(TPosition, Position, m_position)
    DIALOGS_RELAYOUT_PROPERTY(int, DialogLeft, m_dialogLeft)
    DIALOGS_RELAYOUT_PROPERTY(int, DialogTop, m_dialogTop)
    DIALOGS_RELAYOUT_PROPERTY(int, MinimumWidth, m_minimumWidth)
    DIALOGS_RELAYOUT_PROPERTY(int, MinimumHeight, m_minimumHeight)
    DIALOGS_RELAYOUT_PROPERTY(int, MaximumWidth, m_maximumWidth)
    DIALOGS_RELAYOUT_PROPERTY(int, MaximumHeight, m_maximumHeight)
    DIALOGS_RELAYOUT_PROPERTY(bool, TabStop, m_tabStop)

    [[nodiscard]] double ProgressValue() const { return m_progressValue; }
    // Also closes with 1 when it reaches the maximum with AutoClose on.
    void SetProgressValue(double v);
    // Milliseconds; 0 or less means no time-out.
    [[nodiscard]] int TimeOut() const { return m_timeOut; }
    // Starts the time-out timer for a positive value, stops it otherwise.
    void SetTimeOut(int ms);
    [[nodiscard]] QString Version() const { return GetVersion(); }
    void SetVersion(const QString&) {} // read-only
    // The component name; the caption follows it.
    void SetName(const QString& name);

    [[nodiscard]] TGDIPFill& Fill() { return m_fill; }
    [[nodiscard]] TGDIPFill& CaptionFill() { return m_captionFill; }
    [[nodiscard]] TGDIPFill& ButtonAreaFill() { return m_buttonAreaFill; }
    [[nodiscard]] TGDIPProgress& ProgressAppearance() { return m_progress; }
    [[nodiscard]] TLayeredMessageDialogHTMLText& HTMLText() { return m_htmlText; }
    [[nodiscard]] const TLayeredMessageDialogHTMLText& HTMLText() const { return m_htmlText; }
    [[nodiscard]] TLayeredMessageDialogButtons& Buttons() { return m_buttons; }
    [[nodiscard]] const TLayeredMessageDialogButtons& Buttons() const { return m_buttons; }

    // Not owned; a reference the host deletes reads as none from then on.
    [[nodiscard]] TMarkupImageList* Images() const { return m_images; }
    // The list is kept through a QPointer, so TMarkupImageList must derive from QObject.
    void SetImages(TMarkupImageList* images);
    [[nodiscard]] TGDIPPictureContainer* PictureContainer() const { return m_pictureContainer; }
    void SetPictureContainer(TGDIPPictureContainer* container);

    std::function<void(QObject* sender, const QString& anchor)> OnAnchorClick;
    // The handler gets canClose by reference and the result of the closing button, so it can
    // change canClose before the dialog acts on it.
    std::function<void(QObject* sender, bool& canClose, int buttonResult)> OnCanClose;
    std::function<void(QObject* sender)> OnClose;

    // Shows the pop-up. Modal: waits and returns the result; otherwise 1 at once.
    int Execute();
    // Ends the dialog with `result`; the form's ModalResult and Execute's return carry it.
    void CloseDialog(int result);
    // Virtual so a subclass can add work; every property setter reaches it through changed().
    virtual void Relayout();
    void ComputeSize();
    [[nodiscard]] const TDialogLayout& Layout() const { return m_layout; }
    // Depends only on the stored layout and properties, so it can be asked for any size without a
    // pop-up shown.
    [[nodiscard]] TDialogAreas AreasFor(QSize clientSize) const;
    [[nodiscard]] QString GetPlainText();
    [[nodiscard]] static QString GetVersion();
    void ApplyStyle(int style) override;
    void ApplyTones(const TDialogTones& tones) override;
    void Assign(const TLayeredMessageDialog& other);

    // The pop-up while one is shown.
    [[nodiscard]] TLayeredMessageDialogForm* Form() const { return m_form; }
    // Takes ownership; the previous measurer is destroyed.
    void SetMeasurer(std::unique_ptr<TDialogMeasurer> measurer);

    // Paints the whole dialog for a pop-up of `size`.
    void PaintDialog(TGPGraphics& g, QSize size);
    // The first enabled button whose rectangle holds `p`; -1 for none.
    [[nodiscard]] int ButtonAt(QPointF p) const;
    // HREF of the body link at `p`; empty for none.
    [[nodiscard]] QString AnchorAt(QPoint p, QSize size);

private:
    friend class TLayeredMessageDialogButton;
    friend class TLayeredMessageDialogHTMLText;
    friend class TLayeredMessageDialogForm;
    // Every property change of the dialog, its buttons and its body text ends here, so a change
    // while a pop-up is shown relayouts at once.
    void changed() { Relayout(); }
    void layoutButtons();
    void redraw();
    void drawButton(TGPGraphics& g, int index);
    // Body mark-up call in `rect`.
    [[nodiscard]] MarkupParams bodyParams(const QRect& rect) const;
    // Where the body is drawn in a pop-up of `size`.
    [[nodiscard]] QRect bodyRect(TGPGraphics& g, QSize size);
    void timeOut();
    void moveDefault(int step);
    void keyDown(QKeyEvent* e);
    void keyUp(QKeyEvent* e);
    void placeForm();

    QString m_caption;
    TGdipFont m_captionFont;
    int m_captionHeight = 30;
    TLayeredMessageDialogLocation m_captionLocation = hlCenterCenter;
    int m_captionLeft = 0;
    int m_captionTop = 0;
    TGdipFont m_buttonFont;
    TLayeredMessageDialogButtonLayout m_buttonLayout = blHorizontal;
    int m_buttonSpacing = 5;
    int m_defaultButton = 0;
    int m_margin = 0;
    bool m_progressVisible = false;
    double m_progressMinimum = 0;
    double m_progressMaximum = 100;
    double m_progressValue = 0;
    TLayeredMessageDialogLocation m_progressPosition = hlCenterCenter;
    int m_progressLeft = 0;
    int m_progressTop = 0;
    // Default progress bar size, 130 by 15 pixels, used when the bar is visible.
    int m_progressWidth = 130;
    int m_progressHeight = 15;
    bool m_modal = true;
    bool m_autoClose = true;
    bool m_enableKeyEvents = true;
    int m_timeOut = 0;
    TFormStyle m_formStyle = fsNormal;
    TPosition m_position = poDesigned;
    int m_dialogLeft = 0;
    int m_dialogTop = 0;
    int m_minimumWidth = 0;
    int m_minimumHeight = 0;
    // Larger than kMaxPopupSide, which still caps the pop-up at 2048 pixels a side.
    int m_maximumWidth = 10000;
    int m_maximumHeight = 10000;
    bool m_tabStop = true;

    TGDIPFill m_fill;
    TGDIPFill m_captionFill;
    TGDIPFill m_buttonAreaFill;
    TGDIPProgress m_progress;
    TLayeredMessageDialogHTMLText m_htmlText{this};
    TLayeredMessageDialogButtons m_buttons{this};

    // Not owned. QPointer reads null once the host deletes the list, so no dangling pointer is
    // used.
    QPointer<TMarkupImageList> m_images;
    QPointer<TGDIPPictureContainer> m_pictureContainer;
    // Owned, and replaced only through SetMeasurer.
    std::unique_ptr<TDialogMeasurer> m_measurer;
    TDialogLayout m_layout;
    // QPointer turns null when the pop-up widget is deleted, which is how Form() returns nullptr
    // once nothing is shown.
    QPointer<TLayeredMessageDialogForm> m_form;
    // Not owned; the loop a modal Execute waits in.
    QEventLoop* m_loop = nullptr;
    bool m_closed = false;
    // Drives the time-out, and SetTimeOut starts or stops it.
    QTimer m_timer;
};

// The pop-up window: frameless, translucent, painted from one premultiplied
// back buffer.
class TLayeredMessageDialogForm : public QWidget
{
    Q_OBJECT
public:
    // Keeps the dialog pointer without owning it; `owner` is the parent widget.
    TLayeredMessageDialogForm(TLayeredMessageDialog* dialog, QWidget* owner);
    // The premultiplied image paintEvent copies to the window; rebuildBuffer makes it again when
    // the dialog changes.
    [[nodiscard]] const QImage& BackBuffer() const { return m_buffer; }
    [[nodiscard]] int ModalResult() const { return m_modalResult; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend class TLayeredMessageDialog;
    void rebuildBuffer();
    void redraw();

    // The dialog this form paints; all layout, hit testing and painting are asked of it.
    TLayeredMessageDialog* m_dialog;
    QImage m_buffer;
    bool m_keyWentDown = false;
    bool m_pressed = false;
    // Index of the button a mouse press landed on, -1 for none, matching what ButtonAt returns for
    // no button.
    int m_pressedIndex = -1;
    // 0 until the dialog is closed with a result.
    int m_modalResult = 0;
    bool m_closing = false;
};

} // namespace dialogs
