/*
 * Provides a Qt widget base for controls that draw their own window border and background, plus a
 * focus ("hot") or idle ("cold") border. Look settings come from an optional face controller, and
 * the control can be moved or resized by the user at run time. Each face look-up returns the face
 * controller's object for this control when there is one and otherwise falls back to the control's
 * own field. Focus, hover and face-hot state (entered_, hot_, faceHot_) decide which border Paint
 * draws. Custom CM_CTL_* events are handled in event() and forwarded to child widgets by
 * SendToChildren. A mouse press starts a move or resize from HitTest's answer, mouse moves apply
 * it, and the release ends it.
 */
#include "controls/ctl_custom_control.h"

#include "controls/ctl_application.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>

using namespace platform::gdi;

ColorRef ControlColor(const QWidget* control)
{
    // A widget that is not a TCTLCustomControl falls back to clBtnFace, which ends the
    // parent-color chain that Color() follows.
    if (const auto* c = dynamic_cast<const TCTLCustomControl*>(control))
        return c->Color();
    return clBtnFace;
}

TCTLCustomControl::TCTLCustomControl(QWidget* parent) : TCTLBaseControl(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    resize(100, 40);
}

TCTLCustomControl::~TCTLCustomControl()
{
    if (face_)
        face_->UnregisterControl(this);
}

void TCTLCustomControl::SetFlat(bool v)
{
    if (flat_ == v)
        return;
    flat_ = v;
    Invalidate();
}

void TCTLCustomControl::SetCtl3D(bool v)
{
    if (ctl3D_ == v)
        return;
    ctl3D_ = v;
    RecreateWnd();
}

ColorRef TCTLCustomControl::Color() const
{
    // With parentColor_ set, the color comes from the parent, recursively up through parents that
    // also inherit theirs.
    if (parentColor_ && parentWidget())
        return ControlColor(parentWidget());
    return color_;
}

void TCTLCustomControl::SetColor(ColorRef v)
{
    // Setting the same color still proceeds when parentColor_ is on, so setting an explicit color
    // always switches inheritance off.
    if (color_ == v && !parentColor_)
        return;
    color_ = v;
    parentColor_ = false;
    ColorChanged();
}

void TCTLCustomControl::SetParentColor(bool v)
{
    if (parentColor_ == v)
        return;
    parentColor_ = v;
    ColorChanged();
}

