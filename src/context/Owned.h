#pragma once
// An object the application owns through a forward-declared class. Creating it needs
// the complete class (at the call site); holding and destroying it does not, so the
// application object can name classes of higher libraries without depending on them.
#include <memory>
#include <utility>

template <typename T> class Owned {
public:
    Owned() = default;
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    // Creates a T, or a class derived from it (tests put fakes in), replacing any old one.
    template <typename U = T, typename... Args> U& Create(Args&&... args)
    {
        reset();
        auto made = std::make_unique<U>(std::forward<Args>(args)...);
        U* raw = made.get();
        ptr = std::unique_ptr<T, void (*)(T*)>(made.release(), [](T* q) { std::unique_ptr<U>(static_cast<U*>(q)); });
        return *raw;
    }

    // The pointer is cleared before the object is destroyed, so code run by the
    // destructor sees the object as gone.
    void reset()
    {
        if (ptr) {
            auto old = std::move(ptr);
            ptr = std::unique_ptr<T, void (*)(T*)>(nullptr, nullptr);
        }
    }

    T* get() const { return ptr.get(); }
    T* operator->() const { return ptr.get(); }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return static_cast<bool>(ptr); }

private:
    std::unique_ptr<T, void (*)(T*)> ptr{nullptr, nullptr};
};
