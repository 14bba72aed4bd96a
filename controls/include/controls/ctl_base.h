#pragma once
// Base classes of the control library: look objects that notify their
// changes, non-visual components, controllers with change links, the graphic
// control base with its background interface, and the glyph/text layout.
#include "platform/gdi_draw.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

class QPaintEvent;

// Sender-only event handler, empty when not assigned.
using TNotifyEvent = std::function<void(QObject* sender)>;

// The library's private window messages travel as QEvents, one registered
// event type per message number.
constexpr int CM_CTL_THEMECHANGED = 0xB0D6;
[[nodiscard]] QEvent::Type CtlEventType(int message);

// Component state of the loading phase and the life cycle. A stored layout is
// applied between BeginLoad and EndLoad; EndLoad clears the loading state and
// calls Loaded.
enum TComponentStateFlag : unsigned {
    csLoading = 0x1,
    csReading = 0x2,
    csDestroying = 0x4,
    csDesigning = 0x8,
};

class TCTLComponentState
{
public:
    virtual ~TCTLComponentState() = default;
    [[nodiscard]] unsigned ComponentState() const { return state_; }
    [[nodiscard]] bool IsLoading() const { return state_ & csLoading; }
    [[nodiscard]] bool IsDesigning() const { return state_ & csDesigning; }
    void BeginLoad() { state_ |= csLoading | csReading; }
    void EndLoad();
    // There is no designer here; tests set this to reach the design paths.
    void SetDesigning(bool on);

protected:
    virtual void Loaded() {}
    void MarkDestroying() { state_ |= csDestroying; }

private:
    unsigned state_ = 0;
};

// Base of the small look objects. A setter that changes a value calls
// NotifyChange, which fires OnChange unless changes are suspended.
class TCTLObject : public QObject
{
public:
    explicit TCTLObject(QObject* parent = nullptr) : QObject(parent) {}

    TNotifyEvent OnChange;

    virtual void ChangeFromLink(QObject* sender);
    virtual void NotifyChange();
    [[nodiscard]] virtual QString SummaryText() const { return {}; }
    // Copies the settings of a source of a compatible class and notifies
    // once; false (nothing copied) for any other source.
    virtual bool Assign(const TCTLObject& source);

    void SuspendChanges() { suspended_ = true; }
    void ResumeChanges(bool notify);
    [[nodiscard]] bool ChangesSuspended() const { return suspended_; }

protected:
    template <class T> void SetField(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        NotifyChange();
    }

private:
    bool suspended_ = false;
};

// Base of the non-visual components; the owner is the QObject parent.
class TCTLCustomComponent : public QObject, public TCTLComponentState
{
public:
    explicit TCTLCustomComponent(QObject* owner = nullptr) : QObject(owner) {}

    QString About;
    TNotifyEvent OnChange;

    virtual void ChangeFromLink(QObject* sender);
    virtual void NotifyChange();
    void SuspendChanges() { suspended_ = true; }
    void ResumeChanges(bool notify);
    [[nodiscard]] bool ChangesSuspended() const { return suspended_; }
    virtual void ApplyThemeChange() {}

private:
    bool suspended_ = false;
};

class TCTLBaseController;

// One client's connection to a controller; it leaves its controller when it
// is destroyed.
class TCTLChangeLink
{
public:
    TCTLChangeLink() = default;
    virtual ~TCTLChangeLink();
    TCTLChangeLink(const TCTLChangeLink&) = delete;
    TCTLChangeLink& operator=(const TCTLChangeLink&) = delete;

    [[nodiscard]] TCTLBaseController* Controller() const { return controller_; }
    TNotifyEvent OnChange;
    // Fires OnChange with the controller as sender.
    virtual void NotifyChange();

private:
    friend class TCTLBaseController;
    TCTLBaseController* controller_ = nullptr;
};

// Notifies its own OnChange, then every link in the order added.
class TCTLBaseController : public TCTLCustomComponent
{
public:
    explicit TCTLBaseController(QObject* owner = nullptr) : TCTLCustomComponent(owner) {}
    ~TCTLBaseController() override;

