/*
 * Running actuators sit in one function-local list: start appends to it and update sweeps it. Each
 * frame event from the attached stage calls update with the millisecond clock, and every actuator
 * works out its pass and progress from its own creation time, so progress is computed fresh each
 * frame rather than added up. Targets reach their values through closures over weak pointers, so a
 * destroyed target is neither kept alive nor written to. Completion handlers run inside update or
 * stop, which is why both of them walk a copy of the list.
 */
#include "game/tempo/Tempo.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/StaticReset.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Event.hpp"
#include "platform/system/Lib.hpp"

namespace tempo {

namespace {

// Built on first use whatever the order of static initialisation, and shared by start, tween,
// stop, update and count.
std::vector<std::shared_ptr<Actuator>>& running() {
    static std::vector<std::shared_ptr<Actuator>> list;
    return list;
}

// The stage whose frame event drives the library; a new stage (a new application) gets a new
// listener.
std::weak_ptr<platform::DisplayObject>& attachedStage() {
    // Weak, so the library never keeps a stage alive; once that stage is gone the pointer no
    // longer matches the running one and a new listener is added.
    static std::weak_ptr<platform::DisplayObject> stage;
    return stage;
}

}  // namespace

// --- easings ------------------------------------------------------------------------------------

Float Quad::easeIn(Float t) { return t * t; }
// Equal to 2t − t²: at t = 0.5 it gives 0.75, ahead of linear.
Float Quad::easeOut(Float t) { return -t * (t - 2); }
Float Cubic::easeInOut(Float t) {
    // Doubling t splits the curve at the half: t = 0.25 gives 0.5·0.5³ = 0.0625, and t = 0.75
    // becomes −0.5 after the shift and gives 0.5·(−0.125 + 2) = 0.9375.
    t *= 2;
    if (t < 1) return 0.5 * t * t * t;
    t -= 2;
    return 0.5 * (t * t * t + 2);
}
// Without the special case, t = 1 would give 1 − 2⁻¹⁰, just short of 1.
Float Expo::easeOut(Float t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }

namespace {
// The default period; the default amplitude (below 1) makes the equations use 1 and shift the
// wave by a quarter period.
constexpr Float ELASTIC_PERIOD = 0.4;
}  // namespace

Float Elastic::easeIn(Float t) {
    // The ends are returned exactly so that the curve starts and stops on 0 and 1.
    if (t == 0 || t == 1) return t;
    Float s = ELASTIC_PERIOD / 4;
    t -= 1;
    return -(std::pow(2, 10 * t) * std::sin((t - s) * (2 * std::numbers::pi) / ELASTIC_PERIOD));
}

Float Elastic::easeOut(Float t) {
    if (t == 0 || t == 1) return t;
    // With the quarter-period shift, t = 0 would give 2⁰·sin(−π/2) + 1 = 0, so the wave starts at
    // rest.
    Float s = ELASTIC_PERIOD / 4;
    return std::pow(2, -10 * t) * std::sin((t - s) * (2 * std::numbers::pi) / ELASTIC_PERIOD) + 1;
}

// --- targets ------------------------------------------------------------------------------------

Target::Target(std::shared_ptr<com::quorvel::Reflective> object) : _id(object.get()), _alive(object) {
    // The closures hold only a weak pointer, so a tween never keeps its object alive; _alive lets
    // alive() test for expiry without knowing the type.
    std::weak_ptr<com::quorvel::Reflective> weak = object;
    _get = [weak](std::string_view name) -> std::optional<Float> {
        auto o = weak.lock();
        if (!o) return std::nullopt;
        return o->getField(name, com::quorvel::Access::Property);
    };
    _set = [weak](std::string_view name, Float value) {
        if (auto o = weak.lock()) o->setField(name, value, com::quorvel::Access::Property);
    };
}

Target::Target(std::shared_ptr<platform::Point> point) : _id(point.get()), _alive(point) {
    std::weak_ptr<platform::Point> weak = point;
    _get = [weak](std::string_view name) -> std::optional<Float> {
        auto p = weak.lock();
        if (!p) return std::nullopt;
        // A point exposes only x and y; any other name reads as none, and writes to it are
        // ignored.
        if (name == "x") return p->x;
        if (name == "y") return p->y;
        return std::nullopt;
    };
    _set = [weak](std::string_view name, Float value) {
        auto p = weak.lock();
        if (!p) return;
        if (name == "x") p->x = value;
        if (name == "y") p->y = value;
    };
}

std::optional<Float> Target::get(std::string_view name) const { return _get ? _get(name) : std::nullopt; }

void Target::set(std::string_view name, Float value) const {
    if (_set) _set(name, value);
}

// --- actuators ----------------------------------------------------------------------------------

std::shared_ptr<Actuator> Actuator::delay(Float seconds) {
    // Read on every advance and counted from the creation time, not from this call.
    _delay = seconds;
    return shared_from_this();
}

std::shared_ptr<Actuator> Actuator::ease(Easing easing) {
    // A null easing is ignored and the default exponential ease-out stays.
    if (easing) _ease = easing;
    return shared_from_this();
}

std::shared_ptr<Actuator> Actuator::onComplete(std::function<void()> handler) {
    _onComplete = std::move(handler);
    return shared_from_this();
}

std::shared_ptr<Actuator> Actuator::repeat(Int times) {
    // A negative count is clamped to zero, which means a single pass.
    _repeat = std::max<Int>(0, times);
    return shared_from_this();
}

std::shared_ptr<Actuator> Actuator::reflect() {
    _reflect = true;
    return shared_from_this();
}

void Actuator::apply(Float progress) {
    if (!_target) return;
    // Only the written values are eased, while pass and reflection work on raw progress, so an
    // overshooting easing such as the elastic ones can carry a value past its target.
    Float eased = _ease(progress);
    for (const auto& c : _channels) _target->set(c.name, c.from + (c.to - c.from) * eased);
}

bool Actuator::advance(Float now) {
    if (_finished) return true;
    // Milliseconds, so that whole-millisecond clock readings meet durations exactly.
    Float local = now - _created - _delay * 1000;
    // Still inside its delay: nothing is read or written yet, so the start values are not
    // captured.
    if (local < 0) return false;
    if (_target && !_target->alive()) {
        // The target went away: nothing left to move or to report.
        _finished = true;
        return true;
    }
    if (!_started) {
        _started = true;
        // Start values are read on the first moving frame, not at creation, so a delayed tween
        // starts from wherever the property stands then; a property the target cannot read starts
        // at its end value and does not move.
        for (auto& c : _channels) c.from = _target ? _target->get(c.name).value_or(c.to) : c.to;
    }
    // Example: a duration of 2 s with repeat 1 gives 2 passes and a total of 4000 ms; at local
    // 2500 the pass is 1 and t is 0.25, which reflection flips to 0.75.
    Int passes = _repeat + 1;
    Float duration = _duration * 1000;
    Float total = duration * passes;
    // A zero or negative duration completes on its first moving frame, which also keeps the
    // division below from running with a zero duration.
    if (local >= total || duration <= 0) {
        // The last pass runs backwards when reflection flips an odd number of repetitions.
        bool backwards = _reflect && (passes - 1) % 2 == 1;
        apply(backwards ? 0 : 1);
        complete();
        return true;
    }
    Int pass = static_cast<Int>(std::floor(local / duration));
    Float t = (local - pass * duration) / duration;
    if (_reflect && pass % 2 == 1) t = 1 - t;
    apply(t);
    return false;
}

void Actuator::complete() {
    // Marked finished before the handler runs, so a stop or update reached from inside the handler
    // skips this actuator.
    _finished = true;
    if (_onComplete) {
        // The handler may start or stop actuators; it runs once.
        auto handler = std::move(_onComplete);
        _onComplete = nullptr;
        handler();
    }
}

// --- the library --------------------------------------------------------------------------------

std::shared_ptr<Actuator> Tempo::start(std::shared_ptr<Actuator> actuator) {
    // Attached on every start: while no stage exists nothing drives the list, and the first start
    // after a stage appears hooks it up.
    attach();
    // The creation time is the origin of both the delay and the progress, so chained settings made
    // right after this still count from now.
    actuator->_created = now();
    running().push_back(actuator);
    return actuator;
}

std::shared_ptr<Actuator> Tempo::tween(Target target, Float duration, Actuator::Properties properties, bool overwrite) {
    // Overwrite strips the named channels from other live actuators on the same object; one left
    // with no channels is marked finished directly, so its completion handler never runs.
    if (overwrite) {
        for (const auto& other : running()) {
            if (other->_finished || !other->_target || other->_target->id() != target.id()) continue;
            auto& channels = other->_channels;
            std::erase_if(channels, [&](const Actuator::Channel& c) {
                return std::any_of(properties.begin(), properties.end(),
                                   [&](const auto& p) { return p.first == c.name; });
            });
            if (channels.empty()) other->_finished = true;
        }
    }
    auto actuator = std::make_shared<Actuator>();
    actuator->_target = std::move(target);
    actuator->_duration = duration;
    // The from value stays 0 until the first moving frame reads the live value.
    for (auto& [name, value] : properties) actuator->_channels.push_back({name, 0, value});
    return start(actuator);
}

std::shared_ptr<Actuator> Tempo::timer(Float duration) {
    auto actuator = std::make_shared<Actuator>();
    actuator->_duration = duration;
    // With no target and no channels, advance only counts the time and then completes.
    return start(actuator);
}

void Tempo::stop(const Target& target) {
    // Completions may start new actuators; only those running now are stopped.
    auto snapshot = running();
    for (const auto& a : snapshot) {
        if (a->_finished || !a->_target || a->_target->id() != target.id()) continue;
        // complete does not call apply, so stopped tweens stay where the last frame put them
        // instead of jumping to their end values.
        a->complete();
    }
}

void Tempo::update(Float time) {
    // Completions may add or stop actuators while the walk runs, so walk a snapshot and sweep after.
    auto snapshot = running();
    for (const auto& a : snapshot) a->advance(time);
    // Finished actuators, including ones ended by handlers or by overwrite, leave the list only
    // here; ones added during the walk stay and first advance on the next update.
    std::erase_if(running(), [](const std::shared_ptr<Actuator>& a) { return a->_finished; });
}

Float Tempo::now() { return platform::Lib::getTimer(); }

Int Tempo::count() {
    // Only unfinished entries count, since finished ones stay in the list until the next update
    // sweeps them.
    return static_cast<Int>(
        std::count_if(running().begin(), running().end(), [](const auto& a) { return !a->_finished; }));
}

void Tempo::attach() {
    auto root = platform::Lib::current();
    platform::Stage* stageObject = root ? root->get_stage() : nullptr;
    // With no current root or no stage yet there is nothing to listen to; a later start tries
    // again.
    if (!stageObject) return;
    auto& stage = *stageObject;
    auto stagePtr = stage.shared_from_this();
    // Comparing with the stored stage keeps the library to one listener per stage.
    if (attachedStage().lock() == stagePtr) return;
    attachedStage() = stagePtr;
    // The listener captures nothing, so it updates the one shared list whichever stage fires it.
    stage.addEventListener(platform::Event::ENTER_FRAME, [](platform::Event&) { Tempo::update(Tempo::now()); });
}

void Tempo::resetStatics() {
    // Clears the list and forgets the stage, so the next start attaches again.
    running().clear();
    attachedStage().reset();
}

namespace {
// Registered during static initialisation so that the game-level reset empties the library.
platform::StaticReset::Registrar tempoResetRegistration(platform::StaticReset::GAME, &Tempo::resetStatics);
}  // namespace

}  // namespace tempo
