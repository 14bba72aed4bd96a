/*
 * Implements three layers of panel. TCTLCustomPanel tracks transparency, image indices and theme,
 * and paints its background by copying from the parent's background bitmap at the panel's mapped
 * position. TCTLCustomBevelPanel adds its own bevel, used unless the base supplies a face bevel,
 * and derives window border, hot and cold borders and a size grip from it. TCTLCustomParentPanel
 * caches a background_ image, either the image list's image tiled or a copy of the parent's
 * background, rebuilds it on resize, load and object changes, and offers it through
 * BackgroundBitmap in place of the parent's.
 */
#include "controls/ctl_panel.h"

#include "controls/ctl_application.h"
#include "controls/ctl_image_list.h"
#include "controls/ctl_wndproc.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QStyle>

using namespace platform::gdi;

// --- TCTLCustomPanel

TCTLCustomPanel::TCTLCustomPanel(QWidget* parent) : TCTLCustomControl(parent)
{
    SetColor(clBtnFace);
}

void TCTLCustomPanel::SetTransparent(bool v)
{
    // Unchanged values return early, so CM_CTL_TRANSPARENCYCHANGED is sent, synchronously, only on
    // a real change.
    if (Transparent() == v)
        return;
    SetTransparentField(v);
    QEvent e(CtlEventType(CM_CTL_TRANSPARENCYCHANGED));
    QCoreApplication::sendEvent(this, &e);
}

void TCTLCustomPanel::SetImageIndex(int v)
{
    // Negative and unchanged indices are ignored; ImageChanged runs only when an image list is
    // attached.
    if (v < 0 || v == ImageIndex())
        return;
    TCTLBaseControl::SetImageIndex(v);
    if (ImageList())
        ImageChanged();
}

void TCTLCustomPanel::SetListIndex(int v)
{
    if (v < 0 || v == ListIndex())
        return;
    TCTLBaseControl::SetListIndex(v);
    if (ImageList())
        ImageChanged();
}

void TCTLCustomPanel::SetCtlXP(bool v)
{
    if (CtlXP() == v)
        return;
    SetCtlXPField(v);
    ThemeChanged();
}

const QImage* TCTLCustomPanel::BackgroundBitmap() const
{
    return TCTLCustomControl::BackgroundBitmap();
}

QPoint TCTLCustomPanel::BackgroundOffset(QPoint p) const
{
    // Without a usable parent background the base offset applies. Otherwise, for example, a mapped
    // point (10, 5) and a border of 2 give (12, 7).
    if (!ParentBackgroundUsable(this))
        return TCTLCustomControl::BackgroundOffset(p);
    // The window's border lies between the outer and the client origin.
    const int border = WindowBorderWidth();
    return MapToParentBackground(this, p) + QPoint(border, border);
}

bool TCTLCustomPanel::PaintBackground(Canvas& c, const Rect& r, QPoint offset, int)
{
    // Returns false while loading or destroying or without a background bitmap. The source point
    // is the panel's origin in the parent background plus r and offset: origin x 40, r.left 5 and
    // offset 0 read from x 45.
    if (ComponentState() & (csLoading | csDestroying))
        return false;
    const QImage* bmp = BackgroundBitmap();
    if (!bmp)
        return false;
    const QPoint origin = MapToParentBackground(this, QPoint(0, 0));
    c.bitBlt(r.left, r.top, r.width(), r.height(), *bmp, origin.x() + r.left + offset.x(),
             origin.y() + r.top + offset.y());
    return true;
}

void TCTLCustomPanel::moveEvent(QMoveEvent* e)
{
    TCTLCustomControl::moveEvent(e);
    if (DrawsParentBackground())
        BackgroundChanged(this);
}

// --- TCTLCustomBevelPanel

TCTLCustomBevelPanel::TCTLCustomBevelPanel(QWidget* parent)
    : TCTLCustomPanel(parent), bevel_(new TCTLBevel(this))
{
    bevel_->SetWindowSupports(true);
    // Bevel changes go to ObjectChanged, which recreates the window when the sender is bevel_; the
    // destructor clears this callback so no change reaches the panel during teardown.
    bevel_->OnChange = [this](QObject* sender) { ObjectChanged(sender); };
}

