#pragma once
// Sound fixtures: a silent WAV file of a given length, and a wait for something the audio thread
// finishes in real time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace harness {

// A mono 16-bit PCM WAV file of `frames` silent frames at `rate` Hz.
inline std::string silentWav(std::uint32_t rate, std::uint32_t frames) {
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    };
    auto u16 = [&](std::uint16_t v) {
        out += static_cast<char>(v);
        out += static_cast<char>(v >> 8);
    };
    std::uint32_t dataSize = frames * 2;
    out += "RIFF";
    u32(36 + dataSize);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataSize);
    out += std::string(dataSize, '\0');
    return out;
}

// Calls step every few milliseconds of real time until done answers true or timeoutMs passed.
// Answers done's last answer. The default limit only tells a hang from a slow machine: what is
// waited for (a mixer thread, a loader) takes well under a second, but a machine busy several times
// over its cores may starve that thread for many seconds.
inline bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs = 60000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        step();
    }
    return true;
}

}  // namespace harness
