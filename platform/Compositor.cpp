#include "platform/Compositor.hpp"

#include <algorithm>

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
        if (clear) {
            for (int y = top; y < bottom; ++y) {
                std::uint32_t* row = target.pixels + static_cast<std::size_t>(y) * target.stride;
                std::fill(row, row + target.width, *clear);
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            const Rows r = _rows[i];
            if (r.top < bottom && r.bottom > top)
                QuadRasterizer::draw(_prepared[i], target, top, bottom, 0, target.width);
        }
    });
}

}  // namespace platform
