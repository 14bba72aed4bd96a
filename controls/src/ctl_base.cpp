/*
 * Holds the shared base of the controls: component load and design state, change notices that can
 * be suspended, controllers that pass their changes on to registered links, and the lookups
 * through which a control borrows its parent's background bitmap. A TCTLControl paints by
 * rendering itself into a transparent image on each paint event and drawing that image. It turns
 * Qt theme, enter and leave events into its own hooks and reports geometry changes through
 * OnBoundsChanged. Background lookups go one level up: a form parent is asked through a non-widget
 * child that implements ICTLBackground, and any other parent through its own interface.
 */
#include "controls/ctl_base.h"

#include <QHash>
#include <QPainter>
#include <algorithm>

using namespace platform::gdi;

QEvent::Type CtlEventType(int message)
{
    // Each message number is registered with Qt once and then maps to the same event type for the
    // life of the process.
    static QHash<int, QEvent::Type> types;
    auto it = types.find(message);
    if (it == types.end())
        it = types.insert(message, static_cast<QEvent::Type>(QEvent::registerEventType()));
    return it.value();
}

void TCTLComponentState::EndLoad()
{
    // EndLoad does nothing when not loading, so Loaded() runs once per load.
    if (!(state_ & csLoading))
        return;
    state_ &= ~(csLoading | csReading);
    Loaded();
}

void TCTLComponentState::SetDesigning(bool on)
{
    state_ = on ? (state_ | csDesigning) : (state_ & ~csDesigning);
}

// --- TCTLObject

void TCTLObject::ChangeFromLink(QObject*)
{
    NotifyChange();
}

void TCTLObject::NotifyChange()
{
    // While changes are suspended the notice is dropped, not queued; ResumeChanges(true) then
    // sends a single one.
    if (!suspended_ && OnChange)
        OnChange(this);
}

bool TCTLObject::Assign(const TCTLObject&)
{
    // The base copies nothing and returns false; subclasses return true only for a source of their
    // own type.
    return false;
}

void TCTLObject::ResumeChanges(bool notify)
{
    suspended_ = false;
    if (notify)
        NotifyChange();
}

// --- TCTLCustomComponent

void TCTLCustomComponent::ChangeFromLink(QObject*)
{
    NotifyChange();
}

void TCTLCustomComponent::NotifyChange()
{
    if (!suspended_ && OnChange)
        OnChange(this);
}

void TCTLCustomComponent::ResumeChanges(bool notify)
{
    suspended_ = false;
    if (notify)
        NotifyChange();
}

// --- links and controllers

TCTLChangeLink::~TCTLChangeLink()
{
    // The link unregisters itself so the controller never walks a freed link.
    if (controller_)
        controller_->RemoveLink(this);
}

void TCTLChangeLink::NotifyChange()
{
    if (OnChange)
        OnChange(controller_);
}

TCTLBaseController::~TCTLBaseController()
{
    while (!links_.empty()) {
        // Links that outlive the controller are detached first, so their destructors do not call
        // back into it.
        links_.back()->controller_ = nullptr;
        links_.pop_back();
    }
}

void TCTLBaseController::AddLink(TCTLChangeLink* link)
{
    if (!link)
        return;
    // A link belongs to one controller at a time, so registering it with another moves it there.
    if (link->controller_ && link->controller_ != this)
        link->controller_->RemoveLink(link);
    link->controller_ = this;
    links_.push_back(link);
}

void TCTLBaseController::RemoveLink(TCTLChangeLink* link)
{
    const auto it = std::find(links_.begin(), links_.end(), link);
    if (it == links_.end())
        return;
    links_.erase(it);
    link->controller_ = nullptr;
}

void TCTLBaseController::NotifyChange()
{
    // Links stay silent while loading as well as while suspended.
    if (ChangesSuspended() || IsLoading())
        return;
    TCTLCustomComponent::NotifyChange();
    // A client may drop its link while notified: walk a copy.
    const auto links = links_;
    // Links that an earlier client removed during this walk are skipped.
    for (TCTLChangeLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end())
            l->NotifyChange();
}

// --- background routines

namespace
{

bool isForm(const QWidget* w)
{
    return w && w->isWindow();
}

} // namespace

ICTLBackground* FindFormBackgroundProvider(const QWidget* form)
{
    if (!form)
        return nullptr;
    // Widget children are controls, not providers; the first non-widget child that implements
    // ICTLBackground is used.
    for (QObject* child : form->children()) {
        if (child->isWidgetType())
            continue;
        if (auto* bg = SupportsInterface<ICTLBackground>(child))
            return bg;
    }
    return nullptr;
}

const QImage* ParentBackgroundBitmap(const QWidget* control)
{
    const QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return nullptr;
    if (isForm(parent)) {
        const ICTLBackground* provider = FindFormBackgroundProvider(parent);
        return provider ? provider->BackgroundBitmap() : nullptr;
    }
    const auto* bg = SupportsInterface<ICTLBackground>(parent);
    return bg ? bg->BackgroundBitmap() : nullptr;
}

bool ParentBackgroundUsable(const QWidget* control)
{
    const auto* self = SupportsInterface<ICTLBackground>(control);
    const QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!self || !parent)
        return false;
    // For a form parent, a provider that uses the parent background is enough. Any other parent
    // also needs this control to be transparent.
    if (isForm(parent)) {
        const ICTLBackground* provider = FindFormBackgroundProvider(parent);
        return provider && provider->UsesParentBackground();
    }
    const auto* bg = SupportsInterface<ICTLBackground>(parent);
    return bg && self->IsTransparent() && bg->UsesParentBackground();
}