void TCTLCustomControl::SetTabStop(bool v)
{
    tabStop_ = v;
    // Without a tab stop the control can still take focus by click.
    setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

void TCTLCustomControl::SetCaption(const QString& v)
{
    if (caption_ == v)
        return;
    caption_ = v;
    TextChanged();
}

void TCTLCustomControl::SetFaceController(TCTLFaceController* face)
{
    if (face_ == face)
        return;
    if (face_)
        face_->UnregisterControl(this);
    face_ = face;
    if (face_)
        face_->RegisterControl(this);
    // No repaint happens while the component is loading, reading or being destroyed.
    if (!(ComponentState() & (csLoading | csReading | csDestroying)))
        Invalidate();
}

// --- themes

bool TCTLCustomControl::IsThemed() const
{
    const TCTLApplication* app = TCTLApplication::Instance();
    // Needs a live application instance; without one the control is never themed.
    return IsThemable() && app && app->ThemesInUse() && app->ThemesSupported() && FaceThemed();
}

void TCTLCustomControl::ThemeChanged()
{
    // In design mode theme changes are ignored entirely, children included.
    if (IsDesigning())
        return;
    CloseThemeHandles();
    OpenThemeHandles();
    Invalidate();
    SendToChildren(CM_CTL_THEMECHANGED);
}

bool TCTLCustomControl::UsesThemeParentBackground() const
{
    const TCTLApplication* app = TCTLApplication::Instance();
    // When this holds, EraseBackground paints nothing.
    return FaceTransparent() && app && app->ThemesInUse() && ctlXP_ && !UsesParentBackground();
}

void TCTLCustomControl::OpenThemeHandles()
{
    themeOpen_ = IsThemed();
}

void TCTLCustomControl::CloseThemeHandles()
{
    themeOpen_ = false;
}

void TCTLCustomControl::DoMoved()
{
    if (OnMoved)
        OnMoved(this);
}

// --- face look-ups

QFont TCTLCustomControl::FaceFont() const
{
    if (face_)
        if (const auto* f = face_->FaceObject<TCTLFontObject>(this))
            return f->Font();
    return font();
}

TCTL3DCaption* TCTLCustomControl::FaceCaption3D() const
{
    return face_ ? face_->FaceObject<TCTL3DCaption>(this) : nullptr;
}

bool TCTLCustomControl::FaceTransparent() const
{
    if (face_)
        if (const auto* s = face_->FaceObject<TCTLCtlSettings>(this))
            return s->Transparent();
    return transparent_;
}

bool TCTLCustomControl::FaceCtlXP() const
{
    if (face_)
        if (const auto* s = face_->FaceObject<TCTLCtlSettings>(this))
            return s->CtlXP();
    return ctlXP_;
}

ColorRef TCTLCustomControl::FaceColor() const
{
    if (face_)
        if (const auto* c = face_->FaceObject<TCTLColorObject>(this))
            return c->Color();
    return Color();
}

TCTLFillObject* TCTLCustomControl::FaceFill() const
{
    return face_ ? face_->FaceObject<TCTLFillObject>(this) : nullptr;
}

TCTLBitmapEffectObject* TCTLCustomControl::FaceBitmapEffect() const
{
    if (face_)
        if (auto* e = face_->FaceObject<TCTLBitmapEffectObject>(this))
            return e;
    return BitmapEffect();
}

TCTLBevel* TCTLCustomControl::FaceBevel() const
{
    return face_ ? face_->FaceObject<TCTLBevel>(this) : nullptr;
}

// --- background and painting

bool TCTLCustomControl::DrawsParentBackground() const
{
    return FaceTransparent() && UsesParentBackground();
}

void TCTLCustomControl::EraseBackground(Canvas& c)
{
    if (UsesThemeParentBackground())
        return;
    const Rect r = ClientRect();
    // Parent-background drawing copies the matching area of the background bitmap. With no bitmap
    // it falls back to a plain fill with the face color.
    if (DrawsParentBackground()) {
        if (const QImage* bmp = BackgroundBitmap()) {
            const QPoint src = MapToParentBackground(this, QPoint(r.left, r.top));
            c.bitBlt(r.left, r.top, r.width(), r.height(), *bmp, src.x(), src.y());
            return;
        }
    }
    c.fillRect(r, FaceColor());
}

void TCTLCustomControl::ControlChanged()
{
    if (invalidateOnChange_)
        Invalidate();
}

bool TCTLCustomControl::PaintBackground(Canvas&, const Rect&, QPoint, int)
{
    return false;
}

void TCTLCustomControl::BackgroundChanged(QObject*)
{
    if (ComponentState() & (csLoading | csDestroying))
        return;
    // Cached effect output depends on the background, so it is reset before the synchronous
    // repaint. Clients are told only after this control has repainted.
    BitmapEffect()->ResetCache();
    repaint();
    NotifyBackgroundClients(this);
}

QObject* TCTLCustomControl::BackgroundClient(int index) const
{
    // Counts only widget children, so index is the position among widgets and other child objects
    // are skipped.
    int i = 0;
    for (QObject* o : children())
        if (o->isWidgetType() && i++ == index)
            return o;
    return nullptr;
}

int TCTLCustomControl::BackgroundClientCount() const
{
    int n = 0;
    for (QObject* o : children())
        n += o->isWidgetType() ? 1 : 0;
    return n;
}

int TCTLCustomControl::WindowBorderWidth() const
{
    switch (WindowBorder()) {
    case TCTLWindowBorder::wbSingle:
        return 1;
    case TCTLWindowBorder::wbClientEdge:
        return 2;
    default:
        return 0;
    }
}

Rect TCTLCustomControl::ClientRect() const
{
    // Insets by the border width and clamps right and bottom to at least the inset, so a tiny
    // control gets an empty rect, never an inverted one. Example: a 100x40 control with
    // wbClientEdge gives {2, 2, 98, 38}; a control 3 pixels wide gets right 2, equal to left.
    const int b = WindowBorderWidth();
    return {b, b, std::max(b, width() - b), std::max(b, height() - b)};
}

void TCTLCustomControl::UpdateContentsMargins()
{
    const int b = WindowBorderWidth();
    setContentsMargins(b, b, b, b);
}

void TCTLCustomControl::RecreateWnd()
{
    // Reapplies everything that depends on border and style: contents margins, theme state and a
    // repaint.
    UpdateContentsMargins();
    CloseThemeHandles();
    OpenThemeHandles();
    Invalidate();
}

void TCTLCustomControl::Paint(Canvas& c)
{
    if (IsLoading())
        return;
    // The window's own border, standing in for the non-client area.
    Rect all{0, 0, width(), height()};
    // The border covers the whole widget, and EraseBackground then fills only the client rect
    // inside it, so the border survives.
    if (WindowBorder() == TCTLWindowBorder::wbClientEdge)
        DrawEdge(c, all, EDGE_SUNKEN, BF_RECT);
    else if (WindowBorder() == TCTLWindowBorder::wbSingle)
        c.frameRect(all, sysColorRef(COLOR_WINDOWFRAME));
    EraseBackground(c);
    // The hot or cold border is drawn only at run time; at design time the design frame replaces
    // it.
    if (!IsDesigning())
        paintFlatBorder(c);
    else if (ShowDesignFrame())
        DrawDesignFrame(c);
}

void TCTLCustomControl::paintFlatBorder(Canvas& c)
{
    // The hot border needs focus, not hover, plus either flat mode or a face controller.
    if (entered_ && (flat_ || face_))
        DrawHotBorder(c);
    else
        DrawColdBorder(c);
}

void TCTLCustomControl::DrawHotBorder(Canvas& c)
{
    Rect r{0, 0, width(), height()};
    // In 3D mode a window-frame line sits one pixel inside a button-face outer frame, and a sunken
    // edge is drawn over the outer pixel.
    if (ctl3D_) {
        c.frameRect(r.inflated(-1, -1), sysColorRef(COLOR_WINDOWFRAME));
        c.frameRect(r, clBtnFace);
        DrawEdge(c, r, BDR_SUNKENOUTER, BF_RECT);
    } else {
        c.frameRect(r, sysColorRef(COLOR_WINDOWFRAME));
    }
}

void TCTLCustomControl::DrawColdBorder(Canvas& c)
{
    // There is nothing to erase when the control is focused, not flat, or hovered. Otherwise
    // button-face frames paint over the one or two pixels the hot border used.
    if (Focused() || !flat_ || hot_)
        return;
    const Rect r{0, 0, width(), height()};
    c.frameRect(r, clBtnFace);
    if (ctl3D_)
        c.frameRect(r.inflated(-1, -1), clBtnFace);
}

// --- mouse enter and exit

void TCTLCustomControl::MouseEntered()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
    // Face-hot state switches only once per hover, which rebuilds the control and notifies
    // background clients. hot_ is set after the callbacks run.
    if (face_ && !faceHot_) {
        faceHot_ = true;
        RecreateWnd();
        ControlChanged();
        BackgroundChanged(this);
    }
    hot_ = true;
}

