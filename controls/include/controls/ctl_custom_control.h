#pragma once
// Base of the library's windowed controls: transparency through the parent's
// background, a flat border, mouse enter and exit, focus events delivered
// after the focus change, nested updates, per-state look-ups in a face
// controller and optional moving and sizing by the mouse at run time.
#include "controls/ctl_caption.h"
#include "controls/ctl_face.h"
#include "controls/ctl_graphic_control.h"

#include <QPointer>

// Private messages of the windowed controls (QEvents of CtlEventType).
constexpr int CM_CTL_PARENTBACKGROUNDCHANGED = 0xB0CE;
constexpr int CM_CTL_FOCUSGAINED = 0xB0CF;
constexpr int CM_CTL_FOCUSLOST = 0xB0D0;
constexpr int CM_CTL_BACKGROUNDREFRESH = 0xB0D4;

// Answers of the run-time hit test.
enum TCTLHitTest : int {
    htNowhere = 0,
    htClient = 1,
    htCaption = 2,
    htLeft = 10,
    htRight = 11,
    htTop = 12,
    htTopLeft = 13,
    htTopRight = 14,
    htBottom = 15,
    htBottomLeft = 16,
    htBottomRight = 17,
};

// The border the window itself draws around its client area.
enum class TCTLWindowBorder : quint8 { wbNone, wbSingle, wbClientEdge };

class TCTLCustomControl : public TCTLBaseControl, public ICTLControlState
{
public:
    explicit TCTLCustomControl(QWidget* parent = nullptr);
    ~TCTLCustomControl() override;

    // Notify events fired after the focus change, and after a move by the
    // mouse.
    TNotifyEvent OnFocusGained;
    TNotifyEvent OnFocusLost;
    TNotifyEvent OnMoved;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnClick;
    int HelpContext = 0;

    // Fires OnClick.
    virtual void Click()
    {
        if (OnClick)
            OnClick(this);
    }

    [[nodiscard]] bool Flat() const { return flat_; }
    virtual void SetFlat(bool v);
    [[nodiscard]] bool Transparent() const { return transparent_; }
    bool IsTransparent() const override { return transparent_; }
    [[nodiscard]] quint8 TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(quint8 v) { transparentMode_ = v; }
    [[nodiscard]] bool CtlXP() const { return ctlXP_; }
    [[nodiscard]] bool Ctl3D() const { return ctl3D_; }
    virtual void SetCtl3D(bool v);
    [[nodiscard]] bool InvalidateOnChange() const { return invalidateOnChange_; }
    void SetInvalidateOnChange(bool v) { invalidateOnChange_ = v; }

    // The control's colour; with ParentColor the parent's.
    [[nodiscard]] ColorRef Color() const;
    void SetColor(ColorRef v);
    [[nodiscard]] bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    [[nodiscard]] bool TabStop() const { return tabStop_; }
    virtual void SetTabStop(bool v);
    [[nodiscard]] const QString& Caption() const { return caption_; }
    void SetCaption(const QString& v);

    [[nodiscard]] TCTLFaceController* FaceController() const { return face_; }
    // Unregisters from the old controller and registers with the new one.
    void SetFaceController(TCTLFaceController* face);

    // Visual styles: IsThemed needs the application's themes in use, so the
    // un-themed paths are the live ones here.
    [[nodiscard]] bool IsThemed() const;
    virtual void ThemeChanged();
    [[nodiscard]] virtual bool ThemeParentBackgroundAllowed() const { return true; }
    [[nodiscard]] virtual bool IsThemable() const { return false; }
    [[nodiscard]] bool UsesThemeParentBackground() const;
    virtual void OpenThemeHandles();
    virtual void CloseThemeHandles();
    [[nodiscard]] virtual QString ThemeClassName() const { return QStringLiteral("EDIT"); }
    [[nodiscard]] bool ThemeHandleOpen() const { return themeOpen_; }

    virtual void DoMoved();
    [[nodiscard]] virtual Rect GetMoveRect() const { return ClientRect(); }
    [[nodiscard]] virtual Rect GetGripRect() const { return ClientRect(); }

    // State queries.
    [[nodiscard]] bool Focused() const { return hasFocus(); }
    [[nodiscard]] bool Hot() const { return hot_; }
    [[nodiscard]] bool Entered() const { return entered_; }
    [[nodiscard]] bool MouseAbove() const override { return hot_; }

