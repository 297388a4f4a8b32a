#pragma once
// A mask made of other masks: it collides wherever a member collides. Its own box is the members'
// bounding box, pushed into the parent as the entity's hit box. The list owns its members; each
// member points back to it through `list` (cleared when it leaves or the list goes) and shares the
// list's parent.
#include <memory>
#include <vector>

#include "engine/masks/Hitbox.hpp"

namespace com::quorvel::masks {

class Masklist : public Hitbox {
    QUORVEL_CLASS("com.quorvel.masks.Masklist")
public:
    using Masks = std::vector<std::shared_ptr<Mask>>;

    // add() for each mask in order.
    explicit Masklist(const Masks& masks = {});
    ~Masklist() override;

    Entity* set_parent(Entity* value) override;
    // Each member's own collide() in list order; false for an empty list.
    bool collide(Mask& mask) override;
    // Every member of this list against every member of the other.
    bool collideMasklist(Mask& other) override;
    void debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) override;
    // Recomputes the bounding box and pushes it on. A member that is no box mask fails with
    // "Invalid Cast". An empty list's box is 0 × 0 at (0, 0).
    void update() override;

    // Appends the mask, gives it the list's parent and updates; returns it. A null mask is ignored;
    // the list itself, or a list that holds it, fails with "A Masklist cannot contain itself.".
    std::shared_ptr<Mask> add(const std::shared_ptr<Mask>& mask);
    // Takes out every occurrence (by identity), detaching it from list and parent. The box still
    // covers it until the next update.
    std::shared_ptr<Mask> remove(const std::shared_ptr<Mask>& mask);
    // Takes out the member at index modulo the count (a negative remainder matches none); the others
    // end up in reverse order and the removed one keeps its parent. Nothing on an empty list.
    void removeAt(Int index = 0);
    // Every member leaves (keeping its parent); the list is empty.
    void removeAll();
    // The member at index modulo the count; null for a negative remainder or an empty list.
    std::shared_ptr<Mask> getMask(Int index = 0) const;
    Int get_count() const { return _count; }

    Masks _masks;
    Masks _temp;
    Int _count = 0;
};

}  // namespace com::quorvel::masks
