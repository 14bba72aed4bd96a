// The maker's other programs.
#include "link/maker_programs.h"

#include "platform/named_semaphore.h"
#include "platform/program_window.h"

bool MakerPrograms::SemaphoreExists(const QString& name)
{
    return platform::NamedSemaphoreExists(name.left(24));
}

bool MakerPrograms::QuitProgramBySemaphore(const QString& title, const QString& name, bool)
{
    // The semaphore is only looked at, never kept: "close" is always honoured.
    if (!platform::NamedSemaphoreExists(name.left(24)))
        return false;
    return platform::ProgramWindow::postQuit(QStringLiteral("TApplication"), title.left(260));
}
