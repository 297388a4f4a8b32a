#pragma once
// Access to numeric fields by name at run time, for tweens of named properties and the console.
// Property access runs the accessors (set_x ...); plain access reaches the storage as it is.
// A class that is reached by name derives from Reflective and answers from a static
// PropertyTable built once per class.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/Int.hpp"

namespace com::quorvel {

using platform::Float;
using platform::Int;

enum class Access { Property, Plain };

class Reflective {
public:
    virtual ~Reflective() = default;
    // The value of the named field, or none when the name is not reachable with that access.
    virtual std::optional<Float> getField(std::string_view name, Access access) = 0;
    // Writes the named field; false when the name is not reachable with that access.
    virtual bool setField(std::string_view name, Float value, Access access) = 0;
};

// One class's reachable names. Each entry may have plain and property accessors; a missing pair
// makes the name unreachable with that access.
template <class T>
class PropertyTable {
public:
    using Getter = std::function<Float(T&)>;
    using Setter = std::function<void(T&, Float)>;

    // A field with storage and no accessors: both accesses read and write the storage.
    template <class V>
    PropertyTable& field(const std::string& name, V T::*member) {
        Getter g = [member](T& o) { return static_cast<Float>(o.*member); };
        Setter s = [member](T& o, Float v) { o.*member = convert<V>(v); };
        _entries[name] = {g, s, g, s};
        return *this;
    }
    // A property: plainGet/plainSet reach its storage (absent when it has none), get/set run the
    // accessors.
    PropertyTable& property(const std::string& name, Getter get, Setter set, Getter plainGet = {},
                            Setter plainSet = {}) {
        _entries[name] = {std::move(plainGet), std::move(plainSet), std::move(get), std::move(set)};
        return *this;
    }

    std::optional<Float> get(T& object, std::string_view name, Access access) const {
        auto it = _entries.find(std::string(name));
        if (it == _entries.end()) return std::nullopt;
        const Getter& g = access == Access::Plain ? it->second.plainGet : it->second.get;
        if (!g) return std::nullopt;
        return g(object);
    }
    bool set(T& object, std::string_view name, Float value, Access access) const {
        auto it = _entries.find(std::string(name));
        if (it == _entries.end()) return false;
        const Setter& s = access == Access::Plain ? it->second.plainSet : it->second.set;
        if (!s) return false;
        s(object, value);
        return true;
    }

private:
    template <class V>
    static V convert(Float v) {
        if constexpr (std::is_same_v<V, Int>)
            return platform::toInt(v);
        else if constexpr (std::is_same_v<V, bool>)
            return v != 0;
        else
            return static_cast<V>(v);
    }
    struct Entry {
        Getter plainGet;
        Setter plainSet;
        Getter get;
        Setter set;
    };
    std::unordered_map<std::string, Entry> _entries;
};

}  // namespace com::quorvel