TCTLCustomBevelPanel::~TCTLCustomBevelPanel()
{
    bevel_->OnChange = nullptr;
}

TCTLWindowBorder TCTLCustomBevelPanel::WindowBorder() const
{
    if (bevel_->Mode() != TCTLBevelMode::bmWindows || !bevel_->WindowSupports() || IsThemed())
        return TCTLWindowBorder::wbNone;
    return Ctl3D() ? TCTLWindowBorder::wbClientEdge : TCTLWindowBorder::wbSingle;
}

Rect TCTLCustomBevelPanel::AlignRectangle() const
{
    return FaceBevel()->InnerRect(ClientRect());
}

int TCTLCustomBevelPanel::BevelExtent() const
{
    return FaceBevel()->Extent();
}

Rect TCTLCustomBevelPanel::GetGripRect() const
{
    Rect r = AlignRectangle();
    // The grip is a square of the style's scroll-bar extent in the bottom-right corner: extent 16
    // with align rectangle right 200 and bottom 100 gives (184, 84) to (200, 100).
    const int arrow = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    r.left = r.right - arrow;
    r.top = r.bottom - arrow;
    return r;
}

TCTLBevel* TCTLCustomBevelPanel::FaceBevel() const
{
    // A face bevel from the base class takes precedence over bevel_.
    if (TCTLBevel* b = TCTLCustomPanel::FaceBevel())
        return b;
    return bevel_;
}

bool TCTLCustomBevelPanel::ShowDesignFrame() const
{
    return bevel_->Extent() == 0 && bevel_->Mode() != TCTLBevelMode::bmWindows;
}

void TCTLCustomBevelPanel::ThemeChanged()
{
    // Skipped while designing, hidden, loading or reading. Each graphic child control gets a
    // ThemeChange event before the window is recreated.
    if (IsDesigning() || !isVisible() || (ComponentState() & (csLoading | csReading)))
        return;
    for (QObject* o : children())
        if (auto* g = dynamic_cast<TCTLBaseGraphicControl*>(o)) {
            QEvent e(QEvent::ThemeChange);
            QCoreApplication::sendEvent(g, &e);
        }
    RecreateWnd();
}

void TCTLCustomBevelPanel::SetCtl3D(bool v)
{
    TCTLCustomPanel::SetCtl3D(v);
}

void TCTLCustomBevelPanel::ObjectChanged(QObject* changed)
{
    if (ComponentState() & (csLoading | csReading | csDestroying))
        return;
    if (changed == bevel_)
        RecreateWnd();
    else
        ControlChanged();
}

void TCTLCustomBevelPanel::UpdateContentsMargins()
{
    // Child controls are placed inside the frame.
    const Rect in = AlignRectangle();
    setContentsMargins(in.left, in.top, width() - in.right, height() - in.bottom);
}

void TCTLCustomBevelPanel::DoEnter()
{
    TCTLCustomPanel::DoEnter();
}

void TCTLCustomBevelPanel::MouseEntered()
{
    if (!Focused() && Flat() && !Entered())
        Invalidate(); // the hot border
    TCTLCustomPanel::MouseEntered();
}

void TCTLCustomBevelPanel::MouseExited()
{
    TCTLCustomPanel::MouseExited();
}

void TCTLCustomBevelPanel::DrawHotBorder(Canvas& c)
{
    if (bevel_->Mode() == TCTLBevelMode::bmWindows)
        TCTLCustomPanel::DrawHotBorder(c);
    else
        FaceBevel()->Paint(c, ClientRect(), true);
}

void TCTLCustomBevelPanel::DrawColdBorder(Canvas& c)
{
    // A base face bevel is always painted. Otherwise the cold border applies only to an unfocused,
    // flat panel that is not hot.
    if (TCTLCustomPanel::FaceBevel()) {
        FaceBevel()->Paint(c, ClientRect(), true);
        return;
    }
    if (Focused() || !Flat() || Hot())
        return;
    if (bevel_->Mode() == TCTLBevelMode::bmWindows) {
        TCTLCustomPanel::DrawColdBorder(c);
        return;
    }
    // The bevel's bands are painted over with the background.
    const int e = bevel_->Extent();
    const int f = bevel_->FarExtent();
    const int w = width();
    const int h = height();
    const ColorRef bg = FaceColor();
    for (const Rect& band :
         {Rect{0, 0, w, e}, Rect{0, e, e, h}, Rect{e, h - f - 1, w, h}, Rect{w - f, e, w, h - f}})
        c.fillRect(band, bg);
}

