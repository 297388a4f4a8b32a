#include "platform/render/cpu/Compositor.hpp"

#include <algorithm>
#include <cstring>

#include "platform/render/DrawList.hpp"

namespace platform {

namespace {
// Quads prepared per task: enough work to be worth a hand-out.
constexpr int PREPARE_CHUNK = 512;

// The part of a prepared quad that drawing it reads (its first cache lines).
void prefetch(const PreparedQuad& q) {
    const char* p = reinterpret_cast<const char*>(&q);
    for (std::size_t line = 0; line < PreparedQuad::HOT_BYTES; line += 64) __builtin_prefetch(p + line);
}
}  // namespace

void Compositor::draw(const DrawList& list, const PixelTarget& target, std::optional<std::uint32_t> clear) {
    if (target.width <= 0 || target.height <= 0 || !target.pixels) return;
    const auto& quads = list.quads();
    const std::size_t count = quads.size();
    if (_prepared.size() < count) _prepared.resize(count);
    const int bands = (target.height + BAND_ROWS - 1) / BAND_ROWS;
    const int runs = static_cast<int>((count + PREPARE_CHUNK - 1) / PREPARE_CHUNK);
    if (_runs.size() < static_cast<std::size_t>(runs)) _runs.resize(static_cast<std::size_t>(runs));
    _pool.run(runs, [&](int r) {
        Run& run = _runs[static_cast<std::size_t>(r)];
        run.quads.resize(static_cast<std::size_t>(bands));
        for (auto& band : run.quads) band.clear();
        run.cost.assign(static_cast<std::size_t>(bands), 0);
        const std::size_t end = std::min(count, static_cast<std::size_t>(r + 1) * PREPARE_CHUNK);
        for (std::size_t i = static_cast<std::size_t>(r) * PREPARE_CHUNK; i < end; ++i) {
            PreparedQuad& q = _prepared[i];
            if (!QuadRasterizer::prepare(quads[i], target.width, target.height, q)) continue;
            const auto width = static_cast<std::uint64_t>(q.x1 - q.x0);
            for (int band = q.y0 / BAND_ROWS, last = (q.y1 - 1) / BAND_ROWS; band <= last; ++band) {
                run.quads[static_cast<std::size_t>(band)].push_back(static_cast<std::uint32_t>(i));
                // Pixels of the quad's box in the band, plus a visit's fixed cost in pixels' worth.
                const int rows = std::min(q.y1, (band + 1) * BAND_ROWS) - std::max(q.y0, band * BAND_ROWS);
                run.cost[static_cast<std::size_t>(band)] += static_cast<std::uint64_t>(rows) * width / 2 + 64;
            }
        }
    });
    _cost.assign(static_cast<std::size_t>(bands), 0);
    for (int r = 0; r < runs; ++r)
        for (int band = 0; band < bands; ++band)
            _cost[static_cast<std::size_t>(band)] +=
                _runs[static_cast<std::size_t>(r)].cost[static_cast<std::size_t>(band)];
    _order.resize(static_cast<std::size_t>(bands));
    for (int band = 0; band < bands; ++band) _order[static_cast<std::size_t>(band)] = band;
    std::stable_sort(_order.begin(), _order.end(), [&](int a, int b) {
        return _cost[static_cast<std::size_t>(a)] > _cost[static_cast<std::size_t>(b)];
    });
    _pool.run(bands, [&](int task) {
        const int band = _order[static_cast<std::size_t>(task)];
        const int top = band * BAND_ROWS, bottom = std::min(target.height, top + BAND_ROWS);
        if (clear) {
            // A band whose first quad paints all of it opaquely (a back buffer shown as it is) need
            // not be cleared: that quad overwrites every pixel anyway.
            const std::vector<std::uint32_t>* firstList = nullptr;
            for (int r = 0; r < runs && !firstList; ++r)
                if (!_runs[static_cast<std::size_t>(r)].quads[static_cast<std::size_t>(band)].empty())
                    firstList = &_runs[static_cast<std::size_t>(r)].quads[static_cast<std::size_t>(band)];
            if (!firstList || !QuadRasterizer::covers(_prepared[firstList->front()], top, bottom, target.width))
                fillRows(target, 0, top, target.width, bottom, *clear);
        }
        for (int r = 0; r < runs; ++r) {
            const auto& mine = _runs[static_cast<std::size_t>(r)].quads[static_cast<std::size_t>(band)];
            for (std::size_t k = 0; k < mine.size(); ++k) {
                // A band's quads lie scattered over the prepared list, which outgrows the caches:
                // fetch the one after next while this one draws.
                if (k + 2 < mine.size()) prefetch(_prepared[mine[k + 2]]);
                QuadRasterizer::draw(_prepared[mine[k]], target, top, bottom, 0, target.width);
            }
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