QPoint MapToParentBackground(const QWidget* control, QPoint p)
{
    const QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return p;
    const QPoint pos = control->pos();
    // With a form provider the offset is the control's position: the point (3,4) in a control at
    // (10,20) maps to (13,24). Other parents add their own BackgroundOffset, which may map further
    // up.
    if (isForm(parent) && FindFormBackgroundProvider(parent))
        return p + pos;
    if (const auto* bg = SupportsInterface<ICTLBackground>(parent))
        return p + bg->BackgroundOffset(pos);
    return p;
}

quintptr ParentBackgroundPalette(const QWidget*)
{
    // Images carry no palette here.
    return 0;
}

void NotifyBackgroundClients(QObject* control, QObject* provider)
{
    // The provider's client list is used when the provider has the interface, otherwise the
    // control's own list; the control itself is never told.
    QObject* asked = SupportsInterface<ICTLBackground>(provider) ? provider : control;
    const auto* bg = SupportsInterface<ICTLBackground>(asked);
    if (!bg)
        return;
    for (int i = 0; i < bg->BackgroundClientCount(); ++i) {
        QObject* client = bg->BackgroundClient(i);
        if (client == control)
            continue;
        if (auto* cbg = SupportsInterface<ICTLBackground>(client))
            cbg->BackgroundChanged(control);
    }
}

void NotifyBackgroundClients(QObject* control)
{
    NotifyBackgroundClients(control, control);
}

// --- TCTLControl

TCTLControl::TCTLControl(QWidget* parent) : QWidget(parent) {}

TCTLControl::~TCTLControl()
{
    // Setting csDestroying makes ControlChanged stop invalidating during destruction.
    MarkDestroying();
}

void TCTLControl::SetBounds(int left, int top, int width, int height)
{
    const QRect old = geometry();
    setGeometry(left, top, width, height);
    const QRect now = geometry();
    // The flags tell listeners whether the control moved, was resized, or both. A call that
    // changes nothing, or any change while loading, reports nothing.
    quint8 flags = 0;
    if (old.topLeft() != now.topLeft())
        flags |= bfPositionChanged;
    if (old.size() != now.size())
        flags |= bfSizeChanged;
    if (flags && !IsLoading())
        BoundsChanged(flags);
}

void TCTLControl::EndUpdate(bool notify)
{
    // Extra EndUpdate calls stop at zero, and the change is reported only when the last nested
    // update ends.
    if (updateCount_ > 0)
        --updateCount_;
    if (updateCount_ == 0 && notify)
        ControlChanged();
}

void TCTLControl::DrawDesignFrame(Canvas& canvas)
{
    canvas.setPen(clBlack, 1, Qt::DashLine);
    canvas.setBrush(clNone);
    canvas.rectangle({0, 0, width(), height()});
}

QImage TCTLControl::Render()
{
    QImage img(size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        Canvas c(img);
        Paint(c);
    }
    return img;
}

void TCTLControl::SetThemeMode(quint8 mode)
{
    if (mode == themeMode_)
        return;
    themeMode_ = mode;
    ThemeModeChanged();
}

void TCTLControl::ThemeModeChanged()
{
    if (UsesThemes())
        Invalidate();
}

void TCTLControl::BoundsChanged(quint8 flags)
{
    if (OnBoundsChanged)
        OnBoundsChanged(this, flags);
}

void TCTLControl::MouseEntered()
{
    if (isEnabled() && OnMouseEnter)
        OnMouseEnter(this);
}

void TCTLControl::MouseExited()
{
    if (isEnabled() && OnMouseExit)
        OnMouseExit(this);
}

void TCTLControl::ControlChanged()
{
    if (updateCount_ > 0 || (ComponentState() & (csLoading | csReading | csDestroying)))
        return;
    Invalidate();
}

const QImage* TCTLControl::BackgroundBitmap() const
{
    return ParentBackgroundBitmap(this);
}

bool TCTLControl::UsesParentBackground() const
{
    return ParentBackgroundUsable(this);
}

bool TCTLControl::PaintBackground(Canvas& canvas, const Rect& r, QPoint offset, int)
{
    const QImage* bmp = BackgroundBitmap();
    // Without a bitmap the area is left untouched but still counts as painted.
    if (!bmp)
        return true;
    const QPoint src = BackgroundOffset(offset);
    canvas.bitBlt(r.left, r.top, r.width(), r.height(), *bmp, src.x(), src.y());
    return true;
}

QPoint TCTLControl::BackgroundOffset(QPoint p) const
{
    // For a control that uses its parent's background, offsets add up through each parent's
    // BackgroundOffset until they reach the bitmap's owner.
    return UsesParentBackground() ? MapToParentBackground(this, p) : p;
}

bool TCTLControl::event(QEvent* e)
{
    // Qt handles every event first. Theme events are then always reported as handled, and enter
    // and leave reach the mouse hooks only outside design mode.
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::ThemeChange || e->type() == CtlEventType(CM_CTL_THEMECHANGED)) {
        ThemeModeChanged();
        return true;
    }
    if (!IsDesigning()) {
        if (e->type() == QEvent::Enter)
            MouseEntered();
        else if (e->type() == QEvent::Leave)
            MouseExited();
    }
    return handled;
}

void TCTLControl::paintEvent(QPaintEvent*)
{
    const QImage img = Render();
    QPainter p(this);
    p.drawImage(0, 0, img);
}

// --- TCTLGlyphTextLayout

bool TCTLGlyphTextLayout::Assign(const TCTLObject& source)
{
    // Only a TCTLGlyphTextLayout source is copied; its five layout fields arrive with a single
    // change notice.
    const auto* src = dynamic_cast<const TCTLGlyphTextLayout*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    alignment_ = src->alignment_;
    arrange_ = src->arrange_;
    offsetX_ = src->offsetX_;
    offsetY_ = src->offsetY_;
    spacing_ = src->spacing_;
    NotifyChange();
    return true;
}
