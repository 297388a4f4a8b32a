#pragma once
// Draws a DrawList into premultiplied pixels in bands of rows spread over a pool of threads (the
// caller takes bands too): every quad is prepared once and filed under each band its rows meet, then
// each band draws its quads in list order, so painter's order holds because a pixel belongs to one
// band. draw() returns only when every band is drawn. Platform-internal: the CPU back end composes its
// frames with one, and bitmaps compose their batched draws with another.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/render/cpu/QuadRasterizer.hpp"
#include "platform/render/cpu/WorkerPool.hpp"

namespace platform {

class DrawList;

class Compositor {
public:
    // threads as for WorkerPool: 0 or less is one per core.
    explicit Compositor(int threads = 0) : _pool(threads) {}

    // Draws list over target; with clear, each band is first filled with that colour (0xAARRGGBB,
    // premultiplied). Textures are only read, and must not change until this returns.
    void draw(const DrawList& list, const PixelTarget& target, std::optional<std::uint32_t> clear = std::nullopt);
    // Sets pixels [x0, x1) × [y0, y1) of target, already clipped to it, to value, in bands over the
    // pool; fillRows does it on the calling thread.
    void fill(const PixelTarget& target, int x0, int y0, int x1, int y1, std::uint32_t value);
    static void fillRows(const PixelTarget& target, int x0, int y0, int x1, int y1, std::uint32_t value);
    int threads() const { return _pool.size(); }

private:
    // Rows per band: small enough that a band of a wide frame stays in a core's cache and that
    // bands outnumber threads several times (so uneven bands even out), large enough that a sprite
    // is visited by few bands.
    static constexpr int BAND_ROWS = 16;

    WorkerPool _pool;
    // Per quad of the current list; grown, never shrunk, so a steady frame allocates nothing.
    std::vector<PreparedQuad> _prepared;
    // What one task of the preparation pass found for its run of quads: for each band, the quads
    // that meet it (in list order) and an estimate of the work they make there. A band's list is
    // its runs' lists one after another. Kept frame to frame, cleared, not freed.
    struct Run {
        std::vector<std::vector<std::uint32_t>> quads;
        std::vector<std::uint64_t> cost;
    };
    std::vector<Run> _runs;
    // Bands in the order they are handed out: the costliest first, so that the last ones taken
    // are short and the threads finish together.
    std::vector<int> _order;
    std::vector<std::uint64_t> _cost;
};

}  // namespace platform
