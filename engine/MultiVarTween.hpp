#pragma once
// Moves several numeric properties of one object, named at run time, from their current values to
// given end values. The properties are reached through the object's property table (Reflective),
// so a property with accessors is read and written through them.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Reflect.hpp"
#include "engine/Tween.hpp"

namespace com::quorvel::tweens::misc {

class MultiVarTween : public Tween {
public:
    // Property names with their end values, in the order they are read.
    using Values = std::vector<std::pair<std::string, Float>>;

    // A tween of duration 0 until tween() aims it; no type means Persist.
    explicit MultiVarTween(TweenCallback complete = nullptr, std::optional<TweenType> type = std::nullopt);

    // Runs Tween::update (which sends "update"), then writes every property, last name first. Throws
    // when the target has no writable property of a listed name.
    void update() override;
    // Aims the tween at object and starts it: each named property goes from its current value (read
    // with the accessors; a missing property counts as 0) to its end value over duration.
    // Throws "Unsupported MultiVar properties container - use Object containing key/value pairs."
    // when properties is none, and "The property "name" is not numeric." when a current value is
    // NaN; the names before it stay recorded and the tween is not started.
    // The tween does not keep object alive: once the object is gone nothing is written.
    virtual void tween(std::shared_ptr<Reflective> object, const std::optional<Values>& properties, Float duration,
                       EaseFunction ease = nullptr);

protected:
    std::weak_ptr<Reflective> _object;
    std::vector<std::string> _vars;
    std::vector<Float> _start;
    std::vector<Float> _range;
};

}  // namespace com::quorvel::tweens::misc
