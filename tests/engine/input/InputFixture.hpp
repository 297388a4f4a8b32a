#pragma once
// A headless stage with a running engine whose update step can run a probe, so a test sees Input
// exactly as a scene does during a frame: events posted before frame() are delivered first, the
// probe runs inside the update, and Input::update ends the frame afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "platform/system/SystemEvent.hpp"
#include "tests/harness/Harness.hpp"

namespace inputtest {

using platform::Float;
using platform::Int;

class ProbeEngine : public com::quorvel::Engine {
public:
    using Engine::Engine;
    std::function<void()> probe;
    void update() override {
        Engine::update();
        if (probe) probe();
    }
};

// One stage and engine; a table test makes one per row (only one may exist at a time).
class Rig {
public:
    // width/height 0: the game is the stage's size (1280 × 720), so the full scale is 1.
    explicit Rig(Int width = 0, Int height = 0) : engine(h.engine<ProbeEngine>(width, height)) {}

    void post(std::initializer_list<platform::SystemEvent> events) {
        for (const auto& e : events) h.post(e);
    }
    // One frame of ms milliseconds; returns what query answered during its update.
    template <class Query>
    auto during(Query query, Int ms = 20) {
        decltype(query()) answer{};
        engine->probe = [&] { answer = query(); };
        h.frame(ms);
        engine->probe = nullptr;
        return answer;
    }
    void frames(int count, Int ms = 20) { h.frames(count, ms); }

    harness::Harness h;
    std::shared_ptr<ProbeEngine> engine;
};

class InputFixture : public ::testing::Test, public Rig {
protected:
    explicit InputFixture(Int width = 0, Int height = 0) : Rig(width, height) {}
};

inline platform::KeyDown down(Int code, Int charCode = 0, bool shift = false) {
    return platform::KeyDown{code, charCode, shift};
}
inline platform::KeyUp up(Int code, Int charCode = 0) { return platform::KeyUp{code, charCode}; }
// A letter key as the platform reports it: its character rides along.
inline platform::KeyDown letter(char c, bool shift = false) {
    Int code = c >= 'a' ? c - 'a' + 'A' : c;
    return platform::KeyDown{code, shift ? code : code - 'A' + 'a', shift};
}

}  // namespace inputtest
