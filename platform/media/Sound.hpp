#pragma once
// A sound read from a file. Construction only records the file: the data is decoded (through
// SDL2_mixer) the first time it is needed, so a program that never plays its sounds never opens
// the audio device. A sound flagged as music is streamed from its file rather than decoded whole.
// Construction is safe on any thread; load, get_length and play run on the main thread.
#include <memory>
#include <string>

#include "platform/core/Int.hpp"

namespace platform {

class SoundChannel;
class SoundTransform;
struct SoundData;

class Sound {
public:
    explicit Sound(std::string url = "", bool isMusic = false);
    virtual ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    const std::string& get_url() const { return _url; }
    bool isMusic() const { return _music; }

    // Opens the audio device if needed and decodes the file, once. False, with one trace line
    // naming the file and the reason, when the file is missing or is no sound it can read; later
    // calls answer the same without trying again.
    bool load();
    bool loaded() const;
    // Length in milliseconds; 0 when the sound cannot be loaded.
    Float get_length();

    // Starts playing startTime milliseconds in, then loops more times from there (a negative
    // count plays once: whoever wants endless repetition restarts the sound on completion).
    // Answers null when the sound cannot be loaded or the mixer has no free channel. Only one
    // music plays at a time: starting another stops the first without a completion. Music has
    // no stereo position.
    std::shared_ptr<SoundChannel> play(Float startTime = 0, Int loops = 0, const SoundTransform* transform = nullptr);

private:
    std::string _url;
    bool _music;
    bool _tried = false;
    std::shared_ptr<SoundData> _data;
};

}  // namespace platform
