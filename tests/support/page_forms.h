#pragma once

// The console's own forms, set up on a window of their own, so a test hands a
// controller the very pages the console gives it.

#include "main_forms.h"

#include <QMainWindow>

struct PageForms {
    QMainWindow window;
    Ui::TfPrincipale ui;

    PageForms() { ui.setupUi(&window); }
};
