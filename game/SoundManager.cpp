/*
 * Picks a random number, builds a file path from it and loads that sound into the static slot,
 * replacing the previous one; the registrar lets the game-level reset clear it.
 */
#include "game/SoundManager.hpp"

#include <string>

#include "engine/QVL.hpp"
#include "engine/Sfx.hpp"
#include "platform/core/StaticReset.hpp"

void SoundManager::play() {
    Int n = com::quorvel::QVL::rand(9);
    sfx = std::make_shared<com::quorvel::Sfx>("audio/" + std::to_string(n) + ".mp3");
}

namespace {
platform::StaticReset::Registrar soundManagerResetRegistration(platform::StaticReset::GAME,
                                                               &SoundManager::resetStatics);
}  // namespace
