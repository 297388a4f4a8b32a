#pragma once
// Recognises taps, double taps, long presses, moves, pinches and two-finger taps from Input's
// touches. Off until enable(); then Input::update runs update() once per frame, after the touches
// have advanced their clocks and before released touches are dropped. Callers poll check,
// pressed, released and get. Coordinates are game pixels, times seconds of engine time.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/input/GestureMode.hpp"
#include "engine/input/GestureType.hpp"
#include "platform/core/Int.hpp"

namespace com::quorvel::utils {

using platform::Float;
using platform::Int;

class Touch;

class Gesture {
public:
    Gesture() = delete;

    static constexpr Int TAP = 1;
    static constexpr Int DOUBLE_TAP = 2;
    static constexpr Int LONG_PRESS = 3;
    static constexpr Int MOVE = 4;
    static constexpr Int PINCH = 5;
    static constexpr Int TWO_FINGER_TAP = 6;

    // Seconds a still touch must last to be a long press.
    static inline Float longPressTime = 0.5;
    // Seconds after a tap during which the next tap is a double tap.
    static inline Float doubleTapTime = 0.5;
    // Pixels a touch may move from where it landed and still count as still.
    static inline Float deadZone = 5;
    static inline bool enabled = false;
    // None until enable().
    static inline std::optional<GestureMode> mode;
    // One record per gesture type, created on first use.
    static inline std::map<Int, std::shared_ptr<GestureType>> gestures;
    // The open part of the double-tap window: 1 after a tap, falling to 0.
    static inline Float _lastTap = 0;

    static void enable();
    // Stops the updates; records and mode stay.
    static void disable();
    static bool check(Int type);
    static bool pressed(Int type);
    static bool released(Int type);
    // The record while it is active, else null.
    static std::shared_ptr<GestureType> get(Int type);
    // Starts the gesture at (x, y) unless it is active already.
    static void start(Int type, Float x = 0, Float y = 0);
    static void finish(Int type);
    static void finishAll();
    // The touch stored under touchOrder[index], or null.
    static std::shared_ptr<Touch> getTouch(const std::map<Int, std::shared_ptr<Touch>>& touches,
                                           const std::vector<Int>& touchOrder, Int index);
    static void update();

    static void resetStatics();

private:
    static GestureType& record(Int type);
};

}  // namespace com::quorvel::utils
