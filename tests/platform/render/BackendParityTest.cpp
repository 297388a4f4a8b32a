// Every back end draws the CPU compositor's picture: one scene of sprites (turned, scaled, mirrored,
// translucent, colour-transformed, in each blend mode, smoothed and not) rendered by the compositor
// and by each back end of every other kind (tests/platform/render/Backends.hpp: SDL's software
// renderer, the one that exists headless, and its OpenGL one where asked for), compared pixel by
// pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/render/BitmapData.hpp"
#include "platform/render/BlendModes.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/cpu/CpuBackend.hpp"
#include "tests/harness/Golden.hpp"
#include "tests/platform/render/Backends.hpp"

using namespace platform;

namespace {

constexpr int CELL = 36, COLUMNS = 2 * static_cast<int>(BLEND_MODE_COUNT), ROWS = 6;
constexpr int W = CELL * COLUMNS, H = CELL * ROWS;
constexpr int TOLERANCE = 2;

// Sharp: an opaque body with a translucent band and a transparent corner, so premultiplication and
// the blends show at hard alpha edges. Smooth: neighbouring texels differ by at most STEP per
// channel, uniformly translucent.
constexpr int STEP = 3;
std::shared_ptr<BitmapData> texture(bool smooth) {
    constexpr int S = 14;
    auto data = std::make_shared<BitmapData>(S, S, true, 0);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            std::uint32_t alpha, r, g, b;
            if (smooth) {
                alpha = 0xC0, r = 40 + x * STEP, g = 200 - y * STEP, b = 60 + (x + y) * STEP / 2;
            } else {
                alpha = x + y < 4 ? 0 : y >= 10 ? 0x80 : 0xFF;
                r = 40 + x * 15, g = 230 - y * 14, b = 60 + (x * y) % 150;
            }
            data->setPixel32(x, y, (alpha << 24) | (r << 16) | (g << 8) | b);
        }
    return data;
}

// The outline of a quad in frame space, to tell edge pixels from interior ones; SDL draws a quad as
// two triangles, so their shared diagonal is an edge too.
struct Outline {
    float x[4], y[4];
};

Outline outlineOf(const DrawQuad& q) {
    Outline o;
    const float u[4] = {0, q.sw, q.sw, 0}, v[4] = {0, 0, q.sh, q.sh};
    for (int i = 0; i < 4; ++i) {
        o.x[i] = q.a * u[i] + q.c * v[i] + q.tx;
        o.y[i] = q.b * u[i] + q.d * v[i] + q.ty;
    }
    return o;
}

// Distance from a point to the outline's nearest side or to the diagonal from corner 0 to corner 2.
float distanceToOutline(const Outline& o, float px, float py) {
    float best = 1e9f;
    for (int i = 0; i < 5; ++i) {
        const int from = i < 4 ? i : 0, to = i < 4 ? (i + 1) % 4 : 2;
        const float ax = o.x[from], ay = o.y[from], bx = o.x[to], by = o.y[to];
        const float dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
        const float t = length2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0f, 1.0f) : 0;
        best = std::min(best, std::hypot(px - (ax + t * dx), py - (ay + t * dy)));
    }
    return best;
}

// One sprite per cell: columns go through the blends, smoothed and not; rows through the
// colour transforms (none, alpha, tint below 1, multipliers above 1 with offsets). Upright: at unit
// scale, mirrored on either axis or both. Turned: by a different angle in every cell, at scales 1.3
// and 1.8 (0.5 … 2.2 apart on the two axes in the third row), the last row mirrored too.
DrawList scene(const BitmapData& tex, bool turned) {
    DrawList list;
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) {
            DrawQuad& q = list.push();
            q.texture = &tex;
            q.sw = q.sh = 14;
            q.blend = static_cast<BlendMode>(column / 2);
            q.smooth = column % 2 == 1;
            if (turned) {
                const float angle = 0.35f + 0.9f * row + 0.2f * column, scale = row % 2 ? 1.8f : 1.3f;
                const float mirror = row == ROWS - 1 ? -1.0f : 1.0f, stretch = row == 2 ? 0.4f : 1.0f;
                q.a = std::cos(angle) * scale * mirror;
                q.b = std::sin(angle) * scale * mirror;
                q.c = -std::sin(angle) * scale * stretch;
                q.d = std::cos(angle) * scale * stretch;
            } else {
                q.a = (row + column) % 2 ? -1 : 1;
                q.d = (row + column) % 4 < 2 ? 1 : -1;
            }
            // The sprite's centre at the cell's centre.
            const float cx = column * CELL + CELL / 2.0f, cy = row * CELL + CELL / 2.0f;
            q.tx = cx - (q.a * 7 + q.c * 7);
            q.ty = cy - (q.b * 7 + q.d * 7);
            switch (row % 4) {
                case 1:
                    q.mul[3] = 0.6f;
                    break;
                case 2:
                    q.mul[0] = 0.9f, q.mul[1] = 0.5f, q.mul[2] = 0.2f, q.mul[3] = 0.8f;
                    break;
                case 3:
                    q.mul[0] = 1.5f, q.mul[1] = 0.7f, q.off[1] = 40, q.off[2] = -30;
                    break;
                default:
                    break;
            }
        }
    return list;
}

