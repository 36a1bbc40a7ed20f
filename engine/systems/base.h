#pragma once

// The engine's single ownership mechanism. Owners hold strong references to the
// components they own; a component names its owner weakly. Destroying an object ends its
// part in the game (registrations, ownership, ticking) but not its existence: it stays
// valid while anything still holds a reference to it.

#include "engine/core/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace vorlix {

using Callback = std::function<void()>;

// An ordered list of callbacks where each one can be taken out again as that very callback.
class CallbackList {
public:
    using Handle = std::uint64_t;

    Handle append(Callback callback);
    void remove(Handle handle);
    bool contains(Handle handle) const;
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // Calls every callback present now, once each, in order; changes made by the
    // callbacks to the list do not affect this walk.
    void call_all() const;

private:
    struct Entry {
        Handle handle;
        std::shared_ptr<Callback const> callback;
    };
    std::vector<Entry> m_entries;
    Handle m_next_handle = 1;
};

// The classes an object counts as: its own, every base class and every mix-in.
using ClassList = std::vector<std::type_index>;

template <typename Self, typename... Bases> ClassList make_class_list() {
    ClassList list{std::type_index(typeid(Self))};
    [[maybe_unused]] auto add = [&list](ClassList const& more) {
        for (auto const& type : more) {
            if (std::find(list.begin(), list.end(), type) == list.end())
                list.push_back(type);
        }
    };
    (add(Bases::static_classes()), ...);
    return list;
}

// Gives a class its type name and its class list. Bases lists the direct bases that
// take part (those declared with this macro, or mix-ins with static_classes()). Every
// class of the family that is made needs it: make<T>() refuses a class without it.
#define VORLIX_OBJECT(Name, ...)                                                                             \
public:                                                                                                      \
    using VorlixSelf = Name;                                                                                 \
    static constexpr std::string_view class_name = #Name;                                                    \
    std::string_view type_name() const override {                                                            \
        return class_name;                                                                                   \
    }                                                                                                        \
    static ::vorlix::ClassList const& static_classes() {                                                     \
        static ::vorlix::ClassList const list = ::vorlix::make_class_list<Name, __VA_ARGS__>();              \
        return list;                                                                                         \
    }                                                                                                        \
    ::vorlix::ClassList const& classes() const override {                                                    \
        return static_classes();                                                                             \
    }                                                                                                        \
                                                                                                             \
private:

class Component;

// The fully qualified name of an object's dynamic class, for messages.
std::string full_type_name(std::type_index type);

class HasLifetime : public virtual RefCounted, public Weakable {
public:
    ~HasLifetime() override;

    using VorlixSelf = HasLifetime;
    static constexpr std::string_view class_name = "HasLifetime";
    virtual std::string_view type_name() const { return class_name; }
    static ClassList const& static_classes();
    virtual ClassList const& classes() const { return static_classes(); }
    // The text form used in log lines.
    virtual std::string to_string() const { return std::string(type_name()); }

    bool is_alive() const { return m_alive; }
    // The live component set, not a copy.
    std::vector<RefPtr<Component>> const& components() const { return m_components; }

    // The first component that is a T, also among those destroyed with this owner.
    template <typename T> RefPtr<T> get_component() const {
        for (auto const& component : m_components) {
            if (auto* match = dynamic_cast<T*>(component.ptr()))
                return RefPtr<T>(match);
        }
        return nullptr;
    }

    template <typename T> RefPtr<T> attach_component(RefPtr<T> component) {
        attach(*component);
        return component;
    }
    void detach_component(Component& component);

    CallbackList destroyed_notifiers;
    // For each attached component, the listener this owner put into its notifiers.
    std::unordered_map<Component const*, CallbackList::Handle> attached_listeners;

    virtual void _component_attached(Component&) {}
    virtual void _component_detached(Component&) {}

    // The destruction step: not alive, the "Destroying" line, the notifiers, then every
    // owned component destroyed.
    void _report_destroyed();

    WeakPtr<HasLifetime> make_weak_ptr() { return WeakPtr<HasLifetime>(this); }

protected:
    HasLifetime() = default;

private:
    void attach(Component& component);
    void on_component_destroyed(Component& component);

    std::vector<RefPtr<Component>> m_components;
    bool m_alive = true;
};

class Component : public virtual HasLifetime {
    VORLIX_OBJECT(Component, HasLifetime)
public:
    std::string to_string() const override;

    bool is_destroyed() const { return !is_alive(); }
    void destroy();
    void attach_to(HasLifetime& target);

    // Called by the owner during attachment and detachment only.
    virtual void report_attachment(HasLifetime& target);
    void report_detachment();

    // The owner this component was last attached to; cleared on detachment, kept when
    // the owner dies with it.
    HasLifetime* attached_to() const { return _attached_to.ptr(); }

    virtual void _attached(HasLifetime&) {}
    virtual void _detached() {}
    virtual void _destroyed() {}

    // Cheap kind tests for the hot paths, instead of dynamic_cast.
    virtual class EntityCompatibleComponent* as_entity_compatible() { return nullptr; }

protected:
    Component() = default;

private:
    WeakPtr<HasLifetime> _attached_to;
};

class System : public virtual HasLifetime {
    VORLIX_OBJECT(System, HasLifetime)
public:
    std::string to_string() const override;

    void start();
    void stop();

    virtual void _started() {}
    virtual void _stopped() {}

protected:
    System() = default;
};

} // namespace vorlix
