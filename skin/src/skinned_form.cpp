#include "skin/skinned_form.h"

#include "skin/skin_control.h"
#include "skin/skin_draw.h"
#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skin_widgets.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWhatsThis>
#include <QWindow>

#include <algorithm>

namespace skin
{

namespace gdi = platform::gdi;

namespace
{

constexpr int kTimerMs = 250;
constexpr int kHintPauseMs = 500;
constexpr int kHintHidePauseMs = 2500;
constexpr int kSmallIcon = 16;

QMenuBar* menuBarOf(QWidget* w)
{
    if (auto* main = qobject_cast<QMainWindow*>(w))
        return qobject_cast<QMenuBar*>(main->menuWidget());
    return w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
}

Qt::Edges edgesOf(int hit)
{
    switch (hit) {
    case HTLEFT:
        return Qt::LeftEdge;
    case HTRIGHT:
        return Qt::RightEdge;
    case HTTOP:
        return Qt::TopEdge;
    case HTBOTTOM:
        return Qt::BottomEdge;
    case HTTOPLEFT:
        return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT:
        return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

Qt::CursorShape cursorOf(int hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM:
        return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

int askButtonVisible(int visibility, int action, void* context)
{
    return static_cast<int>(
        SendSkinMessage(static_cast<QWidget*>(context), SKINMSG_BUTTONVISIBLE, visibility, action));
}

} // namespace

// --- frame objects -------------------------------------------------------

void TNCObject::MouseDown()
{
    if (form_->hotObject() && form_->hotObject() != this)
        form_->hotObject()->MouseLeave();
    if (!enabled)
        return;
    form_->setHotObject(this);
    state = 2;
    Paint();
}

void TNCObject::MouseUp()
{
    if (!enabled)
        return;
    state = 3;
    Paint();
}

void TNCObject::MouseEnter()
{
    if (form_->hotObject() && form_->hotObject() != this)
        form_->hotObject()->MouseLeave();
    if (!enabled || form_->hotObject() == this)
        return;
    form_->setHotObject(this);
    state = 3;
    Paint();
}

void TNCObject::MouseLeave()
{
    if (!enabled)
        return;
    form_->setHotObject(nullptr);
    state = 1;
    Paint();
    if (form_->data())
        form_->data()->HideButtonHint();
}

void TNCObject::Paint()
{
    form_->updateFrame(rect);
}

bool TWinSysButton::isIcon() const
{
    return element->Action == caSysMenu || element->Action == caIcon;
}

// --- the form skinner ------------------------------------------------------

TSkinnedForm::TSkinnedForm(QWidget* window, TSkinSet* data) : window_(window), data_(data)
{
    if (TSkinManager* manager = SkinManager())
        manager->setState(smRunning);
    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, &TSkinnedForm::onTimer);
    frameSkinning_ = data_->hasControl(xcMainMenu);
    readStyle();
    if (data_->OnBeforeSkinForm)
        data_->OnBeforeSkinForm(data_, window, TSkinManager::SkinClassName(window));
    savedPalette_ = window->palette();
    paletteSaved_ = true;
    QPalette pal = savedPalette_;
    pal.setColor(QPalette::Window, data_->FaceColor());
    window->setPalette(pal);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this] { state_ = fsDead; });
    if (frameSkinning_) {
        if (QMenuBar* bar = menuBarOf(window); bar && !qobject_cast<QMdiSubWindow*>(window)) {
            realMenu_ = bar;
            menuHeight_ = std::max(bar->sizeHint().height(), QFontMetrics(bar->font()).height() + 7);
            menu_ = std::make_unique<TSkinnedMenu>(this, bar);
            menu_->BuildItems();
        }
        ReadSkinMetrics();
    } else {
        state_ = fsSkinned;
    }
}

TSkinnedForm::~TSkinnedForm()
{
    timer_.stop();
    if (state_ != fsDead && window_ && state_ != fsClosing && (frameless_ || paletteSaved_))
        Unskin();
    for (TSkinControl* c : controls_)
        c->Form = nullptr;
    delete sysMenu_.data();
}

void TSkinnedForm::readStyle()
{
    QWidget* w = window_;
    const Qt::WindowFlags f = w->windowFlags();
    const Qt::WindowType type = w->windowType();
    const bool custom = f.testFlag(Qt::CustomizeWindowHint);
    TWindowStyle style;
    style.caption = !f.testFlag(Qt::FramelessWindowHint) && type != Qt::Popup && type != Qt::ToolTip &&
                    type != Qt::SplashScreen && (!custom || f.testFlag(Qt::WindowTitleHint));
    style.sizeable = w->minimumSize() != w->maximumSize() && !f.testFlag(Qt::MSWindowsFixedSizeDialogHint);
    dialogClass_ = qobject_cast<QMessageBox*>(w) != nullptr;
    style.dialogClass = dialogClass_;
    style.dialogFrame = qobject_cast<QDialog*>(w) != nullptr && !style.sizeable;
    borderKind_ = BorderKindOf(style);
    captionFlags_ = 0;
    const bool dialog = type == Qt::Dialog || type == Qt::Sheet;
    if (!custom) {
        captionFlags_ = cfSysMenu | (dialog ? 0u : unsigned(cfMaximize | cfMinimize));
    } else {
        if (f.testFlag(Qt::WindowSystemMenuHint) || f.testFlag(Qt::WindowCloseButtonHint))
            captionFlags_ |= cfSysMenu;
        if (f.testFlag(Qt::WindowMaximizeButtonHint))
            captionFlags_ |= cfMaximize;
        if (f.testFlag(Qt::WindowMinimizeButtonHint))
            captionFlags_ |= cfMinimize;
        if (f.testFlag(Qt::WindowContextHelpButtonHint))
            captionFlags_ |= cfHelp;
    }
    if (!style.sizeable)
        captionFlags_ &= ~unsigned(cfMaximize);
    popup_ = IsPopupWindow(w);
    rightToLeft_ = w->layoutDirection() == Qt::RightToLeft;
    refreshShowState();
}

void TSkinnedForm::refreshShowState()
{
    if (!window_)
        return;
    const Qt::WindowStates s = window_->windowState();
    showState_ = s.testFlag(Qt::WindowMinimized)                                         ? ssMinimized
                 : (s.testFlag(Qt::WindowMaximized) || s.testFlag(Qt::WindowFullScreen)) ? ssMaximized
                                                                                         : ssNormal;
}

void TSkinnedForm::ReadSkinMetrics()
{
    if (data_->NoSkin())
        return;
    const TSkinModel& m = data_->model();
    borders_ = ReadBorderSizes(m, borderKind_);
    if (borderKind_ == bkNone)
        menuHeight_ = 0;
    hot_ = nullptr;
    buttons_.clear();
    for (const auto& e : m.CaptionButtons) {
        auto b = std::make_unique<TWinSysButton>(this, e.get());
        b->enabled = true;
        b->bitmap = e->Bitmap;
        b->frames = std::max(1, e->Frame);
        if (e->Action == caSysMenu || e->Action == caIcon) {
            buildIcon();
            if (b->bitmap.isNull()) {
                b->bitmap = icon_;
                b->frames = 1;
            }
        }
        buttons_.push_back(std::move(b));
    }
}

void TSkinnedForm::buildIcon()
{
    icon_ = gdi::makeBitmap(kSmallIcon, kSmallIcon);
    icon_.fill(gdi::toQColor(kSkinTransparent));
    QIcon icon = window_ ? window_->windowIcon() : QIcon();
    if (icon.isNull())
        icon = QApplication::windowIcon();
    if (icon.isNull())
        return;
    QPainter p(&icon_);
    p.drawPixmap(0, 0, icon.pixmap(kSmallIcon, kSmallIcon));
    for (auto& b : buttons_)
        if (b->isIcon() && b->element->Bitmap.isNull())
            b->bitmap = icon_;
}

void TSkinnedForm::Start()
{
    if (!window_ || state_ == fsDead)
        return;
    buildIcon();
    if (state_ == fsNew) {
        if (borderKind_ != bkNone && !window_->windowFlags().testFlag(Qt::FramelessWindowHint) &&
            showState_ != ssMinimized) {
            state_ = fsLayingOut;
            resizeForSkin();
            if (showState_ == ssNormal)
                SetFrameRegion();
            else
                FrameChanged();
        }
    }
    SkinChildControls(window_, this, data_);
    SendSkinMessage(window_, SKINMSG_NOTIFY, 0, kSkinQueryAnswer);
    if (data_->OnAfterSkinForm)
        data_->OnAfterSkinForm(data_, window_, TSkinManager::SkinClassName(window_));
    state_ = fsSkinned;
    timer_.start();
    window_->update();
}

void TSkinnedForm::resizeForSkin()
{
    QWidget* w = window_;
    const QSize client = w->size();
    const QPoint pos = w->frameGeometry().topLeft();
    const bool visible = w->isVisible();
    const Qt::WindowStates states = w->windowState();
    savedFlags_ = w->windowFlags();
    savedMargins_ = w->contentsMargins();
    savedTracking_ = w->hasMouseTracking();
    w->setWindowFlag(Qt::FramelessWindowHint, true);
    frameless_ = true;
    if (realMenu_) {
        realMenu_->hide();
    }
    const QMargins frame(borders_.left, borders_.top + menuHeight_, borders_.right, borders_.bottom);
    w->setContentsMargins(savedMargins_ + frame);
    w->setMouseTracking(true);
    int width = client.width() + borders_.left + borders_.right;
    const int height = client.height() + borders_.top + borders_.bottom + menuHeight_;
    if (dialogClass_) {
        const QFontMetrics fm(data_->CaptionFont());
        const TSkinItemTitle& t = data_->model().Title;
        const int text = fm.horizontalAdvance(QStringLiteral("  ") + w->windowTitle() + QStringLiteral(" ")) +
                         t.TXTBackleft + t.TXTBackRight;
        if (text > width) {
            const int grow = text - width;
            width = text;
            if (!w->layout())
                for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                    if (!child->isWindow())
                        child->move(child->pos() + QPoint(grow / 2, 0));
        }
    }
    w->resize(width, height);
    w->move(pos);
    if (visible) {
        w->setWindowState(states);
        w->show();
    }
}

void TSkinnedForm::FrameChanged()
{
    if (window_)
        window_->update();
}

void TSkinnedForm::SetFrameRegion()
{
    if (!window_ || state_ == fsDead || !frameSkinning_)
        return;
    const QSize size = window_->size();
    if (size == regionSize_ && state_ != fsChangingSkin)
        return;
    regionSize_ = size;
    const TSkinModel& m = data_->model();
    if (m.Left.Trans == 0 && m.Right.Trans == 0 && m.Top.Trans == 0) {
        // The whole window: no shape needed.
        window_->clearMask();
        regionSet_ = false;
        return;
    }
    const int w = size.width();
    const int h = size.height();
    const TFrameBorders& b = borders_;
    QRegion region(b.left, b.top, w - b.left - b.right, h - b.top - b.bottom);
    if (borderKind_ != bkNone) {
        const auto part = [&](const TSkinItemBorder& e, const Rect& r, bool shaped, bool vertical) {
            if (r.isEmpty())
                return;
            if (!shaped) {
                region += r.toQRect();
                return;
            }
            const QImage img =
                ComposeSkinElement(r, e.Bitmap, e.margins(), frameIndex(e), e.Frame, e.Tile == 0, vertical);
            region += RegionFromBitmap(img, r.left, r.top, kSkinTransparent, 1, 1, 1);
        };
        part(m.Left, {0, 0, b.left, h}, m.Left.Trans == 1 && h >= 2, false);
        part(m.Right, {w - b.right, 0, w, h}, m.Right.Trans == 1 && h >= 2, false);
        part(m.Bottom, {b.left, h - b.bottom, w - b.right, h}, m.Bottom.Trans == 1 && b.bottom >= 2, true);
        part(m.Top, {b.left, 0, w - b.right, b.top}, m.Top.Trans == 1 && b.top >= 2, true);
    }
    window_->setMask(region);
    regionSet_ = true;
}

int TSkinnedForm::frameIndex(const TSkinItemObject& e) const
{
    return ClampFrame(active_ || e.Frame <= 1 ? 1 : 2, e.Frame);
}

TCaptionState TSkinnedForm::captionState() const
{
    TCaptionState s;
    s.flags = captionFlags_;
    s.borderKind = borderKind_;
    s.maximized = showState_ == ssMaximized;
    s.active = active_;
    s.dialogClass = dialogClass_;
    s.hasMenuBar = menu_ != nullptr;
    if (auto* area = window_ ? window_->findChild<QMdiArea*>() : nullptr)
        s.mdiChildMaximized = area->activeSubWindow() && area->activeSubWindow()->isMaximized();
    return s;
}

int TSkinnedForm::rightButtonsWidth() const
{
    int width = 0;
    for (const auto& b : buttons_)
        if (b->visible && b->element->Align == 1 && !b->bitmap.isNull())
            width = std::max(width, b->element->Xcoord);
    return width;
}

void TSkinnedForm::layoutButtons(int w)
{
    const TCaptionState s = captionState();
    const int menuBarLeft = data_->model().MenuBar ? data_->model().MenuBar->LeftWidth : 0;
    for (auto& b : buttons_) {
        b->visible = CaptionButtonVisible(*b->element, s, askButtonVisible, window_.data());
        b->enabled = CaptionButtonEnabled(*b->element, s);
        const QSize size(b->bitmap.width() / b->frames, b->bitmap.height());
        b->rect = CaptionButtonRect(*b->element, size, w, textRect_, borders_, menuHeight_, menuBarLeft);
    }
}

void TSkinnedForm::paintCaption(Canvas& c, int w)
{
    const TSkinModel& m = data_->model();
    const int top = borders_.top;
    if (showState_ != ssMinimized)
        c.fillRect({0, 0, w, top}, gdi::fromQColor(data_->FaceColor()));
    if (!m.Top.Bitmap.isNull()) {
        const Rect dst{borders_.left, 0, w - borders_.right, top};
        const QImage img = ComposeSkinElement(dst, m.Top.Bitmap, m.Top.margins(), frameIndex(m.Top),
                                              m.Top.Frame, m.Top.Tile == 0, true);
        if (!img.isNull())
            c.painter().drawImage(dst.left, dst.top, img);
    }
    // Visibility first: the text stops before the right-hand buttons.
    layoutButtons(w);
    const TSkinItemTitle& t = m.Title;
    const QString text = QStringLiteral("  ") + window_->windowTitle() + QStringLiteral(" ");
    c.setFont(data_->CaptionFont());
    Rect measured{0, 0, 0, 0};
    c.drawText(text, measured, gdi::DT_CALCRECT | gdi::DT_NOPREFIX | gdi::DT_NOCLIP);
    TCaptionTextInput in;
    in.captionWidth = w;
    in.captionHeight = top;
    in.text = QSize(measured.width(), measured.height());
    in.rightButtons = rightButtonsWidth();
    in.rightToLeft = rightToLeft_;
    in.popup = popup_;
    in.dialogFrame = borderKind_ == bkDialog;
    textRect_ = CaptionTextRect(t, in);
    layoutButtons(w); // buttons placed beside the text follow it
    if (!t.Bitmap.isNull())
        DrawSkinBar(c, textRect_, t.Bitmap, {t.TXTBackleft, 0, t.TXTBackRight, 0}, active_ ? 1 : 2, 2, true,
                    true);
    c.setTextColor(m.Colors[active_ ? scTitleTextActive : scTitleTextNoActive]);
    const Rect inner{textRect_.left + t.TXTBackleft, textRect_.top, textRect_.right - t.TXTBackRight,
                     textRect_.bottom};
    if (inner.width() > 0) {
        const QString shown = QFontMetrics(c.effectiveFont()).elidedText(text, Qt::ElideRight, inner.width());
        Rect r = inner;
        unsigned format = gdi::DT_NOPREFIX | gdi::DT_SINGLELINE;
        if (rightToLeft_)
            format |= gdi::DT_RIGHT;
        c.drawText(shown, r, format);
    }
    for (const auto& b : buttons_) {
        if (!b->visible || b->bitmap.isNull() || b->element->Visibility == 100)
            continue;
        if (b->isIcon()) {
            DrawTransparent(c, b->rect, b->bitmap, kSkinTransparent);
            continue;
        }
        int frame = b->frames < 4 || (active_ && b->enabled) ? 1 : 4;
        if (b->enabled && b->state != 1 && hot_ == b.get())
            frame = b->state;
        if (!b->enabled)
            frame = b->frames > 3 ? 4 : 1;
        DrawSkinFrame(c, b->rect, b->bitmap, ClampFrame(frame, b->frames), b->frames, true);
    }
}

void TSkinnedForm::composeFrame(QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    const TSkinModel& m = data_->model();
    Canvas c(image);
    if (showState_ == ssMinimized) {
        c.fillRect({0, 0, w, h}, gdi::fromQColor(data_->FaceColor()));
        paintCaption(c, w);
        return;
    }
    const auto border = [&](const TSkinItemBorder& e, const Rect& r, bool vertical) {
        if (r.isEmpty() || e.Bitmap.isNull())
            return;
        const QImage img =
            ComposeSkinElement(r, e.Bitmap, e.margins(), frameIndex(e), e.Frame, e.Tile == 0, vertical);
        if (!img.isNull())
            c.painter().drawImage(r.left, r.top, img);
    };
    border(m.Left, {0, 0, borders_.left, h}, false);
    border(m.Right, {w - borders_.right, 0, w, h}, false);
    border(m.Bottom, {borders_.left, h - borders_.bottom, w - borders_.right, h}, true);
    paintCaption(c, w);
    const Rect bar{borders_.left, borders_.top, w - borders_.right, borders_.top + menuHeight_};
    if (menu_)
        menu_->Paint(c, bar);
    else if (menuHeight_ > 0)
        c.fillRect(bar, gdi::fromQColor(data_->FaceColor()));
}

void TSkinnedForm::PaintFrame(QPaintDevice* dc)
{
    if ((state_ != fsSkinned && state_ != fsChangingSkin) || borderKind_ == bkNone || !window_)
        return;
    if (!dc) {
        window_->update();
        return;
    }
    try {
        QImage image = gdi::makeBitmap(window_->width(), window_->height());
        composeFrame(image);
        QPainter p(dc);
        QRegion frame(0, 0, image.width(), image.height());
        frame -= ClientRectFor({0, 0, image.width(), image.height()}, borders_, menuHeight_, false).toQRect();
        p.setClipRegion(frame);
        p.drawImage(0, 0, image);
    } catch (...) {
        // The window keeps its previous frame.
    }
}

void TSkinnedForm::updateFrame(const Rect& r)
{
    if (window_)
        window_->update(r.toQRect());
}

int TSkinnedForm::HitTest(QPoint p) const
{
    if (!window_)
        return HTNOWHERE;
    const int previous = FrameHitTest(p, window_->size(), borders_, menuHeight_,
                                      borderKind_ == bkSizeable && showState_ == ssNormal);
    return SkinHitTest(previous, p, borders_, menuHeight_);
}

void TSkinnedForm::NcActivate(bool active)
{
    active_ = active;
    if (active)
        timer_.start();
    else
        timer_.stop();
    if (window_)
        window_->update();
}

TNCObject* TSkinnedForm::ObjectAt(QPoint p) const
{
    for (const auto& b : buttons_)
        if (b->visible && b->element->Action >= 0 && b->rect.toQRect().contains(p))
            return b.get();
    return menu_ ? menu_->ItemAtPoint(p) : nullptr;
}

void TSkinnedForm::NcMouseMove(QPoint p)
{
    if (!active_)
        return;
    TNCObject* o = ObjectAt(p);
    if (o) {
        o->MouseEnter();
        return;
    }
    if (hot_)
        hot_->MouseLeave();
}

void TSkinnedForm::NcLButtonDown(QPoint p)
{
    data_->HideButtonHint();
    if (TNCObject* o = ObjectAt(p)) {
        if (!active_ && window_)
            window_->activateWindow();
        o->MouseDown();
        if (auto* item = dynamic_cast<TMenuBtn*>(o)) {
            menu_->OpenMenuItem(item);
            if (hot_ == item)
                item->MouseLeave();
        }
        return;
    }
    int hit = HitTest(p);
    if (showState_ == ssMaximized && active_ && hit == HTCAPTION)
        hit = HTMENU; // a maximized window does not move
    if (hit == HTCAPTION) {
        captionPressed_ = true;
        pressPoint_ = p;
    } else if (const Qt::Edges edges = edgesOf(hit); edges && window_ && window_->windowHandle()) {
        window_->windowHandle()->startSystemResize(edges);
    }
}

void TSkinnedForm::NcLButtonUp(QPoint p)
{
    data_->HideButtonHint();
    captionPressed_ = false;
    auto* button = dynamic_cast<TWinSysButton*>(hot_);
    if (!button || button->state != 2)
        return;
    button->MouseUp();
    if (button->rect.toQRect().contains(p))
        DoAction(button->element->Action, p);
}

void TSkinnedForm::NcLButtonDblClk(QPoint p)
{
    captionPressed_ = false;
    if (auto* b = dynamic_cast<TWinSysButton*>(ObjectAt(p)); b && b->isIcon()) {
        timer_.stop();
        SysCommand(SC_CLOSE);
        return;
    }
    if (HitTest(p) != HTCAPTION)
        return;
    if (showState_ != ssNormal)
        SysCommand(SC_RESTORE);
    else if (captionFlags_ & cfMaximize)
        SysCommand(SC_MAXIMIZE);
}

void TSkinnedForm::NcRButtonDown(QPoint p)
{
    data_->HideButtonHint();
    if (HitTest(p) == HTCAPTION && window_)
        ShowSystemMenu(window_->mapToGlobal(p));
}

void TSkinnedForm::DoAction(int action, QPoint p)
{
    QMdiArea* area = window_ ? window_->findChild<QMdiArea*>() : nullptr;
    QMdiSubWindow* child = area ? area->activeSubWindow() : nullptr;
    const bool enabled = [&] {
        for (const auto& b : buttons_)
            if (b->element->Action == action && b->visible)
                return b->enabled;
        return true;
    }();
    switch (action) {
    case caClose:
        timer_.stop();
        SysCommand(SC_CLOSE);
        break;
    case caMaximize:
    case caMaximize2:
        if (enabled)
            SysCommand(showState_ == ssMaximized ? SC_RESTORE : SC_MAXIMIZE);
        break;
    case caMinimize:
    case caMinimize2:
        if (enabled)
            SysCommand(showState_ == ssMinimized ? SC_RESTORE : SC_MINIMIZE);
        break;
    case caSysMenu:
    case caIcon:
    case caIconMenu:
        if (window_)
            ShowSystemMenu(window_->mapToGlobal(p + QPoint(1, 1)));
        break;
    case caHelp:
        SysCommand(SC_CONTEXTHELP);
        break;
    case caMdiMinimize:
    case caMdiMinimize2:
        if (child)
            child->showMinimized();
        break;
    case caMdiRestore:
    case caMdiRestore2:
        if (child)
            child->showNormal();
        break;
    case caMdiClose:
    case caMdiClose2:
        if (child)
            child->close();
        break;
    default:
        PostSkinMessage(window_, SKINMSG_CUSTOMBUTTON, action, 0);
        break;
    }
}

void TSkinnedForm::SysCommand(int command)
{
    QWidget* w = window_;
    if (!w)
        return;
    switch (command) {
    case SC_CLOSE:
        QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        break;
    case SC_MAXIMIZE:
        showState_ = ssMaximized;
        w->showMaximized();
        break;
    case SC_MINIMIZE:
        showState_ = ssMinimized;
        w->showMinimized();
        break;
    case SC_RESTORE:
        showState_ = ssNormal;
        w->showNormal();
        break;
    case SC_MOVE:
        if (w->windowHandle())
            w->windowHandle()->startSystemMove();
        break;
    case SC_SIZE:
        if (w->windowHandle())
            w->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        break;
    case SC_CONTEXTHELP:
        QWhatsThis::enterWhatsThisMode();
        break;
    default:
        break;
    }
    refreshShowState();
    w->update();
}

void TSkinnedForm::buildSystemMenu()
{
    if (!sysMenu_) {
        sysMenu_ = new QMenu;
        sysMenu_->setProperty("Tag", kSystemMenuTag);
    }
    sysMenu_->clear();
    const QList<QImage>& images = data_->MenuImages();
    struct Item {
        const char* text;
        int command;
        bool enabled;
        const char* shortcut;
    };
    const bool maximized = showState_ == ssMaximized;
    const bool minimized = showState_ == ssMinimized;
    const Item items[] = {
        {"&Restaurer", SC_RESTORE, showState_ != ssNormal, nullptr},
        {"&Déplacer", SC_MOVE, !maximized, nullptr},
        {"&Taille", SC_SIZE, !maximized && borderKind_ == bkSizeable, nullptr},
        {"Réd&uire", SC_MINIMIZE, !minimized && (captionFlags_ & cfMinimize), nullptr},
        {"Agra&ndir", SC_MAXIMIZE, !maximized && (captionFlags_ & cfMaximize), nullptr},
        {"-", 0, true, nullptr},
        {"&Fermer", SC_CLOSE, true, "Alt+F4"},
    };
    for (const Item& i : items) {
        if (i.command == 0) {
            sysMenu_->addSeparator();
            continue;
        }
        QAction* a = sysMenu_->addAction(QString::fromUtf8(i.text));
        a->setProperty("Tag", i.command);
        a->setEnabled(i.enabled);
        if (i.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(i.shortcut)));
        if (i.command == SC_CLOSE && images.size() > 3)
            a->setIcon(QIcon(QPixmap::fromImage(images[3])));
        const int command = i.command;
        connect(a, &QAction::triggered, this, [this, command] {
            QMetaObject::invokeMethod(
                this, [this, command] { SysCommand(command); }, Qt::QueuedConnection);
        });
    }
}

