#pragma once
// Runs the whole stack headless for tests: an off-screen application (SDL software renderer over a
// plain surface) with a controlled millisecond clock. Time only moves when the test says so:
// advance() moves the clock and fires due timers (the fixed-step loop), frame() additionally
// delivers queued events, sends "enterFrame" and renders, as one pass of the real loop does.
//
//   Harness h;                                   // 1280 × 720 stage, colour 0xCCCCCC, clock at 1000
//   auto engine = h.engine<MyEngine>();          // Engine::create on the stage: onStage has run
//   h.frame(16);                                 // 16 ms later, one frame
//   EXPECT_EQ(h.pixel(0, 0), 0xFFCCCCCCu);
//
// Every static service class is put back to its start values when a harness is made and when it
// ends, so tests in one process do not see each other's state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Engine.hpp"
#include "platform/core/Int.hpp"
#include "platform/system/Application.hpp"
#include "platform/system/SystemEvent.hpp"

namespace harness {

using platform::Float;
using platform::Int;

struct Options {
    Int width = 1280;
    Int height = 720;
    Float frameRate = 30;
    Int color = 0xCCCCCC;
    Int startTime = 1000;
    // When false no application is opened: the test starts one itself (ApplicationMain::main, or
    // Lib::create) and the harness then drives it.
    bool open = true;
};

class Harness {
public:
    explicit Harness(Options options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    platform::Application& app();
    platform::Stage& stage() { return app().stage(); }

    // Builds an engine of class E on the stage (its onStage runs at once).
    template <class E = com::quorvel::Engine>
    std::shared_ptr<E> engine(Int width = 0, Int height = 0, Float frameRate = 60, bool fixed = false,
                              std::optional<com::quorvel::RenderMode> mode = std::nullopt) {
        app();
        return com::quorvel::Engine::create<E>(width, height, frameRate, fixed, mode);
    }

    Int now() const { return _now; }
    // Moves the clock by ms (it may be 0) and fires the timers that are due.
    void advance(Int ms);
    // Moves the clock by ms, then runs one loop pass: queued events, timers, "enterFrame", render.
    void frame(Int ms = 16);
    void frames(int count, Int ms = 16);
    // Queues a device or window event for the next frame (or deliver()).
    void post(const platform::SystemEvent& event);
    // Delivers queued events now, without a frame.
    void deliver();

    // Straight 0xAARRGGBB of the last rendered frame.
    std::uint32_t pixel(Int x, Int y);

    // Puts the static state of every service class back to its program-start value.
    static void resetStatics();

private:
    Options _options;
    Int _now;
};

}  // namespace harness
