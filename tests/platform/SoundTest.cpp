/*
 * Tests platform::Sound: a sound keeps its path and music flag without reading the file, and loads
 * only when load() is called. A missing or unreadable file fails and is reported once per sound in
 * the captured traces. A WAV file built by wav() loads with its length.
 */
#include <gtest/gtest.h>

#include "platform/Sound.hpp"
#include "tests/harness/TestSupport.hpp"

using platform::Sound;

namespace {

// A mono 16-bit PCM WAV file of `frames` silent frames at `rate` Hz.
std::string wav(std::uint32_t rate, std::uint32_t frames) {
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        // Writes the value little-endian, lowest byte first, as WAV headers store it.
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    };
    auto u16 = [&](std::uint16_t v) {
        out += static_cast<char>(v);
        out += static_cast<char>(v >> 8);
    };
    // Mono 16-bit PCM takes 2 bytes per frame, so 11025 frames give 22050 data bytes.
    std::uint32_t dataSize = frames * 2;
    out += "RIFF";
    // The RIFF size counts every byte after this field: the 36 header bytes that follow, plus the
    // data.
    u32(36 + dataSize);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Byte rate is the sample rate times the 2-byte block: 22050 Hz gives 44100.
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataSize);
    out += std::string(dataSize, '\0');
    return out;
}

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
    dir.write("audio/half.wav", wav(22050, 11025));
    Sound sound("audio/half.wav");
    EXPECT_FALSE(sound.loaded());
    ASSERT_TRUE(sound.load());
    // 11025 frames at 22050 Hz last half a second, so the length is expected near 500.
    EXPECT_NEAR(sound.get_length(), 500, 5);
}

}  // namespace
