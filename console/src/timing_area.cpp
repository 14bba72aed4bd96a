// The timing area: the tab given the "Chronos" form and the session's table.
#include "timing_area.h"

#include "area_context.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "session/console_session.h"
#include "timing/timing_tab.h"

TimingArea::TimingArea(const AreaContext& context)
    : prompter_(std::make_unique<WindowPrompter>(context.prompter)),
      tab_(std::make_unique<TimingTab>(context.session.Timing, *prompter_, context.forms.chronos()))
{
    // No folder given: the tab proposes the desktop, as the window does.
    if (!context.desktopFolder.isEmpty())
        tab_->setDesktopDirectory(context.desktopFolder);
}

TimingArea::~TimingArea() = default;

void TimingArea::FillTimingFilter()
{
    tab_->FillTimingFilter();
}
