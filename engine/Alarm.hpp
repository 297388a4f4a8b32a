#pragma once
// A tween that changes nothing: it exists for its completion callback and its time read-outs.
// QVL::alarm makes a OneShot one that leaves its tweener after calling back; a Persist one can be
// rearmed with reset.
#include <optional>

#include "engine/Tween.hpp"

namespace com::quorvel::tweens::misc {

class Alarm : public Tween {
public:
    // No type means Persist.
    explicit Alarm(Float duration, TweenCallback complete = nullptr, std::optional<TweenType> type = std::nullopt);

    // Sets a new duration and starts again from 0.
    virtual void reset(Float duration);
    // Time run so far, the duration, and what is left (negative after an overshoot), in seconds or,
    // in fixed-step mode, update steps.
    virtual Float get_elapsed() const { return _time; }
    virtual Float get_duration() const { return _target; }
    virtual Float get_remaining() const { return _target - _time; }
};

}  // namespace com::quorvel::tweens::misc
