#include "platform/Compositor.hpp"

#include <algorithm>
#include <cstring>

#include "platform/DrawList.hpp"

namespace platform {

namespace {
// Quads prepared per task: enough work to be worth a hand-out.
constexpr int PREPARE_CHUNK = 512;
}  // namespace

void Compositor::draw(const DrawList& list, const PixelTarget& target, std::optional<std::uint32_t> clear) {
    if (target.width <= 0 || target.height <= 0 || !target.pixels) return;
    const auto& quads = list.quads();
    const std::size_t count = quads.size();
    if (_prepared.size() < count) {
        _prepared.resize(count);
        _rows.resize(count);
    }
    const int chunks = static_cast<int>((count + PREPARE_CHUNK - 1) / PREPARE_CHUNK);
    _pool.run(chunks, [&](int chunk) {
        const std::size_t end = std::min(count, static_cast<std::size_t>(chunk + 1) * PREPARE_CHUNK);
        for (std::size_t i = static_cast<std::size_t>(chunk) * PREPARE_CHUNK; i < end; ++i) {
            if (QuadRasterizer::prepare(quads[i], target.width, target.height, _prepared[i]))
                _rows[i] = {_prepared[i].y0, _prepared[i].y1};
            else
                _rows[i] = {0, 0};
        }
    });
    const int bands = (target.height + BAND_ROWS - 1) / BAND_ROWS;
    _pool.run(bands, [&](int band) {
        const int top = band * BAND_ROWS, bottom = std::min(target.height, top + BAND_ROWS);
        // A band whose first quad paints all of it opaquely (a back buffer shown as it is) need
        // not be cleared: that quad overwrites every pixel anyway.
        std::size_t first = 0;
        while (first < count && !(_rows[first].top < bottom && _rows[first].bottom > top)) ++first;
        const bool covered = first < count && QuadRasterizer::covers(_prepared[first], top, bottom, target.width);
        if (clear && !covered) {
            fillRows(target, 0, top, target.width, bottom, *clear);
        }
        for (std::size_t i = first; i < count; ++i) {
            const Rows r = _rows[i];
            if (r.top < bottom && r.bottom > top)
                QuadRasterizer::draw(_prepared[i], target, top, bottom, 0, target.width);
        }
    });
}

void Compositor::fill(const PixelTarget& target, int x0, int y0, int x1, int y1, std::uint32_t value) {
    if (x0 >= x1 || y0 >= y1) return;
    const int bands = (y1 - y0 + BAND_ROWS - 1) / BAND_ROWS;
    _pool.run(bands, [&](int band) {
        const int top = y0 + band * BAND_ROWS;
        fillRows(target, x0, top, x1, std::min(y1, top + BAND_ROWS), value);
    });
}

void Compositor::fillRows(const PixelTarget& target, int x0, int y0, int x1, int y1, std::uint32_t value) {
    if (x0 >= x1 || y0 >= y1) return;
    // The first row is filled, the others copied from it: as fast as filling each, and under the
    // address sanitizer one checked copy per row instead of a checked store per pixel, which is
    // most of what the tests spend drawing.
    std::uint32_t* first = target.pixels + static_cast<std::size_t>(y0) * target.stride + x0;
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
    std::fill(first, first + (x1 - x0), value);
    for (int y = y0 + 1; y < y1; ++y)
        std::memcpy(target.pixels + static_cast<std::size_t>(y) * target.stride + x0, first, bytes);
}

}  // namespace platform
