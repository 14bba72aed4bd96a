#pragma once

// Drawing helpers of the layered message dialog's files.

#include <QImage>
#include <QSize>

#include <cmath>

namespace dialogs::layered_support
{

inline constexpr int kDotsPerMeter96Dpi = 3780;

// A surface at the screen resolution the point sizes are meant for.
inline QImage surface(QSize size)
{
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(kDotsPerMeter96Dpi);
    img.setDotsPerMeterY(kDotsPerMeter96Dpi);
    img.fill(Qt::transparent);
    return img;
}

inline int roundToInt(double v)
{
    return static_cast<int>(std::lround(v));
}

// A side of the pop-up: at least 1 and at most `limit` pixels.
inline int boundedSide(double v, int limit)
{
    return v >= 1 ? (v < limit ? roundToInt(v) : limit) : 1;
}

} // namespace dialogs::layered_support
