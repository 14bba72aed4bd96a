/*
 * Adds skin drawing to an existing Qt widget by filtering its events. A TSkinControl attaches to a
 * widget and records the widget's palette, hover and mouse-tracking settings so they can be
 * restored. It installs itself as the widget's event filter and registers with a TSkinnedForm.
 * Each filtered event goes through WindowProc: BeforeMessage may stop it, CallPrevious hands it to
 * the widget's own handler, and AfterMessage repaints or overlays the skin through PaintWindow and
 * DrawSkin. A call counter and a released flag keep the object alive until the outermost event
 * call unwinds, so Release may run inside a handler. Free functions read and write Qt properties
 * by name and draw captions, glyph text and skin frames onto a Canvas.
 */
#include "skin/skin_control.h"

#include "skin/form_frame.h"
#include "skin/skin_draw.h"
#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"

#include <QApplication>
#include <QCursor>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace skin
{

namespace gdi = platform::gdi;

namespace
{

constexpr int kHugeControl = 0x8000;

// Looks the name up in the object's meta-object. A null object or an unknown name gives an invalid
// QMetaProperty, and every caller below checks isValid before reading or writing.
QMetaProperty propertyOf(const QObject* object, const char* name)
{
    if (!object)
        return {};
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    return index < 0 ? QMetaProperty() : meta->property(index);
}

// The integer meta types, including the three char types. A property of one of these types is
// accepted as a number, read through toInt or toLongLong, and text written to it is parsed as an
// integer.
bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace

// A widget owner is not made the QObject parent. It is kept in owner_, and its destroyed signal
// runs controlDestroyed and then Release, so Qt's parent deletion plays no part. Any other owner
// becomes the ordinary QObject parent.
TSkinControl::TSkinControl(QObject* owner) : QObject(owner && owner->isWidgetType() ? nullptr : owner)
{
    // A control owns its skinner: it goes at the control's destruction, after
    // the skinner has seen it.
    if (owner && owner->isWidgetType()) {
        owner_ = static_cast<QWidget*>(owner);
        connect(owner, &QObject::destroyed, this, [this] {
            controlDestroyed();
            Release();
        });
    }
}

TSkinControl::~TSkinControl()
{
    // Handle is null once controlDestroyed has run, so a widget that is already gone is not
    // touched here.
    if (Handle)
        Handle->removeEventFilter(this);
    if (Form)
        Form->RemoveSkinControl(this);
}

// Unregisters from the form at once but defers deletion while calls_ is above zero, that is while
// WindowProc or RunGuarded is on the stack. In that case the outermost TSkinControlCall deletes
// the object when it unwinds. Form is cleared so that the destructor does not unregister a second
// time.
void TSkinControl::Release()
{
    if (Form)
        Form->RemoveSkinControl(this);
    Form = nullptr;
    if (calls_ > 0) {
        released_ = true;
        return;
    }
    delete this;
}

// Saves the widget's own-palette flag, palette, hover attribute and mouse tracking in looks_ for
// restoreLooks. It then makes the widget the Handle whose events eventFilter accepts and installs
// the filter.
void TSkinControl::watch(QWidget* w)
{
    looks_.push_back({w, w->testAttribute(Qt::WA_SetPalette), w->palette(), w->testAttribute(Qt::WA_Hover),
                      w->hasMouseTracking()});
    Handle = w;
    w->installEventFilter(this);
    // The owner's destruction is already connected in the constructor, so only other widgets get a
    // connection here.
    if (w != owner_)
        connect(w, &QObject::destroyed, this, &TSkinControl::controlDestroyed);
}

void TSkinControl::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    QWidget* control = owner_;
    // A second call would push another entry to looks_ and call AddSkinControl again, so an
    // attached skinner or a non-widget owner is ignored.
    if (Attached || !control)
        return;
    UseSkinColor = useSkinColor;
    Data = data;
    hadData_ = data != nullptr;
    Form = form;
    canvas = c;
    Control = control;
    watch(control);
    if (Form)
        Form->AddSkinControl(this);
    // The widget's own background colour is kept in SavedColor before the skin's face colour
    // replaces it.
    if (UseSkinColor) {
        SavedColor = controlColor();
        setControlColor(FaceColor());
    }
    control->update();
    Attached = true;
    State = 1;
}

// Skins a given widget rather than the owner. Control is not set here, so setControlColor,
// FillParentColor's parent lookup and ForwardMouseDown act on whatever Control already holds. Text
// is captured once from the window title or the text property.
void TSkinControl::AttachWindow(QWidget* handle, TSkinSet* data, TSkinnedForm* form, Canvas* c)
{
    if (Attached || !handle)
        return;
    Data = data;
    hadData_ = data != nullptr;
    canvas = c;
    Form = form;
    ControlEnabled = true;
    Variant = 0;
    if (Form)
        Form->AddSkinControl(this);
    Text = GetWindowTextWide(handle);
    watch(handle);
    handle->update();
    Attached = true;
    State = 1;
}

void TSkinControl::controlDestroyed()
{
    // The window's last message: from now on nothing touches the control.
    State = 6;
    // State 6 makes Unskin skip restoreLooks.
    if (Active)
        Unskin();
    Handle = nullptr;
    Control = nullptr;
}

// Only the first call after activation clears Active and, unless the widget is being destroyed,
// restores the saved looks.
void TSkinControl::Unskin()
{
    if (!Active)
        return;
    Active = false;
    if (State != 6)
        restoreLooks();
}

// Entries whose widget has become null are skipped. Clearing looks_ afterwards makes a second
// restore a no-op until watch records again.
void TSkinControl::restoreLooks()
{
    for (const SavedLook& look : looks_) {
        QWidget* w = look.widget;
        if (!w)
            continue;
        // Without a palette of its own the widget inherits its parent's again.
        if (w->testAttribute(Qt::WA_SetPalette) || look.ownPalette)
            w->setPalette(look.ownPalette ? look.palette : QPalette());
        w->setAttribute(Qt::WA_Hover, look.hover);
        w->setMouseTracking(look.tracking);
        w->update();
    }
    looks_.clear();
}

bool TSkinControl::BeforeMessage(QEvent* message)
{
    // The is-skinned query is answered here with Result 1. Returning false keeps WindowProc from
    // passing it to the widget, while every other event returns true and goes on.
    if (TSkinMessage* m = AsSkinMessage(message); m && m->Msg == SKINMSG_ISSKINNED) {
        m->Result = 1;
        return false;
    }
    return true;
}

void TSkinControl::AfterMessage(QEvent* message)
{
    // Focus and enabled changes repaint the whole widget. A paint event has already been painted
    // by the widget's handler, so PaintWindow only adds the skin on top of it.
    switch (message->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
        Repaint();
        break;
    case QEvent::Paint:
        PaintWindow(nullptr);
        break;
    default:
        break;
    }
}

// Refreshes WindowRect with the handle's screen position and size, then paints through an
// intermediate image in local coordinates. For example, a 120 x 30 widget gives a 120 x 30 image
// and r = {0, 0, 120, 30}. Without a dc, the painter targets the handle itself.
void TSkinControl::PaintWindow(QPaintDevice* dc)
{
    if (!Handle || dataLost())
        return;
    WindowRect = QRect(Handle->mapToGlobal(QPoint(0, 0)), Handle->size());
    const Rect r{0, 0, Handle->width(), Handle->height()};
    try {
        // Drawn over what the control painted: what DrawSkin leaves stays.
        QImage image(r.width(), r.height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            Canvas c(image);
            DrawSkin(c, r);
        }
        QPainter p(dc ? dc : static_cast<QPaintDevice*>(Handle.data()));
        p.drawImage(0, 0, image);
    } catch (...) {
        // The control stays as it was painted before.
    }
}

// Draws nothing, so with this version PaintWindow leaves the widget's own painting unchanged.
void TSkinControl::DrawSkin(Canvas&, const Rect&) {}

// Does nothing once dataLost reports the skin data gone. Otherwise it reapplies the current face
// colour to the background when UseSkinColor is on, and repaints.
void TSkinControl::SkinChanged()
{
    if (dataLost())
        return;
    if (UseSkinColor && Control)
        setControlColor(FaceColor());
    Repaint();
}

bool TSkinControl::eventFilter(QObject* watched, QEvent* event)
{
    // Only the current handle's events reach WindowProc. filtering_ is set while CallPrevious or
    // ForwardMouseDown hands an event to the widget, so any event filtered meanwhile passes
    // straight through unskinned.
    if (watched != Handle || filtering_)
        return false;
    return WindowProc(event);
}

namespace
{

// Keeps a control skinner alive while its message entry is on the stack.
class TSkinControlCall
{
public:
    TSkinControlCall(int& calls, const bool& released, TSkinControl* skinner)
        : calls_(calls), released_(released), skinner_(skinner)
    {
        ++calls_;
    }
    // Only the guard that brings the count back to zero deletes the skinner, and only if Release
    // was called meanwhile; inner guards just decrement.
    ~TSkinControlCall()
    {
        if (--calls_ == 0 && released_)
            delete skinner_;
    }
    TSkinControlCall(const TSkinControlCall&) = delete;
    TSkinControlCall& operator=(const TSkinControlCall&) = delete;

private:
    // References to the skinner's own counter and flag, so nested guards share one count.
    int& calls_;
    const bool& released_;
    TSkinControl* skinner_;
};

} // namespace

// SKINMSG_ENABLE turns skinning on for a positive WParam and off otherwise, and is always
// consumed; turning it off this way does not restore the saved looks. While inactive, with lost
// data or after Release, false lets Qt deliver the event to the widget normally. Otherwise the
// event is consumed here, whatever the widget's handler returned.
bool TSkinControl::WindowProc(QEvent* message)
{
    if (TSkinMessage* m = AsSkinMessage(message); m && m->Msg == SKINMSG_ENABLE) {
        Active = m->WParam > 0;
        if (Active)
            Repaint();
        return true;
    }
    if (!Active || dataLost() || released_)
        return false; // straight to the control
    // Keeps this object alive if the widget's handler calls Release during CallPrevious.
    const TSkinControlCall call(calls_, released_, this);
    if (BeforeMessage(message)) {
        CallPrevious(message);
        // The control's handler may have unskinned it meanwhile.
        if (Active && !dataLost() && !released_)
            AfterMessage(message);
    }
    return true;
}

// Runs work under the same conditions and lifetime guard as WindowProc, so work may call Release
// and the object is deleted only after it returns.
void TSkinControl::RunGuarded(const std::function<void()>& work)
{
    if (!Active || dataLost() || released_)
        return;
    const TSkinControlCall call(calls_, released_, this);
    work();
}

// Calls QObject::event directly, so the widget handles the event without the filter chain running
// again. Returns false when there is no handle.
bool TSkinControl::CallPrevious(QEvent* message)
{
    if (!Handle)
        return false;
    // The control's own handler, past every event filter.
    filtering_ = true;
    const bool handled = static_cast<QObject*>(Handle.data())->event(message);
    filtering_ = false;
    return handled;
}

void TSkinControl::Repaint()
{
    // A PaintTarget only gets an update scheduled, while the handle itself is repainted
    // immediately.
    if (PaintTarget) {
        PaintTarget->update();
        return;
    }
    if (Handle)
        Handle->repaint();
}

QColor TSkinControl::FaceColor() const
{
    // Falls back to the platform button-face colour when no skin set is attached.
    return Data ? Data->FaceColor() : gdi::toQColor(gdi::ColorToRGB(gdi::clBtnFace));
}

void TSkinControl::FillFace(QPainter& dc, const QRect& r) const
{
    FillColor(dc, r, FaceColor());
}

void TSkinControl::FillColor(QPainter& dc, const QRect& r, const QColor& colour)
{
    dc.fillRect(r, colour);
}

// Reads a property named Color on the control's parent widget. A QColor value is used as is, and
// an integer value is taken as a ColorRef and converted. No Control, no parent, no such property
// or any other type falls back to the face colour.
void TSkinControl::FillParentColor(QPainter& dc, const QRect& r) const
{
    const QWidget* parent = Control ? Control->parentWidget() : nullptr;
    const QMetaProperty p = propertyOf(parent, "Color");
    if (p.isValid()) {
        const QVariant v = p.read(parent);
        if (v.metaType().id() == QMetaType::QColor) {
            FillColor(dc, r, v.value<QColor>());
            return;
        }
        if (isIntegerType(v.metaType().id())) {
            FillColor(dc, r, gdi::toQColor(gdi::ColorToRGB(static_cast<ColorRef>(v.toLongLong()))));
            return;
        }
    }
    FillFace(dc, r);
}

// Measures Text with DT_CALCRECT, places the measured box by the alignment flags, grows it, clips
// it to r and draws a dotted outline. For example, with r = {0, 0, 100, 20}, a 40 x 14 text and
// DT_CENTER, the box is left 30, top 3, right 70, bottom 17 before growing. Left alignment keeps
// the measured position.
void TSkinControl::DrawFocusText(Canvas& dc, unsigned format, const Rect& r) const
{
    Rect m = r;
    dc.drawText(Text, m, format | gdi::DT_CALCRECT | gdi::DT_NOCLIP);
    const int w = m.width();
    const int h = m.height();
    if (format & gdi::DT_CENTER)
        m = {r.left + (r.width() - w) / 2, r.top + (r.height() - h) / 2, 0, 0};
    else if (format & gdi::DT_RIGHT)
        m = {r.right - w, m.top, 0, 0};
    m.right = m.left + w;
    m.bottom = m.top + h;
    m = gdi::intersect(m.inflated(2, 1), r);
    if (m.isEmpty())
        return;
    QPainter& p = dc.painter();
    p.save();
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // Shrinking by one pixel makes the one-pixel pen outline cover the rectangle's own pixels, not
    // one extra column and row.
    p.drawRect(m.toQRect().adjusted(0, 0, -1, -1));
    p.restore();
}

// Sends the control a synthetic left-button press that keeps the original modifiers. filtering_ is
// set so the filter does not skin this nested event.
void TSkinControl::ForwardMouseDown(const QMouseEvent& message)
{
    if (!Control)
        return;
    QPointF pos = message.position();
    // For a control wider or taller than kHugeControl, the event's position is replaced by the
    // current cursor position mapped into the control.
    if (Control->width() > kHugeControl || Control->height() > kHugeControl)
        pos = Control->mapFromGlobal(QCursor::pos());
    QMouseEvent down(QEvent::MouseButtonPress, pos, Control->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                     message.modifiers());
    filtering_ = true;
    static_cast<QObject*>(Control.data())->event(&down);
    filtering_ = false;
}

QColor TSkinControl::controlColor() const
{
    // Gives an invalid QColor without a Control, and setControlColor ignores invalid colours.
    return Control ? Control->palette().color(Control->backgroundRole()) : QColor();
}

void TSkinControl::setControlColor(const QColor& c)
{
    if (!Control || !c.isValid())
        return;
    QPalette pal = Control->palette();
    pal.setColor(Control->backgroundRole(), c);
    Control->setPalette(pal);
}

// True for the popup, tooltip, dialog, sheet and tool window types, and for any top-level window
// that still has a parent widget. False for null.
bool IsPopupWindow(const QWidget* window)
{
    if (!window)
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::Dialog || type == Qt::Sheet ||
           type == Qt::Tool || (window->isWindow() && window->parentWidget() != nullptr);
}

// Deep copy with the same size and format. Source composition copies alpha unchanged instead of
// blending onto the uninitialised new image. A null source leaves target null.
void CloneSkinBitmap(const QImage& source, QImage& target)
{
    target = QImage(source.size(), source.format());
    if (target.isNull())
        return;
    QPainter p(&target);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, source);
}

