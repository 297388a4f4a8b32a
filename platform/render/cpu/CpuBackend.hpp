#pragma once
// Our own compositor: draws a frame's DrawList on the processor into a premultiplied ARGB frame in
// memory, cut into bands of rows that a pool of one thread per core (the caller included) draws in
// parallel, and shows it in the window through the window system's surface, no OpenGL involved.
// Held by Application (or a test); headless when it has no window.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/RenderBackend.hpp"
#include "platform/render/cpu/Compositor.hpp"

struct SDL_Window;

namespace platform {

class CpuBackend final : public RenderBackend {
public:
    // window may be null (headless); it must outlive the back end. threads as for WorkerPool.
    explicit CpuBackend(SDL_Window* window = nullptr, int threads = 0);
    ~CpuBackend() override;

    // Draws synchronously: every bitmap of list is read before this returns, on this thread and the
    // pool's, while the caller is blocked here, so no bitmap can change under a worker.
    void render(const DrawList& list, int width, int height, std::uint32_t clearColor) override;
    void present() override;
    std::vector<std::uint32_t> readPixels() const override;
    std::uint32_t pixelAt(int x, int y) const override;
    const char* name() const override { return "cpu"; }

    int threads() const { return _compositor.threads(); }
    int width() const { return _width; }
    int height() const { return _height; }

private:
    SDL_Window* _window;
    Compositor _compositor;
    int _width = 0;
    int _height = 0;
    // Left uninitialised when it grows: every render clears or covers each of its pixels.
    std::unique_ptr<std::uint32_t[]> _frame;
    std::size_t _frameSize = 0;
};

}  // namespace platform
