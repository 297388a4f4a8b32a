/*
 * Drives the engine through the test harness, which supplies a stage, simulated frames and timer
 * ticks, and checks the main loop from the outside. CountingEngine overrides update and render to
 * count them and to record QVL::elapsed before delegating to the base engine. With those counts,
 * the variable-step and fixed-step tests compare step counts, render counts and per-step time
 * against the milliseconds fed in. RecordingScene appends each hook call to a log shared with the
 * test, which the scene-switch fixture reads to pin the order of end, begin, list updates and
 * update. The remaining tests check construction, stage events and both render modes through QVL's
 * shared state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/Screen.hpp"
#include "platform/core/Error.hpp"
#include "tests/harness/Harness.hpp"

using namespace com::quorvel;
using harness::Harness;

namespace {

// Counts the engine's steps and renders and remembers the elapsed time each step saw.
class CountingEngine : public Engine {
public:
    // The key is handed straight to Engine; the tests get instances through
    // h.engine<CountingEngine>(), never by constructing one directly.
    explicit CountingEngine(ConstructionKey key) : Engine(key) {}
    int updates = 0;
    int renders = 0;
    std::vector<double> elapsed;
    void update() override {
        ++updates;
        // QVL::elapsed is read before Engine::update runs, so each entry is the step time the loop
        // set for this update.
        elapsed.push_back(QVL::elapsed);
        // Delegating keeps the base loop's work, so counting does not change what the engine does.
        Engine::update();
    }
    void render() override {
        ++renders;
        Engine::render();
    }
};

// Writes every hook call into a shared log, prefixed by its name.
class RecordingScene : public Scene {
public:
    // The log is held by reference and must outlive the scene; the fixture below declares it
    // before the scenes for that reason.
    RecordingScene(std::string name, std::vector<std::string>& log) : _name(std::move(name)), _log(log) {}
    void begin() override { _log.push_back(_name + ".begin"); }
    void end() override { _log.push_back(_name + ".end"); }
    void update() override { _log.push_back(_name + ".update"); }
    void focusGained() override { _log.push_back(_name + ".focusGained"); }
    void focusLost() override { _log.push_back(_name + ".focusLost"); }
    // After logging, the call still reaches Scene::updateLists, so the scene's lists really
    // change; the engine->contains checks rely on that.
    void updateLists(bool shouldAdd) override {
        _log.push_back(_name + (shouldAdd ? ".lists" : ".lists(false)"));
        Scene::updateLists(shouldAdd);
    }

private:
    std::string _name;
    std::vector<std::string>& _log;
};

// rfind(prefix, 0) can only match at position 0, so this keeps the lines that start with prefix,
// in log order; for example "A.focus" picks out both A.focusLost and A.focusGained.
std::vector<std::string> only(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

}  // namespace

// Each case gets a fresh harness and one frame. Traced: 100 ms is capped at 0.0333 s before the
// rate applies, giving 0.0333 at rate 1 and 0.01665 at rate 0.5. A 10 ms frame is under the cap
// and stays 0.010, and 20 ms at rate 2 gives 0.040, so the rate may take elapsed past the frame's
// own time.
TEST(EngineVariableStep, ElapsedIsCappedThenScaledByRate) {
    struct Case {
        int frameMs;
        double rate;
        double expected;
    };
    for (const Case& c : {Case{100, 1, 0.0333}, Case{100, 0.5, 0.01665}, Case{10, 1, 0.010}, Case{20, 2, 0.040}}) {
        Harness h;
        auto engine = h.engine<CountingEngine>();
        // The rate is set after the engine exists and before the frame, so the expected values
        // show the rate is read at update time, not at construction.
        QVL::rate = c.rate;
        h.frame(c.frameMs);
        ASSERT_EQ(engine->updates, 1);
        EXPECT_NEAR(engine->elapsed.back(), c.expected, 1e-12) << c.frameMs << " ms at rate " << c.rate;
    }
}

TEST(EngineVariableStep, PauseSkipsUpdateAndRenderButTheClockRuns) {
    Harness h;
    auto engine = h.engine<CountingEngine>();
    // Two 16 ms frames give one update and one render each.
    h.frames(2, 16);
    ASSERT_EQ(engine->updates, 2);
    ASSERT_EQ(engine->renders, 2);

    engine->paused = true;
    // 1500 ms pass while paused, and neither update nor render runs.
    h.frames(3, 500);
    EXPECT_EQ(engine->updates, 2);
    EXPECT_EQ(engine->renders, 2);

    // The paused time counts neither as one long frame for the frame rate nor as elapsed time.
    engine->paused = false;
    h.frame(16);
    EXPECT_EQ(engine->updates, 3);
    EXPECT_NEAR(engine->elapsed.back(), 0.016, 1e-12);
    EXPECT_EQ(engine->frameList().back(), 16);
}

// frameRate is 1000 divided by the mean of frameList. Traced: after the first 20 ms frame the list
// holds 0, giving infinity. After the second it holds 0 and 20, a mean of 10 ms, so 100. After
// twenty 25 ms frames only the last ten remain, a mean of 25 ms, so 40.
TEST(EngineVariableStep, FrameRateAveragesTheLastTenRenders) {
    Harness h;
    auto engine = h.engine<CountingEngine>();
    h.frame(20);
    // The first render measures from its own start: 0 ms, so the rate is infinite.
    EXPECT_TRUE(std::isinf(QVL::frameRate));
    h.frame(20);
    EXPECT_DOUBLE_EQ(QVL::frameRate, 1000.0 / 10.0);
    h.frames(20, 25);
    EXPECT_EQ(engine->frameList().size(), 10u);
    EXPECT_DOUBLE_EQ(QVL::frameRate, 40.0);
}

// A 60-per-second fixed-step engine has a step of about 16.667 ms. Each case feeds one backlog and
// expects whole steps run from it, one render, the leftover kept in delta(), and every update
// seeing one step in seconds. Traced: 51 ms runs 3 steps and carries about 1 ms, and 17 ms runs 1
// step and carries about 0.333 ms.
TEST(EngineFixedStep, BacklogRunsWholeStepsPerTick) {
    struct Case {
        int backlogMs;
        int steps;
        double carriedMs;
    };
    const double step = 1000.0 / 60;
    // 50 ms carries just under one step because 50 - 2 * (1000 / 60) < 1000 / 60 in doubles; a
    // backlog of a second is first cut to 100 ms, which then runs five steps, not six.
    for (const Case& c : {Case{51, 3, 51 - 3 * step}, Case{50, 2, 50 - 2 * step}, Case{1000, 5, 100 - 5 * step},
                          Case{17, 1, 17 - step}}) {
        Harness h;
        auto engine = h.engine<CountingEngine>(0, 0, 60, true);
        h.advance(c.backlogMs);
        EXPECT_EQ(engine->updates, c.steps) << c.backlogMs << " ms";
        EXPECT_EQ(engine->renders, 1) << c.backlogMs << " ms";
        EXPECT_NEAR(engine->delta(), c.carriedMs, 1e-9) << c.backlogMs << " ms";
        for (double e : engine->elapsed) EXPECT_DOUBLE_EQ(e, step * 0.001);
    }
}

// The backlog builds up across ticks: 4 + 4 + 4 = 12 ms is under one 16.667 ms step. So nothing
// runs, and no render happens either until a step has run.
TEST(EngineFixedStep, TickWithLessThanAStepDoesNothing) {
    Harness h;
    auto engine = h.engine<CountingEngine>(0, 0, 60, true);
    h.advance(4);
    h.advance(4);
    h.advance(4);
    EXPECT_EQ(engine->updates, 0);
    EXPECT_EQ(engine->renders, 0);
    h.advance(5);  // 17 ms gathered: one step and one render
    EXPECT_EQ(engine->updates, 1);
    EXPECT_EQ(engine->renders, 1);
}

// The fixed loop is driven by timer ticks, so a platform frame alone runs no update.
TEST(EngineFixedStep, EnterFrameDoesNotDriveTheFixedLoop) {
    Harness h;
    auto engine = h.engine<CountingEngine>(0, 0, 60, true);
    h.frame(0);  // a platform frame with no time passed: the timer is not due
    EXPECT_EQ(engine->updates, 0);
}

namespace {

// An engine with two recording scenes, A and B, sharing one log. The fixture and its tests stay
// file-local, like the scene type they hold.
class EngineSceneSwitch : public ::testing::Test {
protected:
    // Members initialise in declaration order: h must exist before engine is built from it, and
    // log before a and b bind references to it.
    Harness h;
    std::vector<std::string> log;
    std::shared_ptr<Engine> engine = h.engine<Engine>();
    std::shared_ptr<RecordingScene> a = std::make_shared<RecordingScene>("A", log);
    std::shared_ptr<RecordingScene> b = std::make_shared<RecordingScene>("B", log);
};

TEST_F(EngineSceneSwitch, OldSceneEndsThenNewSceneBeginsInOneUpdate) {
    engine->set_scene(a);
    EXPECT_NE(engine->get_scene(), a) << "a switch waits for the next update";
    h.frame();
    EXPECT_EQ(engine->get_scene(), a);
    EXPECT_EQ(QVL::camera, a->camera) << "the new scene's own camera object becomes QVL.camera";
    // Cleared so that the next assertion sees only the switch from a to b.
    log.clear();

    engine->set_scene(b);
    h.frame();
    // Within one update: A's lists are updated, A ends, and A's lists are updated again. Then B's
    // lists are updated, B begins, its lists are updated, B updates, and last comes
    // B.updateLists(false). The checks below show that the engine then holds b's sprite and no
    // longer a's.
    EXPECT_EQ(log, (std::vector<std::string>{"A.lists", "A.end", "A.lists", "B.lists", "B.begin", "B.lists", "B.update",
                                             "B.lists(false)"}));
    EXPECT_TRUE(engine->contains(b->sprite.get()));
    EXPECT_FALSE(engine->contains(a->sprite.get()));
    EXPECT_EQ(QVL::camera, b->camera);
}

// a never becomes current, so none of its hooks runs, not even begin or end.
TEST_F(EngineSceneSwitch, AssigningTwiceInOneFrameOnlyBeginsTheSecond) {
    engine->set_scene(a);
    engine->set_scene(b);
    h.frame();
    EXPECT_EQ(engine->get_scene(), b);
    EXPECT_TRUE(only(log, "A.").empty());
}

TEST_F(EngineSceneSwitch, AssigningTheCurrentSceneKeepsAPendingSwitch) {
    engine->set_scene(a);
    h.frame();
    // The setter returns the current scene a while the switch to b is still waiting.
    EXPECT_EQ(engine->set_scene(b), a) << "the setter answers the scene that is still current";
    // Assigning the current scene again returns a and does not cancel the pending b, which the
    // next frame applies.
    EXPECT_EQ(engine->set_scene(a), a);
    h.frame();
    EXPECT_EQ(engine->get_scene(), b);
}

TEST_F(EngineSceneSwitch, PushAndPopSwitchAtTheFollowingUpdates) {
    engine->set_scene(a);
    h.frame();
    // Like set_scene, the push takes effect at the next frame; the pops below show a stays on the
    // stack under b.
    engine->pushScene(b);
    h.frame();
    EXPECT_EQ(engine->get_scene(), b);
    log.clear();
    // popScene returns the scene it removed, b, and the next frame switches back to a, ending B
    // and beginning A once each.
    EXPECT_EQ(engine->popScene(), b);
    h.frame();
    EXPECT_EQ(engine->get_scene(), a);
    EXPECT_EQ(only(log, "B.end").size(), 1u);
    EXPECT_EQ(only(log, "A.begin").size(), 1u);

    // Popping the last scene empties the stack; the current scene keeps running.
    EXPECT_EQ(engine->popScene(), a);
    // On an empty stack popScene returns nullptr.
    EXPECT_EQ(engine->popScene(), nullptr);
    log.clear();
    h.frame();
    EXPECT_EQ(engine->get_scene(), a);
    EXPECT_EQ(only(log, "A.update").size(), 1u);
    EXPECT_TRUE(only(log, "A.end").empty());
}

TEST_F(EngineSceneSwitch, NullSceneIsRejected) {
    EXPECT_THROW(engine->set_scene(nullptr), platform::Error);
    EXPECT_THROW(engine->pushScene(nullptr), platform::Error);
    h.frame();  // and the loop goes on
}

}  // namespace

// Each rate must be refused with a platform::Error whose message contains "frame rate"; NaN fails
// every comparison, so it is listed as a case of its own.
TEST(EngineConstruction, FrameRateMustBePositive) {
    for (double rate : {0.0, -30.0, std::numeric_limits<double>::quiet_NaN()}) {
        Harness h;
        try {
            h.engine<Engine>(0, 0, rate);
            ADD_FAILURE() << "rate " << rate << " was accepted";
        } catch (const platform::Error& e) {
            EXPECT_NE(std::string(e.what()).find("frame rate"), std::string::npos);
        }
    }
}

// Traced: the stage is 640 × 480 and the engine asks for width 320 and height 0, so the game is
// 320 × 480 and fullScaleX is 640 / 320 = 2.0. The engine's rate of 50 replaces the harness's
// stage rate of 30.
TEST(EngineConstruction, FillsSharedStateAndConfiguresTheStage) {
    Harness h({.width = 640, .height = 480, .frameRate = 30});
    QVL::set_randomSeed(1234);
    auto engine = h.engine<Engine>(320, 0, 50);
    EXPECT_EQ(QVL::engine, engine);
    EXPECT_EQ(QVL::stage.get(), &h.stage());
    EXPECT_EQ(h.stage().get_frameRate(), 50);
    EXPECT_EQ(QVL::get_randomSeed(), 1234) << "a seed set before the engine stays in force";
    EXPECT_EQ(QVL::width, 320);
    EXPECT_EQ(QVL::height, 480) << "a height of 0 takes the stage's";
    EXPECT_EQ(QVL::windowWidth, 640);
    EXPECT_DOUBLE_EQ(QVL::screen->fullScaleX, 2.0);
    EXPECT_EQ(QVL::get_renderMode(), RenderMode::HARDWARE);
    ASSERT_TRUE(QVL::entity);
}

// With no seed set beforehand, the engine picks one in 1 .. 2147483646, and QVL::_seed holds the
// same value.
TEST(EngineConstruction, SeedsTheGeneratorWhenNoSeedWasSet) {
    Harness h;
    h.engine<Engine>();
    EXPECT_GE(QVL::get_randomSeed(), 1);
    EXPECT_LE(QVL::get_randomSeed(), 2147483646);
    EXPECT_EQ(QVL::_seed, QVL::get_randomSeed());
}

// Posted events are handled during the next frame. Losing focus clears QVL::focused and calls
// focusLost, yet updates go on: the count of 2 comes from the frame after set_scene and the frame
// after the event.
TEST(EngineStage, FocusChangesCallHooksAndNeverPause) {
    Harness h;
    std::vector<std::string> log;
    auto engine = h.engine<CountingEngine>();
    auto a = std::make_shared<RecordingScene>("A", log);
    engine->set_scene(a);
    h.frame();
    log.clear();
    h.post(platform::FocusLost{});
    h.frame();
    EXPECT_FALSE(QVL::focused);
    EXPECT_EQ(only(log, "A.focus"), (std::vector<std::string>{"A.focusLost"}));
    EXPECT_EQ(engine->updates, 2);
    h.post(platform::FocusGained{});
    h.frame();
    EXPECT_TRUE(QVL::focused);
    EXPECT_EQ(only(log, "A.focus"), (std::vector<std::string>{"A.focusLost", "A.focusGained"}));
}

// Traced: an 800 × 600 stage resized to 1600 × 1200 keeps the game at 800 × 600 and scales it by
// 1600 / 800 = 2.0.
TEST(EngineStage, ResizeFollowsTheStageAndKeepsTheGameSize) {
    Harness h({.width = 800, .height = 600});
    auto engine = h.engine<Engine>();
    ASSERT_EQ(QVL::width, 800);
    h.post(platform::WindowResized{1600, 1200});
    h.frame();
    EXPECT_EQ(QVL::windowWidth, 1600);
    EXPECT_EQ(QVL::width, 800);
    EXPECT_EQ(QVL::height, 600);
    EXPECT_DOUBLE_EQ(QVL::screen->fullScaleX, 2.0);
    // A minimised window reports 0: the stage keeps its last size.
    h.post(platform::WindowResized{0, 0});
    h.frame();
    EXPECT_EQ(h.stage().get_stageWidth(), 1600);
}

// The engine installs shouldRotateInterface on the stage, and it answers from QVL::orientations as
// they are when called. Answering true also swaps QVL::width and height, so 800 × 600 becomes 600
// × 800.
TEST(EngineStage, OrientationHookSwapsOnlyListedOrientations) {
    Harness h({.width = 800, .height = 600});
    auto engine = h.engine<Engine>();
    ASSERT_TRUE(h.stage().shouldRotateInterface);
    EXPECT_FALSE(h.stage().shouldRotateInterface(3));
    EXPECT_EQ(QVL::width, 800);
    QVL::orientations = {3};
    EXPECT_TRUE(h.stage().shouldRotateInterface(3));
    EXPECT_EQ(QVL::width, 600);
    EXPECT_EQ(QVL::height, 800);
}

TEST(EngineRender, HardwareModeShowsTheStageColour) {
    Harness h({.width = 32, .height = 32, .color = 0xCCCCCC});
    h.engine<Engine>();
    h.frame();
    // The window pixel is the stage colour with a fully opaque alpha byte.
    EXPECT_EQ(h.pixel(5, 5), 0xFFCCCCCCu);
}

TEST(EngineRender, BufferModeDrawsTheBackBufferFilledWithTheStageColour) {
    Harness h({.width = 32, .height = 32, .color = 0x102030});
    h.engine<Engine>(0, 0, 60, false, RenderMode::BUFFER);
    h.stage().color = 0x405060;  // the back buffer is refilled from the stage each render
    h.frame();
    ASSERT_TRUE(QVL::buffer);
    EXPECT_EQ(QVL::buffer->getPixel32(3, 3), 0xFF405060u);
    EXPECT_EQ(h.pixel(3, 3), 0xFF405060u);
    // QVL::buffer is the bitmapData of the screen's current buffer, and its contents are what
    // reaches the window.
    EXPECT_EQ(QVL::buffer, QVL::screen->buffers()[QVL::screen->currentBuffer()]->bitmapData);
}
