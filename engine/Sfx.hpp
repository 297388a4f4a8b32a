#pragma once
// One sound effect: a platform sound with its own volume, pan, looping flag and completion
// callback, grouped by a type name. Group volume and pan, and the global ones of QVL, apply on
// top. Held by shared_ptr: while it plays, its group holds it. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ClassName.hpp"
#include "engine/Reflect.hpp"
#include "platform/core/Int.hpp"
#include "platform/media/SoundTransform.hpp"
#include "platform/system/EventDispatcher.hpp"

namespace platform {
class Event;
class Sound;
class SoundChannel;
}  // namespace platform

namespace com::quorvel {

using platform::Float;
using platform::Int;

class Sfx : public Reflective, public std::enable_shared_from_this<Sfx> {
    QUORVEL_CLASS_ROOT("com.quorvel.Sfx")
public:
    using Callback = std::function<void()>;

    // An asset id: the registry's sound (none when it has no such sound), recorded under the id.
    explicit Sfx(const std::string& source, Callback complete = nullptr);
    explicit Sfx(const char* source, Callback complete = nullptr);
    // A sound object: the platform's own Sound class is shared by URL, any subclass by class
    // name; the first one recorded under that key is the one played. Null raises
    // "Invalid source Sound.".
    explicit Sfx(std::shared_ptr<platform::Sound> source, Callback complete = nullptr);
    ~Sfx() override;

    // Called each time playback completes.
    Callback complete;

    // Plays from the start; volume 0 or more, pan -1 (left) to 1 (right). Nothing without a sound.
    virtual void play(Float volume = 1, Float pan = 0, bool loop = false);
    virtual void loop(Float volume = 1, Float pan = 0);
    // False when not playing; otherwise remembers the position for resume.
    virtual bool stop();
    // Plays again from where stop left off. Called while playing it starts a second channel.
    virtual void resume();
    virtual void onComplete(platform::Event& event);
    virtual void addPlaying();
    virtual void removePlaying();

    virtual Float get_volume() const { return _volume; }
    virtual Float set_volume(Float value);
    virtual Float get_pan() const { return _pan; }
    virtual Float set_pan(Float value);
    virtual std::string get_type() const { return _type; }
    virtual std::string set_type(const std::string& value);
    virtual bool get_playing() const { return _channel != nullptr; }
    // Seconds.
    virtual Float get_position() const;
    // Seconds; 0 for an effect without a sound.
    virtual Float get_length() const;

    // The global volume times the group's (1 for a group never set).
    static Float getVolume(const std::string& type);
    // The global pan plus the group's (0 for a group never set).
    static Float getPan(const std::string& type);
    // Sets a group's volume (negative becomes 0) and re-applies it to the group's playing effects.
    static void setVolume(const std::string& type, Float volume);
    // Sets a group's pan (clamped to -1..1) and re-applies it to the group's playing effects.
    static void setPan(const std::string& type, Float pan);
    // Re-applies every playing effect's pan (updatePan) or volume after a global change.
    static void onGlobalUpdated(bool updatePan);

    // By name: volume, pan, playing, position and length run the accessors.
    std::optional<Float> getField(std::string_view name, Access access) override;
    bool setField(std::string_view name, Float value, Access access) override;

    // Every sound an effect was made from, by asset id, URL or class name; kept for the whole run.
    static inline std::map<std::string, std::shared_ptr<platform::Sound>> _sounds;
    static inline std::map<std::string, std::vector<std::shared_ptr<Sfx>>> _typePlaying;
    static inline std::map<std::string, platform::SoundTransform> _typeTransforms;
    static void resetStatics();

    const std::shared_ptr<platform::Sound>& sound() const { return _sound; }
    const std::shared_ptr<platform::SoundChannel>& channel() const { return _channel; }
    const platform::SoundTransform& transform() const { return _transform; }

private:
    void listen();
    void applyTransform();

    std::string _type;
    Float _volume = 1;
    Float _pan = 0;
    Float _filteredVol = 0;
    Float _filteredPan = 0;
    std::shared_ptr<platform::Sound> _sound;
    std::shared_ptr<platform::SoundChannel> _channel;
    platform::ListenerId _listener = 0;
    platform::SoundTransform _transform;
    Float _position = 0;  // ms
    bool _looping = false;
};

}  // namespace com::quorvel
