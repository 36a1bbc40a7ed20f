#pragma once

// Intrusive reference counting with weak references, in the manner of SerenityOS's AK.
// Objects are born with one reference that `make` adopts, so a constructor may hand
// `this` to a strong reference (a registry, a protector) without freeing itself.

#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace vorlix {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(RefCounted const&) = delete;
    RefCounted& operator=(RefCounted const&) = delete;
    virtual ~RefCounted() = default;

    void ref() const { ++m_ref_count; }
    void unref() const {
        if (--m_ref_count == 0)
            delete this;
    }
    unsigned ref_count() const { return m_ref_count; }

private:
    mutable unsigned m_ref_count = 1;
};

struct AdoptTag {};

template <typename T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* ptr) : m_ptr(ptr) {
        if (m_ptr)
            m_ptr->ref();
    }
    RefPtr(T& object) : RefPtr(&object) {}
    RefPtr(T* ptr, AdoptTag) : m_ptr(ptr) {}
    RefPtr(RefPtr const& other) : RefPtr(other.m_ptr) {}
    RefPtr(RefPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> RefPtr(RefPtr<U> const& other)
        : RefPtr(static_cast<T*>(other.ptr())) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> RefPtr(RefPtr<U>&& other)
    noexcept : m_ptr(other.leak_ref()) {}
    ~RefPtr() { clear(); }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    void clear() {
        if (auto* ptr = std::exchange(m_ptr, nullptr))
            ptr->unref();
    }
    T* leak_ref() { return std::exchange(m_ptr, nullptr); }

    T* ptr() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    friend bool operator==(RefPtr const& a, RefPtr const& b) { return a.m_ptr == b.m_ptr; }
    friend bool operator==(RefPtr const& a, T const* b) { return a.m_ptr == b; }
    friend bool operator==(RefPtr const& a, std::nullptr_t) { return a.m_ptr == nullptr; }

private:
    T* m_ptr = nullptr;
};

// A class family that names its classes marks each one with a public VorlixSelf alias
// (engine/systems/base.h: VORLIX_OBJECT). A class made without its own mark would pass for
// the parent it inherits the mark from: its name in the log, and the classes it is filed
// under, would be the parent's. So such a class cannot be made.
template <typename T>
concept MarksItsClass = requires {
    typename T::VorlixSelf;
};
template <typename T>
concept DeclaresOwnClass = !MarksItsClass<T> || std::same_as<typename T::VorlixSelf, T>;

template <typename T, typename... Args>
requires DeclaresOwnClass<T> RefPtr<T> make(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...), AdoptTag{});
}

template <typename T, typename U> RefPtr<T> dynamic_ref_cast(RefPtr<U> const& ref) {
    return RefPtr<T>(dynamic_cast<T*>(ref.ptr()));
}

// The link between weak references and their object; the object clears it when it dies.
class WeakLink final : public RefCounted {
public:
    bool is_alive() const { return m_alive; }
    void revoke() { m_alive = false; }

private:
    bool m_alive = true;
};

class Weakable {
public:
    Weakable() = default;
    Weakable(Weakable const&) = delete;
    Weakable& operator=(Weakable const&) = delete;
    ~Weakable() {
        if (m_link)
            m_link->revoke();
    }
    RefPtr<WeakLink> const& weak_link() const {
        if (!m_link)
            m_link = make<WeakLink>();
        return m_link;
    }

private:
    mutable RefPtr<WeakLink> m_link;
};

template <typename T> class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(std::nullptr_t) {}
    WeakPtr(T* object) {
        if (object) {
            m_ptr = object;
            m_link = object->weak_link();
        }
    }
    WeakPtr(T& object) : WeakPtr(&object) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> WeakPtr(WeakPtr<U> const& other)
        : WeakPtr(static_cast<T*>(other.ptr())) {}

    // Null once the object has been freed.
    T* ptr() const { return m_link && m_link->is_alive() ? m_ptr : nullptr; }
    RefPtr<T> strong_ref() const { return RefPtr<T>(ptr()); }
    T* operator->() const { return ptr(); }
    explicit operator bool() const { return ptr() != nullptr; }
    void clear() {
        m_ptr = nullptr;
        m_link.clear();
    }

private:
    T* m_ptr = nullptr;
    RefPtr<WeakLink> m_link;
};

} // namespace vorlix

template <typename T> struct std::hash<vorlix::RefPtr<T>> {
    std::size_t operator()(vorlix::RefPtr<T> const& ref) const { return std::hash<T*>()(ref.ptr()); }
};
