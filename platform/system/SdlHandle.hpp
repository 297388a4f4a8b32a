#pragma once
// Owners of SDL objects: each frees its object once, when it goes, and can be moved but not copied.
// SDL's types stay forward-declared, so a header may hold an owner without including SDL.
#include <memory>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace platform {

struct SdlRelease {
    void operator()(SDL_Window* window) const noexcept;
    void operator()(SDL_Renderer* renderer) const noexcept;
    void operator()(SDL_Texture* texture) const noexcept;
    void operator()(SDL_Surface* surface) const noexcept;
};

template <class T>
using SdlOwner = std::unique_ptr<T, SdlRelease>;

}  // namespace platform