std::uint32_t channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Where the two pictures of one scene differ by more than the tolerance of the cell's quad, away
// from the sprites' outlines: a pixel whose centre lies near an outline is decided by each
// rasteriser's own coverage rule, and SDL's software renderer fills triangles up to about a pixel
// and a tenth beyond their edges.
constexpr float EDGE = 1.5f;
struct Comparison {
    int interior = 0, edges = 0, worst = 0;
    int edgeBand = 0;  // pixels near an outline, differing or not
    std::string cells;
    std::string picture;  // where the failure's picture is, as a failure message says it
};

// The back ends compared with the compositor: those of every other kind.
std::vector<harness::BackendFactory> comparedBackends() {
    std::vector<harness::BackendFactory> list;
    for (harness::BackendFactory& factory : harness::everyBackend())
        if (factory.kind != RendererKind::CPU) list.push_back(std::move(factory));
    return list;
}

class BackendParity : public ::testing::TestWithParam<harness::BackendFactory> {
protected:
    void SetUp() override {
        std::string why;
        backend = GetParam().make(why);
        if (!backend && GetParam().optional) GTEST_SKIP() << "back end " << GetParam().name << " skipped: " << why;
        ASSERT_TRUE(backend) << "back end " << GetParam().name << " could not be created: " << why;
    }
    std::string pictureName(const std::string& what) const { return "backend-parity-" + what + "-" + GetParam().name; }
    std::unique_ptr<RenderBackend> backend;
};

// A cell's column as the failure report names it: its blend mode, smoothed or not.
std::string columnName(std::size_t column) {
    return std::string(BLEND_MODES[column / 2].name) + (column % 2 ? ", smoothed" : "");
}

template <class Tolerance>
Comparison compare(RenderBackend& other, const DrawList& list, Tolerance tolerance, const std::string& pictureName) {
    CpuBackend cpu(nullptr, 2);
    // A mid-grey background, so that every blend changes it.
    cpu.render(list, W, H, 0x607080);
    other.render(list, W, H, 0x607080);
    const auto a = cpu.readPixels(), b = other.readPixels();
    Comparison result;
    if (a.size() != static_cast<std::size_t>(W * H) || b.size() != a.size()) {
        result.interior = -1;
        return result;
    }
    std::vector<Outline> outlines;
    for (const DrawQuad& q : list.quads()) outlines.push_back(outlineOf(q));
    // On failure: the compositor's picture, the other's, and the interior mismatches in red, side by
    // side.
    harness::Picture diff{3 * W, H, std::vector<std::uint32_t>(a.size() * 3, 0xFF000000u)};
    std::vector<int> cellCount(static_cast<std::size_t>(ROWS * COLUMNS)), cellWorst(cellCount.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            const std::size_t cell = static_cast<std::size_t>((y / CELL) * COLUMNS + x / CELL);
            diff.pixels[static_cast<std::size_t>(y) * 3 * W + x] = a[i];
            diff.pixels[static_cast<std::size_t>(y) * 3 * W + W + x] = b[i];
            const bool nearEdge = distanceToOutline(outlines[cell], x + 0.5f, y + 0.5f) < EDGE;
            result.edgeBand += nearEdge;
            int difference = 0;
            for (int shift : {0, 8, 16})
                difference = std::max(difference, std::abs(int(channel(a[i], shift)) - int(channel(b[i], shift))));
            if (difference <= tolerance(list.quads()[cell])) continue;
            if (nearEdge) {
                ++result.edges;
                continue;
            }
            ++result.interior;
            result.worst = std::max(result.worst, difference);
            ++cellCount[cell];
            cellWorst[cell] = std::max(cellWorst[cell], difference);
            diff.pixels[static_cast<std::size_t>(y) * 3 * W + 2 * W + x] = 0xFFFF0000u;
        }
    for (std::size_t c = 0; c < cellCount.size(); ++c) {
        if (cellCount[c])
            result.cells += "\n  row " + std::to_string(c / COLUMNS) + ", column " + std::to_string(c % COLUMNS) +
                            " (" + columnName(c % COLUMNS) + "): " + std::to_string(cellCount[c]) + " pixels, up to " +
                            std::to_string(cellWorst[c]);
    }
    if (result.interior > 0) result.picture = harness::keepForALook(diff, pictureName);
    return result;
}

