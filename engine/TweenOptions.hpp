#pragma once
// The options of QVL::tween, each one absent unless set. The caller shares the record with QVL::tween
// because a delayed tween consumes "delay": it is cleared from the caller's record when the alarm
// that waits for it starts, and the same record is read again when the alarm completes.
#include <memory>
#include <optional>

#include "engine/Tween.hpp"

namespace com::quorvel {

struct TweenOptions {
    // Seconds (steps in fixed-step mode) to wait before the tween starts.
    std::optional<Float> delay;
    // Default OneShot.
    std::optional<TweenType> type;
    TweenCallback complete;
    EaseFunction ease;
    // Default: the tweened object when it is a Tweener, otherwise QVL::tweener.
    std::shared_ptr<Tweener> tweener;
};

}  // namespace com::quorvel
