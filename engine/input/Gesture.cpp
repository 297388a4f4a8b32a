/*
 * Recognises taps, double taps, long presses, single-finger moves, pinches and two-finger taps
 * from Input's touches. update first ticks each GestureType record and counts the touches still
 * down, pruning ids whose touch is gone. It then decays the double-tap window and steps a mode
 * state machine that starts or releases the records. Those records are kept by type in gestures;
 * check, pressed, released and get only read them. enable puts the machine in READY; with no mode,
 * update stops after the counting and decay.
 */
#include "engine/input/Gesture.hpp"

#include <algorithm>
#include <cmath>

#include "engine/QVL.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Touch.hpp"
#include "platform/core/StaticReset.hpp"

namespace com::quorvel::utils {

namespace {

Float distanceFromStart(const Touch& t) {
    return std::sqrt((t.x - t.startX) * (t.x - t.startX) + (t.y - t.startY) * (t.y - t.startY));
}

}  // namespace

void Gesture::enable() {
    mode = GestureMode::READY;
    enabled = true;
}

void Gesture::disable() { enabled = false; }

bool Gesture::check(Int type) {
    auto it = gestures.find(type);
    return it != gestures.end() && it->second->active;
}

bool Gesture::pressed(Int type) {
    auto it = gestures.find(type);
    return it != gestures.end() && it->second->pressed;
}

bool Gesture::released(Int type) {
    auto it = gestures.find(type);
    return it != gestures.end() && it->second->released;
}

std::shared_ptr<GestureType> Gesture::get(Int type) {
    auto it = gestures.find(type);
    // Lookups never create an entry, and a gesture that is present but inactive answers null.
    if (it != gestures.end() && it->second->active) return it->second;
    return nullptr;
}

// Creates the record on first use so start and finish work for any type. Later calls return the
// same shared object.
GestureType& Gesture::record(Int type) {
    auto& g = gestures[type];
    if (!g) g = std::make_shared<GestureType>();
    return *g;
}

void Gesture::start(Int type, Float x, Float y) {
    GestureType& g = record(type);
    // An active gesture keeps its first start point, so starting it again on each update does
    // nothing.
    if (!g.active) g.start(x, y);
}

void Gesture::finish(Int type) { record(type).release(); }

void Gesture::finishAll() {
    for (auto& [type, g] : gestures)
        if (g->active) g->release();
}

std::shared_ptr<Touch> Gesture::getTouch(const std::map<Int, std::shared_ptr<Touch>>& touches,
                                         const std::vector<Int>& touchOrder, Int index) {
    // A negative or past-the-end index gives null, and so does an id with no touch in the map.
    if (index < 0 || static_cast<size_t>(index) >= touchOrder.size()) return nullptr;
    auto it = touches.find(touchOrder[static_cast<size_t>(index)]);
    return it == touches.end() ? nullptr : it->second;
}

// Every step that takes the first or second touch checks that it exists: the count and the
// order may disagree (an id whose touch is gone is only dropped from the order by the count), and
// a missing touch must leave the recogniser as it is rather than fail.
void Gesture::update() {
    for (auto& [type, g] : gestures) g->update();

    auto& touches = Input::_touches;
    auto& order = Input::_touchOrder;
    Int n = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        Int id = order[i];
        auto it = touches.find(id);
        if (it != touches.end()) {
            // A touch counts as down when it has no time yet or is not released. A released touch
            // with a time stays in the map but is not counted.
            if (it->second->time == 0 || !it->second->released) ++n;
        } else {
            // The id that moves into this position is not visited until the next update.
            order.erase(std::find(order.begin(), order.end(), id));
        }
    }

    // The window runs from 1 to 0. For example, elapsed 0.1 against doubleTapTime 0.5 removes 0.2
    // per update, so it closes after five such updates.
    if (_lastTap > 0) _lastTap = std::max(0.0, _lastTap - QVL::elapsed / doubleTapTime);

    if (!mode) return;
    auto first = [&] { return getTouch(touches, order, 0); };
    auto second = [&] { return getTouch(touches, order, 1); };