    void AddLink(TCTLChangeLink* link);
    void RemoveLink(TCTLChangeLink* link);
    [[nodiscard]] int LinkCount() const { return static_cast<int>(links_.size()); }
    [[nodiscard]] TCTLChangeLink* Link(int i) const { return links_.at(static_cast<size_t>(i)); }
    void NotifyChange() override;

private:
    std::vector<TCTLChangeLink*> links_; // not owned
};

// Theme mode of a control. Themes are never in use here.
class ICTLThemeMode
{
public:
    virtual ~ICTLThemeMode() = default;
    [[nodiscard]] virtual quint8 ThemeMode() const = 0;
    virtual void SetThemeMode(quint8 mode) = 0;
    [[nodiscard]] virtual bool UsesThemes() const = 0;
};

// What a control offers the windowless controls in front of it: the bitmap
// of its background and the offset of a point in it.
class ICTLBackground
{
public:
    virtual ~ICTLBackground() = default;
    [[nodiscard]] virtual const QImage* BackgroundBitmap() const = 0;
    [[nodiscard]] virtual bool UsesParentBackground() const = 0;
    virtual bool PaintBackground(platform::gdi::Canvas& canvas, const platform::gdi::Rect& r, QPoint offset,
                                 int unused) = 0;
    [[nodiscard]] virtual bool IsTransparent() const = 0;
    [[nodiscard]] virtual QPoint BackgroundOffset(QPoint p) const = 0;
    // Palettes do not exist here: always 0.
    [[nodiscard]] virtual quintptr BackgroundPalette() const = 0;
    virtual void BackgroundChanged(QObject* sender) = 0;
    [[nodiscard]] virtual QObject* BackgroundClient(int index) const = 0;
    [[nodiscard]] virtual int BackgroundClientCount() const = 0;
};

// The interface a component offers, or null (also for a null component).
template <class Interface> [[nodiscard]] Interface* SupportsInterface(const QObject* component)
{
    return dynamic_cast<Interface*>(const_cast<QObject*>(component));
}

// The first component owned by the form that is not a widget and offers the
// background interface.
[[nodiscard]] ICTLBackground* FindFormBackgroundProvider(const QWidget* form);
[[nodiscard]] const QImage* ParentBackgroundBitmap(const QWidget* control);
[[nodiscard]] bool ParentBackgroundUsable(const QWidget* control);
[[nodiscard]] QPoint MapToParentBackground(const QWidget* control, QPoint p);
[[nodiscard]] quintptr ParentBackgroundPalette(const QWidget* control);
// Tells the background clients of the provider (or of the control, when the
// provider offers no background) that the background changed.
void NotifyBackgroundClients(QObject* control, QObject* provider);
void NotifyBackgroundClients(QObject* control);

// Flags of OnBoundsChanged.
enum TCTLBoundsFlag : quint8 { bfSizeChanged = 1, bfPositionChanged = 2 };
using TCTLBoundsChangedEvent = std::function<void(QObject* sender, quint8 flags)>;

// Base of the library's drawn controls. Paint draws on a canvas; the widget
// shows the result.
class TCTLControl : public QWidget, public TCTLComponentState, public ICTLThemeMode, public ICTLBackground
{
public:
    explicit TCTLControl(QWidget* parent = nullptr);
    ~TCTLControl() override;

    QString About;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;
    TCTLBoundsChangedEvent OnBoundsChanged;

    // Applies the bounds; BoundsChanged follows when they changed (not while
    // loading).
    void SetBounds(int left, int top, int width, int height);
    [[nodiscard]] bool IsUpdating() const { return updateCount_ > 0; }
    [[nodiscard]] int UpdateCount() const { return updateCount_; }
    void BeginUpdate() { ++updateCount_; }
    // Leaves one level (never below 0); at 0, with notify, ControlChanged.
    virtual void EndUpdate(bool notify = true);
    void DrawDesignFrame(platform::gdi::Canvas& canvas);
    // The control as painted, on a transparent image of its size.
    [[nodiscard]] QImage Render();

