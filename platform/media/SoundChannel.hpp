#pragma once
// One playback of a Sound, answered by Sound::play. It dispatches "soundComplete" once when the
// sound ends by itself (never after stop). The mixer finishes sounds on its own thread; the
// completion is only queued there and dispatched on the main thread, by a platform timer while
// an application runs or by deliverCompletions.
#include <cstdint>
#include <memory>

#include "platform/core/Int.hpp"
#include "platform/media/SoundTransform.hpp"
#include "platform/system/EventDispatcher.hpp"

namespace platform {

class Sound;
struct SoundData;

class SoundChannel : public EventDispatcher {
public:
    ~SoundChannel() override;

    // Milliseconds into the sound: where playback is now, where stop left it, or the sound's end
    // once it completed. With loops it counts from the start of the current pass.
    Float get_position() const;
    // Stops playback at once; no "soundComplete" follows. Stopping twice does nothing.
    void stop();
    const SoundTransform& get_soundTransform() const { return _transform; }
    // Applies the volume and pan to the playing sound (and keeps them for a later read).
    SoundTransform set_soundTransform(const SoundTransform& value);
    bool playing() const { return _mixerChannel >= 0; }

    // Main thread: dispatches "soundComplete" for every sound the mixer finished since the last
    // call, in the order they finished. Answers how many were dispatched.
    static int deliverCompletions();
    // Stops every channel without completions and forgets them; for tests between cases.
    static void resetStatics();

private:
    friend class Sound;
    struct Playback;
    SoundChannel() = default;
    // Starts data playing, or answers null when the mixer has no free channel.
    static std::shared_ptr<SoundChannel> start(std::shared_ptr<SoundData> data, Float length, Float startTime,
                                               Int loops, const SoundTransform& transform);
    void finish(bool completed);
    void applyTransform();

    SoundTransform _transform;
    int _mixerChannel = -1;
    std::uint64_t _serial = 0;
    Float _startTime = 0;    // ms into the sound where this playback began
    Float _length = 0;       // ms, the whole sound
    Float _endPosition = 0;  // position once stopped or completed
    bool _music = false;
    std::unique_ptr<Playback> _playback;
};

}  // namespace platform