void TCTLCustomControl::MouseExited()
{
    // hot_ is cleared first so that the cold border painted afterwards is no longer skipped.
    hot_ = false;
    if (!entered_ && flat_ && !faceHot_)
        Invalidate(); // the cold border
    // Face-hot state ends only when the cursor is really outside the widget's rect. An exit
    // reported while the cursor is still over the widget keeps the face hot.
    if (face_ && !rect().contains(mapFromGlobal(QCursor::pos()))) {
        faceHot_ = false;
        RecreateWnd();
        ControlChanged();
        BackgroundChanged(this);
    }
    if (OnMouseExit)
        OnMouseExit(this);
}

// --- focus

void TCTLCustomControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
    // paintFlatBorder tests entered_, so it must change before the repaint.
    entered_ = true;
    if (flat_ || face_)
        Invalidate(); // the hot border
}

void TCTLCustomControl::DoExit()
{
    entered_ = false;
    Invalidate(); // the cold border
    if (OnExit)
        OnExit(this);
}

void TCTLCustomControl::focusInEvent(QFocusEvent* e)
{
    TCTLBaseControl::focusInEvent(e);
    DoEnter();
    // OnFocusGained is posted, so it runs from the event loop after this focus change completes,
    // whereas OnEnter runs immediately.
    QCoreApplication::postEvent(this, new QEvent(CtlEventType(CM_CTL_FOCUSGAINED)));
    if (face_)
        ControlChanged();
}

