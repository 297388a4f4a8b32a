#include <gtest/gtest.h>

#include <thread>

#include "platform/media/Sound.hpp"
#include "platform/media/SoundChannel.hpp"
#include "platform/media/SoundTransform.hpp"
#include "platform/system/Event.hpp"
#include "tests/harness/SoundFiles.hpp"
#include "tests/harness/TestSupport.hpp"

using harness::silentWav;
using platform::Sound;

namespace {

TEST(SoundTest, NothingIsReadUntilTheSoundIsNeeded) {
    Sound sound("audio/none.wav", true);
    EXPECT_EQ(sound.get_url(), "audio/none.wav");
    EXPECT_TRUE(sound.isMusic());
    EXPECT_FALSE(sound.loaded());
}

TEST(SoundTest, AMissingOrUnreadableFileLoadsNothingAndSaysWhy) {
    harness::ScopedDirectory dir;
    harness::TraceCapture traces;
    dir.write("audio/noise.wav", std::string("definitely not audio"));
    Sound missing("audio/0.mp3");
    Sound noise("audio/noise.wav");
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(missing.get_length(), 0);
    EXPECT_FALSE(noise.load());
    auto lines = traces.lines();
    // One line each: a failed load is not tried (nor reported) again.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Could not load sound \"audio/0.mp3\": the file is missing"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("Could not load sound \"audio/noise.wav\""), std::string::npos) << lines[1];
}

TEST(SoundTest, AWavFileLoadsOnFirstNeedWithItsLength) {
    harness::ScopedDirectory dir;
    dir.write("audio/half.wav", harness::silentWav(22050, 11025));
    Sound sound("audio/half.wav");
    EXPECT_FALSE(sound.loaded());
    ASSERT_TRUE(sound.load());
    EXPECT_NEAR(sound.get_length(), 500, 5);
}

}  // namespace

namespace {

using platform::Float;
using platform::SoundChannel;
using platform::SoundTransform;

// Sounds played in these tests are short and silent; the dummy audio driver mixes in real time.
class SoundChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("audio/short.wav", silentWav(22050, 1102));  // 50 ms
        dir.write("audio/long.wav", silentWav(22050, 22050));  // 1 s
    }
    void TearDown() override { SoundChannel::resetStatics(); }

    // Listens for completions, noting the thread each arrives on.
    void watch(SoundChannel& channel) {
        channel.addEventListener(platform::Event::SOUND_COMPLETE, [this](platform::Event& event) {
            EXPECT_EQ(event.type, "soundComplete");
            completions.push_back(std::this_thread::get_id());
        });
    }

    harness::ScopedDirectory dir;
    std::vector<std::thread::id> completions;
};

TEST_F(SoundChannelTest, CompletionIsQueuedOnTheMixerThreadAndDeliveredOnTheCallersThread) {
    Sound sound("audio/short.wav");
    auto channel = sound.play();
    ASSERT_NE(channel, nullptr);
    watch(*channel);
    EXPECT_TRUE(channel->playing());
    ASSERT_TRUE(harness::waitUntil([&] { return !completions.empty(); }, [] { SoundChannel::deliverCompletions(); }));
    EXPECT_EQ(completions[0], std::this_thread::get_id());
    EXPECT_FALSE(channel->playing());
    EXPECT_NEAR(channel->get_position(), sound.get_length(), 1);
    // Delivered once only.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(SoundChannel::deliverCompletions(), 0);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(SoundChannelTest, NothingArrivesUntilTheMainThreadAsks) {
    Sound sound("audio/short.wav");
    auto channel = sound.play();
    ASSERT_NE(channel, nullptr);
    watch(*channel);
    // Long enough for the mixer to finish the 50 ms sound on an idle machine; on a busy one it may
    // finish later, so the delivery below waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(completions.empty()) << "a completion was dispatched off the main thread's call";
    int delivered = 0;
    ASSERT_TRUE(
        harness::waitUntil([&] { return delivered > 0; }, [&] { delivered += SoundChannel::deliverCompletions(); }));
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(SoundChannelTest, ANegativeLoopCountPlaysOnceAndCompletes) {
    Sound sound("audio/short.wav");
    auto channel = sound.play(0, -1);
    ASSERT_NE(channel, nullptr);
    watch(*channel);
    EXPECT_TRUE(harness::waitUntil([&] { return !completions.empty(); }, [] { SoundChannel::deliverCompletions(); }))
        << "a sound asked to loop -1 times never completed";
}

TEST_F(SoundChannelTest, StopFreezesThePositionAndSuppressesTheCompletion) {
    Sound sound("audio/long.wav");
    auto channel = sound.play();
    ASSERT_NE(channel, nullptr);
    watch(*channel);
    // Stop once the mixer has played some of it, long before its end.
    ASSERT_TRUE(harness::waitUntil([&] { return channel->get_position() > 0; }, [] {}));
    channel->stop();
    Float stoppedAt = channel->get_position();
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, sound.get_length());
    channel->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(channel->get_position(), stoppedAt);
    SoundChannel::deliverCompletions();
    EXPECT_TRUE(completions.empty());
}

TEST_F(SoundChannelTest, PlaysFromTheStartTime) {
    Sound sound("audio/long.wav");
    auto whole = sound.play();
    auto late = sound.play(900);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_GE(late->get_position(), 900);
    // Both play side by side through the one mixer, which advances them together: the one begun
    // 900 ms in has 100 ms left and ends first, however slowly a loaded machine runs the mixer.
    std::vector<const SoundChannel*> ended;
    for (const auto& channel : {whole, late})
        channel->addEventListener(platform::Event::SOUND_COMPLETE,
                                  [&ended, c = channel.get()](platform::Event&) { ended.push_back(c); });
    ASSERT_TRUE(harness::waitUntil([&] { return !ended.empty(); }, [] { SoundChannel::deliverCompletions(); }));
    EXPECT_EQ(ended[0], late.get()) << "the sound begun at 0 ended first";
    whole->stop();

    // A start at or past the end plays nothing and completes at the next delivery.
    completions.clear();
    auto past = sound.play(5000);
    ASSERT_NE(past, nullptr);
    watch(*past);
    EXPECT_EQ(SoundChannel::deliverCompletions(), 1);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(SoundChannelTest, KeepsItsTransformAndAnswersNullForASoundItCannotPlay) {
    Sound sound("audio/long.wav");
    SoundTransform quiet(0.25, -0.5);
    auto channel = sound.play(0, 0, &quiet);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->get_soundTransform(), quiet);
    channel->set_soundTransform(SoundTransform(2, 3));
    EXPECT_EQ(channel->get_soundTransform().volume, 2);

    harness::TraceCapture traces;
    Sound missing("audio/none.wav");
    EXPECT_EQ(missing.play(), nullptr);
}

TEST_F(SoundChannelTest, ASoundDroppedWhilePlayingStillCompletes) {
    std::shared_ptr<SoundChannel> channel;
    {
        Sound sound("audio/short.wav");
        channel = sound.play();
    }
    ASSERT_NE(channel, nullptr);
    watch(*channel);
    EXPECT_TRUE(harness::waitUntil([&] { return !completions.empty(); }, [] { SoundChannel::deliverCompletions(); }));
}

}  // namespace
