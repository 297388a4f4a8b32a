#pragma once
// A small object reached by name, for the tests of named-property tweens: a plain field x, a
// property right (accessors only, no storage of its own), a read-only property area, a field that
// holds NaN, and open storage for names it does not know (as a dynamic object would take them).
// It is a Tweener too, as entities and scenes are. Every write is logged by name.
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Reflect.hpp"
#include "engine/Tweener.hpp"

namespace tests {

using com::quorvel::Access;
using platform::Float;

class TweenTarget : public com::quorvel::Tweener, public com::quorvel::Reflective {
public:
    Float x = 0;
    Float y = 0;
    Float width = 100;
    Float notANumber = std::numeric_limits<Float>::quiet_NaN();
    std::map<std::string, Float, std::less<>> extra;
    std::vector<std::string> writes;

    Float get_right() const { return x + width; }
    Float set_right(Float value) {
        x = value - width;
        return value;
    }
    Float get_area() const { return width * width; }

    std::optional<Float> getField(std::string_view name, Access access) override {
        if (auto v = table().get(*this, name, access)) return v;
        if (auto it = extra.find(name); it != extra.end()) return it->second;
        return std::nullopt;
    }
    bool setField(std::string_view name, Float value, Access access) override {
        writes.emplace_back(name);
        if (table().set(*this, name, value, access)) return true;
        // A known name that refuses the write is read-only; an unknown one becomes open storage.
        if (table().get(*this, name, access)) return false;
        extra[std::string(name)] = value;
        return true;
    }

private:
    static const com::quorvel::PropertyTable<TweenTarget>& table() {
        static const auto t = [] {
            com::quorvel::PropertyTable<TweenTarget> t;
            t.field("x", &TweenTarget::x);
            t.field("y", &TweenTarget::y);
            t.field("width", &TweenTarget::width);
            t.field("notANumber", &TweenTarget::notANumber);
            t.property(
                "right", [](TweenTarget& o) { return o.get_right(); }, [](TweenTarget& o, Float v) { o.set_right(v); });
            t.property("area", [](TweenTarget& o) { return o.get_area(); }, {});
            return t;
        }();
        return t;
    }
};

}  // namespace tests
