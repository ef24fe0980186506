#pragma once
// The life of a singleton: created on first use, deleted by an explicit clean-up that the
// program calls in a fixed order at exit (one singleton may still use another while it
// goes), and deleted and created again between tests so that each starts from a fresh one.
// A slot is constant-initialised and has no destructor of its own: nothing is deleted
// behind the program's back when static objects are destroyed.
namespace platform {

template <class T>
class Singleton {
public:
    constexpr Singleton() = default;

    // The instance; create() (a new T by default) makes it on first use.
    T *Get() { return Get([] { return new T(); }); }
    template <class Create>
    T *Get(Create &&create)
    {
        if (!instance_)
            instance_ = create();
        return instance_;
    }
    // The instance, or nullptr when there is none; creates nothing.
    T *Find() const { return instance_; }
    // Deletes the instance, if any; the next Get makes a new one. While the instance's
    // destructor runs, the slot still holds it.
    void Destroy() { Replace(nullptr); }
    // Deletes the instance, if any, and holds instance instead.
    void Replace(T *instance)
    {
        delete instance_;
        instance_ = instance;
    }

private:
    T *instance_ = nullptr;
};

} // namespace platform
