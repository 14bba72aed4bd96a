#pragma once
// The lamp indicator: rings and a bevel around a face filled top to bottom with
// the palette's low (inactive) or high (active) colours.
#include "dialogs/lamp_drawing.h"

#include <QWidget>
#include <functional>

namespace dialogs
{

// Graphic control base: repaints on change unless an update is in progress.
class TLampGraphicControl : public QWidget
{
    Q_OBJECT
public:
    explicit TLampGraphicControl(QWidget* parent = nullptr);

    [[nodiscard]] QString Version() const { return m_version; }
    void SetVersion(const QString&) {} // read-only in use

    [[nodiscard]] bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    // Stand-in for the stored layout being read: no repaint, no bounds work.
    void SetLoading(bool loading) { m_loading = loading; }

    [[nodiscard]] ColorRef Color() const { return m_color; }
    void SetColor(ColorRef c);

    // Fills the client rectangle with `Color`.
    void ClearToColor(QPainter& canvas) const;

protected:
    virtual void Changed();
    virtual void AdjustSize();
    virtual void ReapplyBounds();
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void FontChanged() {}
    virtual void TextChanged() {}

    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QString m_version;
    bool m_autoSize = false;
    bool m_loading = false;
    int m_updateCount = 0;
    ColorRef m_color = platform::gdi::clBtnFace;
};

class TLampUserLed : public TLampGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive NOTIFY OnChange)
    Q_PROPERTY(uint OutlineColor READ OutlineColor WRITE SetOutlineColor)
    Q_PROPERTY(int OutlineWidth READ OutlineWidth WRITE SetOutlineWidth)
public:
    using DrawEvent = std::function<void(TLampUserLed* sender, QPainter& canvas, const TRect& rect)>;

    explicit TLampUserLed(QWidget* parent = nullptr);

    [[nodiscard]] TLampBevel& Bevel() { return m_bevel; }
    [[nodiscard]] const TLampBevel& Bevel() const { return m_bevel; }
    void SetBevel(const TLampBevel& b) { m_bevel.Assign(b); }
    [[nodiscard]] TLampPaletteEx& PaletteEx() { return m_palette; }
    [[nodiscard]] const TLampPaletteEx& PaletteEx() const { return m_palette; }
    void SetPaletteEx(const TLampPaletteEx& p) { m_palette.Assign(p); }

    [[nodiscard]] bool Active() const { return m_active; }
    void SetActive(bool on);
    [[nodiscard]] ColorRef OutlineColor() const { return m_outlineColor; }
    void SetOutlineColor(ColorRef c);
    [[nodiscard]] int OutlineWidth() const { return m_outlineWidth; }
    void SetOutlineWidth(int w);
    [[nodiscard]] TLampDrawStyle DrawStyle() const { return m_drawStyle; }
    void SetDrawStyle(TLampDrawStyle s);

    DrawEvent OnDraw;

    // Paints the lamp over the client rectangle.
    void Paint(QPainter& canvas);

    QSize sizeHint() const override { return {20, 10}; }

signals:
    void OnChange();
    void OnClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void OnContextPopup(QPoint mousePos, bool& handled);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    TLampBevel m_bevel;
    TLampPaletteEx m_palette;
    bool m_active = false;
    ColorRef m_outlineColor = platform::gdi::clBlack;
    int m_outlineWidth = 0;
    TLampDrawStyle m_drawStyle = dsNormal;
    bool m_leftPressed = false;
};

// The look of the console's play-list lamps: a black ring, a raised ring and a
// ring of button face around a face of `colour` darkening to black downwards.
void SetPlayListLampLook(TLampUserLed& lamp, ColorRef colour);

} // namespace dialogs
