// The hardware path on screen: batches are drawn in flush order, one per change of sheet, with a
// sheet's unsmoothed tiles below its smoothed ones whatever the order they were queued in.
#include <gtest/gtest.h>

#include "engine/graphics/Image.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "tests/engine/graphics/GraphicsTestSupport.hpp"

using namespace com::quorvel;
using namespace com::quorvel::graphics;
using graphics_test::solid;

namespace {

class TileBatches : public graphics_test::Stage {
protected:
    TileBatches() : Stage(RenderMode::HARDWARE) {
        library->images["a.png"] = solid(4, 4, 0xFFFFFFFF);
        library->images["b.png"] = solid(4, 4, 0xFFFFFFFF);
    }
    // An image of the asset, tinted, drawn at (10, 10) on the given layer (higher layers first).
    std::shared_ptr<Image> at(const std::string& asset, Int color, Int layer, bool smooth) {
        auto image = std::make_shared<Image>(asset);
        image->set_color(color);
        image->smooth = smooth;
        add(10, 10, image)->set_layer(layer);
        return image;
    }
};

TEST_F(TileBatches, SheetsABAreDrawnAsThreeBatchesInOrder) {
    at("a.png", 0xFF0000, 3, false);
    at("b.png", 0x00FF00, 2, false);
    at("a.png", 0x0000FF, 1, false);
    frame();
    frame();
    EXPECT_EQ(pixel(11, 11), 0xFF0000FFu);  // A's second batch, last, on top of B
}

TEST_F(TileBatches, WithinABatchSmoothedTilesLieAboveUnsmoothedOnes) {
    at("a.png", 0xFF0000, 2, true);   // queued first, smoothed
    at("a.png", 0x00FF00, 1, false);  // queued last, unsmoothed
    frame();
    frame();
    EXPECT_EQ(pixel(11, 11), 0xFFFF0000u);
    // Both images of one asset share one pooled sheet.
    EXPECT_EQ(atlas::AtlasData::pool().size(), 1u);
}

}  // namespace
