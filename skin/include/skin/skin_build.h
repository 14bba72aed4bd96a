#pragma once
// Building the skin model from the skin description and the container's
// bitmaps, and the colour texts of the description.
#include "skin/skin_model.h"

namespace skin
{

class TQuickIni;
class TSkinReader;

// The colour table's defaults (system colours; Menubar takes ButtonFace's).
[[nodiscard]] std::array<ColorRef, kSkinColorCount> DefaultSkinColors();

// Three decimal numbers (red, green, blue) separated by anything else. A last
// number counts only as the third; missing ones are 0; each is taken modulo 256.
[[nodiscard]] ColorRef ParseColorTriple(const QString& text);
// The default for empty text, else ParseColorTriple.
[[nodiscard]] ColorRef ReadColorValue(const QString& text, ColorRef def);

// The program's stand-ins for a missing Track (16 x 4) or TRACKVERT (4 x 16).
[[nodiscard]] QImage TrackResourceImage(bool vertical);

// Width of the combo box's arrow area before its 2-pixel borders.
[[nodiscard]] int ComboArrowWidth();

// Bounds on the skin's bitmaps, checked on the sizes they declare before
// they are decoded: one bitmap's sides and pixels, and all of one skin's.
inline constexpr int kSkinMaxBitmapSide = 8192;
inline constexpr qint64 kSkinMaxBitmapPixels = 4LL * 1024 * 1024;
inline constexpr qint64 kSkinMaxPixels = 16LL * 1024 * 1024;
// Bounds on the description a skin file holds (more sections than the
// description reader indexes are refused too), and on the caption buttons
// taken from it (the first ones in the text; the three MDI buttons besides).
inline constexpr qint64 kSkinMaxDescriptionBytes = 1024 * 1024;
inline constexpr int kSkinMaxCaptionButtons = 64;

// Builds the whole model; frame counts come out at least 1. False, with the
// reason in `refusal` and the model half built, when a bitmap is over the
// bounds.
[[nodiscard]] bool BuildSkin(TSkinModel& model, const TQuickIni& ini, const TSkinReader& container,
                             QString* refusal = nullptr);

// The top border's sampled colour, else the face colour.
[[nodiscard]] ColorRef GetFrameColor(const TSkinModel& model);

} // namespace skin
