#pragma once
// A timed progress value from 0 to 1, optionally eased, advanced once per engine update by the
// Tweener whose list holds it. It sends "start", "update" and "finish" (TweenEvent) to its
// listeners. Tweens are shared objects: a tweener's list owns the tweens in it.
#include <functional>
#include <memory>
#include <optional>

#include "engine/TweenType.hpp"
#include "platform/core/Int.hpp"
#include "platform/system/EventDispatcher.hpp"

namespace com::quorvel {

namespace tweens {
class TweenEvent;
}
class Tweener;

using platform::Float;
using platform::Int;

// Maps raw progress (strictly between 0 and 1 when a tween calls it) to shaped progress.
using EaseFunction = std::function<Float(Float)>;
// Receives the "finish" event of the tween it completes.
using TweenCallback = std::function<void(tweens::TweenEvent&)>;

class Tween : public platform::EventDispatcher, public std::enable_shared_from_this<Tween> {
public:
    // duration is in seconds, or in update steps when the engine runs a fixed time step (QVL::fixed).
    // No type means Persist. complete, when given, listens to "finish".
    explicit Tween(Float duration, std::optional<TweenType> type = std::nullopt, TweenCallback complete = nullptr,
                   EaseFunction ease = nullptr);

    // Whether its tweener advances it.
    bool active = false;

    // Advances the time by QVL::elapsed (or by 1 in fixed-step mode), recomputes the eased progress,
    // marks the end when the duration is reached, then sends "update".
    virtual void update();
    // Restarts from time 0 and sends "start"; a zero duration instead leaves the tween inactive and
    // sends "finish" at once (without running finish(), so a OneShot tween stays in its tweener).
    virtual void start();
    // Ends the tween as its type says (stay, loop, or leave its tweener), then sends "finish".
    // Normally run by the tweener's walk in the same update that reached the duration.
    virtual void finish();
    // Stops the tween and takes it out of its tweener, without any event.
    virtual void cancel();
    // Time over duration; setting it moves the time and answers the new time.
    virtual Float get_percent() const;
    virtual Float set_percent(Float value);
    // The current eased progress (exactly 1 at the end).
    virtual Float get_scale() const;

protected:
    // _t with the easing applied while it lies strictly inside (0, 1).
    void applyEase();
    void dispatch(const char* type);

    TweenType _type = TweenType::Persist;
    EaseFunction _ease;
    Float _t = 0;
    Float _time = 0;
    Float _target = 0;
    TweenCallback _callback;
    bool _finish = false;

private:
    friend class Tweener;

    // Links of the owning tweener's list: the tweener owns the head, each tween its successor.
    // _parent and _prev are back pointers that the tweener clears when the tween leaves it.
    Tweener* _parent = nullptr;
    Tween* _prev = nullptr;
    std::shared_ptr<Tween> _next;
    platform::ListenerId _callbackId = 0;
};

}  // namespace com::quorvel
