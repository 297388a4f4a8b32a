#pragma once
// Holds typed listeners and calls them in priority order (higher first, then registration order).
// A listener is identified by the id that addEventListener returns, since std::function values
// cannot be compared. Listeners may add or remove listeners while an event is delivered: the walk
// uses a snapshot, and a listener removed during the walk is not called afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Event.hpp"

namespace platform {

using Listener = std::function<void(Event&)>;
using ListenerId = std::uint64_t;

class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher() = default;

    // useCapture is accepted for the callers' sake: this dispatcher has no capture phase. A plain
    // function is held as given (whatever it captures, it owns), so useWeakReference has nothing
    // to weaken here; the form below names the listener's owner and can hold it weakly.
    ListenerId addEventListener(const std::string& type, Listener listener, bool useCapture = false, int priority = 0,
                                bool useWeakReference = false);
    // A listener that belongs to owner: call(owner, event) runs for each event. With
    // useWeakReference the dispatcher keeps owner only weakly, so an object listening to itself
    // (or to anything it owns) can still be freed; once owner is gone the listener is dropped.
    // call must not capture owner strongly itself.
    template <class T, class F>
    ListenerId addEventListener(const std::string& type, const std::shared_ptr<T>& owner, F call,
                                bool useCapture = false, int priority = 0, bool useWeakReference = false) {
        if (!useWeakReference)
            return addEventListener(
                type, [owner, call](Event& e) { call(*owner, e); }, useCapture, priority);
        std::weak_ptr<T> weak = owner;
        return addEntry(
            type,
            [weak, call](Event& e) {
                if (auto strong = weak.lock()) call(*strong, e);
            },
            priority, true, weak);
    }
    void removeEventListener(const std::string& type, ListenerId id);
    bool hasEventListener(const std::string& type) const;
    // Calls the listeners of event.type with target and currentTarget set to this dispatcher.
    // Returns true (events are never cancelled by default action here).
    virtual bool dispatchEvent(Event& event);

private:
    ListenerId addEntry(const std::string& type, Listener listener, int priority, bool weak,
                        std::weak_ptr<const void> owner);
    struct Entry {
        std::string type;
        ListenerId id;
        int priority;
        std::shared_ptr<Listener> listener;  // shared so a snapshot survives removal mid-walk
        bool removed = false;
        // For weakly held listeners: the owner whose end drops the entry.
        bool weak = false;
        std::weak_ptr<const void> owner;
    };
    std::vector<std::shared_ptr<Entry>> _listeners;
    static ListenerId _nextId;
};

}  // namespace platform
