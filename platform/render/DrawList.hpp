#pragma once
// One frame's drawing, flattened: the display-list walk and Tilesheet::drawTiles both reduce to
// textured quads appended here in painter's order. A back end (RenderBackend) draws the list as it
// stands; it may merge neighbours that share state but never reorders them. The list is cleared,
// not freed, between frames, so once it has grown a frame allocates nothing.
#include <cstdint>
#include <vector>

#include "platform/render/BlendMode.hpp"

namespace platform {

class BitmapData;

struct DrawQuad {
    // Maps an offset (u, v) from the source rectangle's top-left corner, in texture pixels, to frame
    // pixels: x = a·u + c·v + tx, y = b·u + d·v + ty. A negative determinant draws mirrored; a zero
    // one draws nothing.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    // Source rectangle in texture pixels.
    float sx = 0, sy = 0, sw = 0, sh = 0;
    // Colour transform on the straight texel colour, before blending: out = in·mul + off, with
    // channels in 0..255 (order r, g, b, a). Multipliers may exceed 1; results are clamped.
    float mul[4] = {1, 1, 1, 1};
    float off[4] = {0, 0, 0, 0};
    // Frame pixels the quad may touch, [clipLeft, clipRight) × [clipTop, clipBottom): what a mask
    // leaves of a turned quad (upright ones are cut to the mask's box instead). Unclipped by default.
    std::int32_t clipLeft = INT32_MIN, clipTop = INT32_MIN, clipRight = INT32_MAX, clipBottom = INT32_MAX;
    // Borrowed for the frame: the display list (or the tile batch's sheet) keeps it alive.
    const BitmapData* texture = nullptr;
    BlendMode blend = BlendMode::NORMAL;
    bool smooth = false;

    bool clipped() const {
        return clipLeft != INT32_MIN || clipTop != INT32_MIN || clipRight != INT32_MAX || clipBottom != INT32_MAX;
    }
};

class DrawList {
public:
    void clear() { _quads.clear(); }
    DrawQuad& push() { return _quads.emplace_back(); }
    DrawQuad& at(std::size_t i) { return _quads[i]; }
    // Drops the quads from n on.
    void truncate(std::size_t n) {
        if (n < _quads.size()) _quads.resize(n);
    }
    void push(const DrawQuad& quad) { _quads.push_back(quad); }
    const std::vector<DrawQuad>& quads() const { return _quads; }
    std::size_t size() const { return _quads.size(); }
    bool empty() const { return _quads.empty(); }

private:
    std::vector<DrawQuad> _quads;
};

}  // namespace platform
