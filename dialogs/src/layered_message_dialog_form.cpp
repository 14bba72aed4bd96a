// The layered message dialog run: its pop-up window, the keys and the mouse.

#include "dialogs/layered_message_dialog.h"

#include "layered_dialog_support.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace dialogs
{

using platform::gdi::clBlack;
using platform::gdi::clBtnFace;
using platform::gdi::clNone;
using platform::gdi::clWhite;
using namespace layered_support;

namespace
{

// The letter after a single "&" of a button caption, upper-cased.
QChar accelerator(const QString& caption)
{
    // Each "&" is checked against the character after it, so a trailing "&" yields nothing. For
    // "&&Save &No" the "&&" is skipped as a pair and "&N" gives 'N'.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        // "&&" stands for a literal ampersand, so both characters are passed over and the second
        // "&" cannot start an accelerator of its own.
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    // A null QChar when there is no accelerator; keyDown only compares it with a typed letter or
    // digit, so it never matches.
    return {};
}

// The application's main window: the first top-level main window, else the
// active window.
QWidget* mainWindow()
{
    // Top-level windows are searched for a QMainWindow first; the active-window fallback may be
    // null, and then the pop-up has no owner.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return QApplication::activeWindow();
}

} // namespace

// A dialog shows at most one pop-up at a time. Non-modal, the call returns mrOk at once and a
// later CloseDialog tears the pop-up down. Modal, it runs a nested event loop until CloseDialog
// quits it or the pop-up is destroyed, then returns the chosen result.
int TLayeredMessageDialog::Execute()
{
    if (m_form)
        return mrCancel; // already shown: this call answers nothing
    // The owner must be a window; a non-window parent or no parent falls back to the main window.
    auto* owner = qobject_cast<QWidget*>(parent());
    if (!owner || !owner->isWindow())
        owner = mainWindow();
    m_form = new TLayeredMessageDialogForm(this, owner);
    if (m_formStyle == fsStayOnTop)
        m_form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Cleared so that CloseDialog accepts one close for this showing.
    m_closed = false;
    Relayout();
    placeForm();

    if (!m_modal) {
        m_form->show();
        return mrOk;
    }
    m_form->setWindowModality(Qt::ApplicationModal);
    if (m_timeOut > 0)
        m_timer.start(m_timeOut);
    QEventLoop loop;
    m_loop = &loop;
    // A pop-up deleted with its owner window ends the loop too.
    connect(m_form, &QObject::destroyed, &loop, &QEventLoop::quit);
    // loop.exec() can run code that deletes this dialog; the guard turns that into mrCancel
    // without touching any member.
    const QPointer<TLayeredMessageDialog> self(this);
    m_form->show();
    m_form->activateWindow();
    m_form->setFocus();
    loop.exec();
    if (!self)
        return mrCancel; // the dialog was deleted while it waited
    // The loop is a local that is about to go away, so later CloseDialog calls must not reach it.
    m_loop = nullptr;
    m_timer.stop();
    if (OnClose)
        OnClose(this);
    // The result is read from the pop-up only if it still exists; a pop-up destroyed with its
    // owner answers mrCancel.
    const int result = m_form ? m_form->ModalResult() : mrCancel;
    delete m_form.data();
    return result;
}

// Every answer goes through here: keys, mouse and window-manager closes. OnCanClose sees the
// proposed result and can veto it by clearing canClose. m_closed makes a second close for the same
// showing do nothing.
void TLayeredMessageDialog::CloseDialog(int result)
{
    if (!m_form || m_closed)
        return;
    bool canClose = true;
    if (OnCanClose)
        OnCanClose(this, canClose, result);
    if (!canClose)
        return;
    m_closed = true;
    // m_closing lets closeEvent accept the close that follows instead of turning it back into a
    // cancel.
    m_form->m_modalResult = result;
    m_form->m_closing = true;
    // Modal: the pop-up is only hidden; Execute reads the result, calls OnClose and deletes it
    // after the loop returns.
    if (m_loop) {
        m_form->hide();
        m_loop->quit();
        return;
    }
    // Non-modal: deleteLater defers the deletion, because this can run inside one of the pop-up's
    // own event handlers.
    if (OnClose)
        OnClose(this);
    m_form->close();
    m_form->deleteLater();
    m_form = nullptr;
}

void TLayeredMessageDialog::moveDefault(int step)
{
    const int n = m_buttons.Count();
    if (n == 0)
        return;
    // Wraps both ways. With 3 buttons, default 0 and step -1: (-1 % 3 + 3) % 3 = 2. With no
    // default (-1) and step 1 the first button is chosen.
    m_defaultButton = ((m_defaultButton + step) % n + n) % n;
    redraw();
}

void TLayeredMessageDialog::keyDown(QKeyEvent* e)
{
    // Accelerator letters ("&Oui") answer whether or not key events are on.
    const QString typed = e->text();
    if (typed.size() == 1 && typed[0].isLetterOrNumber()) {
        for (int i = 0; i < m_buttons.Count(); ++i) {
            // Both sides are upper-cased, so typing 'o' picks "&Oui".
            if (accelerator(m_buttons.Items(i).Caption()) == typed[0].toUpper()) {
                CloseDialog(m_buttons.Items(i).ButtonResult());
                return;
            }
        }
    }
    if (!m_enableKeyEvents)
        return;
    if (e->matches(QKeySequence::Copy)) {
        const QString text = GetPlainText();
        // Copies the body's plain text, or the caption when the body has none.
        QGuiApplication::clipboard()->setText(text.isEmpty() ? m_caption : text);
        return;
    }
    const bool hasDefault = m_defaultButton >= 0 && m_defaultButton < m_buttons.Count();
    switch (e->key()) {
    // Esc closes only when some button answers mrCancel; otherwise the key is ignored.
    case Qt::Key_Escape:
        for (int i = 0; i < m_buttons.Count(); ++i) {
            if (m_buttons.Items(i).ButtonResult() == mrCancel) {
                CloseDialog(mrCancel);
                return;
            }
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveDefault(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveDefault(1);
        return;
    // A press only shows the default button as down; keyUp gives the answer, so the button is seen
    // pressed before the dialog closes.
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (hasDefault && m_buttons.Items(m_defaultButton).Enabled()) {
            m_buttons.Items(m_defaultButton).Down = true;
            redraw();
        }
        return;
    default:
        break;
    }
}

void TLayeredMessageDialog::keyUp(QKeyEvent* e)
{
    const bool space = e->key() == Qt::Key_Space;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Space answers on release even when key events are off, while Enter needs them on.
    if (!(space || (enter && m_enableKeyEvents)))
        return;
    if (m_defaultButton < 0 || m_defaultButton >= m_buttons.Count())
        return;
    TLayeredMessageDialogButton& b = m_buttons.Items(m_defaultButton);
    if (!b.Enabled())
        return;
    // Down is cleared and drawn before closing, so a dialog that stays open (vetoed by OnCanClose)
    // shows the button released.
    b.Down = false;
    redraw();
    CloseDialog(b.ButtonResult());
}

// --- the pop-up ----------------------------------------------------------------

TLayeredMessageDialogForm::TLayeredMessageDialogForm(TLayeredMessageDialog* dialog, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), m_dialog(dialog)
{
    // Per-pixel transparency: paintEvent copies the prepared buffer with its alpha.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setWindowTitle(dialog->Caption());
}

void TLayeredMessageDialogForm::rebuildBuffer()
{
    m_buffer = surface(size());
}

// Draws the whole dialog into the off-screen buffer, then schedules paintEvent to copy it. The
// buffer is remade only when the window size has changed.
void TLayeredMessageDialogForm::redraw()
{
    if (m_buffer.size() != size())
        rebuildBuffer();
    m_buffer.fill(Qt::transparent);
    {
        QPainter p(&m_buffer);
        TGPGraphics g(p);
        m_dialog->PaintDialog(g, size());
    }
    update();
}

void TLayeredMessageDialogForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Source mode replaces the window's pixels, alpha included, instead of blending over what was
    // there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, m_buffer);
}

bool TLayeredMessageDialogForm::event(QEvent* e)
{
    // QWidget::event uses Tab and Backtab to move focus before keyPressEvent sees them, so they
    // are caught here. Both move the default button forward.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            m_keyWentDown = true;
            m_dialog->moveDefault(1);
            return true;
        }
    }
    return QWidget::event(e);
}

