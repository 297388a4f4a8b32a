/*
 * Supplies SdlRelease's overloads, one per SDL object type, each calling the SDL function that
 * frees that type, so SdlOwner's deleter picks the right one by overload.
 */
#include "platform/system/SdlHandle.hpp"

#include <SDL.h>

namespace platform {

void SdlRelease::operator()(SDL_Window* window) const noexcept { SDL_DestroyWindow(window); }
void SdlRelease::operator()(SDL_Renderer* renderer) const noexcept { SDL_DestroyRenderer(renderer); }
void SdlRelease::operator()(SDL_Texture* texture) const noexcept { SDL_DestroyTexture(texture); }
void SdlRelease::operator()(SDL_Surface* surface) const noexcept { SDL_FreeSurface(surface); }

}  // namespace platform
