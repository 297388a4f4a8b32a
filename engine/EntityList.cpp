/*
 * Keeps each entity's place in a list inside the entity's own link for that list's kind.
 * insertAfter and unlink are the only steps that rewire next, prev and owner; push, unshift,
 * remove and the two moves are built from them. Each next, and _head, is the strong pointer that
 * holds the following entity, while prev and _tail are raw pointers. unlink hands that strong
 * pointer back, so the caller decides when an entity that no list holds any more is released.
 */
#include "engine/EntityList.hpp"

#include <cassert>

#include "engine/Entity.hpp"

namespace com::quorvel {

EntityList::~EntityList() { clear(); }

// A null next means the current entity is the tail, so _at becomes null and the iterator equals
// end().
EntityList::const_iterator& EntityList::const_iterator::operator++() {
    _at = &linkOf(**_at, _kind).next;
    if (!*_at) _at = nullptr;
    return *this;
}

// The tail is returned as a shared_ptr by reading the strong pointer that holds it: its
// predecessor's next, or _head when it has no predecessor.
std::shared_ptr<Entity> EntityList::last() const {
    if (!_tail) return nullptr;
    const Link& link = linkOf(*_tail, _kind);
    return link.prev ? linkOf(*link.prev, _kind).next : _head;
}

bool EntityList::contains(const Entity& e) const { return linkOf(e, _kind).owner == this; }

void EntityList::push(const std::shared_ptr<Entity>& e) { insertAfter(e, _tail); }

void EntityList::unshift(const std::shared_ptr<Entity>& e) { insertAfter(e, nullptr); }

bool EntityList::remove(Entity& e) {
    if (!contains(e)) return false;
    // The entity may lose its last owner here; that happens when `held` goes, after the unlink.
    std::shared_ptr<Entity> held = unlink(e);
    return true;
}

bool EntityList::moveTowardHead(Entity& e) {
    if (!contains(e)) return false;
    Entity* prev = linkOf(e, _kind).prev;
    if (!prev) return true;
    // Putting e back after its predecessor's predecessor swaps the two; when prev is the head,
    // before is null and e becomes the head.
    Entity* before = linkOf(*prev, _kind).prev;
    insertAfter(unlink(e), before);
    return true;
}

bool EntityList::moveTowardTail(Entity& e) {
    if (!contains(e)) return false;
    Entity* next = linkOf(e, _kind).next.get();
    if (!next) return true;
    // `next` stays owned by the list while e is out of it.
    insertAfter(unlink(e), next);
    return true;
}

void EntityList::clear() {
    std::shared_ptr<Entity> at = std::move(_head);
    _tail = nullptr;
    _length = 0;
    // One entity at a time: letting the chain of strong links go at once would recurse per entity.
    while (at) {
        Link& link = linkOf(*at, _kind);
        std::shared_ptr<Entity> next = std::move(link.next);
        // Clearing prev and owner leaves the entity fit for insertAfter's precondition, and
        // contains() then answers false for it.
        link.prev = nullptr;
        link.owner = nullptr;
        at = std::move(next);
    }
}

std::shared_ptr<Entity> EntityList::unlink(Entity& e) {
    Link& link = linkOf(e, _kind);
    assert(link.owner == this);
    std::shared_ptr<Entity> next = std::move(link.next);
    Entity* prev = link.prev;
    if (next)
        linkOf(*next, _kind).prev = prev;
    else
        _tail = prev;
    // For A, B, C with B unlinked, holder is A's next: B's pointer is moved out, C takes its place
    // and C's prev becomes A.
    std::shared_ptr<Entity>& holder = prev ? linkOf(*prev, _kind).next : _head;
    std::shared_ptr<Entity> self = std::move(holder);
    holder = std::move(next);
    link.prev = nullptr;
    link.owner = nullptr;
    --_length;
    return self;
}

void EntityList::insertAfter(std::shared_ptr<Entity> e, Entity* after) {
    Link& link = linkOf(*e, _kind);
    // The entity must be in no list of this kind and carry clean links. Inserting into an empty
    // list after null takes _head as the holder, and the entity becomes the tail.
    assert(!link.owner && !link.next && !link.prev);
    std::shared_ptr<Entity>& holder = after ? linkOf(*after, _kind).next : _head;
    link.owner = this;
    link.prev = after;
    link.next = std::move(holder);
    if (link.next)
        linkOf(*link.next, _kind).prev = e.get();
    else
        _tail = e.get();
    holder = std::move(e);
    ++_length;
}

}  // namespace com::quorvel
