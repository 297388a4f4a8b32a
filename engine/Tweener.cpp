#include "engine/Tweener.hpp"

#include <vector>

#include "engine/Tween.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel {

Tweener::~Tweener() {
    // Iterative, so a long list does not unwind as one deep chain of destructors; tweens held
    // elsewhere are left without a dangling parent.
    std::shared_ptr<Tween> t = std::move(_tween);
    while (t) {
        t->_parent = nullptr;
        t->_prev = nullptr;
        t->active = false;
        t = std::move(t->_next);
    }
}

std::shared_ptr<Tween> Tweener::addTween(std::shared_ptr<Tween> t, bool start) {
    if (!t) throw platform::Error("Cannot add a null Tween.");
    if (t->_parent) throw platform::Error("Cannot add a Tween object more than once.");
    t->_parent = this;
    t->_next = _tween;
    if (_tween) _tween->_prev = t.get();
    _tween = t;
    if (start)
        t->start();
    else
        t->active = false;
    return t;
}

std::shared_ptr<Tween> Tweener::removeTween(std::shared_ptr<Tween> t) {
    if (!t || t->_parent != this) throw platform::Error("Core object does not contain Tween.");
    // t (the argument) keeps the tween alive while the links that owned it are rewritten.
    if (t->_next) t->_next->_prev = t->_prev;
    if (t->_prev)
        t->_prev->_next = t->_next;
    else
        _tween = t->_next;
    t->_prev = nullptr;
    t->_next.reset();
    t->_parent = nullptr;
    t->active = false;
    return t;
}

void Tweener::clearTweens() {
    std::shared_ptr<Tween> t = _tween;
    while (t) {
        std::shared_ptr<Tween> next = t->_next;
        removeTween(t);
        t = std::move(next);
    }
}

void Tweener::updateTweens() {
    // Listeners run inside update and finish and may cancel, remove or re-add any tween of this
    // list. Walking a snapshot keeps every tween of it alive for the walk and keeps the walk from
    // following links that a listener rewrote (into another list, or back to the head).
    std::vector<std::shared_ptr<Tween>> walk;
    for (std::shared_ptr<Tween> t = _tween; t; t = t->_next) walk.push_back(t);
    for (const auto& t : walk) {
        if (t->_parent != this || !t->active) continue;
        t->update();
        if (t->_finish) t->finish();
    }
}

}  // namespace com::quorvel
