#pragma once
// The volume and stereo position a sound channel plays at. A value: a channel keeps its own copy.
#include "platform/core/Int.hpp"

namespace platform {

class SoundTransform {
public:
    explicit SoundTransform(Float vol = 1, Float panning = 0) : volume(vol), pan(panning) {}

    // 0 is silent, 1 the sound's own level. The mixer cannot amplify, so a channel plays anything
    // above 1 at 1.
    Float volume = 1;
    // -1 is fully left, 0 centred, 1 fully right; values outside are taken at the nearest end.
    Float pan = 0;

    bool operator==(const SoundTransform&) const = default;
};

}  // namespace platform