void TSkinnedForm::ShowSystemMenu(QPoint screen)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (lastSysMenu_ >= 0 && now - lastSysMenu_ < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        hot_) {
        lastSysMenu_ = -1;
        SysCommand(SC_CLOSE);
        return;
    }
    lastSysMenu_ = now;
    if (TSkinManager* manager = SkinManager())
        manager->setPopupKind(2);
    buildSystemMenu();
    sysMenu_->popup(screen);
}

TSkinSet* TSkinnedForm::data() const
{
    return data_;
}

void TSkinnedForm::Unskin()
{
    timer_.stop();
    if (data_)
        data_->HideButtonHint();
    delete sysMenu_.data();
    hot_ = nullptr;
    std::vector<TSkinControl*> controls;
    controls.swap(controls_);
    for (TSkinControl* c : controls) {
        c->Form = nullptr;
        c->Unskin();
        delete c;
    }
    if (!window_)
        return;
    window_->removeEventFilter(this);
    if (paletteSaved_ && state_ != fsClosing)
        window_->setPalette(savedPalette_);
    paletteSaved_ = false;
    if (menu_) {
        menu_->RestoreMenu();
        menu_.reset();
    }
    restoreWindow();
    state_ = fsNew;
}

void TSkinnedForm::restoreWindow()
{
    QWidget* w = window_;
    if (regionSet_)
        w->clearMask();
    regionSet_ = false;
    if (!frameless_)
        return;
    frameless_ = false;
    const bool visible = w->isVisible();
    const Qt::WindowStates states = w->windowState();
    const QPoint pos = w->pos();
    const QSize client(w->width() - borders_.left - borders_.right,
                       w->height() - borders_.top - borders_.bottom - menuHeight_);
    w->setWindowFlags(savedFlags_);
    w->setContentsMargins(savedMargins_);
    w->setMouseTracking(savedTracking_);
    if (cursorSet_)
        w->unsetCursor();
    cursorSet_ = false;
    if (state_ != fsClosing && !(states & Qt::WindowMaximized)) {
        w->resize(client);
        w->move(pos);
    }
    if (visible) {
        w->setWindowState(states);
        w->show();
    }
}

