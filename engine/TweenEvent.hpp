#pragma once
// The event a tween sends to its listeners: "start", "update" and "finish". It carries no data of
// its own; listeners read the tween (the event's target) when they need its progress.
#include <string>
#include <utility>

#include "platform/system/Event.hpp"

namespace com::quorvel::tweens {

class TweenEvent : public platform::Event {
public:
    static constexpr const char* START = "start";
    static constexpr const char* UPDATE = "update";
    static constexpr const char* FINISH = "finish";

    explicit TweenEvent(std::string type, bool bubbles = false, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable) {}
};

}  // namespace com::quorvel::tweens