    quint8 ThemeMode() const override { return themeMode_; }
    void SetThemeMode(quint8 mode) override;
    bool UsesThemes() const override { return false; }

    virtual void ThemeModeChanged();
    virtual void BoundsChanged(quint8 flags);
    virtual void MouseEntered();
    virtual void MouseExited();
    virtual void ControlChanged();
    [[nodiscard]] virtual bool UsesDefaultPaint() const { return true; }
    // Schedules a repaint.
    virtual void Invalidate() { update(); }

    const QImage* BackgroundBitmap() const override;
    bool UsesParentBackground() const override;
    bool PaintBackground(platform::gdi::Canvas& canvas, const platform::gdi::Rect& r, QPoint offset,
                         int unused) override;
    bool IsTransparent() const override { return false; }
    QPoint BackgroundOffset(QPoint p) const override;
    quintptr BackgroundPalette() const override { return 0; }
    void BackgroundChanged(QObject*) override {}
    QObject* BackgroundClient(int) const override { return nullptr; }
    int BackgroundClientCount() const override { return 0; }

protected:
    virtual void Paint(platform::gdi::Canvas&) {}
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int updateCount_ = 0;
    quint8 themeMode_ = 0;
};

enum class TCTLAlignment : quint8 {
    agTopLeft,
    agTopCenter,
    agTopRight,
    agCenterLeft,
    agCenter,
    agCenterRight,
    agBottomLeft,
    agBottomCenter,
    agBottomRight
};

enum class TCTLTextArrange : quint8 {
    taLeft,
    taLeftTop,
    taRight,
    taRightTop,
    taTop,
    taTopLeft,
    taBottom,
    taBottomLeft
};

// Which part a drop-down arrow follows, on its right.
enum class TCTLArrowPosition : quint8 { apNone, apAfterText, apAfterGlyph };

// Where a glyph sits beside its text.
class TCTLGlyphTextLayout : public TCTLObject
{
public:
    explicit TCTLGlyphTextLayout(QObject* parent = nullptr) : TCTLObject(parent) {}

    [[nodiscard]] TCTLAlignment Alignment() const { return alignment_; }
    void SetAlignment(TCTLAlignment v) { SetField(alignment_, v); }
    [[nodiscard]] TCTLTextArrange AlignText2Glyph() const { return arrange_; }
    void SetAlignText2Glyph(TCTLTextArrange v) { SetField(arrange_, v); }
    [[nodiscard]] int OffsetX() const { return offsetX_; }
    void SetOffsetX(int v) { SetField(offsetX_, v); }
    [[nodiscard]] int OffsetY() const { return offsetY_; }
    void SetOffsetY(int v) { SetField(offsetY_, v); }
    [[nodiscard]] int Spacing() const { return spacing_; }
    void SetSpacing(int v) { SetField(spacing_, v); }
    // An optional drop-down arrow (pointing down, in the text colour), not
    // streamed and not copied by Assign. When the part it follows is
    // absent it follows the other one.
    [[nodiscard]] TCTLArrowPosition ArrowPosition() const { return arrowPosition_; }
    void SetArrowPosition(TCTLArrowPosition v) { SetField(arrowPosition_, v); }
    // Arrow size 2 to 15 (the arrow is 2 * size - 1 wide, size high).
    [[nodiscard]] int ArrowSize() const { return arrowSize_; }
    void SetArrowSize(int v) { SetField(arrowSize_, std::clamp(v, 2, 15)); }

    bool Assign(const TCTLObject& source) override;

private:
    TCTLAlignment alignment_ = TCTLAlignment::agTopLeft;
    TCTLTextArrange arrange_ = TCTLTextArrange::taRight;
    int offsetX_ = 0;
    int offsetY_ = 0;
    int spacing_ = 2;
    TCTLArrowPosition arrowPosition_ = TCTLArrowPosition::apNone;
    int arrowSize_ = 4;
};
