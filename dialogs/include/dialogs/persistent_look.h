#pragma once
// Base of the look objects (bevels, palettes, fills, painters): setters store a
// differing value and notify through `OnChange`, held back while an update is
// in progress.
#include <functional>

namespace dialogs
{

class TPersistentLook
{
public:
    virtual ~TPersistentLook() = default;
    std::function<void()> OnChange;
    void BeginUpdate() { ++m_updateCount; }
    // Ends one update and notifies.
    void EndUpdate()
    {
        if (m_updateCount > 0)
            --m_updateCount;
        Changed();
    }
    [[nodiscard]] int UpdateCount() const { return m_updateCount; }

protected:
    void Changed()
    {
        if (m_updateCount == 0 && OnChange)
            OnChange();
    }
    template <class T> void store(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        Changed();
    }

private:
    int m_updateCount = 0;
};

// Name() and SetName() over a field of a look object.
// clang-format off
#define DIALOGS_LOOK_PROPERTY(Type, Name, Field) \
    [[nodiscard]] Type Name() const { return Field; } \
    void Set##Name(const Type& v) { store(Field, v); }
// clang-format on

} // namespace dialogs
