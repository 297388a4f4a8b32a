/*
 * Tests sound effects built over platform Sound, each in a fresh Harness with two silent WAV files
 * in a scoped directory. A playing effect's channel volume is the global, group and effect volumes
 * multiplied together, and its pan is their sum held to [-1, 1]. Group values and lists of playing
 * effects are statics keyed by type, with "" as the default group. Completions arrive from harness
 * timers that waitFor advances.
 */
#include <gtest/gtest.h>

#include "engine/QVL.hpp"
#include "engine/Sfx.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundChannel.hpp"
#include "tests/harness/Harness.hpp"
#include "tests/harness/SoundFiles.hpp"
#include "tests/harness/TestSupport.hpp"

using namespace com::quorvel;
using harness::Harness;
using platform::Float;
using platform::Sound;

namespace {

class SfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("audio/long.wav", harness::silentWav(22050, 44100));  // 2 s
        dir.write("audio/short.wav", harness::silentWav(22050, 1102));  // 50 ms
    }
    std::shared_ptr<Sfx> effect(const std::string& file, Sfx::Callback complete = nullptr) {
        return std::make_shared<Sfx>(std::make_shared<Sound>(file), std::move(complete));
    }
    // Runs the harness's timers (which deliver completions) until done or a timeout.
    bool waitFor(const std::function<bool()>& done) {
        return harness::waitUntil(done, [this] { h.advance(1); });
    }
    // These read the channel, where the combined values land; get_volume answers only the effect's
    // own value.
    static Float channelVolume(const Sfx& s) { return s.channel()->get_soundTransform().volume; }
    static Float channelPan(const Sfx& s) { return s.channel()->get_soundTransform().pan; }

    Harness h;
    harness::ScopedDirectory dir;
};

TEST_F(SfxTest, ChannelVolumeAndPanCombineGlobalGroupAndEffect) {
    struct Case {
        Float globalVolume, groupVolume, volume, expectedVolume;
        Float globalPan, groupPan, pan, expectedPan;
    };
    // Row one: 0.5 × 0.5 × 1 = 0.25, and pan 0.8 + 0.5 is held to 1. Row two: volume -2 is held to
    // 0 and pan 3 to 1. Row three: 1 × 3 × 0.5 = 1.5, so volume has no upper limit; pan is -0.5 -
    // 0.25 + 0.5 = -0.25. Row four: pan -1.8 is held to -1.
    const Case cases[] = {
        {0.5, 0.5, 1, 0.25, 0.8, 0.5, 0, 1},
        {1, 1, -2, 0, 0, 0, 3, 1},
        {1, 3, 0.5, 1.5, -0.5, -0.25, 0.5, -0.25},
        {0, 1, 1, 0, 0.2, -1, -1, -1},
    };
    for (const auto& c : cases) {
        // Group settings are statics that outlast each effect, so every row sets all four global
        // and group values before playing.
        QVL::set_volume(c.globalVolume);
        QVL::set_pan(c.globalPan);
        Sfx::setVolume("fx", c.groupVolume);
        Sfx::setPan("fx", c.groupPan);
        auto s = effect("audio/long.wav");
        s->set_type("fx");
        s->play(c.volume, c.pan);
        ASSERT_TRUE(s->get_playing());
        EXPECT_DOUBLE_EQ(channelVolume(*s), c.expectedVolume)
            << c.globalVolume << " " << c.groupVolume << " " << c.volume;
        EXPECT_DOUBLE_EQ(channelPan(*s), c.expectedPan) << c.globalPan << " " << c.groupPan << " " << c.pan;
        EXPECT_GE(s->get_volume(), 0);
        EXPECT_LE(std::abs(s->get_pan()), 1);
        s->stop();
    }
}

