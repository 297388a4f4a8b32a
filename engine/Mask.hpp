#pragma once
// The base of every collision shape, and itself the shape of its parent entity's hit box. A mask
// belongs to at most one entity (its parent, a raw back pointer the entity clears) and answers one
// question: does it collide with another mask? The test is chosen by double dispatch on class
// names: `_check` maps the dotted class names of the masks it tests directly to its own test;
// collide() looks up the other mask's class in its own map first, then its own class in the other's.
//
// The map belongs to the mask's class, not to each mask: every class builds its table once (its
// base's entries plus its own, an equal name replacing the base's entry) and each instance points
// at it. An entry calls the operation through the virtual table of the mask that owns the map, so
// overrides answer under the base's keys, and an entity's hit box costs no allocation for it.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/ClassName.hpp"
#include "engine/math/Projection.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"
#include "platform/display/Graphics.hpp"

namespace com::quorvel {

namespace masks {
class Masklist;
}

using platform::Float;
using platform::Int;

class Entity;

class Mask {
    QUORVEL_CLASS_ROOT("com.quorvel.Mask")
public:
    // A test of the mask whose map holds it (`self`) against `other`, whose class is the entry's key.
    using Check = bool (*)(Mask& self, Mask& other);
    struct CheckEntry {
        std::string_view name;
        Check test;  // null counts as no hit
    };
    // A class's dispatch map: a handful of entries, searched in order.
    class CheckMap {
    public:
        CheckMap(std::initializer_list<CheckEntry> entries = {});
        // The base's entries with these added; an entry whose name the base has replaces it in place.
        CheckMap(const CheckMap& base, std::initializer_list<CheckEntry> entries);
        const CheckEntry* find(std::string_view name) const noexcept;
        std::size_t size() const noexcept { return _entries.size(); }
        auto begin() const noexcept { return _entries.begin(); }
        auto end() const noexcept { return _entries.end(); }

    private:
        void put(CheckEntry entry);
        std::vector<CheckEntry> _entries;
    };
    // An entry calling Self's operation `fn` with the other mask seen as an `Other`: the key names
    // Other's class, so only an Other can be looked up under it.
    template <class Self, class Other, bool (Self::*fn)(Other&)>
    static bool bind(Mask& self, Mask& other) {
        static_assert(declaresClassName<Self> && declaresClassName<Other>,
                      "a mask class in a dispatch entry lacks QUORVEL_CLASS(\"com.quorvel.masks.<Kind>\"): "
                      "it would be keyed by its base's name");
        return (static_cast<Self&>(self).*fn)(static_cast<Other&>(other));
    }
    // The map of plain masks: "com.quorvel.Mask" and "com.quorvel.masks.Masklist".
    static const CheckMap& checks();

    // Unattached: the parent is the sentinel entity. Adds the entries for plain masks and mask lists.
    Mask();
    virtual ~Mask() = default;
    // The entries are bound to this object: a copy would test with the original.
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;

    // The mask list that holds this mask; set by the list.
    masks::Masklist* list = nullptr;
    // The map of the mask's class (a test may point a mask at a map of its own); never null.
    const CheckMap* _check;
    // The owning entity, or the sentinel Entity::EMPTY() when there is none; never null once built.
    Entity* _parent;

    // The owning entity, or null when the parent is the sentinel.
    Entity* get_parent() const;
    // Null detaches (the parent becomes the sentinel, update() is not called); an entity attaches and
    // calls update(), also when it is the parent already.
    virtual Entity* set_parent(Entity* value);
    // The double dispatch; false when neither mask knows the other's class.
    virtual bool collide(Mask& mask);
    // Strict overlap of the two parents' hit boxes: shared edges or corners do not collide.
    virtual bool collideMask(Mask& other);
    // `other` is a mask list: its own collide() with this mask.
    virtual bool collideMasklist(Mask& other);
    // Draws the outline for the debug console; nothing for the base.
    virtual void debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY);
    // Brings the mask up to date; called whenever it is given a parent.
    virtual void update();
    // The extent of the parent's box along axis (not normalised), relative to the parent's position.
    virtual void project(const platform::Point& axis, math::Projection& projection);

    // The parent, or the sentinel when the parent is none: what the tests read positions from.
    Entity& parentOrEmpty() const;
};

}  // namespace com::quorvel
