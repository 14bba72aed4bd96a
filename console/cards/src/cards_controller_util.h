#pragma once

// Small widget helpers the files of the cards controller share.

#include <QWidget>

namespace cards::detail
{

inline void setEnabled(QWidget* w, bool on)
{
    if (w)
        w->setEnabled(on);
}

} // namespace cards::detail