void TSkinnedForm::SkinChanged()
{
    state_ = fsChangingSkin;
    if (window_) {
        QPalette pal = window_->palette();
        pal.setColor(QPalette::Window, data_->FaceColor());
        window_->setPalette(pal);
    }
    for (TSkinControl* c : controls_)
        c->SkinChanged();
    if (frameSkinning_ && window_) {
        const TFrameBorders old = borders_;
        ReadSkinMetrics();
        if (frameless_) {
            const QMargins delta(borders_.left - old.left, borders_.top - old.top, borders_.right - old.right,
                                 borders_.bottom - old.bottom);
            window_->setContentsMargins(window_->contentsMargins() + delta);
            window_->resize(window_->width() + delta.left() + delta.right(),
                            window_->height() + delta.top() + delta.bottom());
        }
        SetFrameRegion();
    }
    SendSkinMessage(window_, SKINMSG_NOTIFY, 0, kSkinQueryAnswer);
    if (data_->OnAfterSkinForm)
        data_->OnAfterSkinForm(data_, window_, TSkinManager::SkinClassName(window_));
    state_ = fsSkinned;
    if (window_)
        window_->update();
}

void TSkinnedForm::AddSkinControl(TSkinControl* control)
{
    if (std::find(controls_.begin(), controls_.end(), control) == controls_.end())
        controls_.push_back(control);
}

