#include "platform/media/SoundChannel.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/StaticReset.hpp"
#include "platform/media/SoundData.hpp"
#include "platform/system/Application.hpp"
#include "platform/system/Timer.hpp"

namespace platform {

namespace {
constexpr int kMixerChannels = 32;

// What the mixer's thread and the main thread share. The mixer's finish callbacks only move the
// serial of the playback that ended from `active` to `finished`; everything else happens on the
// main thread. No mixer function is called while `mutex` is held: the mixer calls back into us
// with its own lock held, so the opposite order would deadlock.
struct Mixer {
    std::mutex mutex;
    std::array<std::uint64_t, kMixerChannels> active{};  // serial on each mixer channel, 0 for none
    std::uint64_t activeMusic = 0;
    std::vector<std::uint64_t> finished;
    std::array<std::atomic<std::uint64_t>, kMixerChannels> bytes{};  // mixed so far, per channel

    // Main thread only.
    std::map<std::uint64_t, std::shared_ptr<SoundChannel>> playing;
    std::uint64_t nextSerial = 1;
    bool hooked = false;
    std::shared_ptr<Timer> pump;
};
Mixer& mixer() {
    static Mixer instance;
    return instance;
}

void onChannelFinished(int channel) {
    if (channel < 0 || channel >= kMixerChannels) return;
    auto& m = mixer();
    std::lock_guard lock(m.mutex);
    if (m.active[channel] == 0) return;
    m.finished.push_back(m.active[channel]);
    m.active[channel] = 0;
}

void onMusicFinished() {
    auto& m = mixer();
    std::lock_guard lock(m.mutex);
    if (m.activeMusic == 0) return;
    m.finished.push_back(m.activeMusic);
    m.activeMusic = 0;
}

void countBytes(int channel, void*, int length, void*) {
    if (channel >= 0 && channel < kMixerChannels) mixer().bytes[channel] += static_cast<std::uint64_t>(length);
}

// Bytes of mixed output per millisecond, and the size of one sample frame.
bool outputFormat(double& bytesPerMs, int& frameBytes) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0 || channels <= 0) return false;
    frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    bytesPerMs = frameBytes * frequency / 1000.0;
    return frameBytes > 0;
}

// Completions reach the main thread through a platform timer while an application runs; it
// stops when nothing plays.
void startPump() {
    auto& m = mixer();
    if (m.pump && m.pump->running()) return;
    if (!Application::instance()) return;
    m.pump = Timer::start(1, [] { SoundChannel::deliverCompletions(); });
}

void stopPumpWhenIdle() {
    auto& m = mixer();
    if (!m.playing.empty() || !m.pump) return;
    m.pump->stop();
    m.pump.reset();
}
}  // namespace

struct SoundChannel::Playback {
    std::shared_ptr<SoundData> data;
    // The tail of the chunk from the start time on; it borrows data's samples.
    Mix_Chunk* part = nullptr;
    Playback() = default;
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    ~Playback() {
        if (part) Mix_FreeChunk(part);
    }
};

SoundChannel::~SoundChannel() = default;

std::shared_ptr<SoundChannel> SoundChannel::start(std::shared_ptr<SoundData> data, Float length, Float startTime,
                                                  Int loops, const SoundTransform& transform) {
    auto& m = mixer();
    if (!data || !audioOpen()) return nullptr;
    if (!m.hooked) {
        m.hooked = true;
        Mix_AllocateChannels(kMixerChannels);
        Mix_ChannelFinished(onChannelFinished);
        Mix_HookMusicFinished(onMusicFinished);
    }
    if (!(startTime > 0)) startTime = 0;  // also NaN
    std::shared_ptr<SoundChannel> channel(new SoundChannel());
    channel->_transform = transform;
    channel->_serial = m.nextSerial++;
    channel->_startTime = std::min(startTime, length);
    channel->_length = length;
    channel->_endPosition = channel->_startTime;
    channel->_playback = std::make_unique<Playback>();
    channel->_playback->data = data;

    if (data->music) {
        channel->_music = true;
        for (auto& [serial, other] : m.playing)
            if (other->_music) {
                other->stop();
                break;
            }
        {
            std::lock_guard lock(m.mutex);
            m.activeMusic = channel->_serial;
        }
        // The music player counts plays, not repeats.
        int plays = loops >= 0x7fffffff ? loops : loops + 1;
        if (Mix_FadeInMusicPos(data->music, plays, 0, startTime / 1000.0) != 0) {
            std::lock_guard lock(m.mutex);
            m.activeMusic = 0;
            return nullptr;
        }
        channel->_mixerChannel = kMixerChannels;  // any non-negative mark: playing
        m.playing[channel->_serial] = channel;
        channel->applyTransform();
        startPump();
        return channel;
    }

    double bytesPerMs = 0;
    int frameBytes = 0;
    if (!outputFormat(bytesPerMs, frameBytes)) return nullptr;
    auto offset = static_cast<std::uint64_t>(toInt(channel->_startTime * bytesPerMs) / frameBytes * frameBytes);
    if (offset >= data->chunk->alen) {
        // Nothing left to play: the playback completes at once, on the main thread as always.
        m.playing[channel->_serial] = channel;
        channel->_mixerChannel = kMixerChannels;
        channel->_endPosition = length;
        std::lock_guard lock(m.mutex);
        m.finished.push_back(channel->_serial);
        startPump();
        return channel;
    }
    Mix_Chunk* chunk = data->chunk;
    if (offset > 0) {
        channel->_playback->part =
            Mix_QuickLoad_RAW(data->chunk->abuf + offset, data->chunk->alen - static_cast<Uint32>(offset));
        if (!channel->_playback->part) return nullptr;
        chunk = channel->_playback->part;
    }
    // The channel is claimed before it starts, so even a sound that ends at once is reported.
    int slot = -1;
    for (int i = 0; i < kMixerChannels && slot < 0; ++i) {
        if (Mix_Playing(i)) continue;
        std::lock_guard lock(m.mutex);
        if (m.active[i] == 0) {
            m.active[i] = channel->_serial;
            slot = i;
        }
    }
    if (slot < 0) return nullptr;
    m.bytes[slot] = 0;
    Mix_UnregisterAllEffects(slot);
    Mix_RegisterEffect(slot, countBytes, nullptr, nullptr);
    channel->_mixerChannel = slot;
    channel->applyTransform();
    if (Mix_PlayChannel(slot, chunk, loops) < 0) {
        std::lock_guard lock(m.mutex);
        m.active[slot] = 0;
        channel->_mixerChannel = -1;
        return nullptr;
    }
    m.playing[channel->_serial] = channel;
    startPump();
    return channel;
}

