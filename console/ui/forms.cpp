// Brings every form in, so uic makes each ui_*.h once, here.
#include "main_forms.h"
#include "ui_tfprincipale.h"
#include "ui_tfrmreader.h"
