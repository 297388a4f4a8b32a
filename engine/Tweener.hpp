#pragma once
// Owns a list of tweens and advances them; the base of Entity and Scene, and QVL.tweener is a
// global one. The engine advances the global tweener and the current scene's tweens each update.
// The list holds its tweens strongly, newest first.
#include <memory>

#include "engine/ClassName.hpp"

namespace com::quorvel {

class Tween;

class Tweener : public std::enable_shared_from_this<Tweener> {
    QUORVEL_CLASS_ROOT("com.quorvel.Tweener")
public:
    Tweener() = default;
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;
    // Lets go of every tween still held, clearing their links to this tweener; no event is sent.
    virtual ~Tweener();

    // When false the engine skips this tweener's tweens (and, for a scene or entity, its update).
    // updateTweens itself does not read it.
    bool active = true;
    // When true the engine clears a scene's tweens when it switches away from it.
    bool autoClear = false;

    // Hook run once per update by the engine or the scene; empty here.
    virtual void update() {}
    // Links t in as the newest tween and answers it; starts it when start is true, otherwise leaves
    // it inactive. Throws "Cannot add a Tween object more than once." when t already has a tweener.
    virtual std::shared_ptr<Tween> addTween(std::shared_ptr<Tween> t, bool start = false);
    // Unlinks t, makes it inactive and answers it. Throws "Core object does not contain Tween." when
    // t is not in this tweener.
    virtual std::shared_ptr<Tween> removeTween(std::shared_ptr<Tween> t);
    virtual void clearTweens();
    // Advances every active tween once, newest first, and runs the finish of those that reached their
    // duration. Listeners may add, remove or cancel tweens of this list meanwhile: a tween that is no
    // longer in the list when its turn comes is skipped, one added during the walk waits for the next.
    virtual void updateTweens();
    virtual bool get_hasTween() const { return _tween != nullptr; }

private:
    std::shared_ptr<Tween> _tween;  // head of the list: the most recently added tween
};

}  // namespace com::quorvel
