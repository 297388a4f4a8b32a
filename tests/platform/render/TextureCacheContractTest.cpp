// What every back end that keeps textures of bitmaps promises about them, run over every back end of
// the render suites' list (tests/platform/render/Backends.hpp), so that a new one is held to it: its
// own key in each bitmap, a liveness token that lets bitmaps and back ends end in either order, and
// an upload of what changesSince reports before each draw. A back end that keeps no textures (the
// compositor reads the bitmap itself) passes by drawing what the bitmap holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/DrawListBuilder.hpp"
#include "tests/platform/render/Backends.hpp"

using namespace platform;

namespace {

using harness::BackendFactory;

constexpr int FRAME = 24;
constexpr std::uint32_t FILL = 0xFF204060u;

// Where a failure sends the reader: the contract is step 2 of the back-end recipe.
constexpr const char* STEP = " (the texture-cache contract, docs/ARCHITECTURE.md, \"A back end\", step 2)";

class TextureCacheContract : public ::testing::TestWithParam<BackendFactory> {
protected:
    void SetUp() override {
        backend = make();
        if (!backend && GetParam().optional) GTEST_SKIP() << "back end " << GetParam().name << " skipped: " << why;
        ASSERT_TRUE(backend) << "back end " << GetParam().name << " could not be created: " << why;
    }
    std::unique_ptr<RenderBackend> make() { return GetParam().make(why); }

    // Draws data at unit scale at the frame's top-left corner, over black.
    static void draw(RenderBackend& target, const std::shared_ptr<BitmapData>& data, int frame = FRAME) {
        Sprite root;
        root.addChild(std::make_shared<Bitmap>(data));
        DrawList list;
        appendToDrawList(root, list);
        target.render(list, frame, frame, 0x000000);
    }

    // Every pixel of the bitmap as target's last frame shows it; opaque bitmaps at unit scale are
    // copied texel for texel, within 2 per channel.
    static ::testing::AssertionResult shows(const RenderBackend& target, const BitmapData& data) {
        for (int y = 0; y < data.get_height(); ++y)
            for (int x = 0; x < data.get_width(); ++x) {
                const std::uint32_t want = data.getPixel32(x, y), got = target.pixelAt(x, y);
                for (int shift : {0, 8, 16})
                    if (std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) > 2) {
                        char text[96];
                        std::snprintf(text, sizeof text, "pixel (%d, %d) shows 0x%08X, the bitmap holds 0x%08X", x, y,
                                      got, want);
                        return ::testing::AssertionFailure() << text;
                    }
            }
        return ::testing::AssertionSuccess();
    }

    std::string why;
    std::unique_ptr<RenderBackend> backend;
};

// A change to a bitmap whose texture exists, made the ways the platform makes them; each is made
// twice, in two colours, with a frame drawn after each.
struct Change {
    const char* what;
    std::function<void(BitmapData&, std::uint32_t colour)> make;
};

const std::vector<Change>& changes() {
    static const std::vector<Change> list = {
        {"one pixel", [](BitmapData& d, std::uint32_t c) { d.setPixel32(5, 9, c); }},
        {"two rectangles apart in one burst",
         [](BitmapData& d, std::uint32_t c) {
             d.fillRect({1, 1, 2, 2}, c);
             d.fillRect({12, 12, 3, 3}, c);
         }},
        {"pixels() written, the rectangle marked",
         [](BitmapData& d, std::uint32_t c) {
             d.pixels()[3 * 16 + 7] = c;
             d.markChanged(7, 3, 1, 1);
         }},
        {"pixels() written, the whole bitmap marked",
         [](BitmapData& d, std::uint32_t c) {
             for (int i = 0; i < 16 * 16; i += 3) d.pixels()[i] = c;
             d.markChanged();
         }},
        // More versions than the bitmap's history keeps: changesSince answers false.
        {"more bursts than the history keeps",
         [](BitmapData& d, std::uint32_t c) {
             for (int i = 0; i < 40; ++i) {
                 d.setPixel32(i % 16, i / 16, c);
                 d.version();
             }
         }},
        {"a new size",
         [](BitmapData& d, std::uint32_t c) {
             const int w = d.get_width() + 4, h = d.get_height() - 3;
             d.setSurface(w, h, false, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), c));
             d.setPixel32(w - 1, 0, FILL);
         }},
    };
    return list;
}

TEST_P(TextureCacheContract, ChangesToADrawnBitmapShowInTheNextFrame) {
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.what);
        auto data = std::make_shared<BitmapData>(16, 16, false, FILL);
        draw(*backend, data);
        ASSERT_TRUE(shows(*backend, *data)) << "before any change" << STEP;
        for (std::uint32_t colour : {0xFFFF0000u, 0xFF00FF00u}) {
            change.make(*data, colour);
            draw(*backend, data);
            EXPECT_TRUE(shows(*backend, *data)) << "after a change in 0x" << std::hex << colour << STEP;
        }
    }
}

// Two back ends of one kind draw the same bitmap, each after the other has taken a change: each
// keeps its own texture under its own key, and finds the change as its own.
TEST_P(TextureCacheContract, EachBackEndKeepsItsOwnTexture) {
    auto other = make();
    ASSERT_TRUE(other) << why;
    auto data = std::make_shared<BitmapData>(16, 16, false, FILL);
    draw(*backend, data);
    draw(*other, data);
    for (std::uint32_t colour : {0xFFFF0000u, 0xFF00FF00u}) {
        data->setPixel32(4, 4, colour);
        draw(*backend, data);
        EXPECT_TRUE(shows(*backend, *data)) << "the first back end" << STEP;
        draw(*other, data);
        EXPECT_TRUE(shows(*other, *data)) << "the second back end, after the first took the change" << STEP;
        std::swap(backend, other);
    }
    EXPECT_LE(data->textureCount(), 2u) << "more than one texture entry per back end" << STEP;
}

// Bitmaps outlive back ends and back ends outlive bitmaps. A back end gone leaves a dead entry,
// dropped by the next one set (its token has expired); a new frame size, which may give the back
// end a new renderer, leaves one entry.
TEST_P(TextureCacheContract, BitmapsAndBackEndsEndInEitherOrder) {
    auto data = std::make_shared<BitmapData>(16, 16, false, FILL);
    draw(*backend, data);
    backend.reset();
    data->setPixel32(2, 2, 0xFFFFFFFFu);
    backend = make();
    ASSERT_TRUE(backend) << why;
    draw(*backend, data);
    EXPECT_TRUE(shows(*backend, *data)) << "a new back end drawing a bitmap an old one drew" << STEP;
    EXPECT_LE(data->textureCount(), 1u) << "the entry of a back end gone is still held: its token lives on" << STEP;
    for (int frame = FRAME; frame < FRAME + 6; ++frame) {
        data->setPixel32(frame % 16, 3, 0xFF0000FFu);
        draw(*backend, data, frame);
        EXPECT_TRUE(shows(*backend, *data)) << "at a frame of " << frame << " pixels" << STEP;
        EXPECT_LE(data->textureCount(), 1u) << "at a frame of " << frame << " pixels" << STEP;
    }
    // The bitmap goes first this time; its texture goes with it while the back end lives.
    data.reset();
    backend->render(DrawList(), FRAME, FRAME, 0);
    backend.reset();
}

INSTANTIATE_TEST_SUITE_P(Backends, TextureCacheContract, ::testing::ValuesIn(harness::everyBackend()),
                         [](const ::testing::TestParamInfo<BackendFactory>& info) { return info.param.name; });

}  // namespace
