/*
 * Plays sound effects through platform channels and mixes them in three layers: QVL's global
 * volume and pan, a per-type group transform in _typeTransforms, and each effect's own values.
 * play computes the filtered volume and pan, starts a channel, adds the effect to its group's list
 * in _typePlaying and listens for the channel's completion. stop undoes those steps and remembers
 * the position for resume. The static setters and onGlobalUpdated re-run each playing effect's
 * setters so that changed layers reach live channels. Effects share sounds through _sounds, and
 * resetStatics empties all three maps.
 */
#include "engine/Sfx.hpp"

#include <algorithm>
#include <typeinfo>

#include "engine/QVL.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/media/Assets.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundChannel.hpp"
#include "platform/system/Event.hpp"

namespace com::quorvel {

namespace {
// Volumes below 0 become 0; no upper bound is applied.
Float nonNegative(Float value) { return value < 0 ? 0 : value; }
// Pans are clamped to −1..1, both for an effect's own value and after the global and group pans
// are added.
Float clampPan(Float value) { return QVL::clamp(value, -1, 1); }
}  // namespace

Sfx::Sfx(const std::string& source, Callback onDone) {
    _sound = platform::Assets::getSound(source);
    // The id is recorded even when the registry has no such sound, so a null entry can sit under
    // it.
    _sounds[source] = _sound;
    complete = std::move(onDone);
}

Sfx::Sfx(const char* source, Callback onDone) {
    if (!source) throw platform::Error("Invalid source Sound.");
    _sound = platform::Assets::getSound(source);
    _sounds[source] = _sound;
    complete = std::move(onDone);
}

Sfx::Sfx(std::shared_ptr<platform::Sound> source, Callback onDone) {
    if (!source) throw platform::Error("Invalid source Sound.");
    // The platform's own class is known by its file; anything built on it by its class.
    const std::string key =
        typeid(*source) == typeid(platform::Sound) ? source->get_url() : std::string(typeid(*source).name());
    auto found = _sounds.find(key);
    // A null entry under the key is overwritten by the given sound instead of being used.
    if (found != _sounds.end() && found->second) {
        _sound = found->second;
    } else {
        _sound = std::move(source);
        _sounds[key] = _sound;
    }
    complete = std::move(onDone);
}

Sfx::~Sfx() {
    // Removes the completion listener if the effect is destroyed with a channel still set.
    if (_channel && _listener) _channel->removeEventListener(platform::Event::SOUND_COMPLETE, _listener);
}

void Sfx::play(Float volume, Float pan, bool loop) {
    if (!_sound) return;
    // Stopping first keeps the effect from appearing twice in its group and drops the old
    // channel's listener.
    if (get_playing()) stop();
    _pan = clampPan(pan);
    _volume = nonNegative(volume);
    // For example, global pan 0.5, group 0.3 and own 0.4 sum to 1.2, clamped to 1. Global volume
    // 0.5 times group 0.8 times own 1 gives 0.4.
    _filteredPan = clampPan(getPan(_type) + _pan);
    _filteredVol = nonNegative(getVolume(_type) * _volume);
    _transform.pan = _filteredPan;
    _transform.volume = _filteredVol;
    // A looping effect is restarted by its own completion, so the platform plays it once.
    _channel = _sound->play(0, loop ? -1 : 0, &_transform);
    // When the sound yields no channel, the effect stays not playing and is neither grouped nor
    // listened to.
    if (_channel) {
        addPlaying();
        listen();
    }
    _position = 0;
    _looping = loop;
}

void Sfx::loop(Float volume, Float pan) { play(volume, pan, true); }

bool Sfx::stop() {
    if (!get_playing()) return false;
    // The order matters: the position is read before the channel stops, and the listener is
    // removed before stop so no completion fires afterwards.
    removePlaying();
    _position = _channel->get_position();
    _channel->removeEventListener(platform::Event::SOUND_COMPLETE, _listener);
    _listener = 0;
    _channel->stop();
    _channel = nullptr;
    return true;
}

void Sfx::resume() {
    if (!_sound) return;
    // Restarts with the transform from the last play or setter, not one recomputed from the
    // current group and global values.
    _channel = _sound->play(_position, _looping ? -1 : 0, &_transform);
    if (_channel) {
        addPlaying();
        listen();
    }
    // A second resume without a stop in between starts from 0.
    _position = 0;
}

void Sfx::listen() {
    // Both addPlaying and the listener rely on the effect being owned by a shared_ptr.
    if (weak_from_this().expired()) throw platform::Error("An Sfx must be held by a shared_ptr to play");
    // Weak: the effect owns its channel, and the channel owns this listener.
    std::weak_ptr<Sfx> self = weak_from_this();
    _listener = _channel->addEventListener(platform::Event::SOUND_COMPLETE, [self](platform::Event& event) {
        if (auto sfx = self.lock()) sfx->onComplete(event);
    });
}

void Sfx::onComplete(platform::Event&) {
    auto keep = shared_from_this();  // stop() drops the group's reference
    // A looping effect restarts through play with its stored volume and pan; complete runs after
    // every completion, looped or not.
    if (_looping)
        loop(_volume, _pan);
    else
        stop();
    _position = 0;
    if (complete) complete();
}

// No duplicate check here; play avoids duplicates by stopping first.
void Sfx::addPlaying() { _typePlaying[_type].push_back(shared_from_this()); }

void Sfx::removePlaying() {
    auto group = _typePlaying.find(_type);
    if (group == _typePlaying.end()) return;
    auto& list = group->second;
    // Only the first entry for this effect is removed, and an emptied group keeps its key in the
    // map.
    auto it = std::find_if(list.begin(), list.end(), [this](const std::shared_ptr<Sfx>& s) { return s.get() == this; });
    if (it != list.end()) list.erase(it);
}

void Sfx::applyTransform() {
    if (_channel) _channel->set_soundTransform(_transform);
}

Float Sfx::set_volume(Float value) {
    value = nonNegative(value);
    if (!get_playing()) return value;
    // _volume is stored before the comparison, so with a global volume of 0 the own value still
    // changes even though nothing is sent to the channel.
    _volume = value;
    Float filtered = nonNegative(getVolume(_type) * value);
    if (filtered == _filteredVol) return value;
    _filteredVol = filtered;
    _transform.volume = filtered;
    // Reaches the live channel at once; a later play recomputes the transform from scratch.
    applyTransform();
    return _volume;
}

Float Sfx::set_pan(Float value) {
    value = clampPan(value);
    if (!get_playing()) return value;
    Float filtered = clampPan(getPan(_type) + value);
    if (filtered == _filteredPan) return value;
    _pan = value;
    _filteredPan = filtered;
    _transform.pan = filtered;
    applyTransform();
    return _pan;
}

std::string Sfx::set_type(const std::string& value) {
    if (value == _type) return value;
    // A playing effect moves between lists and re-runs its setters so the new group's volume and
    // pan reach the channel. A stopped one only records the name.
    if (get_playing()) {
        removePlaying();
        _type = value;
        addPlaying();
        set_pan(_pan);
        set_volume(_volume);
    } else {
        _type = value;
    }
    return value;
}

// Milliseconds to seconds: 2500 ms reads as 2.5. While playing it reads the live channel,
// otherwise the position saved by stop.
Float Sfx::get_position() const { return (_channel ? _channel->get_position() : _position) / 1000; }

Float Sfx::get_length() const { return _sound ? _sound->get_length() / 1000 : 0; }

Float Sfx::getVolume(const std::string& type) {
    auto it = _typeTransforms.find(type);
    // For example, global 0.5 and group 0.8 give 0.4; an unset group counts as 1.
    return QVL::_volume * (it == _typeTransforms.end() ? 1 : it->second.volume);
}

Float Sfx::getPan(const std::string& type) {
    auto it = _typeTransforms.find(type);
    // Not clamped here; callers clamp after adding the effect's own pan.
    return QVL::_pan + (it == _typeTransforms.end() ? 0 : it->second.pan);
}

namespace {
// Re-applies through each effect's own setter; a copy, since a setter may touch the group's list.
template <class Apply>
void forEachPlaying(const std::vector<std::shared_ptr<Sfx>>& group, Apply apply) {
    auto effects = group;
    for (auto& sfx : effects) apply(*sfx);
}
}  // namespace

void Sfx::setVolume(const std::string& type, Float volume) {
    // Stored even when nothing in the group is playing, so the next play of that type picks it up.
    _typeTransforms[type].volume = nonNegative(volume);
    auto group = _typePlaying.find(type);
    // Passing the current own volume back through set_volume recomputes the filtered volume with
    // the new group value.
    if (group != _typePlaying.end()) forEachPlaying(group->second, [](Sfx& s) { s.set_volume(s.get_volume()); });
}

void Sfx::setPan(const std::string& type, Float pan) {
    _typeTransforms[type].pan = clampPan(pan);
    auto group = _typePlaying.find(type);
    if (group != _typePlaying.end()) forEachPlaying(group->second, [](Sfx& s) { s.set_pan(s.get_pan()); });
}

void Sfx::onGlobalUpdated(bool updatePan) {
    auto groups = _typePlaying;
    for (auto& [type, group] : groups)
        forEachPlaying(group, [updatePan](Sfx& s) {
            if (updatePan)
                s.set_pan(s.get_pan());
            else
                s.set_volume(s.get_volume());
        });
}

std::optional<Float> Sfx::getField(std::string_view name, Access) {
    if (name == "volume") return get_volume();
    if (name == "pan") return get_pan();
    // playing reads as 1.0 or 0.0; an unknown name gives nullopt.
    if (name == "playing") return get_playing() ? 1.0 : 0.0;
    if (name == "position") return get_position();
    if (name == "length") return get_length();
    return std::nullopt;
}

// Only volume and pan are writable; any other name returns false and changes nothing.
bool Sfx::setField(std::string_view name, Float value, Access) {
    if (name == "volume") {
        set_volume(value);
        return true;
    }
    if (name == "pan") {
        set_pan(value);
        return true;
    }
    return false;
}

void Sfx::resetStatics() {
    // Empties the group lists, the group transforms and the recorded sounds.
    _typePlaying.clear();
    _typeTransforms.clear();
    _sounds.clear();
}

}  // namespace com::quorvel

namespace {
// Registers resetStatics with the ENGINE group of static resets when this translation unit is
// initialised.
platform::StaticReset::Registrar sfxResetRegistration(platform::StaticReset::ENGINE, &com::quorvel::Sfx::resetStatics);
}  // namespace
