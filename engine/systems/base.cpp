/*
 * Runs the life cycle of components and their owners. Attaching stores a strong reference and puts
 * a listener into the component's destroyed_notifiers; when the component is destroyed, that
 * listener lets a living owner detach it. An owner being destroyed is marked dead first, so its
 * components stay in its set while they are destroyed in turn. On attaching and detaching, the
 * component's hook runs before the owner's.
 */
#include "engine/systems/base.h"

#include "engine/core/contract.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cxxabi.h>

namespace vorlix {

CallbackList::Handle CallbackList::append(Callback callback) {
    // Handles count up and are not reused, so removing an old one cannot take out a newer
    // callback.
    Handle const handle = m_next_handle++;
    m_entries.push_back({handle, std::make_shared<Callback const>(std::move(callback))});
    return handle;
}

void CallbackList::remove(Handle handle) {
    std::erase_if(m_entries, [handle](Entry const& entry) { return entry.handle == handle; });
}

bool CallbackList::contains(Handle handle) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [handle](Entry const& entry) { return entry.handle == handle; });
}

void CallbackList::call_all() const {
    // The copied entries share the callbacks, so one removed during the walk still runs and stays
    // valid meanwhile.
    auto const snapshot = m_entries;
    for (auto const& entry : snapshot)
        (*entry.callback)();
}

std::string full_type_name(std::type_index type) {
    int status = 0;
    // The demangler returns memory from malloc, hence std::free; if it fails, the raw name is
    // used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

HasLifetime::~HasLifetime() = default;

// The root of the class lists: it names no bases, so the gathering in make_class_list ends here.
ClassList const& HasLifetime::static_classes() {
    static ClassList const list{std::type_index(typeid(HasLifetime))};
    return list;
}

void HasLifetime::attach(Component& component) {
    verify(is_alive(), "The entity/system must be alive.");
    verify(component.is_alive(), "The component must be alive.");
    // Attaching again to the same owner changes nothing: no second listener is added and no hook
    // runs.
    if (std::find(m_components.begin(), m_components.end(), &component) != m_components.end())
        return;
    m_components.emplace_back(&component);
    // The listener names its owner weakly: the component must not keep its owner alive.
    auto listener = [owner = make_weak_ptr(), target = &component] {
        if (auto strong_owner = owner.strong_ref())
            strong_owner->on_component_destroyed(*target);
    };
    attached_listeners[&component] = component.destroyed_notifiers.append(std::move(listener));
    component.report_attachment(*this);
    _component_attached(component);
}

void HasLifetime::detach_component(Component& component) {
    verify(is_alive(), "The entity/system must be alive.");
    auto it = std::find(m_components.begin(), m_components.end(), &component);
    if (it == m_components.end())
        return;
    // The set may hold the last reference; keep the component until the hooks are done.
    RefPtr<Component> protector = std::move(*it);
    m_components.erase(it);
    if (auto listener = attached_listeners.find(&component); listener != attached_listeners.end()) {
        component.destroyed_notifiers.remove(listener->second);
        attached_listeners.erase(listener);
    }
    component.report_detachment();
    _component_detached(component);
}

// Once the owner is dead this does nothing, so a component destroyed along with it stays in the
// set and keeps its attached_to.
void HasLifetime::on_component_destroyed(Component& component) {
    if (is_alive())
        detach_component(component);
}

void HasLifetime::_report_destroyed() {
    // A notifier may drop the last outside reference, so the object holds itself until the end.
    RefPtr<HasLifetime> protector(this);
    // Cleared before the notifiers run, so that report_detachment skips _detached for a component
    // being destroyed.
    m_alive = false;
    log_line("Destroying " + to_string());
    destroyed_notifiers.call_all();
    auto const owned = m_components;
    for (auto const& component : owned)
        component->destroy();
}

std::string Component::to_string() const {
    std::string text = "<Component ";
    text += type_name();
    if (auto* owner = _attached_to.ptr()) {
        text += " attached to ";
        text += owner->to_string();
    }
    text += ">";
    return text;
}

void Component::destroy() {
    if (is_destroyed())
        return;
    // Needed besides the one in _report_destroyed, which ends before _destroyed runs.
    RefPtr<Component> protector(this);
    _report_destroyed();
    _destroyed();
}

void Component::attach_to(HasLifetime& target) {
    target.attach_component(RefPtr<Component>(this));
}

void Component::report_attachment(HasLifetime& target) {
    _attached_to = WeakPtr<HasLifetime>(&target);
    _attached(target);
}

void Component::report_detachment() {
    _attached_to.clear();
    if (is_alive())
        _detached();
}

std::string System::to_string() const {
    return "<System " + std::string(type_name()) + ">";
}

void System::start() {
    log_line("System " + std::string(type_name()) + " started");
    _started();
}

// By the time _stopped runs, the system is no longer alive and its components have been destroyed.
void System::stop() {
    log_line("System " + std::string(type_name()) + " stopped");
    _report_destroyed();
    _stopped();
}

} // namespace vorlix