void TCTLCustomBevelPanel::Paint(Canvas& c)
{
    if (IsLoading())
        return;
    TCTLCustomPanel::Paint(c); // window border, background, flat border or design frame
    // In design mode with a design frame and no size grip, the base Paint's frame is all that is
    // drawn; flat, unfocused panels outside design mode without a base face bevel leave the bevel
    // to the hot and cold borders.
    if (IsDesigning() && ShowDesignFrame() && !SizeGrip)
        return;
    if (Focused() || !Flat() || IsDesigning() || TCTLCustomPanel::FaceBevel())
        FaceBevel()->Paint(c, ClientRect(), Transparent());
    if (SizeGrip) {
        // Three diagonal ridges in the grip's corner.
        const Rect g = GetGripRect();
        for (int i = 0; i < 3; ++i) {
            // d runs 3, 7, 11; each ridge is a highlight line with a shadow line shifted one
            // pixel.
            const int d = 4 * i + 3;
            c.setPen(clBtnHighlight);
            c.moveTo(g.right - d - 1, g.bottom - 1);
            c.lineTo(g.right, g.bottom - d - 2);
            c.setPen(clBtnShadow);
            c.moveTo(g.right - d, g.bottom - 1);
            c.lineTo(g.right, g.bottom - d - 1);
        }
    }
}

// --- TCTLCustomParentPanel

TCTLCustomParentPanel::TCTLCustomParentPanel(QWidget* parent) : TCTLCustomBevelPanel(parent) {}

bool TCTLCustomParentPanel::ImageInUse() const
{
    auto* list = ImageList();
    return list && list->IsValidIndex(ListIndex(), ImageIndex());
}

void TCTLCustomParentPanel::RebuildBackground(bool force)
{
    const bool faceTransparent = FaceTransparent();
    // A cache is needed for a valid image behind an opaque face, or for a transparent face with
    // ownBackground_ while bitmap effects are available; otherwise the cache is dropped and
    // InvalidateOnChange is turned on.
    const bool needed = (ImageInUse() && !faceTransparent) ||
                        (faceTransparent && TCTLBitmapEffectObject::EffectsAvailable() && ownBackground_);
    if (!needed) {
        background_ = QImage();
        SetInvalidateOnChange(true);
        return;
    }
    const Rect cr = ClientRect();
    // Unforced rebuilds keep a cache whose bounds contain both client corners, so shrinking the
    // panel keeps the existing image.
    if (!force && !background_.isNull()) {
        const QRect b(0, 0, background_.width(), background_.height());
        if (b.contains(cr.left, cr.top) && b.contains(cr.right, cr.bottom))
            return;
    }
    background_ = makeBitmap(std::max(1, width()), std::max(1, height()));
    background_.fill(toQColor(FaceColor()));
    Canvas c(background_);
    // This branch discards the filled image and copies the parent background, one pixel larger
    // each way, from the panel's mapped origin; without a parent bitmap the cache stays null.
    if (faceTransparent && ownBackground_) {
        background_ = QImage();
        if (const QImage* parentBg = TCTLCustomBevelPanel::BackgroundBitmap()) {
            QImage tmp = makeBitmap(width() + 1, height() + 1);
            Canvas tc(tmp);
            const QPoint o = MapToParentBackground(this, QPoint(0, 0));
            tc.bitBlt(0, 0, tmp.width(), tmp.height(), *parentBg, o.x(), o.y());
            background_ = tmp.copy();
        }
        return;
    }
    // Tiled; the palette is realised unless option bit 0 asks otherwise on a
    // palette screen.
    const TCTLApplication* app = TCTLApplication::Instance();
    // Bit 0 of the application options, on a screen of 8 bits or fewer, drops dpPalette from the
    // tile flags.
    const bool plain = app && (app->Options() & 1) && ctl_sysinfo::ColorDepth() <= 8;
    const unsigned flags = plain ? dpTile : dpPalette | dpTile;
    ImageList()->DrawStretched(c, {0, 0, background_.width(), background_.height()}, flags, 0, clNone,
                               ListIndex(), ImageIndex());
}