void TCTLCustomControl::focusOutEvent(QFocusEvent* e)
{
    TCTLBaseControl::focusOutEvent(e);
    DoExit();
    QCoreApplication::postEvent(this, new QEvent(CtlEventType(CM_CTL_FOCUSLOST)));
    if (face_)
        ControlChanged();
}

// --- messages

void TCTLCustomControl::SendToChildren(int message)
{
    for (QObject* o : children())
        if (o->isWidgetType()) {
            QEvent e(CtlEventType(message));
            QCoreApplication::sendEvent(o, &e);
        }
}

bool TCTLCustomControl::event(QEvent* e)
{
    const QEvent::Type t = e->type();
    // Custom events are consumed here and are not passed to the base class.
    if (t == CtlEventType(CM_CTL_TRANSPARENCYCHANGED)) {
        if (isVisible())
            RecreateWnd();
        return true;
    }
    if (t == CtlEventType(CM_CTL_FOCUSGAINED)) {
        if (OnFocusGained)
            OnFocusGained(this);
        return true;
    }
    if (t == CtlEventType(CM_CTL_FOCUSLOST)) {
        if (OnFocusLost)
            OnFocusLost(this);
        return true;
    }
    if (t == CtlEventType(CM_CTL_BACKGROUNDREFRESH)) {
        if (DrawsParentBackground())
            SendToChildren(CM_CTL_PARENTBACKGROUNDCHANGED);
        return true;
    }
    if (t == CtlEventType(CM_CTL_THEMECHANGED) || t == QEvent::ThemeChange) {
        ThemeChanged();
        return true;
    }
    return TCTLBaseControl::event(e);
}

void TCTLCustomControl::resizeEvent(QResizeEvent* e)
{
    TCTLBaseControl::resizeEvent(e);
    BitmapEffect()->ResetCache();
    // transparentMode_ 1 with transparent_ repaints at once and has children refresh their parent
    // background. A control that draws the parent background goes through BackgroundChanged
    // instead.
    if (transparentMode_ == 1 && transparent_) {
        repaint();
        SendToChildren(CM_CTL_PARENTBACKGROUNDCHANGED);
    } else if (DrawsParentBackground()) {
        BackgroundChanged(this);
    } else {
        Invalidate();
    }
}

void TCTLCustomControl::moveEvent(QMoveEvent* e)
{
    TCTLBaseControl::moveEvent(e);
    if (DrawsParentBackground()) {
        BitmapEffect()->ResetCache();
        Invalidate();
        NotifyBackgroundClients(this);
    } else if (transparent_ && transparentMode_ == 1) {
        Invalidate();
    }
}

void TCTLCustomControl::changeEvent(QEvent* e)
{
    TCTLBaseControl::changeEvent(e);
    switch (e->type()) {
    case QEvent::EnabledChange:
        EnabledChanged();
        break;
    case QEvent::FontChange:
        FontChanged();
        break;
    case QEvent::PaletteChange:
        if (!transparent_)
            Invalidate();
        break;
    case QEvent::ParentChange:
        // Moving to another parent can change an inherited color.
        if (parentColor_)
            ColorChanged();
        break;
    default:
        break;
    }
}

void TCTLCustomControl::Loaded()
{
    TCTLBaseControl::Loaded();
    RecreateWnd();
}

void TCTLCustomControl::ImageListDestroyed(QObject* list)
{
    TCTLBaseControl::ImageListDestroyed(list);
}

// --- run-time moving and sizing

