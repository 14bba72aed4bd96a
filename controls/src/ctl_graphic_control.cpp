/*
 * Base controls that draw a bitmap effect over their content, follow an image list, and can paint
 * transparently over their parent. TCTLBaseControl keeps a link registered with the current image
 * list and a connection to that list's destroyed signal, and it drops both when the list goes
 * away. It sends effect and background changes on as a redraw and a cache reset. The graphic
 * subclasses choose between deferred and immediate repaints by transparency, and paint a bevel
 * when one has a width.
 */
#include "controls/ctl_graphic_control.h"

#include "controls/ctl_container.h"
#include "controls/ctl_global_container.h"

// --- TCTLBaseControl

TCTLBaseControl::TCTLBaseControl(QWidget* parent)
    : TCTLControl(parent), effect_(new TCTLBitmapEffectObject(this))
{
    // Image list changes arrive through link_, and effect changes trigger a redraw of the control.
    link_.OnChange = [this](QObject*) { ImageChanged(); };
    effect_->OnChange = [this](QObject*) { ControlChanged(); };
}

TCTLBaseControl::~TCTLBaseControl()
{
    QObject::disconnect(listGone_);
    // effect_ is a child object and is still alive after this body runs, so its callback into the
    // control is removed here.
    effect_->OnChange = nullptr;
}

// The link and the destroyed connection move from the old list to the new one, so only the current
// list can call back. A null list clears both.
void TCTLBaseControl::SetImageList(TCTLCustomImageList* list)
{
    if (imageList_)
        imageList_->RemoveLink(&link_);
    QObject::disconnect(listGone_);
    imageList_ = list;
    if (imageList_) {
        imageList_->AddLink(&link_);
        listGone_ = QObject::connect(imageList_, &QObject::destroyed, this,
                                     [this](QObject* gone) { ImageListDestroyed(gone); });
    }
    ImageChanged();
}

void TCTLBaseControl::ImageListDestroyed(QObject* list)
{
    if (list == imageList_) {
        // The list is past its own destructor: drop the reference only.
        QObject::disconnect(listGone_);
        imageList_ = nullptr;
        ImageChanged();
    }
    // An image list used by the alpha fill is released as well, except while the control itself is
    // being destroyed.
    if (!(ComponentState() & csDestroying) && list == effect_->AlphaBlend()->ImageList())
        effect_->AlphaBlend()->SetImageList(nullptr);
}

QString TCTLBaseControl::InternalImageList() const
{
    return WriteInternalList(imageList_);
}

void TCTLBaseControl::SetInternalImageList(const QString& reference)
{
    SetImageList(ReadInternalList(reference));
}

void TCTLBaseControl::Loaded()
{
    TCTLControl::Loaded();
    // After loading, images are requested again only when there is something to show: an internal
    // global list, or a list that is not empty.
    if (imageList_ && (IsInternalList(imageList_) || !imageList_->IsEmpty()))
        ImageChanged();
}

void TCTLBaseControl::BackgroundChanged(QObject*)
{
    if (isVisible() && !IsLoading() && DrawsParentBackground())
        ControlChanged();
    // The effect cache is reset on every background change, even when no redraw is needed.
    effect_->ResetCache();
}

// --- TCTLBaseGraphicControl

TCTLBaseGraphicControl::TCTLBaseGraphicControl(QWidget* parent) : TCTLBaseControl(parent)
{
    // Starts transparent, so Qt does not treat the control as opaque. MakeOpaque turns the flag
    // on.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    resize(30, 30);
}

bool TCTLBaseGraphicControl::DrawsParentBackground() const
{
    return transparent_ && ParentBackgroundUsable(this);
}

void TCTLBaseGraphicControl::MakeOpaque()
{
    transparent_ = false;
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TCTLBaseGraphicControl::Repaint()
{
    if (IsUpdating() || IsLoading() || !parentWidget())
        return;
    // A transparent control is invalidated, so the parent behind it is painted first. An opaque
    // one is repainted at once.
    if (transparent_)
        Invalidate();
    else
        repaint();
}

void TCTLBaseGraphicControl::Paint(Canvas& c)
{
    if (IsDesigning())
        DrawDesignFrame(c);
}

bool TCTLBaseGraphicControl::event(QEvent* e)
{
    // The transparency-change event is always consumed here, whether or not a repaint follows.
    if (e->type() == CtlEventType(CM_CTL_TRANSPARENCYCHANGED)) {
        if (isVisible())
            Repaint();
        return true;
    }
    return TCTLBaseControl::event(e);
}

// --- TCTLGraphicControl

TCTLGraphicControl::TCTLGraphicControl(QWidget* parent)
    : TCTLBaseGraphicControl(parent), bevel_(new TCTLBevel(this))
{
    bevel_->OnChange = [this](QObject*) { ControlChanged(); };
}

TCTLGraphicControl::~TCTLGraphicControl()
{
    bevel_->OnChange = nullptr;
}

void TCTLGraphicControl::Paint(Canvas& c)
{
    if (IsLoading())
        return;
    // When the bevel has a width, it replaces the base painting, so the design frame is drawn only
    // for a control without a bevel.
    if (bevel_->Extent() != 0)
        bevel_->Paint(c, {0, 0, width(), height()}, Transparent());
    else
        TCTLBaseGraphicControl::Paint(c);
}