bool TCTLCustomParentPanel::ShowDesignFrame() const
{
    return TCTLCustomBevelPanel::ShowDesignFrame() && !ImageInUse();
}

void TCTLCustomParentPanel::ImageChanged()
{
    // The cache is rebuilt through ObjectChanged before BackgroundChanged reports the new
    // background.
    ObjectChanged(nullptr);
    BackgroundChanged(this);
}

void TCTLCustomParentPanel::ObjectChanged(QObject* changed)
{
    if (ComponentState() & (csLoading | csReading | csDestroying))
        return;
    // Every accepted change forces a rebuild and a repaint; a bevel change also sends
    // CM_CTL_BEVELCHANGED and recreates the window.
    RebuildBackground(true);
    if (changed == Bevel()) {
        QEvent e(CtlEventType(CM_CTL_BEVELCHANGED));
        QCoreApplication::sendEvent(this, &e);
        RecreateWnd();
    }
    Invalidate();
}

bool TCTLCustomParentPanel::DrawsParentBackground() const
{
    return !background_.isNull() || UsesParentBackground();
}

void TCTLCustomParentPanel::EraseBackground(Canvas& c)
{
    const Rect r = ClientRect();
    if (!background_.isNull()) {
        c.bitBlt(r.left, r.top, r.width(), r.height(), background_, r.left, r.top);
        return;
    }
    TCTLCustomBevelPanel::EraseBackground(c);
}

const QImage* TCTLCustomParentPanel::BackgroundBitmap() const
{
    if (!background_.isNull())
        return &background_;
    return TCTLCustomBevelPanel::BackgroundBitmap();
}

bool TCTLCustomParentPanel::UsesParentBackground() const
{
    if (!FaceTransparent())
        return !background_.isNull();
    return TCTLCustomBevelPanel::UsesParentBackground();
}

QPoint TCTLCustomParentPanel::BackgroundOffset(QPoint p) const
{
    if (!background_.isNull())
        return p;
    return TCTLCustomBevelPanel::BackgroundOffset(p);
}

bool TCTLCustomParentPanel::PaintBackground(Canvas& c, const Rect& r, QPoint offset, int unused)
{
    if (IsLoading())
        return false;
    if (background_.isNull())
        return TCTLCustomBevelPanel::PaintBackground(c, r, offset, unused);
    // A full-client repaint on a clipped canvas reads from the clip rectangle's top-left;
    // otherwise r shifted by offset is read.
    const QPoint src = r == ClientRect() && c.clipRect() ? QPoint(c.clipRect()->left, c.clipRect()->top)
                                                         : QPoint(r.left, r.top) + offset;
    c.bitBlt(r.left, r.top, r.width(), r.height(), background_, src.x(), src.y());
    return true;
}

void TCTLCustomParentPanel::BackgroundChanged(QObject* sender)
{
    if (ownBackground_)
        RebuildBackground(true);
    TCTLCustomBevelPanel::BackgroundChanged(sender);
}

void TCTLCustomParentPanel::Loaded()
{
    TCTLCustomBevelPanel::Loaded();
    // ObjectChanged ignored changes during loading, so the cache is built once loading completes.
    RebuildBackground(true);
}

void TCTLCustomParentPanel::Paint(Canvas& c)
{
    if (IsLoading())
        return;
    // The bevel panel's own face is left out: the face bevel is drawn below.
    TCTLCustomControl::Paint(c); // NOLINT(bugprone-parent-virtual-call)
    if (!ShowDesignFrame())
        FaceBevel()->Paint(c, ClientRect(), true);
}

void TCTLCustomParentPanel::resizeEvent(QResizeEvent* e)
{
    // Resizing asks for an unforced rebuild, then the margins follow the new align rectangle.
    if (!IsLoading())
        RebuildBackground(false);
    TCTLCustomBevelPanel::resizeEvent(e);
    UpdateContentsMargins();
}

void TCTLCustomParentPanel::ImageListDestroyed(QObject* list)
{
    if (list == ImageList())
        SetInvalidateOnChange(true);
    TCTLCustomBevelPanel::ImageListDestroyed(list);
}
