#pragma once
// A world of entities drawn through its own display sprite, with a camera point that becomes
// QVL.camera while the scene is current. Subclassed by the game's rooms, title and cards.
#include <memory>

#include "engine/Tweener.hpp"
#include "platform/Point.hpp"
#include "platform/Sprite.hpp"

namespace com::quorvel {

class Scene : public Tweener {
    QUORVEL_CLASS("com.quorvel.Scene")
public:
    Scene();

    bool visible = true;
    // The scene's own camera; the engine makes QVL.camera this very object at a switch.
    std::shared_ptr<platform::Point> camera = std::make_shared<platform::Point>();
    // The display object the scene draws into; the engine shows it while the scene is current.
    std::shared_ptr<platform::Sprite> sprite = std::make_shared<platform::Sprite>();

    // Hooks: called when the scene becomes current, stops being current, and on focus changes.
    virtual void begin() {}
    virtual void end() {}
    virtual void focusGained() {}
    virtual void focusLost() {}
    // Applies queued removals and, when shouldAdd, queued additions.
    virtual void updateLists(bool shouldAdd = true);
    void update() override {}
    virtual void render() {}
};

}  // namespace com::quorvel
