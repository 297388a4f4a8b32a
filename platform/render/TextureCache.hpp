#pragma once
// A renderer's textures of one bitmap. Opaque to everything but the renderer. The renderer hands each
// cache a token it holds for as long as its textures exist; once the token has expired the cache is
// dead: destroying it frees nothing, and the bitmap may drop it.
#include <memory>

namespace platform {

class TextureCache {
public:
    explicit TextureCache(std::weak_ptr<const void> alive) : _alive(std::move(alive)) {}
    virtual ~TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    bool alive() const { return !_alive.expired(); }

private:
    std::weak_ptr<const void> _alive;
};

}  // namespace platform
