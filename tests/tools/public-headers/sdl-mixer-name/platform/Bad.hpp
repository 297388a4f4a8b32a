/*
 * Exposes SDL_mixer's sound chunk type as a platform function's result.
 */
#pragma once
struct Mix_Chunk;
namespace platform {
Mix_Chunk* chunkOf(int sound);
}
