#pragma once
// Owns a list of tweens and advances them; the base of Entity and Scene, and QVL.tweener is a
// global one. The engine advances the global tweener and the current scene's tweens each update.
#include <memory>

#include "engine/ClassName.hpp"

namespace com::quorvel {

class Tweener : public std::enable_shared_from_this<Tweener> {
    QUORVEL_CLASS_ROOT("com.quorvel.Tweener")
public:
    Tweener() = default;
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;
    virtual ~Tweener() = default;

    // When false the engine skips this tweener's tweens (and, for a scene or entity, its update).
    bool active = true;
    // When true the engine clears a scene's tweens when it switches away from it.
    bool autoClear = false;

    virtual void update() {}
    virtual void clearTweens() {}
    virtual void updateTweens() {}
    virtual bool get_hasTween() const { return false; }
};

}  // namespace com::quorvel