Float SoundChannel::get_position() const {
    if (!playing()) return _endPosition;
    if (_music) {
        double seconds = Mix_GetMusicPosition(_playback->data->music);
        return seconds > 0 ? seconds * 1000 : _startTime;
    }
    if (_mixerChannel >= kMixerChannels) return _endPosition;
    double bytesPerMs = 0;
    int frameBytes = 0;
    if (!outputFormat(bytesPerMs, frameBytes)) return _startTime;
    double played = static_cast<double>(mixer().bytes[_mixerChannel].load()) / bytesPerMs;
    double pass = _length - _startTime;
    return _startTime + (pass > 0 ? std::fmod(played, pass) : 0);
}

void SoundChannel::stop() {
    if (!playing()) return;
    auto& m = mixer();
    _endPosition = get_position();
    bool halt = false;
    if (_music) {
        std::lock_guard lock(m.mutex);
        halt = m.activeMusic == _serial;
        if (halt) m.activeMusic = 0;
    } else if (_mixerChannel < kMixerChannels) {
        std::lock_guard lock(m.mutex);
        // Only halt the mixer channel while it still plays this sound: once it ended by itself
        // another sound may have been given the same channel.
        halt = m.active[_mixerChannel] == _serial;
        if (halt) m.active[_mixerChannel] = 0;
    }
    if (halt) {
        if (_music)
            Mix_HaltMusic();
        else
            Mix_HaltChannel(_mixerChannel);
    }
    auto keep = m.playing.contains(_serial) ? m.playing[_serial] : nullptr;
    m.playing.erase(_serial);
    finish(false);
    stopPumpWhenIdle();
}

void SoundChannel::finish(bool completed) {
    if (completed) _endPosition = _length;
    _mixerChannel = -1;
    _playback.reset();
}

SoundTransform SoundChannel::set_soundTransform(const SoundTransform& value) {
    _transform = value;
    applyTransform();
    return _transform;
}

void SoundChannel::applyTransform() {
    if (!playing()) return;
    double volume = std::clamp(std::isnan(_transform.volume) ? 0.0 : _transform.volume, 0.0, 1.0);
    int level = toInt(std::round(volume * MIX_MAX_VOLUME));
    if (_music) {
        Mix_VolumeMusic(level);
        return;
    }
    if (_mixerChannel >= kMixerChannels) return;
    Mix_Volume(_mixerChannel, level);
    double pan = std::clamp(std::isnan(_transform.pan) ? 0.0 : _transform.pan, -1.0, 1.0);
    // The near side keeps its full level; the far side fades out as the sound moves over.
    auto left = static_cast<Uint8>(toInt(std::round(255 * (pan > 0 ? 1 - pan : 1))));
    auto right = static_cast<Uint8>(toInt(std::round(255 * (pan < 0 ? 1 + pan : 1))));
    Mix_SetPanning(_mixerChannel, left, right);
}

int SoundChannel::deliverCompletions() {
    auto& m = mixer();
    std::vector<std::uint64_t> done;
    {
        std::lock_guard lock(m.mutex);
        done.swap(m.finished);
    }
    int delivered = 0;
    for (auto serial : done) {
        auto it = m.playing.find(serial);
        if (it == m.playing.end()) continue;  // stopped before its completion got here
        auto channel = it->second;
        m.playing.erase(it);
        channel->finish(true);
        Event event(Event::SOUND_COMPLETE);
        channel->dispatchEvent(event);
        ++delivered;
    }
    stopPumpWhenIdle();
    return delivered;
}

void SoundChannel::resetStatics() {
    auto& m = mixer();
    {
        std::lock_guard lock(m.mutex);
        m.active.fill(0);
        m.activeMusic = 0;
        m.finished.clear();
    }
    if (audioOpen()) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    auto playing = std::move(m.playing);
    m.playing.clear();
    for (auto& [serial, channel] : playing) channel->finish(false);
    if (m.pump) m.pump->stop();
    m.pump.reset();
}

}  // namespace platform

namespace {
// Playback stops before anything it reports to goes away.
platform::StaticReset::Registrar soundChannelResetRegistration(platform::StaticReset::APPLICATION,
                                                               &platform::SoundChannel::resetStatics);
}  // namespace
