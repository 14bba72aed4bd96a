#pragma once
// The console's splash windows (the reader search, the closing notice): a
// label of a class of its own, which the main window's skin handler can
// tell and refuses to skin.
#include <QLabel>

class TSplashWindow : public QLabel
{
    Q_OBJECT
public:
    TSplashWindow(const QString& text, QWidget* parent, Qt::WindowFlags flags) : QLabel(text, parent, flags)
    {
    }
};
