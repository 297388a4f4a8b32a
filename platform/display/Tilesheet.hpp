#pragma once
// Draws many rectangles of one bitmap in one call. Each tile is a record of floats whose layout the
// flags choose; drawTiles appends the tiles as quads to a Graphics, above what it already holds, so
// they are drawn with that Graphics' display object.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/render/BlendMode.hpp"

namespace platform {

class BitmapData;
class Graphics;

class Tilesheet {
public:
    // Record layout bits. Every record starts with x, y (where the anchor lands), then, with
    // TILE_RECT, the source rectangle x, y, width, height (otherwise a tile id registered with
    // addTileRect); then a scale (TILE_SCALE), a rotation in radians (TILE_ROTATION) or a 2×2
    // matrix a, b, c, d (TILE_TRANS_2x2, which wins over both); red, green, blue multipliers
    // (TILE_RGB); an opacity (TILE_ALPHA).
    static constexpr Int TILE_SCALE = 0x0001;
    static constexpr Int TILE_ROTATION = 0x0002;
    static constexpr Int TILE_RGB = 0x0004;
    static constexpr Int TILE_ALPHA = 0x0008;
    static constexpr Int TILE_TRANS_2x2 = 0x0010;
    static constexpr Int TILE_RECT = 0x0020;
    // Blend flags: tileBlendFlag below gives each mode's.
    static constexpr Int TILE_BLEND_NORMAL = 0x00000000;
    static constexpr Int TILE_BLEND_ADD = 0x00010000;
    static constexpr Int TILE_BLEND_MULTIPLY = 0x00020000;
    static constexpr Int TILE_BLEND_SCREEN = 0x00040000;

    explicit Tilesheet(std::shared_ptr<BitmapData> image);

    // Registers a tile rectangle (and its centre, the anchor, top-left when absent); returns its id.
    Int addTileRect(const Rectangle& rectangle, std::optional<Point> centerPoint = std::nullopt);

    // Appends the first count values of data (all of it when count < 0), read as records under
    // flags, to graphics as quads sampled with smoothing when smooth is true. A trailing partial
    // record is ignored; records naming an unknown tile id draw nothing.
    void drawTiles(Graphics& graphics, const Float* data, std::size_t length, bool smooth = false, Int flags = 0,
                   Int count = -1) const;
    void drawTiles(Graphics& graphics, const std::vector<Float>& data, bool smooth = false, Int flags = 0,
                   Int count = -1) const {
        drawTiles(graphics, data.data(), data.size(), smooth, flags, count);
    }

    const std::shared_ptr<BitmapData>& image() const { return _image; }

private:
    std::shared_ptr<BitmapData> _image;
    std::vector<Rectangle> _rects;
    std::vector<Point> _centers;
};

// The flag of drawTiles that asks for mode: none for NORMAL, a bit of its own for every other mode.
// Where several are set, the mode first in BlendMode's order wins.
constexpr Int tileBlendFlag(BlendMode mode) {
    switch (mode) {
        case BlendMode::NORMAL:
            return Tilesheet::TILE_BLEND_NORMAL;
        case BlendMode::ADD:
            return Tilesheet::TILE_BLEND_ADD;
        case BlendMode::MULTIPLY:
            return Tilesheet::TILE_BLEND_MULTIPLY;
        case BlendMode::SCREEN:
            return Tilesheet::TILE_BLEND_SCREEN;
        case BlendMode::COUNT:
            break;
    }
    return -1;  // not a mode
}

// Every blend flag together.
inline constexpr Int TILE_BLEND_BITS = [] {
    Int bits = 0;
    for (std::size_t i = 0; i < BLEND_MODE_COUNT; ++i) bits |= tileBlendFlag(static_cast<BlendMode>(i));
    return bits;
}();

static_assert(
    [] {
        constexpr Int layout = Tilesheet::TILE_SCALE | Tilesheet::TILE_ROTATION | Tilesheet::TILE_RGB |
                               Tilesheet::TILE_ALPHA | Tilesheet::TILE_TRANS_2x2 | Tilesheet::TILE_RECT;
        if (tileBlendFlag(BlendMode::NORMAL) != 0) return false;
        Int seen = layout;
        for (std::size_t i = 1; i < BLEND_MODE_COUNT; ++i) {
            const Int flag = tileBlendFlag(static_cast<BlendMode>(i));
            if (flag <= 0 || (flag & (flag - 1)) != 0 || (flag & seen) != 0) return false;
            seen |= flag;
        }
        return true;
    }(),
    "every blend mode but NORMAL has a tile flag: one bit, its own, apart from the record layout's");

}  // namespace platform
