/*
 * Gives the CPU back end its frame buffer: render sizes a buffer of width × height opaque pixels
 * and has the compositor draw the list into it, present copies that buffer into the window's
 * surface, and readPixels and pixelAt read what the last render drew. Before any render, and after
 * one of zero area, present does nothing and the reads are empty.
 */
#include "platform/render/cpu/CpuBackend.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/render/DrawList.hpp"
#include "platform/system/Trace.hpp"

namespace platform {

CpuBackend::CpuBackend(SDL_Window* window, int threads) : _window(window), _compositor(threads) {}

CpuBackend::~CpuBackend() = default;

void CpuBackend::render(const DrawList& list, int width, int height, std::uint32_t clearColor) {
    _width = std::max(0, width);
    _height = std::max(0, height);
    const std::size_t size = static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height);
    if (size != _frameSize) {
        // Reallocated only when the pixel count changes, so 800 × 600 resized to 600 × 800 keeps
        // the same 480000-pixel buffer.
        _frame.reset(size ? new std::uint32_t[size] : nullptr);
        _frameSize = size;
    }
    if (!size) return;
    // Forcing alpha to 0xFF makes every cleared pixel opaque, which readPixels and pixelAt depend
    // on.
    _compositor.draw(list, PixelTarget{_frame.get(), _width, _height, _width}, 0xFF000000u | clearColor);
}

void CpuBackend::present() {
    if (!_window || !_frameSize) return;
    SDL_Surface* surface = SDL_GetWindowSurface(_window);
    if (!surface) {
        TRACE(std::string("Could not show the frame: ") + SDL_GetError());
        return;
    }
    // The window may have been resized since the frame was drawn: show the part that fits.
    const int w = std::min(_width, surface->w), h = std::min(_height, surface->h);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // Both formats store a pixel in 32 bits with the frame's channel layout, so each row copies
    // directly.
    if (surface->format->format == SDL_PIXELFORMAT_ARGB8888 || surface->format->format == SDL_PIXELFORMAT_RGB888) {
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                        _frame.get() + static_cast<std::size_t>(y) * _width, static_cast<std::size_t>(w) * 4);
    } else {
        // The source pitch is _width * 4 because frame rows lie _width pixels apart, even when
        // fewer columns are shown.
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, _frame.get(), _width * 4, surface->format->format,
                          surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(_window);
}

std::vector<std::uint32_t> CpuBackend::readPixels() const {
    // The frame is opaque, so premultiplied and straight are the same bytes.
    return std::vector<std::uint32_t>(_frame.get(), _frame.get() + _frameSize);
}

std::uint32_t CpuBackend::pixelAt(int x, int y) const {
    // Outside the frame the result is 0, which no drawn pixel can equal because each drawn pixel
    // has alpha 0xFF.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    return _frame[static_cast<std::size_t>(y) * _width + x];
}

}  // namespace platform
