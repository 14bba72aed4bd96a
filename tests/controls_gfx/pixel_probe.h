#pragma once
// Reading back drawn pixels in the drawing code's colour values.
#include "platform/gdi_draw.h"

#include <QImage>
#include <algorithm>

namespace pixel_probe
{

using platform::gdi::ColorRef;
using platform::gdi::Rect;

inline QImage filled(int w, int h, ColorRef c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(platform::gdi::toQColor(c));
    return img;
}

inline ColorRef at(const QImage& img, int x, int y)
{
    return platform::gdi::fromQColor(QColor(img.pixel(x, y)));
}

// The smallest rectangle holding every pixel of the colour (empty: none).
inline Rect boundsOf(const QImage& img, ColorRef c)
{
    Rect r{img.width(), img.height(), 0, 0};
    bool any = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) == c) {
                any = true;
                r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                     std::max(r.bottom, y + 1)};
            }
    return any ? r : Rect{};
}

} // namespace pixel_probe
