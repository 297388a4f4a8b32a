#pragma once
// A thread-safe queue: any thread appends at the tail (add) or the head (push); pop
// takes the head, waiting for one when block is true and answering none at once otherwise.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace platform {

template <class T>
class Deque {
public:
    void add(T value) {
        {
            std::lock_guard lock(_mutex);
            _items.push_back(std::move(value));
        }
        _ready.notify_one();
    }
    void push(T value) {
        {
            std::lock_guard lock(_mutex);
            _items.push_front(std::move(value));
        }
        _ready.notify_one();
    }
    std::optional<T> pop(bool block) {
        std::unique_lock lock(_mutex);
        if (block) _ready.wait(lock, [this] { return !_items.empty(); });
        if (_items.empty()) return std::nullopt;
        T value = std::move(_items.front());
        _items.pop_front();
        return value;
    }
    void clear() {
        std::lock_guard lock(_mutex);
        _items.clear();
    }
    bool empty() const {
        std::lock_guard lock(_mutex);
        return _items.empty();
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<T> _items;
};

}  // namespace platform
