#pragma once
// A renderer's texture of one bitmap. Opaque to everything but the renderer; destroying it after
// its renderer has gone is safe.
namespace platform {

class TextureCache {
public:
    virtual ~TextureCache() = default;
};

}  // namespace platform