// Top-level windows give their title. A child widget gives its text property when it has one,
// otherwise its window title.
QString GetWindowTextWide(const QWidget* window)
{
    if (!window)
        return {};
    if (window->isWindow())
        return window->windowTitle();
    const QVariant text = window->property("text");
    return text.isValid() ? text.toString() : window->windowTitle();
}

// Gives -1 for a missing property, an enum property or a non-integer value; enums are read through
// GetEnumPropByName instead.
int GetOrdPropByName(const QObject* object, const char* name)
{
    const QMetaProperty p = propertyOf(object, name);
    if (!p.isValid() || p.isEnumType())
        return -1;
    const QVariant v = p.read(object);
    return isIntegerType(v.metaType().id()) ? v.toInt() : -1;
}

QString GetEnumPropByName(const QObject* object, const char* name)
{
    const QMetaProperty p = propertyOf(object, name);
    if (!p.isValid() || !p.isEnumType())
        return {};
    // A value with no key in the enumerator gives an empty string.
    const char* key = p.enumerator().valueToKey(p.read(object).toInt());
    return key ? QString::fromLatin1(key) : QString();
}

// Only QString values and Latin-1 byte arrays are returned; any other type gives an empty string.
QString GetWidePropByName(const QObject* object, const char* name)
{
    const QMetaProperty p = propertyOf(object, name);
    if (!p.isValid())
        return {};
    const QVariant v = p.read(object);
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray());
    return {};
}