void TLayeredMessageDialogForm::keyPressEvent(QKeyEvent* e)
{
    m_keyWentDown = true;
    m_dialog->keyDown(e);
}

void TLayeredMessageDialogForm::keyReleaseEvent(QKeyEvent* e)
{
    // Auto-repeat releases are dropped so a held key answers once. A release whose press this
    // pop-up never saw, such as the Enter that opened it, is dropped too.
    if (e->isAutoRepeat() || !m_keyWentDown)
        return;
    m_dialog->keyUp(e);
}

void TLayeredMessageDialogForm::mousePressEvent(QMouseEvent* e)
{
    const QPointF at = e->position();
    const TDialogAreas areas = m_dialog->AreasFor(size());
    // A press on the caption strip starts a window-manager drag and does nothing else.
    if (at.y() < areas.Caption.bottom()) {
        if (QWindow* w = windowHandle())
            w->startSystemMove();
        return;
    }
    setFocus();
    // The anchor callback fires on the press, and a button under the same point is still pressed.
    if (m_dialog->OnAnchorClick) {
        const QString anchor = m_dialog->AnchorAt(at.toPoint(), size());
        if (!anchor.isEmpty())
            m_dialog->OnAnchorClick(this, anchor);
    }
    // Only marks the button; mouseReleaseEvent closes if the release lands on the same button.
    const int hit = m_dialog->ButtonAt(at);
    if (hit >= 0) {
        m_pressed = true;
        m_pressedIndex = hit;
        m_dialog->m_buttons.Items(hit).Down = true;
        redraw();
    }
}

