#pragma once
// The game's own tween and timer library. Tweens move named numeric properties of a target over a
// duration in seconds; timers only call back. Unlike the engine's tweens they run on wall-clock
// time: the library advances once per platform frame ("enterFrame" on the stage) by the platform's
// millisecond clock, whatever the engine's elapsed-time cap or pause flag say, so fades and
// time-outs keep going while the engine is paused. Main thread only.
//
//   Tempo::tween(image, 1, {{"alpha", 0}})->ease(Quad::easeIn)->onComplete([] { ... });
//   Tempo::timer(25)->onComplete(&Room::timeToVote);
//
// Targets are held weakly: a target that has gone away is skipped, and its tween ends silently.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Reflect.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"

namespace tempo {

using platform::Float;
using platform::Int;

// An easing maps the raw progress t (0 … 1) to the shaped progress.
using Easing = Float (*)(Float);

// The published easing equations of those names.
struct Quad {
    static Float easeIn(Float t);
    static Float easeOut(Float t);
};
struct Cubic {
    static Float easeInOut(Float t);
};
struct Expo {
    static Float easeOut(Float t);
};
struct Elastic {
    static Float easeIn(Float t);
    static Float easeOut(Float t);
};

// What a tween moves: an object reached by property name (engine drawables and entities) or a
// point (the camera). Identity is the object's address, the key of overwrite and stop.
class Target {
public:
    Target(std::shared_ptr<com::quorvel::Reflective> object);
    Target(std::shared_ptr<platform::Point> point);
    template <class T>
    requires std::is_base_of_v<com::quorvel::Reflective, T> Target(std::shared_ptr<T> object)
        : Target(std::shared_ptr<com::quorvel::Reflective>(std::move(object))) {}

    const void* id() const { return _id; }
    bool alive() const { return !_alive.expired(); }
    // None when the target is gone or has no such numeric property.
    std::optional<Float> get(std::string_view name) const;
    void set(std::string_view name, Float value) const;

private:
    const void* _id = nullptr;
    std::weak_ptr<void> _alive;
    std::function<std::optional<Float>(std::string_view)> _get;
    std::function<void(std::string_view, Float)> _set;
};

// One running tween or timer. Its chainable settings may be given any time before it starts.
class Actuator : public std::enable_shared_from_this<Actuator> {
public:
    using Properties = std::vector<std::pair<std::string, Float>>;

    // Postpones the start by that many seconds.
    std::shared_ptr<Actuator> delay(Float seconds);
    std::shared_ptr<Actuator> ease(Easing easing);
    // Called once, at the end (or when the target's tweens are stopped).
    std::shared_ptr<Actuator> onComplete(std::function<void()> handler);
    // The handler receives the given parameters as its arguments.
    template <class F, class... Params>
    std::shared_ptr<Actuator> onComplete(F handler, Params... params) {
        return onComplete(std::function<void()>([handler, params...] { handler(params...); }));
    }
    // Plays that many more passes before completing.
    std::shared_ptr<Actuator> repeat(Int times);
    // Each repetition runs opposite to the pass before it.
    std::shared_ptr<Actuator> reflect();

    bool finished() const { return _finished; }
    // Seconds since the actuator was made at which it starts moving.
    Float startDelay() const { return _delay; }

private:
    friend class Tempo;
    struct Channel {
        std::string name;
        Float from = 0;
        Float to = 0;
    };
    // Moves to the time now (milliseconds of the library's clock); true once it has completed.
    bool advance(Float now);
    void apply(Float progress);
    void complete();

    std::optional<Target> _target;
    std::vector<Channel> _channels;
    Float _created = 0;
    Float _duration = 0;
    Float _delay = 0;
    Easing _ease = &Expo::easeOut;
    std::function<void()> _onComplete;
    Int _repeat = 0;
    bool _reflect = false;
    bool _started = false;
    bool _finished = false;
};

class Tempo {
public:
    Tempo() = delete;

    // A tween of the target's named properties to the given values over duration seconds, starting
    // from their values when it starts. With overwrite, the same properties of the target's other
    // running tweens are taken from them (a tween left with none ends without completing).
    static std::shared_ptr<Actuator> tween(Target target, Float duration, Actuator::Properties properties,
                                           bool overwrite = true);
    // An actuator that changes nothing and completes after duration seconds.
    static std::shared_ptr<Actuator> timer(Float duration);
    // Stops every running tween of the target where it stands and runs its completion at once.
    static void stop(const Target& target);

    // Advances every actuator to the clock reading (milliseconds). The stage's frame event calls
    // it; tests may call it directly.
    static void update(Float now);
    // The library's clock: the platform's millisecond clock.
    static Float now();
    // Number of actuators still running.
    static Int count();
    // Drops every actuator and the frame listener (the test harness calls it).
    static void resetStatics();

private:
    // Listens to the running stage's frame event once per stage.
    static void attach();
    static std::shared_ptr<Actuator> start(std::shared_ptr<Actuator> actuator);
};

}  // namespace tempo