// Accepts only properties declared as QObject pointers, and returns the value only when its class
// inherits cls, otherwise null.
QObject* GetObjectPropByName(const QObject* object, const char* name, const QMetaObject& cls)
{
    const QMetaProperty p = propertyOf(object, name);
    if (!p.isValid() || !(p.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    QObject* value = p.read(object).value<QObject*>();
    return value && value->metaObject()->inherits(&cls) ? value : nullptr;
}

// Converts text by the property's type: enums by key name, integers after trimming, booleans,
// strings, and byte arrays as Latin-1. Unparsable text, a read-only property or any other type
// leaves the property unchanged. For example, " 42 " writes 42 to an int property, while "yes" on
// a boolean writes nothing.
void SetPropFromText(QObject* object, const char* name, const QString& text)
{
    const QMetaProperty p = propertyOf(object, name);
    if (!p.isValid() || !p.isWritable())
        return;
    if (p.isEnumType()) {
        bool ok = false;
        const int value = p.enumerator().keyToValue(text.toLatin1().constData(), &ok);
        if (ok)
            p.write(object, value);
        return;
    }
    const int id = p.metaType().id();
    if (isIntegerType(id)) {
        bool ok = false;
        const qlonglong value = text.trimmed().toLongLong(&ok);
        if (ok)
            p.write(object, value);
    } else if (id == QMetaType::Bool) {
        // A Boolean is the enumeration False, True.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            p.write(object, true);
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            p.write(object, false);
    } else if (id == QMetaType::QString) {
        p.write(object, text);
    } else if (id == QMetaType::QByteArray) {
        p.write(object, text.toLatin1());
    }
}

// Adds DT_RTLREADING when either the control or the paint target is laid out right to left.
unsigned BiDiFlags(const TSkinControl* skinner, unsigned format)
{
    if (!skinner)
        return format;
    const bool rtl = (skinner->Control && skinner->Control->layoutDirection() == Qt::RightToLeft) ||
                     (skinner->PaintTarget && skinner->PaintTarget->layoutDirection() == Qt::RightToLeft);
    return rtl ? format | DT_RTLREADING : format;
}

namespace
{

// Drops bold, italic, underline and strike-out from the canvas font, so text is drawn in the
// font's plain face.
void plainText(Canvas& c)
{
    QFont f = c.font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    c.setFont(f);
    c.setBrush(gdi::clNone);
}

// Draws within the rectangle: the canvas has no ellipsis or right-to-left
// flags, so they are applied here.
void drawFormatted(Canvas& c, const QString& text, Rect r, unsigned format)
{
    QString shown = text;
    // Elides to the rectangle's width, clamped at 0 so an inverted rectangle elides everything
    // rather than passing a negative width.
    if (format & DT_END_ELLIPSIS)
        shown = QFontMetrics(c.effectiveFont()).elidedText(text, Qt::ElideRight, std::max(0, r.width()));
    if (format & DT_RTLREADING) {
        QPainter& p = c.painter();
        p.save();
        p.setLayoutDirection(Qt::RightToLeft);
        c.drawText(shown, r, format & ~(DT_END_ELLIPSIS | DT_RTLREADING));
        p.restore();
        return;
    }
    c.drawText(shown, r, format & ~DT_END_ELLIPSIS);
}

// DT_CALCRECT makes drawText only fill m with the text's extent from r's origin. Ellipsis and
// right-to-left flags are removed because the full text is measured.
Rect measure(Canvas& c, const QString& text, const Rect& r, unsigned format)
{
    Rect m{r.left, r.top, r.right, r.bottom};
    c.drawText(text, m, (format & ~(DT_END_ELLIPSIS | DT_RTLREADING)) | gdi::DT_CALCRECT | gdi::DT_NOCLIP);
    return m;
}

} // namespace

// Centres the text vertically one pixel above the middle. For example, r of height 24 and text of
// height 14 give top = r.top + 5 - 1. It is centred horizontally only when alignment is exactly
// DT_CENTER; otherwise the full width is kept and the flags align it. Disabled text uses the
// button-shadow colour.
void DrawCaptionText(const TSkinControl* skinner, Canvas& c, const Rect& r, unsigned alignment, bool enabled,
                     const QString& text)
{
    plainText(c);
    const Rect m = measure(c, text, r, alignment | gdi::DT_EXPANDTABS);
    const int h = m.height();
    const int top = r.top + (r.height() - h) / 2 - 1;
    Rect out{r.left, top, r.right, top + h};
    if (alignment == gdi::DT_CENTER) {
        out.left = r.left + (r.width() - m.width()) / 2;
        out.right = out.left + m.width();
    }
    if (!enabled)
        c.setTextColor(gdi::clBtnShadow);
    drawFormatted(c, text, out, BiDiFlags(skinner, alignment | gdi::DT_EXPANDTABS));
}

void DrawCenteredText(Canvas& c, const Rect& r, const QString& text, int alignment, bool enabled)
{
    // Maps 1 to right, 2 to centre and anything else to left. The output box always has the
    // measured size and is centred in r, so the flag only aligns lines inside that box. For
    // example, r = {0, 0, 100, 20} and a 40 x 14 text give {30, 3, 70, 17}.
    const unsigned flag = alignment == 1 ? gdi::DT_RIGHT : (alignment == 2 ? gdi::DT_CENTER : gdi::DT_LEFT);
    plainText(c);
    const Rect m = measure(c, text, r, flag | gdi::DT_EXPANDTABS | gdi::DT_SINGLELINE);
    const int left = r.left + (r.width() - m.width()) / 2;
    const int top = r.top + (r.height() - m.height()) / 2;
    Rect out{left, top, left + m.width(), top + m.height()};
    if (!enabled)
        c.setTextColor(gdi::clBtnShadow);
    drawFormatted(c, text, out, flag | gdi::DT_EXPANDTABS | gdi::DT_SINGLELINE);
}

void DrawGlyphText(const TSkinControl* skinner, Canvas& c, const Rect& r, int alignment, const QString& text,
                   int imageIndex, const QList<QImage>* imageList)
{
    // The glyph is used only for a valid index and when it is narrower than r.
    const QImage* image = nullptr;
    if (imageList && imageIndex >= 0 && imageIndex < imageList->size() &&
        imageList->at(imageIndex).width() < r.width())
        image = &imageList->at(imageIndex);
    const unsigned wrap = gdi::DT_EXPANDTABS | gdi::DT_WORDBREAK | DT_END_ELLIPSIS;
    const Rect m = measure(c, text, {0, 0, std::max(0, r.width() - (image ? image->width() : 0)), 0},
                           gdi::DT_WORDBREAK | gdi::DT_EXPANDTABS);
    // The glyph and the text, measured wrapped to the width left beside the glyph, are placed as
    // one group. Alignment 1 centres the group, 2 puts it 2 pixels from the right, and others put
    // it 3 from the left, never left of r.left + 1. For example, r 200 wide, a 16-pixel glyph and
    // 60-pixel text centred give x = 62, with the text at 78.
    const int group = m.width() + (image ? image->width() : 0);
    int x = r.left + 3;
    if (alignment == 1)
        x = r.left + (r.width() - group) / 2;
    else if (alignment == 2)
        x = r.right - 2 - group;
    x = std::max(x, r.left + 1);
    c.saveClip();
    c.intersectClip(r);
    if (image) {
        c.painter().drawImage(x, r.top + (r.height() - image->height()) / 2, *image);
        x += image->width();
    }
    const int top = r.top + (r.height() - m.height()) / 2;
    // The disabled colour follows the control's enabled state, not a parameter.
    if (skinner && skinner->Control && !skinner->Control->isEnabled())
        c.setTextColor(gdi::clBtnShadow);
    drawFormatted(c, text, {x, top, r.right, top + m.height()}, BiDiFlags(skinner, wrap));
    c.restoreClip();
}

void DrawElementFrame(Canvas& c, const Rect& r, int count, int index, const TSkinItemObject& element)
{
    // Rectangles with negative width or height are skipped, while empty ones still go through.
    // Trans equal to 1 and any nonzero Tile become the two boolean switches.
    if (r.width() < 0 || r.height() < 0)
        return;
    DrawSkinElement(c, r, element.Bitmap, element.margins(), index, count, element.Trans == 1,
                    element.Tile != 0, false);
}

void DrawStretchedFrame(Canvas& c, const Rect& r, const QImage& bitmap, int count, int index)
{
    if (r.width() < 0 || r.height() < 0)
        return;
    // The frame index is passed through ClampFrame against count before drawing.
    DrawSkinFrame(c, r, bitmap, ClampFrame(index, count), count, true);
}

void PaintMessage(TSkinControl* skinner)
{
    if (skinner && skinner->Handle)
        skinner->PaintWindow(nullptr);
}

void EraseMessage(TSkinControl* skinner, QPainter& dc)
{
    // With a parent, the parent's background under the control's geometry is rendered into dc.
    // Otherwise FillParentColor falls back to the face colour.
    if (!skinner || !skinner->Handle)
        return;
    if (skinner->Control && skinner->Control->parentWidget()) {
        skinner->Control->parentWidget()->render(&dc, QPoint(), QRegion(skinner->Control->geometry()),
                                                 QWidget::DrawWindowBackground);
        return;
    }
    skinner->FillParentColor(dc, skinner->Handle->rect());
}

} // namespace skin