void TLayeredMessageDialogForm::mouseMoveEvent(QMouseEvent* e)
{
    // Hover is frozen while a button is held down.
    if (m_pressed)
        return;
    const QPointF at = e->position();
    setCursor(m_dialog->AnchorAt(at.toPoint(), size()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    const int hit = m_dialog->ButtonAt(at);
    for (int i = 0; i < m_dialog->m_buttons.Count(); ++i) {
        TLayeredMessageDialogButton& b = m_dialog->m_buttons.Items(i);
        if (i != hit && b.Hover) {
            b.Hover = false;
            redraw();
        }
    }
    if (hit >= 0 && !m_dialog->m_buttons.Items(hit).Hover) {
        m_dialog->m_buttons.Items(hit).Hover = true;
        redraw();
    }
}

void TLayeredMessageDialogForm::mouseReleaseEvent(QMouseEvent* e)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    const int hit = m_dialog->ButtonAt(e->position());
    TLayeredMessageDialog* dialog = m_dialog;
    // Answers only when the release is over the same button the press hit. Any release then clears
    // every button's down and hover state.
    if (wasPressed && hit >= 0 && hit == m_pressedIndex)
        dialog->CloseDialog(dialog->m_buttons.Items(hit).ButtonResult());
    m_pressedIndex = -1;
    for (int i = 0; i < dialog->m_buttons.Count(); ++i) {
        dialog->m_buttons.Items(i).Down = false;
        dialog->m_buttons.Items(i).Hover = false;
    }
    dialog->redraw();
}

void TLayeredMessageDialogForm::leaveEvent(QEvent*)
{
    // Only repaints; hover flags stay until the next mouse move or release.
    update();
}

// A close from the window manager answers like Esc would: "cancel".
void TLayeredMessageDialogForm::closeEvent(QCloseEvent* e)
{
    // Closes started by CloseDialog are accepted. Any other close is refused and sent through
    // CloseDialog as mrCancel, so OnCanClose can still veto it.
    if (m_closing) {
        e->accept();
        return;
    }
    e->ignore();
    m_dialog->CloseDialog(mrCancel);
}

} // namespace dialogs
