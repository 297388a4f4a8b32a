#pragma once
// The base of every collision shape, and itself the shape of its parent entity's hit box. A mask
// belongs to at most one entity (its parent, a raw back pointer the entity clears) and answers one
// question: does it collide with another mask? The test is chosen by double dispatch on class
// names: `_check` maps the dotted class names of the masks it tests directly to its own test;
// collide() looks up the other mask's class in its own map first, then its own class in the other's.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/ClassName.hpp"
#include "engine/NameHash.hpp"
#include "engine/math/Projection.hpp"
#include "platform/Graphics.hpp"
#include "platform/Int.hpp"
#include "platform/Point.hpp"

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
    // A test bound to the mask that made it, called with the other mask.
    using Check = std::function<bool(Mask&)>;
    // Looked up by className() without building a string.
    using CheckMap = std::unordered_map<std::string, Check, NameHash, std::equal_to<>>;

    // Unattached: the parent is the sentinel entity. Adds the entries for plain masks and mask lists.
    Mask();
    virtual ~Mask() = default;
    // The entries are bound to this object: a copy would test with the original.
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;

    // The mask list that holds this mask; set by the list.
    masks::Masklist* list = nullptr;
    CheckMap _check;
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

protected:
    // The parent, or the sentinel when the parent is none.
    Entity& parentOrEmpty() const;
};

}  // namespace com::quorvel
