/*
 * Aims a MultiVarTween by recording, per property, its name, start value and range (end minus
 * start), then writes start + range * _t on each update. Properties are read and written with
 * Access::Property.
 */
#include "engine/MultiVarTween.hpp"

#include <cmath>

#include "platform/core/Error.hpp"

namespace com::quorvel::tweens::misc {

MultiVarTween::MultiVarTween(TweenCallback complete, std::optional<TweenType> type)
    : Tween(0, type, std::move(complete), nullptr) {}

void MultiVarTween::tween(std::shared_ptr<Reflective> object, const std::optional<Values>& properties, Float duration,
                          EaseFunction ease) {
    _object = object;
    // The three arrays are cleared together, so re-aiming a running tween drops its earlier
    // properties.
    _vars.clear();
    _start.clear();
    _range.clear();
    _target = duration;
    _ease = std::move(ease);
    if (!properties)
        throw platform::Error("Unsupported MultiVar properties container - use Object containing key/value pairs.");
    for (const auto& [name, end] : *properties) {
        Float value = object ? object->getField(name, Access::Property).value_or(0) : 0;
        if (std::isnan(value)) throw platform::Error("The property \"" + name + "\" is not numeric.");
        _vars.push_back(name);
        _start.push_back(value);
        // Example: x at 10 with end 30 records range 20; at _t 0.5 the update writes 20.
        _range.push_back(end - value);
    }
    start();
}

void MultiVarTween::update() {
    Tween::update();
    auto object = _object.lock();
    if (!object) return;
    // A listener of "update" may have re-aimed the tween; the arrays are read as they are now.
    for (size_t i = _vars.size(); i-- > 0;) {
        if (!object->setField(_vars[i], _start[i] + _range[i] * _t, Access::Property))
            throw platform::Error("The property \"" + _vars[i] + "\" cannot be written.");
    }
}

}  // namespace com::quorvel::tweens::misc