void TSkinnedForm::RemoveSkinControl(TSkinControl* control)
{
    std::erase(controls_, control);
}

TSkinControl* TSkinnedForm::FindSkinControl(const QWidget* control) const
{
    for (TSkinControl* c : controls_)
        if (c->Handle == control)
            return c;
    return nullptr;
}

void TSkinnedForm::onTimer()
{
    if (menuTracking_ || !window_ || !hot_)
        return;
    const QPoint p = window_->mapFromGlobal(QCursor::pos());
    if (!hot_->rect.toQRect().contains(p)) {
        hot_->MouseLeave();
        hintTime_ = 0;
        return;
    }
    auto* b = dynamic_cast<TWinSysButton*>(hot_);
    if (!b)
        return;
    hintTime_ += kTimerMs;
    const QString hint = CaptionButtonHint(b->element->Action);
    if (hint.isEmpty())
        return;
    if (hintTime_ >= 2 * kHintPauseMs && hintTime_ < 2 * kHintPauseMs + kHintHidePauseMs)
        data_->ShowButtonHint(QRect(QCursor::pos() + QPoint(0, 24), QSize()), hint);
    else
        data_->HideButtonHint();
}

void TSkinnedForm::setFrameCursor(Qt::CursorShape shape)
{
    // Only the resize edges change the cursor; the window's own comes back elsewhere.
    if (shape != Qt::ArrowCursor) {
        window_->setCursor(shape);
        cursorSet_ = true;
    } else if (cursorSet_) {
        window_->unsetCursor();
        cursorSet_ = false;
    }
}