// Where SDL's software renderer copies texels one to one (upright sprites at unit scale), every
// blend, colour transform and sampling agrees within 2 per channel, with one exception: a tinted
// translucent texel in the normal and add blends, which SDL draws from a straight texture and rounds
// three times (colour, opacity, blend), may differ by 3.
TEST_P(BackendParity, UnitScaleSpritesMatchWithinTwoPerChannel) {
    auto tex = texture(false);
    auto tolerance = [](const DrawQuad& q) {
        const bool tinted = q.mul[0] != 1 || q.mul[1] != 1 || q.mul[2] != 1 || q.mul[3] != 1;
        const bool straight = q.blend == BlendMode::NORMAL || q.blend == BlendMode::ADD;
        return tinted && straight ? TOLERANCE + 1 : TOLERANCE;
    };
    const Comparison c = compare(*backend, scene(*tex, false), tolerance, pictureName("upright"));
    EXPECT_EQ(c.interior, 0) << "up to " << c.worst << "; " << c.picture << c.cells;
    EXPECT_EQ(c.edges, 0);
}

// Turned and scaled sprites: SDL's software renderer samples triangles at the nearest texel
// whatever the sampling asked for, and its texels slip by up to two near edges, so its picture
// differs from an exact one by up to two texel steps (times the colour multiplier). With a texture
// whose neighbouring texels differ by at most STEP per channel, that bounds the difference; a wrong
// position, turn, mirror, blend or colour transform still differs far more.
TEST_P(BackendParity, TurnedAndScaledSpritesMatchWithinTwoTexelSteps) {
    auto tex = texture(true);
    auto tolerance = [](const DrawQuad& q) {
        const float multiplier = std::max({1.0f, q.mul[0], q.mul[1], q.mul[2]});
        return TOLERANCE + static_cast<int>(std::ceil(2 * STEP * multiplier));
    };
    const Comparison c = compare(*backend, scene(*tex, true), tolerance, pictureName("turned"));
    EXPECT_EQ(c.interior, 0) << "up to " << c.worst << "; " << c.picture << c.cells;
    // Coverage rules differ on a minority of the pixels along the outlines, not on whole sides.
    EXPECT_LT(c.edges, c.edgeBand / 4) << c.edges << " of " << c.edgeBand << " pixels along the outlines differ";
}

// The harness reads test pictures a pixel at a time: each back end answers from its last frame what
// the whole-frame read has at that place, and nothing outside the frame.
TEST_P(BackendParity, OnePixelReadsMatchTheWholeFrame) {
    auto tex = texture(false);
    const DrawList list = scene(*tex, false);
    CpuBackend cpu(nullptr, 2);
    cpu.render(list, W, H, 0x607080);
    backend->render(list, W, H, 0x607080);
    const RenderBackend* backends[] = {&cpu, backend.get()};
    for (const RenderBackend* drawn : backends) {
        SCOPED_TRACE(drawn->name());
        const auto frame = drawn->readPixels();
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(W * H));
        for (auto [x, y] :
             {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}, {CELL / 2, CELL / 2}, {W / 2 + 3, H / 2 - 5}})
            EXPECT_EQ(drawn->pixelAt(x, y), frame[static_cast<std::size_t>(y) * W + x]) << x << ", " << y;
        for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {W, 0}, {0, H}})
            EXPECT_EQ(drawn->pixelAt(x, y), 0u) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendParity, ::testing::ValuesIn(comparedBackends()),
                         [](const ::testing::TestParamInfo<harness::BackendFactory>& info) { return info.param.name; });

}  // namespace
