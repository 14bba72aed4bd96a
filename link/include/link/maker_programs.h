#pragma once

#include <QString>

// The maker's other programs, known by their named semaphores.
class MakerPrograms
{
public:
    [[nodiscard]] static bool SemaphoreExists(const QString& name);
    static bool QuitProgramBySemaphore(const QString& title, const QString& name, bool close);
};
