/*
 * Gives the base graphic drawing hooks that draw nothing, and its access to fields by name. The
 * field table is shared by every graphic. Under property access, x and y run their setters and
 * getters, and under plain access they read the fields. visible exists only as a property, and the
 * remaining entries are plain fields.
 */
#include "engine/Graphic.hpp"

namespace com::quorvel {

// The base versions draw nothing.
void Graphic::render(const std::shared_ptr<platform::BitmapData>&, const platform::Point&, const platform::Point&) {}

void Graphic::renderAtlas(Int, const platform::Point&, const platform::Point&) {}

const PropertyTable<Graphic>& Graphic::properties() {
    // Built once, on the first call; every later call returns the same table.
    static const PropertyTable<Graphic> table = [] {
        PropertyTable<Graphic> t;
        t.property(
            "x", [](Graphic& g) { return g.get_x(); }, [](Graphic& g, Float v) { g.set_x(v); },
            [](Graphic& g) { return g.x; }, [](Graphic& g, Float v) { g.x = v; });
        t.property(
            "y", [](Graphic& g) { return g.get_y(); }, [](Graphic& g, Float v) { g.set_y(v); },
            [](Graphic& g) { return g.y; }, [](Graphic& g, Float v) { g.y = v; });
        // visible has its storage under another name, so plain access reaches it as _visible.
        t.property(
            "visible", [](Graphic& g) { return g.get_visible() ? 1.0 : 0.0; },
            [](Graphic& g, Float v) { g.set_visible(v != 0); });
        t.field("_visible", &Graphic::_visible);
        t.field("active", &Graphic::active);
        t.field("scrollX", &Graphic::scrollX);
        t.field("scrollY", &Graphic::scrollY);
        t.field("relative", &Graphic::relative);
        t.field("blit", &Graphic::blit);
        t.field("_scroll", &Graphic::_scroll);
        return t;
    }();
    return table;
}

// Both lookups go through the shared table with the caller's access kind.
std::optional<Float> Graphic::getField(std::string_view name, Access access) {
    return properties().get(*this, name, access);
}

bool Graphic::setField(std::string_view name, Float value, Access access) {
    return properties().set(*this, name, value, access);
}

}  // namespace com::quorvel
