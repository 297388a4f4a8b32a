#pragma once
// A named sequence of sprite-sheet frame numbers with a frame rate and a loop flag, played by the
// sprite map that added it. The sprite map owns it; the animation points back at it weakly.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Array.hpp"
#include "platform/core/Int.hpp"

namespace com::quorvel::graphics {

using platform::Float;
using platform::Int;

class Spritemap;

class Animation : public std::enable_shared_from_this<Animation> {
public:
    // A frame rate of 0 means the engine's assigned frame rate.
    Animation(std::optional<std::string> name, std::shared_ptr<platform::Array<Int>> frames, Float frameRate = 0,
              bool loop = true, Spritemap* parent = nullptr);

    // Asks the parent to play this animation (by name when it has one). Throws when it has no parent.
    virtual void play(bool reset = false, bool reverse = false);
    virtual Spritemap* set_parent(Spritemap* value) { return _parent = value; }

    std::optional<std::string> name;
    // Shared with whoever passed it: the sprite map compares arrays by identity.
    std::shared_ptr<platform::Array<Int>> frames;
    Float frameRate = 0;
    // The length of frames when the animation was made; not kept in step with later changes.
    Int frameCount = 0;
    bool loop = true;
    // The sprite map that added it; it clears nothing, as the sprite map owns its animations.
    Spritemap* _parent = nullptr;

    virtual ~Animation() = default;
};

}  // namespace com::quorvel::graphics
