#pragma once

#include <QString>

namespace platform
{

// POSIX named semaphores standing for the named semaphores by which the maker's
// other programs show that they run. A name "X" is the system object "/X";
// characters other than letters, digits, '-', '_' and '.' become '_'.
[[nodiscard]] QString SemaphoreSystemName(const QString& name);

// True when a semaphore of that name already exists. Never leaves one behind:
// a semaphore created by the test itself is removed again at once.
[[nodiscard]] bool NamedSemaphoreExists(const QString& name);

// Holds a named semaphore while it lives, the way a running program does.
class NamedSemaphoreHolder
{
public:
    explicit NamedSemaphoreHolder(const QString& name);
    ~NamedSemaphoreHolder();
    NamedSemaphoreHolder(const NamedSemaphoreHolder&) = delete;
    NamedSemaphoreHolder& operator=(const NamedSemaphoreHolder&) = delete;
    [[nodiscard]] bool isHeld() const { return held_; }

private:
    QByteArray systemName_;
    bool held_ = false;
};

} // namespace platform