bool TSkinnedForm::mouseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    const bool inFrame =
        !ClientRectFor({0, 0, window_->width(), window_->height()}, borders_, menuHeight_, false)
             .toQRect()
             .contains(p);
    switch (e->type()) {
    case QEvent::MouseMove:
        if (captionPressed_ && (e->buttons() & Qt::LeftButton)) {
            if ((p - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
                captionPressed_ = false;
                if (window_->windowHandle())
                    window_->windowHandle()->startSystemMove();
            }
            return true;
        }
        if (!inFrame) {
            if (hot_)
                hot_->MouseLeave();
            setFrameCursor(Qt::ArrowCursor);
            return false;
        }
        setFrameCursor(cursorOf(HitTest(p)));
        NcMouseMove(p);
        return true;
    case QEvent::MouseButtonPress:
        if (!inFrame)
            return false;
        if (e->button() == Qt::LeftButton)
            NcLButtonDown(p);
        else if (e->button() == Qt::RightButton)
            NcRButtonDown(p);
        return true;
    case QEvent::MouseButtonRelease:
        if (e->button() == Qt::LeftButton && (inFrame || hot_ || captionPressed_)) {
            NcLButtonUp(p);
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        if (!inFrame)
            return false;
        if (e->button() == Qt::LeftButton)
            NcLButtonDblClk(p);
        return true;
    default:
        return false;
    }
}

bool TSkinnedForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || painting_)
        return false;
    if (TSkinMessage* m = AsSkinMessage(event)) {
        switch (m->Msg) {
        case SKINMSG_START:
            Start();
            return true;
        case SKINMSG_ISSKINNED:
            m->Result = 1;
            PostSkinMessage(window_, SKINMSG_NOTIFY, 0, kSkinQueryAnswer);
            return true;
        case SKINMSG_PAINTFRAME:
            PaintFrame();
            return true;
        case SKINMSG_PAINTFRAMEDC:
            if (m->LParam == kSkinQueryAnswer) {
                PaintFrame(reinterpret_cast<QPaintDevice*>(m->WParam));
                m->Result = kSkinQueryAnswer;
            }
            return true;
        case SKINMSG_QUERY:
            m->Result = m->LParam == kSkinQueryAnswer ? kSkinQueryAnswer : 1;
            return true;
        case SKINMSG_SKINCHANGED:
            SkinChanged();
            return true;
        case SKINMSG_MENUHIT:
            if (menu_) {
                const QPoint screen(static_cast<int>(m->LParam & 0xFFFF),
                                    static_cast<int>((m->LParam >> 16) & 0xFFFF));
                if (TMenuBtn* item = menu_->ItemAtPoint(window_->mapFromGlobal(screen)))
                    menu_->OpenMenuItem(item);
            }
            return true;
        default:
            return false;
        }
    }
    if (state_ == fsNew || state_ == fsDead || !frameSkinning_ || borderKind_ == bkNone)
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        // The window paints itself, then the frame goes over it.
        painting_ = true;
        static_cast<QObject*>(window_.data())->event(event);
        painting_ = false;
        PaintFrame(window_.data());
        return true;
    }
    case QEvent::Resize:
        refreshShowState();
        if (showState_ != ssMinimized && (state_ == fsSkinned || state_ == fsChangingSkin))
            SetFrameRegion();
        return false;
    case QEvent::WindowStateChange:
        refreshShowState();
        window_->update();
        return false;
    case QEvent::ActivationChange:
        NcActivate(window_->isActiveWindow());
        return false;
    case QEvent::WindowTitleChange:
        window_->update(0, 0, window_->width(), borders_.top);
        return false;
    case QEvent::WindowIconChange:
        buildIcon();
        window_->update(0, 0, window_->width(), borders_.top);
        return false;
    case QEvent::Leave:
        if (hot_ && !menuTracking_)
            hot_->MouseLeave();
        return false;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (menu_ && k->modifiers() == Qt::AltModifier && !k->text().isEmpty() && !menuTracking_) {
            if (TMenuBtn* item = menu_->FindAccelItem(k->text().at(0))) {
                menu_->OpenMenuItem(item);
                return true;
            }
        }
        if (k->modifiers() == Qt::AltModifier && k->key() == Qt::Key_Space) {
            ShowSystemMenu(window_->mapToGlobal(window_->contentsRect().topLeft()));
            return true;
        }
        return false;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return mouseEvent(static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

std::unique_ptr<TSkinner> CreateFormSkinner(QWidget* window, TSkinSet* data)
{
    return std::make_unique<TSkinnedForm>(window, data);
}

} // namespace skin
