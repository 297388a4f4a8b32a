/*
 * Loads a sound lazily through SDL2_mixer: load checks the path, opens the shared audio device
 * once, then decodes the file into a SoundData held by a shared pointer, so channels playing it
 * keep it alive. get_length and play call load themselves, and play hands the decoded data and its
 * length to SoundChannel::start.
 */
#include "platform/media/Sound.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>

#include "platform/media/SoundChannel.hpp"
#include "platform/media/SoundData.hpp"
#include "platform/media/SoundTransform.hpp"
#include "platform/system/Trace.hpp"

namespace platform {

namespace {
struct AudioDevice {
    bool tried = false;
    bool open = false;
    std::string failure;
};
// A function-local static, created on first call and shared process-wide; no lock guards its
// fields.
AudioDevice& device() {
    static AudioDevice instance;
    return instance;
}
}  // namespace

// The mixer's output device, opened on first use and kept for the rest of the process: decoded
// chunks are in its format and must not outlive it.
bool openAudio(std::string& error) {
    auto& d = device();
    // tried is set before the attempt, so a failed open is never retried and every later call
    // returns the same failure text.
    if (!d.tried) {
        d.tried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            d.failure = std::string("no audio device (") + SDL_GetError() + ")";
        } else if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
            d.failure = std::string("no audio device (") + Mix_GetError() + ")";
            // The audio subsystem is shut again when the mixer cannot open, undoing the init
            // above.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            d.open = true;
        }
    }
    // After a success failure is empty, so error is cleared.
    error = d.failure;
    return d.open;
}

bool audioOpen() { return device().open; }

SoundData::~SoundData() {
    if (chunk) Mix_FreeChunk(chunk);
    if (music) Mix_FreeMusic(music);
}

Sound::Sound(std::string url, bool isMusic) : _url(std::move(url)), _music(isMusic) {}

Sound::~Sound() = default;

bool Sound::loaded() const { return _data != nullptr; }

bool Sound::load() {
    // Later calls return the first outcome without retrying or tracing again, even if the file
    // appears later.
    if (_tried) return loaded();
    _tried = true;
    auto fail = [this](const std::string& reason) {
        TRACE("Could not load sound \"" + _url + "\": " + reason);
        return false;
    };
    if (_url.empty()) return fail("no file path was given");
    std::error_code missing;
    // The error_code overload keeps a filesystem error from throwing; an unreadable path counts as
    // missing.
    if (!std::filesystem::is_regular_file(_url, missing)) return fail("the file is missing or cannot be read");
    std::string error;
    if (!openAudio(error)) return fail(error);
    auto data = std::make_shared<SoundData>();
    if (_music)
        data->music = Mix_LoadMUS(_url.c_str());
    else
        data->chunk = Mix_LoadWAV(_url.c_str());
    // Only the member matching _music is filled, so both null means the mixer refused the file.
    if (!data->music && !data->chunk)
        return fail(std::string("it is no sound this program can read (") + Mix_GetError() + ")");
    _data = std::move(data);
    return true;
}

Float Sound::get_length() {
    if (!load()) return 0;
    if (_data->music) {
        double seconds = Mix_MusicDuration(_data->music);
        // A non-positive duration gives 0 rather than a negative length.
        return seconds > 0 ? seconds * 1000 : 0;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0 || channels <= 0) return 0;
    // Example: 44100 Hz, 16-bit stereo gives 2 * 2 = 4 bytes a frame, so alen 176400 is 44100
    // frames, which is 1000 ms.
    int bytesPerFrame = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    if (bytesPerFrame <= 0) return 0;
    return static_cast<Float>(_data->chunk->alen) / bytesPerFrame * 1000.0 / frequency;
}

std::shared_ptr<SoundChannel> Sound::play(Float startTime, Int loops, const SoundTransform* transform) {
    if (!load()) return nullptr;
    // A negative loop count becomes 0, one play; a null transform becomes a default
    // SoundTransform.
    return SoundChannel::start(_data, get_length(), startTime, loops < 0 ? 0 : loops,
                               transform ? *transform : SoundTransform());
}

}  // namespace platform
