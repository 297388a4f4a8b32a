#pragma once
// A sound read from a file. Construction only records the file: the data is decoded (through
// SDL2_mixer) the first time it is needed, so a program that never plays its sounds never opens
// the audio device. A sound flagged as music is streamed from its file rather than decoded whole.
// Construction is safe on any thread; load and get_length run on the main thread.
#include <memory>
#include <string>

#include "platform/Int.hpp"

namespace platform {

class Sound {
public:
    explicit Sound(std::string url = "", bool isMusic = false);
    ~Sound();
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

private:
    struct Data;
    std::string _url;
    bool _music;
    bool _tried = false;
    std::unique_ptr<Data> _data;
};

}  // namespace platform
