/*
 * Keeps listener entries in one vector sorted by descending priority; addEntry inserts them,
 * removeEventListener and the pruning of expired weak owners take them out, and dispatchEvent
 * walks a copy of the matching entries. Removal sets an entry's removed flag, so a walk already
 * under way skips it.
 */
#include "platform/system/EventDispatcher.hpp"

#include <algorithm>

namespace platform {

// Static, so ids are shared by all dispatchers and start at 1; an id from one dispatcher never
// matches another's entry.
ListenerId EventDispatcher::_nextId = 1;

// useCapture and useWeakReference are ignored: a plain function is always held strongly, with an
// empty owner.
ListenerId EventDispatcher::addEventListener(const std::string& type, Listener listener, bool, int priority, bool) {
    return addEntry(type, std::move(listener), priority, false, {});
}

ListenerId EventDispatcher::addEntry(const std::string& type, Listener listener, int priority, bool weak,
                                     std::weak_ptr<const void> owner) {
    // Entries of owners that have gone are pruned as new ones arrive, so they never pile up.
    std::erase_if(_listeners, [](const auto& e) {
        if (!e->weak || !e->owner.expired()) return false;
        e->removed = true;
        return true;
    });
    auto entry = std::make_shared<Entry>(Entry{
        type, _nextId++, priority, std::make_shared<Listener>(std::move(listener)), false, weak, std::move(owner)});
    // Stable insertion by descending priority keeps registration order among equals.
    auto pos =
        std::find_if(_listeners.begin(), _listeners.end(), [&](const auto& e) { return e->priority < priority; });
    // Inserts before the first entry of lower priority. With priorities 5,0,0, a new 0 lands at
    // the end and a new 3 lands at index 1.
    _listeners.insert(pos, entry);
    return entry->id;
}

void EventDispatcher::removeEventListener(const std::string& type, ListenerId id) {
    auto pos = std::find_if(_listeners.begin(), _listeners.end(),
                            [&](const auto& e) { return e->id == id && e->type == type; });
    if (pos == _listeners.end()) return;
    (*pos)->removed = true;
    _listeners.erase(pos);
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    return std::any_of(_listeners.begin(), _listeners.end(), [&](const auto& e) { return e->type == type; });
}

bool EventDispatcher::dispatchEvent(Event& event) {
    event.target = this;
    event.currentTarget = this;
    // The walk uses a copy, so listeners added during it are not called.
    std::vector<std::shared_ptr<Entry>> snapshot;
    for (const auto& e : _listeners)
        if (e->type == event.type) snapshot.push_back(e);
    for (const auto& e : snapshot) {
        if (e->removed) continue;
        // The owner has gone since the last pruning: the entry is dropped here instead of calling
        // a listener that would do nothing.
        if (e->weak && e->owner.expired()) {
            removeEventListener(e->type, e->id);
            continue;
        }
        (*e->listener)(event);
        if (event.stopped()) break;
    }
    return true;
}

}  // namespace platform
