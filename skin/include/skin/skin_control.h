#pragma once
// The base of every control skinner: one instance serves one child control
// of a skinned window. It watches the control's events as an event filter
// (the control's own handler is the "previous handler"), lets a descendant
// filter them, passes them on, post-processes them and paints the control
// from the skin. Also the painting and property routines the skinners share.
#include "platform/gdi_draw.h"
#include "skin/skin_model.h"
#include "skin/skin_set.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QMouseEvent;
class QPainter;
class QPaintDevice;

namespace skin
{

class TSkinSet;
class TSkinnedForm;
using platform::gdi::Canvas;
using platform::gdi::Rect;

// MouseState bits.
enum TMouseStateBit : quint8 { msHot = 1, msPressed = 2 };

class TSkinControl : public QObject
{
    Q_OBJECT
public:
    // The owner is the control for a toolkit control (the skinner dies with
    // it), the window skinner for a foreign window.
    explicit TSkinControl(QObject* owner = nullptr);
    ~TSkinControl() override;

    // A toolkit control: the owner, which must be a widget.
    virtual void AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* canvas);
    // A window known only as a widget, not owning this skinner.
    virtual void AttachWindow(QWidget* handle, TSkinSet* data, TSkinnedForm* form, Canvas* canvas);
    virtual void Unskin();
    // Frees the skinner now, or when its outermost message entry returns
    // (a handler of the control may pump events that unskin the window).
    void Release();
    // True lets the event go on to the control and AfterMessage.
    virtual bool BeforeMessage(QEvent* message);
    virtual void AfterMessage(QEvent* message);
    // Paints the whole control into the device, or into the control itself
    // (during its paint event) when there is none.
    virtual void PaintWindow(QPaintDevice* dc);
    virtual void DrawSkin(Canvas& dc, const Rect& rect);
    virtual void SkinChanged();
    [[nodiscard]] virtual bool CanSkin() { return true; }

    // The message entry: every event of the attached control.
    bool WindowProc(QEvent* message);
    // The control's own handling of the event; false when the control is gone.
    bool CallPrevious(QEvent* message);
    void Repaint();
    void FillFace(QPainter& dc, const QRect& r) const;
    static void FillColor(QPainter& dc, const QRect& r, const QColor& colour);
    // The parent's published "Color" property, else the face colour.
    void FillParentColor(QPainter& dc, const QRect& r) const;
    void DrawFocusText(Canvas& dc, unsigned format, const Rect& r) const;
    // The control's mouse-press handling at the event's position, or at the
    // cursor for controls wider or higher than 32768 pixels.
    void ForwardMouseDown(const QMouseEvent& message);

    quint8 MouseState = 0;
    Canvas* canvas = nullptr;
    bool ControlEnabled = false;
    bool Focused = false;
    QString Text;
    bool Active = true;
    QPointer<TSkinSet> Data; // none once the skin data went: nothing is drawn
    QPointer<QWidget> Handle;
    QPointer<QWidget> Control; // nil for a foreign window
    QRect WindowRect;
    QPointer<QWidget> PaintTarget;
    bool UseSkinColor = false;
    QColor SavedColor;
    bool Attached = false;
    int State = 0; // 1 attached, 6 the control was destroyed
    TSkinnedForm* Form = nullptr;
    int Variant = 0;
    bool ScrollReady = false;

    [[nodiscard]] QColor FaceColor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Runs the skinner's own work (a timer's) as its message entry runs an
    // event: not at all once unskinned, and a release meanwhile waits for it.
    void RunGuarded(const std::function<void()>& work);

private:
    // What skinning changes on a watched widget, given back at Unskin.
    struct SavedLook {
        QPointer<QWidget> widget;
        bool ownPalette = false;
        QPalette palette;
        bool hover = false;
        bool tracking = false;
    };
    void watch(QWidget* w);
    void restoreLooks();
    void controlDestroyed();
    void setControlColor(const QColor& c);
    [[nodiscard]] QColor controlColor() const;
    QPointer<QWidget> owner_; // the toolkit control that owns this skinner
    // The skin data given at attach went away: nothing is drawn any more.
    [[nodiscard]] bool dataLost() const { return hadData_ && !Data; }
    bool filtering_ = false;
    bool hadData_ = false;
    int calls_ = 0;
    bool released_ = false;
    std::vector<SavedLook> looks_;
};

// A popup (owned, transient) window.
[[nodiscard]] bool IsPopupWindow(const QWidget* window);
// The target takes the source's size, format and pixels.
void CloneSkinBitmap(const QImage& source, QImage& target);
// The window's text: its title for a window, else its "text" property.
[[nodiscard]] QString GetWindowTextWide(const QWidget* window);

// Published properties read and written by name; nothing happens and the
// neutral answer comes back for a null object or a missing property.
[[nodiscard]] int GetOrdPropByName(const QObject* object, const char* name);        // -1
[[nodiscard]] QString GetEnumPropByName(const QObject* object, const char* name);   // empty
[[nodiscard]] QString GetWidePropByName(const QObject* object, const char* name);   // empty
[[nodiscard]] QObject* GetObjectPropByName(const QObject* object, const char* name, // null
                                           const QMetaObject& cls);
void SetPropFromText(QObject* object, const char* name, const QString& text);

// The format with right-to-left reading when the control (or its paint
// target) reads right to left.
[[nodiscard]] unsigned BiDiFlags(const TSkinControl* skinner, unsigned format);
// Right-to-left reading flag of the drawing flags.
inline constexpr unsigned DT_RTLREADING = 0x20000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;

void DrawCaptionText(const TSkinControl* skinner, Canvas& c, const Rect& r, unsigned alignment, bool enabled,
                     const QString& text);
// Alignment 0, 1, 2: left, right, centre.
void DrawCenteredText(Canvas& c, const Rect& r, const QString& text, int alignment, bool enabled);
void DrawGlyphText(const TSkinControl* skinner, Canvas& c, const Rect& r, int alignment, const QString& text,
                   int imageIndex, const QList<QImage>* imageList);
// One frame of an element, nine-sliced, transparent when its Trans is 1.
void DrawElementFrame(Canvas& c, const Rect& r, int count, int index, const TSkinItemObject& element);
// One frame of side-by-side frames stretched to the rectangle, magenta transparent.
void DrawStretchedFrame(Canvas& c, const Rect& r, const QImage& bitmap, int count, int index);
// The paint handling several skinners share: the control's rectangle at
// (0, 0) painted by DrawSkin into the control.
void PaintMessage(TSkinControl* skinner);
// The background handling of check boxes, radio buttons and tab sheets: the
// parent's look under a toolkit control, the parent's colour under a foreign one.
void EraseMessage(TSkinControl* skinner, QPainter& dc);

} // namespace skin
