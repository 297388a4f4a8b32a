/*
 * Builds the alarm through Tween's constructor, and rearms it by storing the new duration in
 * _target before start() runs.
 */
#include "engine/Alarm.hpp"

namespace com::quorvel::tweens::misc {

Alarm::Alarm(Float duration, TweenCallback complete, std::optional<TweenType> type)
    : Tween(duration, type, std::move(complete), nullptr) {}

void Alarm::reset(Float duration) {
    _target = duration;
    start();
}

}  // namespace com::quorvel::tweens::misc