TEST_F(SfxTest, GroupSettingsReachOnlyThatGroupsPlayingEffects) {
    auto a = effect("audio/long.wav");
    auto b = effect("audio/long.wav");
    a->set_type("music");
    a->play(0.5);
    b->play(0.5);
    // A negative group volume is stored as 0, while b in the default group keeps 0.5.
    Sfx::setVolume("music", -1);
    EXPECT_EQ(Sfx::_typeTransforms["music"].volume, 0);
    EXPECT_EQ(channelVolume(*a), 0);
    EXPECT_EQ(channelVolume(*b), 0.5);
    Sfx::setVolume("music", 3);
    EXPECT_EQ(Sfx::getVolume("music"), 3);
    EXPECT_EQ(channelVolume(*a), 1.5);
    Sfx::setPan("music", -4);
    EXPECT_EQ(Sfx::getPan("music"), -1);
    EXPECT_EQ(channelPan(*a), -1);
    EXPECT_EQ(channelPan(*b), 0);

    // Global changes reach every playing effect.
    QVL::set_volume(0.5);
    // For a: 0.5 × 3 × 0.5 = 0.75; for b: 0.5 × 1 × 0.5 = 0.25. For pan, a is 0.5 - 1 + 0 = -0.5.
    EXPECT_EQ(channelVolume(*a), 0.75);
    EXPECT_EQ(channelVolume(*b), 0.25);
    QVL::set_pan(0.5);
    EXPECT_EQ(channelPan(*b), 0.5);
    EXPECT_EQ(channelPan(*a), -0.5);

    // Moving an effect to another group applies that group's settings.
    b->set_type("music");
    // Joining music moves b between the group lists and recomputes its volume as 0.5 × 3 × 0.5 =
    // 0.75.
    EXPECT_EQ(channelVolume(*b), 0.75);
    EXPECT_EQ(Sfx::_typePlaying["music"].size(), 2u);
    EXPECT_TRUE(Sfx::_typePlaying[""].empty());
}

TEST_F(SfxTest, SettersOnAStoppedEffectAnswerTheClampedValueAndStoreNothing) {
    auto s = effect("audio/long.wav");
    // While stopped, the setters answer the clamped value, but the stored volume and pan stay at 1
    // and 0.
    EXPECT_EQ(s->set_volume(-3), 0);
    EXPECT_EQ(s->set_pan(7), 1);
    EXPECT_EQ(s->get_volume(), 1);
    EXPECT_EQ(s->get_pan(), 0);

    // A pan whose filtered value does not change is not stored.
    QVL::set_pan(1);
    s->play(1, 0.5);
    EXPECT_EQ(channelPan(*s), 1);
    // The global pan of 1 plus 0.8 still clamps to 1, the channel's current pan, so 0.5 stays
    // stored.
    EXPECT_EQ(s->set_pan(0.8), 0.8);
    EXPECT_EQ(s->get_pan(), 0.5);
    // A volume is stored even when the channel's stays the same.
    QVL::set_volume(0);
    EXPECT_EQ(s->set_volume(0.3), 0.3);
    EXPECT_EQ(s->get_volume(), 0.3);
}

TEST_F(SfxTest, StopRemembersThePositionAndResumeContinuesFromIt) {
    auto s = effect("audio/long.wav");
    EXPECT_NEAR(s->get_length(), 2, 0.01);
    s->play();
    // Stop once the mixer has played some of it, long before its end.
    ASSERT_TRUE(waitFor([&] { return s->get_position() > 0; }));
    // Only the first stop of a playing effect answers true; stopping also drops the effect from
    // its group's list.
    EXPECT_TRUE(s->stop());
    EXPECT_FALSE(s->stop());
    EXPECT_FALSE(s->get_playing());
    Float stoppedAt = s->get_position();
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, 2);
    EXPECT_TRUE(Sfx::_typePlaying[""].empty());
    s->resume();
    ASSERT_TRUE(s->get_playing());
    EXPECT_GE(s->get_position(), stoppedAt);
    EXPECT_EQ(Sfx::_typePlaying[""].size(), 1u);
}

