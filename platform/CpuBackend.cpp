/*
 * Rasterises a draw list into an in-memory frame and copies it to an SDL window surface. Rendering
 * has two parallel passes on the pool. First, quads are prepared in chunks and each records the
 * rows it spans. Then the frame is split into horizontal bands, each cleared and drawn by one
 * task. Since bands share no rows, tasks never write the same pixel. present must follow render to
 * show the frame, and readPixels returns the last frame.
 */
#include "platform/CpuBackend.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/DrawList.hpp"
#include "platform/Trace.hpp"

namespace platform {

namespace {
// Quads prepared per task: enough work to be worth a hand-out.
constexpr int PREPARE_CHUNK = 512;
}  // namespace

CpuBackend::CpuBackend(SDL_Window* window, int threads) : _window(window), _pool(threads) {}

CpuBackend::~CpuBackend() = default;

void CpuBackend::render(const DrawList& list, int width, int height, std::uint32_t clearColor) {
    _width = std::max(0, width);
    _height = std::max(0, height);
    // The frame is exactly width × height with no padding, so its row stride equals the width.
    _frame.resize(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height));
    if (_frame.empty()) return;

    const auto& quads = list.quads();
    _quadCount = quads.size();
    // The buffers only grow, and _quadCount, not their size, bounds the loops, so stale entries
    // past it are never read.
    if (_prepared.size() < _quadCount) {
        _prepared.resize(_quadCount);
        _rows.resize(_quadCount);
    }
    // 1100 quads give (1100 + 511) / 512 = 3 chunks, covering 0–511, 512–1023 and 1024–1099.
    const int chunks = static_cast<int>((_quadCount + PREPARE_CHUNK - 1) / PREPARE_CHUNK);
    _pool.run(chunks, [&](int chunk) {
        const std::size_t end = std::min(_quadCount, static_cast<std::size_t>(chunk + 1) * PREPARE_CHUNK);
        for (std::size_t i = static_cast<std::size_t>(chunk) * PREPARE_CHUNK; i < end; ++i) {
            if (QuadRasterizer::prepare(quads[i], _width, _height, _prepared[i]))
                _rows[i] = {_prepared[i].y0, _prepared[i].y1};
            else
                _rows[i] = {0, 0};
        }
    });
    const int bands = (_height + BAND_ROWS - 1) / BAND_ROWS;
    _pool.run(bands, [&](int band) { drawBand(band, clearColor); });
}

void CpuBackend::drawBand(int band, std::uint32_t clearColor) {
    const int top = band * BAND_ROWS, bottom = std::min(_height, top + BAND_ROWS);
    std::uint32_t* rows = _frame.data() + static_cast<std::size_t>(top) * _width;
    // The clear colour is forced opaque, which keeps the whole frame opaque.
    std::fill(rows, rows + static_cast<std::size_t>(bottom - top) * _width, 0xFF000000u | clearColor);
    const PixelTarget target{_frame.data(), _width, _height, _width};
    // Quads are drawn in list order inside each band, so later quads land on top, just as in a
    // single pass.
    for (std::size_t i = 0; i < _quadCount; ++i) {
        const Rows r = _rows[i];
        if (r.top < bottom && r.bottom > top) QuadRasterizer::draw(_prepared[i], target, top, bottom, 0, _width);
    }
}

void CpuBackend::present() {
    if (!_window || _frame.empty()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(_window);
    if (!surface) {
        TRACE(std::string("Could not show the frame: ") + SDL_GetError());
        return;
    }
    // The window may have been resized since the frame was drawn: show the part that fits.
    const int w = std::min(_width, surface->w), h = std::min(_height, surface->h);
    // A surface that must be locked but cannot be is skipped without a trace; the frame stays for
    // the next present.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // Both formats store each pixel as a 32-bit word with red, green and blue in the same bits, so
    // rows are copied as they are.
    if (surface->format->format == SDL_PIXELFORMAT_ARGB8888 || surface->format->format == SDL_PIXELFORMAT_RGB888) {
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                        _frame.data() + static_cast<std::size_t>(y) * _width, static_cast<std::size_t>(w) * 4);
    } else {
        // Other formats are converted by SDL, reading the frame with its own pitch of width × 4
        // bytes.
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, _frame.data(), _width * 4, surface->format->format,
                          surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(_window);
}

std::vector<std::uint32_t> CpuBackend::readPixels() const {
    // The frame is opaque, so premultiplied and straight are the same bytes.
    return _frame;
}

}  // namespace platform
