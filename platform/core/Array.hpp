#pragma once
// A growable array with forgiving out-of-range rules: reading past either end gives the element
// type's empty value (0, false, null) and writing at or past the end grows the array, filling the gap
// with empty values. A few algorithms rely on both.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "platform/core/Int.hpp"

namespace platform {

template <class T>
class Array {
public:
    Array() = default;
    Array(std::initializer_list<T> values) : _items(values) {}
    explicit Array(std::vector<T> values) : _items(std::move(values)) {}

    Int length() const noexcept { return static_cast<Int>(_items.size()); }
    bool empty() const noexcept { return _items.empty(); }

    // The element at index, or T{} when index is negative or past the end.
    T get(Int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= _items.size()) return T{};
        return _items[static_cast<std::size_t>(index)];
    }
    // Stores value at index, growing the array first when index is at or past the end.
    // A negative index is ignored.
    void set(Int index, T value) {
        if (index < 0) return;
        auto i = static_cast<std::size_t>(index);
        if (i >= _items.size()) _items.resize(i + 1);
        _items[i] = std::move(value);
    }

    void push(T value) { _items.push_back(std::move(value)); }
    T pop() {
        if (_items.empty()) return T{};
        T last = std::move(_items.back());
        _items.pop_back();
        return last;
    }
    T shift() {
        if (_items.empty()) return T{};
        T first = std::move(_items.front());
        _items.erase(_items.begin());
        return first;
    }
    void insert(Int index, T value) {
        if (index < 0) index = 0;
        if (index > length()) index = length();
        _items.insert(_items.begin() + index, std::move(value));
    }
    void clear() noexcept { _items.clear(); }

    // The first index holding a value equal to v, or -1.
    Int indexOf(const T& v) const {
        for (std::size_t i = 0; i < _items.size(); ++i)
            if (_items[i] == v) return static_cast<Int>(i);
        return -1;
    }

    std::vector<T>& items() noexcept { return _items; }
    const std::vector<T>& items() const noexcept { return _items; }
    auto begin() noexcept { return _items.begin(); }
    auto end() noexcept { return _items.end(); }
    auto begin() const noexcept { return _items.begin(); }
    auto end() const noexcept { return _items.end(); }

    bool operator==(const Array&) const = default;

private:
    std::vector<T> _items;
};

}  // namespace platform
