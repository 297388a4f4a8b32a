#pragma once
// Picks a slogan's sound: one of nine files at random, loaded and kept, never started (the game is
// silent). Static only.
#include <memory>

#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel {
class Sfx;
}

class SoundManager {
public:
    SoundManager() = delete;
    // The last sound made; null until the first call.
    static inline std::shared_ptr<com::quorvel::Sfx> sfx;
    static void play();
    static void resetStatics() { sfx.reset(); }
};
