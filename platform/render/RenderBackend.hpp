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
    virtual ~RenderBackend() = default;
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
};

}  // namespace platform