int TCTLCustomControl::HitTest(QPoint p)
{
    // With no move or size option, or whenever hit testing is off or in design mode, the whole
    // control counts as plain client area.
    if (!Movable && !Sizable && !SizeGrip)
        return htClient;
    if (HitTestOff || IsDesigning())
        return htClient;
    const Rect cr = ClientRect();
    if (Sizable) {
        int answer = htNowhere;
        // With a size grip, only the area from the grip rect's top-left corner onwards sizes the
        // control, always from the bottom-right.
        if (SizeGrip) {
            const Rect g = GetGripRect();
            if (p.x() >= g.left && p.y() >= g.top)
                answer = htBottomRight;
        } else {
            // Otherwise a GripSize-wide band inside the client rect sizes the control; bottom wins
            // over top and right over left. Example: client {0, 0, 100, 40} with GripSize 4 gives
            // inner {4, 4, 96, 36}, so (98, 38) is htBottomRight and (50, 2) is htTop.
            const Rect in = cr.inflated(-GripSize, -GripSize);
            const bool left = p.x() < in.left;
            const bool right = p.x() >= in.right;
            const bool top = p.y() < in.top;
            const bool bottom = p.y() >= in.bottom;
            if (bottom && right)
                answer = htBottomRight;
            else if (bottom && left)
                answer = htBottomLeft;
            else if (bottom)
                answer = htBottom;
            else if (top && right)
                answer = htTopRight;
            else if (top && left)
                answer = htTopLeft;
            else if (top)
                answer = htTop;
            else if (right)
                answer = htRight;
            else if (left)
                answer = htLeft;
        }
        if (answer != htNowhere) {
            if (RaiseWhenMoved)
                raise();
            return answer;
        }
    }
    // Points outside the sizing zones can still move the control, but with MoveOnlyOnFreeArea not
    // where a child widget lies.
    const Rect m = GetMoveRect();
    const bool inside = p.x() >= m.left && p.x() < m.right && p.y() >= m.top && p.y() < m.bottom;
    if (Movable && inside && (!MoveOnlyOnFreeArea || !childAt(p))) {
        if (RaiseWhenMoved)
            raise();
        return htCaption;
    }
    return htClient;
}

void TCTLCustomControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && parentWidget()) {
        const int h = HitTest(e->position().toPoint());
        if (h == htCaption) {
            moving_ = true;
            grabOffset_ = e->position().toPoint();
            return;
        }
        // Every code at or above htLeft is taken as a sizing edge, so the sizing codes must sort
        // at or above htLeft and htCaption below it.
        if (h >= htLeft) {
            sizing_ = true;
            sizeEdge_ = h;
            grabOffset_ = e->globalPosition().toPoint();
            grabGeometry_ = geometry();
            return;
        }
    }
    TCTLBaseControl::mousePressEvent(e);
}

void TCTLCustomControl::mouseMoveEvent(QMouseEvent* e)
{
    if (moving_) {
        // Keeps the grabbed point under the cursor. Example: grabbed at (10, 5), the cursor at
        // local (15, 5) of a control at (100, 100) maps to (115, 105), which moves the control to
        // (105, 100).
        move(mapToParent(e->position().toPoint()) - grabOffset_);
        return;
    }
    if (sizing_) {
        // The cursor's global offset from the press is added to the edges named by sizeEdge_ on
        // the geometry saved at the press. normalized() keeps the rect valid when an edge is
        // dragged past its opposite.
        const QPoint d = e->globalPosition().toPoint() - grabOffset_;
        QRect g = grabGeometry_;
        if (sizeEdge_ == htLeft || sizeEdge_ == htTopLeft || sizeEdge_ == htBottomLeft)
            g.setLeft(g.left() + d.x());
        if (sizeEdge_ == htRight || sizeEdge_ == htTopRight || sizeEdge_ == htBottomRight)
            g.setRight(g.right() + d.x());
        if (sizeEdge_ == htTop || sizeEdge_ == htTopLeft || sizeEdge_ == htTopRight)
            g.setTop(g.top() + d.y());
        if (sizeEdge_ == htBottom || sizeEdge_ == htBottomLeft || sizeEdge_ == htBottomRight)
            g.setBottom(g.bottom() + d.y());
        setGeometry(g.normalized());
        return;
    }
    TCTLBaseControl::mouseMoveEvent(e);
}

void TCTLCustomControl::mouseReleaseEvent(QMouseEvent* e)
{
    // Any release ends a move or resize; only a move fires OnMoved.
    if (moving_) {
        moving_ = false;
        DoMoved();
        return;
    }
    if (sizing_) {
        sizing_ = false;
        return;
    }
    TCTLBaseControl::mouseReleaseEvent(e);
}
