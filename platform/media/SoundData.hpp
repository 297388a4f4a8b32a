#pragma once
// Platform-internal: a sound's decoded data, shared by the Sound and by every channel still
// playing it, so a sound dropped mid-playback keeps its samples until the mixer is done with them.
#include <string>

struct Mix_Chunk;
struct _Mix_Music;

namespace platform {

struct SoundData {
    Mix_Chunk* chunk = nullptr;
    _Mix_Music* music = nullptr;
    SoundData() = default;
    ~SoundData();
    SoundData(const SoundData&) = delete;
    SoundData& operator=(const SoundData&) = delete;
};

// Opens the mixer's output device once for the process. False, with the reason in error, when
// there is none.
bool openAudio(std::string& error);
// Whether the device is open (never opens it).
bool audioOpen();

}  // namespace platform
