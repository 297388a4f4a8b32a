#pragma once
// A random but repeatable list of quads for the rasteriser and compositor tests.
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/render/BitmapData.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/cpu/QuadRasterizer.hpp"

namespace harness {

using namespace platform;

// A scene that exercises every path: textures with translucent and transparent texels, rotations,
// mirrors and scales, both samplings, every blend, the three kinds of colour transform, quads
// partly outside the frame, sub-rectangles of a sheet and a unit-scale row (the straight copy).
struct QuadScene {
    std::vector<std::shared_ptr<BitmapData>> textures;
    DrawList list;

    explicit QuadScene(unsigned seed, int width, int height) {
        std::mt19937 rng(seed);
        auto unit = [&] { return std::uniform_real_distribution<float>(0, 1)(rng); };
        for (int t = 0; t < 3; ++t) {
            const int w = 5 + t * 7, h = 3 + t * 9;
            auto texture = std::make_shared<BitmapData>(w, h, true, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) texture->setPixel32(x, y, rng() & (t == 1 ? 0x7FFFFFFFu : 0xFFFFFFFFu));
            textures.push_back(texture);
        }
        for (int i = 0; i < 400; ++i) {
            DrawQuad& q = list.push();
            const auto& texture = textures[rng() % textures.size()];
            const float angle = unit() * 6.3f, scale = 0.3f + unit() * 4, flip = (rng() & 1) ? -1.0f : 1.0f;
            q.a = std::cos(angle) * scale * flip;
            q.b = std::sin(angle) * scale * flip;
            q.c = -std::sin(angle) * scale;
            q.d = std::cos(angle) * scale;
            if (i % 5 == 0) q.a = flip, q.b = 0, q.c = 0, q.d = 1;  // unrotated, unit scale
            q.tx = unit() * (width + 40) - 20;
            q.ty = unit() * (height + 40) - 20;
            q.sx = static_cast<float>(rng() % 2);
            q.sy = static_cast<float>(rng() % 2);
            q.sw = static_cast<float>(texture->get_width()) - q.sx;
            q.sh = static_cast<float>(texture->get_height()) - q.sy;
            switch (i % 3) {
                case 0:
                    break;
                case 1:
                    for (float& m : q.mul) m = unit();
                    break;
                case 2:
                    for (int k = 0; k < 4; ++k) q.mul[k] = unit() * 2, q.off[k] = unit() * 200 - 100;
                    break;
            }
            q.texture = texture.get();
            q.blend = static_cast<BlendMode>(rng() % BLEND_MODE_COUNT);
            q.smooth = rng() & 1;
        }
    }

    // Draws the list into a fresh opaque frame, in horizontal bands of bandHeight rows.
    std::vector<std::uint32_t> render(int width, int height, int bandHeight) const {
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * height, 0xFF336699u);
        const PixelTarget target{frame.data(), width, height, width};
        PreparedQuad prepared;
        for (int top = 0; top < height; top += bandHeight)
            for (const DrawQuad& q : list.quads())
                if (QuadRasterizer::prepare(q, width, height, prepared))
                    QuadRasterizer::draw(prepared, target, top, top + bandHeight, 0, width);
        return frame;
    }
};

}  // namespace harness
