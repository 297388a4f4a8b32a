#pragma once
// A doubly linked list of entities as the scene keeps them: the update list, one render list per
// layer and one list per collision type. The links live in the entity, one set per kind of list, so
// appending, prepending, unlinking and moving an entity are O(1), allocate nothing and need no search.
// An entity is in at most one list of each kind. Each link holds its successor strongly, so a list
// keeps its members alive. Main thread only.
#include <cstddef>
#include <iterator>
#include <memory>

#include "platform/core/Int.hpp"

namespace com::quorvel {

using platform::Int;

class Entity;

class EntityList {
public:
    enum class Kind : unsigned char { Update = 0, Render = 1, Type = 2 };
    static constexpr std::size_t KINDS = 3;

    // One entity's place in one list.
    struct Link {
        std::shared_ptr<Entity> next;
        Entity* prev = nullptr;
        const EntityList* owner = nullptr;
    };

    explicit EntityList(Kind kind) : _kind(kind) {}
    ~EntityList();
    EntityList(const EntityList&) = delete;
    EntityList& operator=(const EntityList&) = delete;

    Kind kind() const { return _kind; }
    Int length() const { return _length; }
    bool empty() const { return _length == 0; }
    // Head and tail; null when empty.
    std::shared_ptr<Entity> first() const { return _head; }
    std::shared_ptr<Entity> last() const;
    bool contains(const Entity& e) const;

    // Append at the tail / prepend at the head. The entity must be in no list of this kind.
    void push(const std::shared_ptr<Entity>& e);
    void unshift(const std::shared_ptr<Entity>& e);
    // Unlinks the entity; false (and nothing changes) when it is not in this list.
    bool remove(Entity& e);
    // Swaps the entity with its neighbour toward the head / the tail; false when it is not in this
    // list. An entity already at that end stays.
    bool moveTowardHead(Entity& e);
    bool moveTowardTail(Entity& e);
    // Unlinks everything, without recursion however long the list is.
    void clear();

    // Read-only iteration from head to tail; the list must not change meanwhile (use walk() when the
    // loop body can run game code).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::shared_ptr<Entity>;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::shared_ptr<Entity>*;
        using reference = const std::shared_ptr<Entity>&;

        const_iterator() = default;
        reference operator*() const { return *_at; }
        pointer operator->() const { return _at; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            auto old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const { return _at == o._at; }

    private:
        friend class EntityList;
        // _at is the strong pointer that holds the current entity (the head, or the predecessor's
        // link); null at the end, so two iterators at one place compare equal.
        const_iterator(const std::shared_ptr<Entity>* at, Kind kind) : _at(at && *at ? at : nullptr), _kind(kind) {}
        const std::shared_ptr<Entity>* _at = nullptr;
        Kind _kind = Kind::Update;
    };
    const_iterator begin() const { return const_iterator(&_head, _kind); }
    const_iterator end() const { return const_iterator(); }

    // Calls f(entity) from head to tail until f returns true, and returns that entity (null when
    // none). Safe when f changes this list: the walk holds the current and the next entity, goes on
    // with the next one while it is still in the list (else after the current one, while that is),
    // and stops after as many steps as the list had entries, so moving entities cannot loop it.
    template <class F>
    std::shared_ptr<Entity> walk(F&& f) const;

    static Link& linkOf(Entity& e, Kind kind);
    static const Link& linkOf(const Entity& e, Kind kind);

private:
    // Takes the entity out and hands back the strong reference that held it.
    std::shared_ptr<Entity> unlink(Entity& e);
    // Links the entity in after `after`, or at the head when `after` is null.
    void insertAfter(std::shared_ptr<Entity> e, Entity* after);

    Kind _kind;
    std::shared_ptr<Entity> _head;
    Entity* _tail = nullptr;
    Int _length = 0;
};

}  // namespace com::quorvel