    switch (*mode) {
        case GestureMode::READY:
            if (n >= 1) mode = n == 1 ? GestureMode::SINGLE_TOUCH : GestureMode::MULTI_TOUCH;
            break;
        case GestureMode::SINGLE_TOUCH:
            if (n == 0) {
                mode = GestureMode::READY;
                // A lifted touch can still be in the map, so the first one gives its hold time:
                // below longPressTime it is a TAP, or a DOUBLE_TAP while the window is open.
                if (auto t = first()) {
                    Int type = t->time < longPressTime ? TAP : LONG_PRESS;
                    if (type == TAP && _lastTap > 0) type = DOUBLE_TAP;
                    if (!check(type)) {
                        start(type, t->x, t->y);
                        // Only a plain tap refills the window. A DOUBLE_TAP leaves it decaying, so
                        // a further quick tap is another DOUBLE_TAP.
                        if (type == TAP) _lastTap = 1;
                    }
                }
            } else if (n == 1) {
                if (auto t = first()) {
                    // Leaving the dead zone moves to SINGLE_MOVE. Otherwise, holding past
                    // longPressTime starts LONG_PRESS while the finger is still down.
                    if (distanceFromStart(*t) > deadZone)
                        mode = GestureMode::SINGLE_MOVE;
                    else if (t->time >= longPressTime && !check(LONG_PRESS))
                        start(LONG_PRESS, t->x, t->y);
                }
            } else {
                mode = GestureMode::MULTI_TOUCH;
            }
            break;
        case GestureMode::SINGLE_MOVE:
            if (n >= 1) {
                if (auto t = first()) {
                    // MOVE starts at the touch's starting point. x2, y2 and magnitude then follow
                    // the finger on each update.
                    if (!check(MOVE)) start(MOVE, t->startX, t->startY);
                    GestureType& move = record(MOVE);
                    move.x2 = t->x;
                    move.y2 = t->y;
                    move.magnitude = distanceFromStart(*t);
                }
            } else {
                mode = GestureMode::READY;
            }
            if (n > 1) {
                if (auto u = second()) start(TWO_FINGER_TAP, u->x, u->y);
            } else if (check(TWO_FINGER_TAP)) {
                finish(TWO_FINGER_TAP);
            }
            break;
        case GestureMode::MULTI_TOUCH:
            if (n >= 2) {
                auto t = first(), u = second();
                if (t && u && distanceFromStart(*t) > deadZone && distanceFromStart(*u) > deadZone) {
                    // PINCH starts at half the difference of the two start points. Starts at
                    // (100,0) and (40,0) give (30,0). magnitude is start distance over current
                    // distance: 60 apart, then 30 apart, gives 2.
                    start(PINCH, (t->startX - u->startX) * 0.5, (t->startY - u->startY) * 0.5);
                    Float p = std::sqrt((u->startX - t->startX) * (u->startX - t->startX) +
                                        (u->startY - t->startY) * (u->startY - t->startY));
                    Float q = std::sqrt((u->x - t->x) * (u->x - t->x) + (u->y - t->y) * (u->y - t->y));
                    // Fingers that meet have no ratio; the last one stands instead of infinity.
                    if (q > 0) record(PINCH).magnitude = p / q;
                }
            } else {
                // With one finger left the mode becomes FINISHED, which waits until no touch is
                // down. The remaining finger therefore never becomes a tap or a move.
                mode = n == 1 ? GestureMode::FINISHED : GestureMode::READY;
                auto t = first(), u = second();
                // A two-finger touch that never pinched starts TWO_FINGER_TAP, and finishAll
                // releases it in the same update.
                if (!check(PINCH) && t && u)
                    start(TWO_FINGER_TAP, (t->startX - u->startX) * 0.5, (t->startY - u->startY) * 0.5);
                finishAll();
            }
            break;
        case GestureMode::MULTI_MOVE:
        case GestureMode::FINISHED:
            if (n == 0) {
                mode = GestureMode::READY;
                finishAll();
            }
            // These modes release everything themselves when no touch is down, so the final
            // finishAll is skipped.
            return;
    }
    // Every other mode releases all active gestures once no touch is down. For example, a
    // LONG_PRESS ends when its finger lifts.
    if (n == 0) finishAll();
}

void Gesture::resetStatics() {
    longPressTime = 0.5;
    doubleTapTime = 0.5;
    deadZone = 5;
    enabled = false;
    mode.reset();
    gestures.clear();
    _lastTap = 0;
}

}  // namespace com::quorvel::utils

namespace {
// Registers resetStatics with StaticReset's ENGINE group during static initialisation.
platform::StaticReset::Registrar gestureResetRegistration(platform::StaticReset::ENGINE,
                                                          &com::quorvel::utils::Gesture::resetStatics);
}  // namespace
