#pragma once
// A guarded pointer to a widget that may be replaced and deleted while we
// still hear from it (a menu bar, a drop-down): read as T only while the
// object still is one. A widget being destroyed has already stopped being
// its subclass, and a cast to it then would be undefined.
#include <QObject>
#include <QPointer>

namespace skin
{

template <class T> class TGuarded
{
public:
    TGuarded() = default;
    TGuarded(T* object) : object_(object) {} // NOLINT(google-explicit-constructor)
    TGuarded& operator=(T* object)
    {
        object_ = object;
        return *this;
    }

    [[nodiscard]] T* data() const { return qobject_cast<T*>(object_.data()); }
    operator T*() const { return data(); } // NOLINT(google-explicit-constructor)
    T* operator->() const { return data(); }
    [[nodiscard]] bool isNull() const { return data() == nullptr; }
    // The object whatever it is now, for comparisons.
    [[nodiscard]] const QObject* object() const { return object_.data(); }

private:
    QPointer<QObject> object_;
};

} // namespace skin