    // Face look-ups: the face controller's object for the current state,
    // else the control's own value.
    [[nodiscard]] QFont FaceFont() const;
    [[nodiscard]] virtual TCTL3DCaption* FaceCaption3D() const;
    [[nodiscard]] bool FaceTransparent() const;
    [[nodiscard]] bool FaceCtlXP() const;
    [[nodiscard]] ColorRef FaceColor() const;
    [[nodiscard]] TCTLFillObject* FaceFill() const;
    [[nodiscard]] TCTLBitmapEffectObject* FaceBitmapEffect() const;
    [[nodiscard]] bool FaceThemed() const { return FaceCtlXP(); }
    [[nodiscard]] bool FaceCtl3D() const { return ctl3D_; }
    [[nodiscard]] virtual TCTLBevel* FaceBevel() const;

    bool DrawsParentBackground() const override;
    // Fills the client rectangle with the parent's background or the face
    // colour.
    virtual void EraseBackground(Canvas& c);
    void ControlChanged() override;
    [[nodiscard]] virtual bool ShowDesignFrame() const { return true; }
    [[nodiscard]] virtual bool IsReadOnlyLook() const { return false; }
    void ImageChanged() override { ControlChanged(); }
    void MouseEntered() override;
    void MouseExited() override;

    // Background interface.
    bool PaintBackground(Canvas& c, const Rect& r, QPoint offset, int unused) override;
    void BackgroundChanged(QObject* sender) override;
    QObject* BackgroundClient(int index) const override;
    int BackgroundClientCount() const override;

    // The client area in widget coordinates: inside the window's own border.
    [[nodiscard]] Rect ClientRect() const;
    [[nodiscard]] virtual TCTLWindowBorder WindowBorder() const { return TCTLWindowBorder::wbNone; }
    [[nodiscard]] int WindowBorderWidth() const;

    // Run-time moving and sizing; nothing here is set by the program.
    bool RaiseWhenMoved = true;
    bool Movable = false;
    bool Sizable = false;
    bool SizeGrip = false;
    bool MoveOnlyOnFreeArea = false;
    bool HitTestOff = false;
    quint8 GripSize = 4;
    // The answer of the run-time hit test at a point of the widget.
    [[nodiscard]] int HitTest(QPoint p);
    [[nodiscard]] bool Moving() const { return moving_; }

    // The flat borders, drawn over the whole widget.
    virtual void DrawHotBorder(Canvas& c);
    virtual void DrawColdBorder(Canvas& c);

protected:
    void Loaded() override;
    void Paint(Canvas& c) override;
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void ImageListDestroyed(QObject* list) override;

    virtual void DoEnter();
    virtual void DoExit();
    virtual void TextChanged() { Invalidate(); }
    virtual void EnabledChanged() {}
    virtual void FontChanged() {}
    virtual void ColorChanged() { Invalidate(); }
    // The window is rebuilt: the Windows style bits become the margins of
    // the client area.
    virtual void RecreateWnd();
    // The client area's margins for the current size and frame, set once; a
    // visible widget is sent a resize when they change, so size handling
    // calls this and never RecreateWnd.
    virtual void UpdateContentsMargins();
    // Sends the private message to every child control.
    void SendToChildren(int message);
    void SetTransparentField(bool v) { transparent_ = v; }
    void SetCtlXPField(bool v) { ctlXP_ = v; }
    [[nodiscard]] bool FaceHot() const { return faceHot_; }

private:
    void paintFlatBorder(Canvas& c);

    bool flat_ = false;
    bool transparent_ = false;
    quint8 transparentMode_ = 0;
    bool ctlXP_ = true;
    bool ctl3D_ = true;
    bool invalidateOnChange_ = true;
    bool hot_ = false;
    bool entered_ = false;
    bool faceHot_ = false;
    bool themeOpen_ = false;
    bool moving_ = false;
    bool sizing_ = false;
    int sizeEdge_ = htNowhere;
    QPoint grabOffset_;
    QRect grabGeometry_;
    ColorRef color_ = platform::gdi::clBtnFace;
    bool parentColor_ = false;
    bool tabStop_ = false;
    QString caption_;
    QPointer<TCTLFaceController> face_;
};

// The colour a control shows: its own, or the parent control's with
// ParentColor.
[[nodiscard]] ColorRef ControlColor(const QWidget* control);
