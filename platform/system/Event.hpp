#pragma once
// An event delivered by an EventDispatcher. Subclasses (keyboard, mouse, timer ...) add their data;
// listeners that need it downcast with dynamic_cast or the typed helpers of the subclass.
#include <string>

namespace platform {

class EventDispatcher;

class Event {
public:
    // The event types that the stage and display objects send.
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* DEACTIVATE = "deactivate";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* SOUND_COMPLETE = "soundComplete";

    explicit Event(std::string type, bool bubbles = false, bool cancelable = false)
        : type(std::move(type)), bubbles(bubbles), cancelable(cancelable) {}
    virtual ~Event() = default;

    std::string type;
    bool bubbles = false;
    bool cancelable = false;
    // Set by dispatchEvent: the dispatcher the event was sent to, and the one whose listener runs.
    EventDispatcher* target = nullptr;
    EventDispatcher* currentTarget = nullptr;

    void stopImmediatePropagation() { _stopped = true; }
    bool stopped() const { return _stopped; }

private:
    bool _stopped = false;
};

}  // namespace platform
