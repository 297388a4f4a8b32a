/*
 * Tests the off-screen SDL back end: how many runs (batched draw calls) a draw list turns into,
 * and how a bitmap's textures follow its pixels and the renderers that draw it. Each test builds a
 * Sprite tree, flattens it into a DrawList with appendToDrawList, and renders it at a given frame
 * size. Results are read back through lastRuns, readPixels, pixelAt and BitmapData::textureCount.
 * An off-screen back end may fail to be made, so each test asserts that it exists before using it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilesheet.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/DrawListBuilder.hpp"
#include "platform/render/sdl/SdlBackend.hpp"

using namespace platform;

namespace {

// Renders root into a 32 × 32 frame and returns the run count; when the back end blends for
// itself, each run must be exactly one draw call.
int runs(SdlBackend& backend, const Sprite& root) {
    DrawList list;
    appendToDrawList(root, list);
    backend.render(list, 32, 32, 0);
    if (backend.customBlending()) {
        EXPECT_EQ(backend.lastDrawCalls(), backend.lastRuns());
    }
    return backend.lastRuns();
}

}  // namespace

TEST(SdlBackend, BatchesNeighboursThatShareTextureBlendAndSampling) {
    auto backend = SdlBackend::offscreen();
    ASSERT_TRUE(backend);
    Tilesheet a(std::make_shared<BitmapData>(8, 8)), b(std::make_shared<BitmapData>(8, 8));
    std::vector<Float> hundred;
    // A hundred tiles of six values each; the first two walk a 10 × 10 grid, so tile 23 gets 3, 2.
    for (int i = 0; i < 100; ++i) hundred.insert(hundred.end(), {Float(i % 10), Float(i / 10), 0, 0, 4, 4});
    const Int rect = Tilesheet::TILE_RECT;
    struct Case {
        const char* what;
        std::function<void(Graphics&)> draw;
        int calls;
    };
    // Neighbours with the same sheet, sampling and blend merge into one run, even across separate
    // drawTiles calls. A change in any of the three starts a new run, so A, B, A makes three.
    const Case cases[] = {
        {"one sheet", [&](Graphics& g) { a.drawTiles(g, hundred, false, rect); }, 1},
        {"one sheet, two drawTiles",
         [&](Graphics& g) {
             a.drawTiles(g, hundred, false, rect);
             a.drawTiles(g, hundred, false, rect);
         },
         1},
        {"sheets A, B, A",
         [&](Graphics& g) {
             a.drawTiles(g, hundred, false, rect);
             b.drawTiles(g, hundred, false, rect);
             a.drawTiles(g, hundred, false, rect);
         },
         3},
        {"smoothing changes",
         [&](Graphics& g) {
             a.drawTiles(g, hundred, false, rect);
             a.drawTiles(g, hundred, true, rect);
         },
         2},
        {"blend changes",
         [&](Graphics& g) {
             a.drawTiles(g, hundred, false, rect);
             a.drawTiles(g, hundred, false, rect | Tilesheet::TILE_BLEND_ADD);
         },
         2},
    };
    for (const Case& c : cases) {
        Sprite root;
        c.draw(*root.graphics);
        EXPECT_EQ(runs(*backend, root), c.calls) << c.what;
    }
}

TEST(SdlBackend, ABitmapChangedAfterItsTextureExistsIsShownChanged) {
    auto backend = SdlBackend::offscreen();
    ASSERT_TRUE(backend);
    auto data = std::make_shared<BitmapData>(8, 8, false, 0xFF000080);
    Sprite root;
    root.addChild(std::make_shared<Bitmap>(data));
    DrawList list;
    appendToDrawList(root, list);
    backend->render(list, 16, 16, 0);
    // The texture already exists, so the second render must upload this change: the red pixel
    // shows and its neighbours keep the fill.
    data->setPixel32(6, 1, 0xFFFF0000);
    backend->render(list, 16, 16, 0);
    auto pixels = backend->readPixels();
    EXPECT_EQ(pixels[1 * 16 + 6], 0xFFFF0000u);
    EXPECT_EQ(pixels[1 * 16 + 5], 0xFF000080u);
    EXPECT_EQ(pixels[7 * 16 + 7], 0xFF000080u);
    // A texture outlives nothing: the bitmap can go after the back end and the other way round.
    backend.reset();
    data->setPixel32(0, 0, 0xFFFFFFFF);
}

// Each new frame size gives the off-screen back end a new renderer, whose textures replace the old
// one's in every bitmap it draws: the entries of renderers gone are dropped, not kept for the
// bitmap's life, and a bitmap drawn before and after the resizes still shows.
TEST(SdlBackend, ABitmapKeepsNoTextureEntriesOfRenderersGone) {
    auto backend = SdlBackend::offscreen();
    ASSERT_TRUE(backend);
    auto data = std::make_shared<BitmapData>(4, 4, false, 0xFF00FF00);
    Sprite root;
    root.addChild(std::make_shared<Bitmap>(data));
    DrawList list;
    appendToDrawList(root, list);
    // Each of these hundred sizes brings a new renderer, yet the bitmap keeps at most one entry.
    for (int size = 8; size < 108; ++size) {
        backend->render(list, size, 8, 0);
        ASSERT_LE(data->textureCount(), 1u) << "after drawing at " << size << " pixels wide";
    }
    EXPECT_EQ(backend->pixelAt(2, 2), 0xFF00FF00u);
    // Another back end's entry lives beside it.
    auto other = SdlBackend::offscreen();
    ASSERT_TRUE(other);
    other->render(list, 8, 8, 0);
    EXPECT_EQ(data->textureCount(), 2u);
    // Once the other back end is gone and the first draws again, only one entry is left.
    other.reset();
    backend->render(list, 9, 8, 0);
    EXPECT_EQ(data->textureCount(), 1u);
}
