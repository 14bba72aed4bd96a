// The skinned form moved and sized by hand, where the window system does
// not do it: by the mouse on the frame or a grip, and by the keys after
// "Déplacer" or "Taille", within the window's sizes and its MDI area.

#include "skin/skin_set.h"
#include "skin/skinned_form.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>

namespace skin
{

QSize TSkinnedForm::leastSizeByHand() const
{
    // The window's own minimum (for an MDI child, the one it had before the
    // skinner held it), its frame, and room in the caption.
    const QSize own = leastHeld_ ? ownMinimum_ : window_->minimumSize();
    const QSize frame(borders_.left + borders_.right, borders_.top + borders_.bottom + menuHeight_);
    QSize least = own.expandedTo(frame + QSize(1, 1)).expandedTo(QSize(captionRoom(), 0));
    // An MDI child: its frame around the least its contents take (the hint
    // of the frameless sub-window), and no smaller than the area lets its
    // own children be.
    if (mdiRole_ == mdChild && frameless_ && !mdiIconic_)
        least = least.expandedTo(window_->minimumSizeHint() + frame).expandedTo(mdiLeast_);
    return least;
}

int TSkinnedForm::captionRoom() const
{
    if (!data_ || data_->NoSkin())
        return 0;
    // The text's start, the title's first letter with the ellipsis that
    // ends it, and the right-hand buttons or the skin's clip for them.
    const TSkinItemTitle& t = data_->model().Title;
    const QString title = captionText();
    const int text = title.isEmpty()
                         ? 0
                         : QFontMetrics(data_->CaptionFont())
                                   .horizontalAdvance(QStringLiteral("  ") + title.left(1) + QChar(0x2026)) +
                               2;
    return std::max(0, t.LeftWidth) + t.TXTBackleft + text + t.TXTBackRight +
           std::max(t.RightWidth, rightButtonsWidth());
}

void TSkinnedForm::holdLeastSize()
{
    QWidget* w = window_;
    if (!w || mdiRole_ != mdChild || !frameless_)
        return;
    // Minimized, the child has the area's minimum and the program's own
    // (released before it was minimized): nothing is held.
    if (w->isMinimized() || mdiIconic_)
        return;
    // Whatever sizes the child (the area, a grip, the program) stops at the
    // usable size while it is normal; out of it, the window's own minimum.
    // A minimum other than the one held last is the program's own, unless
    // it is the one the area gave the child minimized and left on it (it
    // does from maximized to minimized at once).
    const bool areas = !leastHeld_ && iconicMinimum_.isValid() && w->minimumSize() == iconicMinimum_;
    if ((!leastHeld_ || w->minimumSize() != heldMinimum_) && !areas)
        ownMinimum_ = w->minimumSize();
    iconicMinimum_ = QSize();
    leastHeld_ = true;
    const bool normal = mdiFramed_ && showState_ == ssNormal && !w->isMaximized() &&
                        (state_ == fsSkinned || state_ == fsChangingSkin);
    heldMinimum_ = normal ? leastSizeByHand().boundedTo(w->maximumSize()) : ownMinimum_;
    if (w->minimumSize() != heldMinimum_)
        w->setMinimumSize(heldMinimum_);
}

void TSkinnedForm::releaseLeastSize()
{
    if (!leastHeld_)
        return;
    leastHeld_ = false;
    // A minimum other than the one held is the program's own, and stays.
    if (window_ && window_->minimumSize() == heldMinimum_)
        window_->setMinimumSize(ownMinimum_);
}

void TSkinnedForm::frameTheHint()
{
    // The area sizes a child from its hint (cascading it, or adding it):
    // frameless, that is its contents' alone, and the frame goes around it.
    QWidget* w = window_;
    if (!w || mdiRole_ != mdChild || !mdiFramed_ || mdiIconic_ || state_ != fsSkinned ||
        showState_ != ssNormal || sizingByHand() || keyTrack_ != ktNone)
        return;
    const QSize hint = w->sizeHint();
    if (w->size() != hint.expandedTo(w->minimumSize()).boundedTo(w->maximumSize()))
        return;
    const QSize framed =
        (hint + QSize(borders_.left + borders_.right, borders_.top + borders_.bottom + menuHeight_))
            .expandedTo(w->minimumSize())
            .boundedTo(w->maximumSize());
    if (framed != w->size())
        w->resize(framed);
}

QRect TSkinnedForm::sizedByHand(const QRect& from, Qt::Edges edges, QPoint delta) const
{
    const QSize least = leastSizeByHand();
    const QSize most = window_->maximumSize();
    // An MDI child stays within its area (or where it already reaches).
    constexpr int kFar = 1 << 24;
    QRect room(-kFar, -kFar, 2 * kFar, 2 * kFar);
    if (mdiRole_ == mdChild && window_->parentWidget())
        room = window_->parentWidget()->rect().united(from);
    // Along one axis, the dragged end between the room and the size
    // bounds; the least size comes first.
    const auto axis = [](int start, int end, int d, bool near, bool far, int roomStart, int roomEnd,
                         int least, int most) {
        if (near)
            start = std::min(std::max({start + d, roomStart, end - most}), end - least);
        if (far)
            end = std::max(std::min({end + d, roomEnd, start + most}), start + least);
        return std::pair(start, end);
    };
    const auto [left, right] =
        axis(from.left(), from.right() + 1, delta.x(), edges & Qt::LeftEdge, edges & Qt::RightEdge,
             room.left(), room.right() + 1, least.width(), most.width());
    const auto [top, bottom] =
        axis(from.top(), from.bottom() + 1, delta.y(), edges & Qt::TopEdge, edges & Qt::BottomEdge,
             room.top(), room.bottom() + 1, least.height(), most.height());
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QPoint TSkinnedForm::movedByHand(QPoint to, QPoint held) const
{
    // The window system keeps the mouse within the area while it moves a
    // child there, and with it the point of the child it holds.
    const QWidget* area = mdiRole_ == mdChild && window_ ? window_->parentWidget() : nullptr;
    if (!area)
        return to;
    const QRect room = area->rect();
    const QPoint at = to + held;
    return to + QPoint(std::clamp(at.x(), room.left(), room.right()) - at.x(),
                       std::clamp(at.y(), room.top(), room.bottom()) - at.y());
}

void TSkinnedForm::BeginSizeByHand(Qt::Edges edges, QPoint global)
{
    if (!window_)
        return;
    resizeEdges_ = edges;
    resizeStart_ = global;
    resizeGeometry_ = window_->geometry();
}

void TSkinnedForm::resizeByHand(QPoint global)
{
    QWidget* w = window_;
    if (!w || !resizeEdges_)
        return;
    const QRect g = sizedByHand(resizeGeometry_, resizeEdges_, global - resizeStart_);
    if (g != w->geometry())
        w->setGeometry(g);
}

void TSkinnedForm::BeginKeyTracking(int kind)
{
    if (!window_ || keyTrack_ != ktNone)
        return;
    keyTrack_ = kind;
    keyFrom_ = window_->geometry();
    keyEdges_ = {};
    keyDelta_ = QPoint();
    // Every key and click of the program comes here until it ends.
    qApp->installEventFilter(this);
    setFrameCursor(Qt::SizeAllCursor);
}

void TSkinnedForm::EndKeyTracking(bool keep)
{
    if (keyTrack_ == ktNone)
        return;
    keyTrack_ = ktNone;
    qApp->removeEventFilter(this);
    if (!window_)
        return;
    if (!keep && window_->geometry() != keyFrom_)
        window_->setGeometry(keyFrom_);
    if (window_)
        setFrameCursor(Qt::ArrowCursor);
}

void TSkinnedForm::keyTrackStep(int key)
{
    constexpr int kStep = 8;
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    const int sign = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1;
    const QPoint step = across ? QPoint(sign * kStep, 0) : QPoint(0, sign * kStep);
    if (keyTrack_ == ktMove) {
        // Held by the caption's middle.
        const QPoint held(keyFrom_.width() / 2, borders_.top / 2);
        const QPoint to = movedByHand(keyFrom_.topLeft() + keyDelta_ + step, held);
        keyDelta_ = to - keyFrom_.topLeft();
        window_->move(to);
        return;
    }
    // The first arrow along an axis picks the edge that follows the next.
    const Qt::Edges axis = across ? Qt::LeftEdge | Qt::RightEdge : Qt::TopEdge | Qt::BottomEdge;
    if (!(keyEdges_ & axis)) {
        keyEdges_ |=
            across ? (sign < 0 ? Qt::LeftEdge : Qt::RightEdge) : (sign < 0 ? Qt::TopEdge : Qt::BottomEdge);
        return;
    }
    const QRect g = sizedByHand(keyFrom_, keyEdges_, keyDelta_ + step);
    // Held back by the bounds as the mouse would be.
    keyDelta_ = QPoint(keyEdges_ & Qt::LeftEdge ? g.left() - keyFrom_.left() : g.right() - keyFrom_.right(),
                       keyEdges_ & Qt::TopEdge ? g.top() - keyFrom_.top() : g.bottom() - keyFrom_.bottom());
    if (g != window_->geometry())
        window_->setGeometry(g);
}

bool TSkinnedForm::keyTrackEvent(QObject* watched, QEvent* event)
{
    if (!window_) {
        EndKeyTracking(true);
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The key comes as a key press, to here.
        event->accept();
        return true;
    case QEvent::KeyRelease:
        return true;
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EndKeyTracking(true);
            break;
        case Qt::Key_Escape:
            EndKeyTracking(false);
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            keyTrackStep(static_cast<QKeyEvent*>(event)->key());
            break;
        default:
            break;
        }
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click ends it where it is.
        EndKeyTracking(true);
        return true;
    case QEvent::Hide:
        if (watched == window_)
            EndKeyTracking(true);
        return false;
    case QEvent::ApplicationStateChange:
        // Another program taken to: it ends where it is.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            EndKeyTracking(true);
        return false;
    default:
        return false;
    }
}

} // namespace skin
