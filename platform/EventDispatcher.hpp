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

#include "platform/Event.hpp"

namespace platform {

using Listener = std::function<void(Event&)>;
using ListenerId = std::uint64_t;

class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher() = default;

    // useCapture and useWeakReference are accepted for the callers' sake; this dispatcher has no
    // capture phase and always holds listeners strongly.
    ListenerId addEventListener(const std::string& type, Listener listener, bool useCapture = false,
                                int priority = 0, bool useWeakReference = false);
    void removeEventListener(const std::string& type, ListenerId id);
    bool hasEventListener(const std::string& type) const;
    // Calls the listeners of event.type with target and currentTarget set to this dispatcher.
    // Returns true (events are never cancelled by default action here).
    virtual bool dispatchEvent(Event& event);

private:
    struct Entry {
        std::string type;
        ListenerId id;
        int priority;
        std::shared_ptr<Listener> listener;  // shared so a snapshot survives removal mid-walk
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> _listeners;
    static ListenerId _nextId;
};

}  // namespace platform
