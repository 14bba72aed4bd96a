#pragma once
// A progress bar painted from a background fill and a progress fill.
#include "dialogs/gdip_fill.h"

namespace dialogs
{

// A font with its colour.
struct TGdipFont {
    QFont Font = QFont(QStringLiteral("Tahoma"), 8);
    ColorRef Color = platform::gdi::clBlack;
    bool operator==(const TGdipFont&) const = default;
};

enum TGDIPProgressValueType { vtPercentage, vtAbsolute };
enum TGDIPProgressValuePosition { vpProgressCenter, vpProgressRight, vpCenter, vpLeft, vpRight, vpCustom };

// `format` with its first number conversion (%f, %e, %g or %d, with flags,
// width and precision) filled with `value` and "%%" made "%"; any other
// conversion is left as it stands.
[[nodiscard]] QString FormatValue(const QString& format, double value);

class TGDIPProgress : public TPersistentLook
{
public:
    TGDIPProgress();
    TGDIPProgress(const TGDIPProgress&) = delete;
    TGDIPProgress& operator=(const TGDIPProgress&) = delete;

    std::function<void(TGDIPProgress* sender, const QString& valueFormat, QString& valueText)> OnDrawValue;

    [[nodiscard]] TGDIPFill& BackGroundFill() { return m_backGroundFill; }
    [[nodiscard]] TGDIPFill& ProgressFill() { return m_progressFill; }
    [[nodiscard]] const TGDIPFill& BackGroundFill() const { return m_backGroundFill; }
    [[nodiscard]] const TGDIPFill& ProgressFill() const { return m_progressFill; }

    DIALOGS_LOOK_PROPERTY(TGdipFont, Font, m_font)
    DIALOGS_LOOK_PROPERTY(TGdipFont, ProgressFont, m_progressFont)
    DIALOGS_LOOK_PROPERTY(QString, ValueFormat, m_valueFormat)
    DIALOGS_LOOK_PROPERTY(TGDIPProgressValueType, ValueType, m_valueType)
    DIALOGS_LOOK_PROPERTY(TGDIPProgressValuePosition, ValuePosition, m_valuePosition)
    DIALOGS_LOOK_PROPERTY(int, ValuePositionLeft, m_valuePositionLeft)
    DIALOGS_LOOK_PROPERTY(int, ValuePositionTop, m_valuePositionTop)
    DIALOGS_LOOK_PROPERTY(bool, ValueVisible, m_valueVisible)
    DIALOGS_LOOK_PROPERTY(bool, Transparent, m_transparent)
    DIALOGS_LOOK_PROPERTY(bool, Shadows, m_shadows)
    DIALOGS_LOOK_PROPERTY(bool, Overlays, m_overlays)

    // The text shown for a value (clamped to [minimum, maximum]).
    [[nodiscard]] QString ValueText(double value, double maximum, double minimum);
    // Direction 0 grows left to right, 1 bottom to top.
    void Draw(TGPGraphics& g, const QRect& rect, int direction, double value, double maximum, double minimum);

private:
    TGDIPFill m_backGroundFill;
    TGDIPFill m_progressFill;
    TGdipFont m_font;
    TGdipFont m_progressFont;
    QString m_valueFormat = QStringLiteral("%.0f%%");
    TGDIPProgressValueType m_valueType = vtAbsolute;
    TGDIPProgressValuePosition m_valuePosition = vpCenter;
    int m_valuePositionLeft = 0;
    int m_valuePositionTop = 0;
    bool m_valueVisible = false;
    bool m_transparent = false;
    bool m_shadows = true;
    bool m_overlays = true;
};

} // namespace dialogs
