/*
 * Constructs an animation, substituting an empty frame array for a null one and the engine's rate
 * for 0, and forwards play to the owning sprite map.
 */
#include "engine/graphics/Animation.hpp"

#include "engine/QVL.hpp"
#include "engine/graphics/Spritemap.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel::graphics {

Animation::Animation(std::optional<std::string> name_, std::shared_ptr<platform::Array<Int>> frames_, Float frameRate_,
                     bool loop_, Spritemap* parent)
    : name(std::move(name_)), frames(frames_ ? std::move(frames_) : std::make_shared<platform::Array<Int>>()) {
    // For example, frameRate 0 with an assigned rate of 60 stores 60.
    frameRate = frameRate_ == 0 ? QVL::assignedFrameRate : frameRate_;
    loop = loop_;
    frameCount = frames->length();
    set_parent(parent);
}

void Animation::play(bool reset, bool reverse) {
    if (!_parent)
        throw platform::Error("Cannot play the animation \"" + name.value_or("") + "\": it belongs to no sprite map");
    // Unnamed animations are handed over as themselves through shared_from_this, so they must be
    // held by a shared_ptr; named ones go by name.
    if (!name)
        _parent->playAnimation(shared_from_this(), reset, reverse);
    else
        _parent->play(*name, reset, reverse);
}

}  // namespace com::quorvel::graphics
