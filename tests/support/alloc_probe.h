// Bytes the process allocates while some work runs, counted through the
// address sanitizer's allocation hooks: work that allocates on every pass
// shows, whether or not the memory is freed again.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace alloc_probe
{

inline std::atomic<qint64>& counted()
{
    static std::atomic<qint64> bytes{0};
    return bytes;
}

inline std::atomic<bool>& counting()
{
    static std::atomic<bool> on{false};
    return on;
}

inline void onMalloc(const volatile void*, size_t size)
{
    if (counting().load(std::memory_order_relaxed))
        counted().fetch_add(static_cast<qint64>(size), std::memory_order_relaxed);
}

inline void onFree(const volatile void*) {}

} // namespace alloc_probe

// Whether allocations can be counted here (builds with the address sanitizer).
inline bool CanCountAllocations()
{
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks &&
        __sanitizer_install_malloc_and_free_hooks(alloc_probe::onMalloc, alloc_probe::onFree) != 0;
    return installed;
}

// The bytes allocated while work runs (0 where they cannot be counted).
template <typename Work> qint64 BytesAllocatedDuring(Work&& work)
{
    if (!CanCountAllocations()) {
        work();
        return 0;
    }
    alloc_probe::counted() = 0;
    alloc_probe::counting() = true;
    work();
    alloc_probe::counting() = false;
    return alloc_probe::counted();
}
