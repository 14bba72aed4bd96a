/*
 * Maps cursor ids to cursors in one function-local map; InitializeDialogUnits registers the
 * pointing hand, and ScreenCursor returns nothing for ids not yet registered.
 */
#include "dialogs/unit_startup.h"

#include <map>

namespace dialogs
{
namespace
{

std::map<int, QCursor>& screenCursors()
{
    static std::map<int, QCursor> cursors;
    return cursors;
}

} // namespace

void InitializeDialogUnits()
{
    screenCursors().insert_or_assign(crLampHandPoint, QCursor(Qt::PointingHandCursor));
}

std::optional<QCursor> ScreenCursor(int id)
{
    const auto& cursors = screenCursors();
    const auto it = cursors.find(id);
    if (it == cursors.end())
        return std::nullopt;
    return it->second;
}

} // namespace dialogs
