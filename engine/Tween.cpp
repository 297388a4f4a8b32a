#include "engine/Tween.hpp"

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/TweenEvent.hpp"
#include "engine/Tweener.hpp"

namespace com::quorvel {

using tweens::TweenEvent;

Tween::Tween(Float duration, std::optional<TweenType> type, TweenCallback complete, EaseFunction ease)
    : _type(type.value_or(TweenType::Persist)),
      _ease(std::move(ease)),
      _target(duration),
      _callback(std::move(complete)) {
    if (_callback) {
        _callbackId = addEventListener(TweenEvent::FINISH, [callback = _callback](platform::Event& event) {
            if (auto* tweenEvent = dynamic_cast<TweenEvent*>(&event)) {
                callback(*tweenEvent);
            } else {
                // Someone else dispatched a plain "finish" on this tween: the callback still gets
                // the event type and flags it expects.
                TweenEvent copy(event.type, event.bubbles, event.cancelable);
                callback(copy);
            }
        });
    }
}

void Tween::applyEase() {
    if (_ease && _t > 0 && _t < 1) _t = _ease(_t);
}

void Tween::dispatch(const char* type) {
    TweenEvent event(type);
    dispatchEvent(event);
}

void Tween::update() {
    _time += QVL::fixed ? 1 : QVL::elapsed;
    _t = _time / _target;
    applyEase();
    if (_time >= _target) {
        _t = 1;
        _finish = true;
    }
    dispatch(TweenEvent::UPDATE);
}

void Tween::start() {
    _time = 0;
    if (_target == 0) {
        active = false;
        dispatch(TweenEvent::FINISH);
    } else {
        active = true;
        dispatch(TweenEvent::START);
    }
}

void Tween::finish() {
    // A OneShot tween leaving its tweener may lose its last owner there.
    auto self = weak_from_this().lock();
    switch (_type) {
        case TweenType::Persist:
            _time = _target;
            active = false;
            break;
        case TweenType::Looping:
            _time = std::fmod(_time, _target);
            _t = _time / _target;
            applyEase();
            start();
            break;
        case TweenType::OneShot:
            active = false;
            _time = _target;
            // An "update" listener may already have cancelled or removed the tween on its last
            // step; it then has no tweener left to leave.
            if (_parent) _parent->removeTween(shared_from_this());
            break;
    }
    _finish = false;
    dispatch(TweenEvent::FINISH);
    if (_type == TweenType::OneShot && _callback) removeEventListener(TweenEvent::FINISH, _callbackId);
}

void Tween::cancel() {
    active = false;
    if (_parent) _parent->removeTween(shared_from_this());
}

Float Tween::get_percent() const { return _time / _target; }

Float Tween::set_percent(Float value) {
    _time = _target * value;
    return _time;
}

Float Tween::get_scale() const { return _t; }

}  // namespace com::quorvel
