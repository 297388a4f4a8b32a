#pragma once
// What puts a frame's DrawList on the screen (or into memory, headless). Two siblings implement it:
// one over SDL's renderer (SDL_RenderGeometry, for machines with a real GPU) and our own CPU
// compositor. Platform-internal: only Application and the tests choose and hold one.
#include <cstdint>
#include <vector>

namespace platform {

class BitmapData;
class DrawList;

class RenderBackend {
public:
    RenderBackend() : _textureKey(nextTextureKey()) {}
    virtual ~RenderBackend() = default;
    // Two back ends under one key would take each other's textures.
    RenderBackend(const RenderBackend&) = delete;
    RenderBackend& operator=(const RenderBackend&) = delete;
    // Clears a width × height frame to clearColor (0xRRGGBB, opaque) and draws list over it in
    // order. Bitmaps named by the list stay alive and unchanged until this returns.
    virtual void render(const DrawList& list, int width, int height, std::uint32_t clearColor) = 0;
    // Shows the last rendered frame in the window; headless back ends do nothing.
    virtual void present() = 0;
    // The last rendered frame, row-major, straight 0xAARRGGBB (opaque).
    virtual std::vector<std::uint32_t> readPixels() const = 0;
    // One pixel of the last rendered frame, as readPixels has it; 0 outside the frame. Tests read
    // pixels one at a time, so back ends that hold the frame answer without copying it.
    virtual std::uint32_t pixelAt(int x, int y) const = 0;
    // Short name for logs and benchmarks ("sdl", "cpu").
    virtual const char* name() const = 0;

protected:
    // The key under which this back end keeps its textures in bitmaps (BitmapData::texture and
    // setTexture). One process-wide counter hands every back end of every kind its own key, so no
    // back end finds another's textures.
    std::uint64_t textureKey() const { return _textureKey; }
    // For a back end whose renderer is replaced: the textures kept under the old key are dead.
    void renewTextureKey() { _textureKey = nextTextureKey(); }

private:
    static std::uint64_t nextTextureKey();

    std::uint64_t _textureKey;
};

}  // namespace platform