TEST_F(SfxTest, CompletionStopsAndThenCallsBack) {
    std::vector<std::string> events;
    std::shared_ptr<Sfx> s;
    s = effect("audio/short.wav", [&] { events.push_back(s->get_playing() ? "complete while playing" : "complete"); });
    s->play();
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    // The effect is already stopped, unlisted and back at position 0 when the callback runs.
    EXPECT_EQ(events, std::vector<std::string>{"complete"});
    EXPECT_TRUE(Sfx::_typePlaying[""].empty());
    EXPECT_EQ(s->get_position(), 0);
}

TEST_F(SfxTest, ALoopingEffectRestartsBeforeItsCallback) {
    int completions = 0;
    bool playingAtCallback = false;
    std::shared_ptr<Sfx> s;
    s = effect("audio/short.wav", [&] {
        ++completions;
        playingAtCallback = s->get_playing();
    });
    s->loop(0.5, -0.5);
    // The 50 ms file ends several times; the restarts keep the loop's volume and pan and list the
    // effect only once.
    ASSERT_TRUE(waitFor([&] { return completions >= 2; })) << "a looping effect completed " << completions << " times";
    EXPECT_TRUE(playingAtCallback);
    EXPECT_EQ(s->get_volume(), 0.5);
    EXPECT_EQ(s->get_pan(), -0.5);
    EXPECT_EQ(Sfx::_typePlaying[""].size(), 1u) << "the restart listed the effect twice";
    s->stop();
}

TEST_F(SfxTest, APlayingEffectIsKeptAliveByItsGroup) {
    bool called = false;
    // The temporary Sfx has no other owner, so the callback firing shows that its group's playing
    // list holds it.
    effect("audio/short.wav", [&] { called = true; })->play();
    EXPECT_TRUE(waitFor([&] { return called; }));
}

TEST_F(SfxTest, SoundsAreSharedByUrlAndKeptForTheRun) {
    auto first = std::make_shared<Sound>("audio/long.wav");
    Sfx a(first);
    Sfx b(std::make_shared<Sound>("audio/long.wav"));
    // b ends up with the first Sound made for this URL, not its own.
    EXPECT_EQ(b.sound(), first);
    first.reset();
    // The record keeps the sound: a third effect still finds it, not a freed one.
    Sfx c(std::make_shared<Sound>("audio/long.wav"));
    EXPECT_EQ(c.sound(), a.sound());
    EXPECT_NEAR(c.get_length(), 2, 0.01);

    // A subclass is shared by class, whatever its file.
    struct Embedded : Sound {
        using Sound::Sound;
    };
    Sfx d(std::make_shared<Embedded>("audio/short.wav"));
    Sfx e(std::make_shared<Embedded>("audio/long.wav"));
    EXPECT_EQ(d.sound(), e.sound());
}

TEST_F(SfxTest, ANullOrUnknownSource) {
    try {
        Sfx s(std::shared_ptr<Sound>{});
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid source Sound.");
    }
    harness::TraceCapture traces;
    // An id the registry does not know leaves the sound null; play then does nothing, the length
    // is zero, and a trace line reports the id.
    auto s = std::make_shared<Sfx>("audio/none.mp3");
    EXPECT_EQ(s->sound(), nullptr);
    s->play();
    EXPECT_FALSE(s->get_playing());
    EXPECT_EQ(s->get_length(), 0);
    EXPECT_FALSE(traces.lines().empty()) << "the registry reports the unknown id";
}

TEST_F(SfxTest, PropertiesByNameRunTheAccessors) {
    auto s = effect("audio/long.wav");
    s->play(0.5);
    // Access::Property runs set_volume, so the channel changes too; a true flag reads back as 1.0
    // and an unknown name as nullopt.
    EXPECT_TRUE(s->setField("volume", 0.25, Access::Property));
    EXPECT_EQ(channelVolume(*s), 0.25);
    EXPECT_EQ(s->getField("playing", Access::Property), 1.0);
    EXPECT_EQ(s->getField("nothing", Access::Property), std::nullopt);
}

}  // namespace
