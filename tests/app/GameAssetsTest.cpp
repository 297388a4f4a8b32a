// The game's pictures, font and sounds, read as the program reads them: through the asset library,
// from the manifest and the files copied next to the test programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>

#include "app/DefaultAssetLibrary.hpp"
#include "platform/core/ByteArray.hpp"
#include "platform/media/Assets.hpp"
#include "platform/media/Font.hpp"
#include "platform/media/Sound.hpp"
#include "platform/render/BitmapData.hpp"

using platform::Assets;

namespace {

class GameAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        Assets::initialize<DefaultAssetLibrary>();
    }
    void TearDown() override { reset(); }
    static void reset() {
        DefaultAssetLibrary::resetStatics();
        Assets::resetStatics();
        platform::Font::resetStatics();
    }
};

std::string code(int bits) {
    return std::to_string(10000 + 1000 * (bits >> 3 & 1) + 100 * (bits >> 2 & 1) + 10 * (bits >> 1 & 1) + (bits & 1));
}

// One picture the game reads: the frame size it cuts it into (0 = the whole picture) and how many
// frames its animations reach.
struct Expected {
    std::string id;
    int frameWidth, frameHeight, frames;
};

std::vector<Expected> pictures() {
    std::vector<Expected> all = {
        {"graphics/characters/charaLegs.png", 128, 128, 13},  // walk 0-9, idle 10-12
        {"graphics/fx/fxPopin.png", 128, 128, 9},
        {"graphics/fx/fxVote.png", 150, 190, 19},
        {"graphics/fx/fxDust.png", 56, 56, 11},
        {"graphics/fx/FX_spread_back.png", 400, 240, 3},
        {"graphics/fx/FX_spread_front.png", 400, 240, 3},
        {"graphics/characters/faces/player.png", 56, 56, 1},
        {"graphics/ui/buble_left.png", 0, 0, 1},
        {"graphics/ui/buble_right.png", 0, 0, 1},
        {"graphics/ui/buble_middle.png", 0, 0, 1},
        {"graphics/ui/buble_arrow.png", 0, 0, 1},
        {"graphics/wall/wallCadre.png", 0, 0, 1},
        {"graphics/wall/Wall_legs.png", 0, 0, 1},
        {"graphics/wall/Wall_legs_short.png", 0, 0, 1},
        {"graphics/deco/deco_Plot.png", 0, 0, 1},
    };
    for (int n = 0; n < 10; ++n) all.push_back({"graphics/characters/faces/" + std::to_string(n) + ".png", 56, 56, 1});
    for (int n = 0; n < 6; ++n) all.push_back({"graphics/deco/deco_" + std::to_string(n) + ".png", 0, 0, 1});
    for (int bits = 0; bits < 16; ++bits) {
        // A square's animation draws seven frames at random from the whole sheet.
        all.push_back({"graphics/characters/Corvanta_charaSquares_" + code(bits) + ".png", 56, 56, 7});
        // Wall tiles are laid on 56-pixel cells and must tile without gaps.
        all.push_back({"graphics/wall/" + code(bits) + ".png", 56, 56, 1});
    }
    return all;
}

TEST_F(GameAssetsTest, EveryPictureLoadsWithItsFrameSizeAndEnoughFrames) {
    for (const Expected& e : pictures()) {
        SCOPED_TRACE(e.id);
        auto bitmap = Assets::getBitmapData(e.id, false);
        ASSERT_NE(bitmap, nullptr);
        const int w = bitmap->get_width(), h = bitmap->get_height();
        if (e.frameWidth == 0) {
            EXPECT_GT(w, 0);
            EXPECT_GT(h, 0);
            continue;
        }
        EXPECT_EQ(w % e.frameWidth, 0) << w << " is no whole number of frames";
        EXPECT_EQ(h % e.frameHeight, 0) << h << " is no whole number of frames";
        EXPECT_GE((w / e.frameWidth) * (h / e.frameHeight), e.frames);
    }
}

TEST_F(GameAssetsTest, TitleAndBackgroundCoverWhatTheCameraShows) {
    auto title = Assets::getBitmapData("graphics/titre.jpg", false);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_width(), 1920);
    EXPECT_EQ(title->get_height(), 1080);
    // The room shows rows 359 to 1439 of the background in play, rows 1 to 1081 at the vote.
    auto background = Assets::getBitmapData("graphics/background.jpg", false);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->get_width(), 1920);
    EXPECT_GE(background->get_height(), 1440);
}

TEST_F(GameAssetsTest, ThePopInRestsOnABlankLastFrame) {
    // The puff shows its last frame between pop-ins, so anything drawn there would sit on every
    // character all the time.
    auto sheet = Assets::getBitmapData("graphics/fx/fxPopin.png", false);
    ASSERT_NE(sheet, nullptr);
    int drawnInLast = 0, drawnInFirst = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            drawnInFirst += sheet->getPixel32(x, y) >> 24 != 0;
            drawnInLast += sheet->getPixel32(8 * 128 + x, y) >> 24 != 0;
        }
    EXPECT_GT(drawnInFirst, 100);
    EXPECT_EQ(drawnInLast, 0);
}

TEST_F(GameAssetsTest, BubbleMiddleIsOnePixelWideAndAsTallAsTheCaps) {
    // The bubble stretches its middle to 1.75 times the slogan's width in middle-pixels: only a
    // one-pixel middle gives a bubble the slogan's size. The caps close it at the same height.
    auto middle = Assets::getBitmapData("graphics/ui/buble_middle.png", false);
    auto left = Assets::getBitmapData("graphics/ui/buble_left.png", false);
    auto right = Assets::getBitmapData("graphics/ui/buble_right.png", false);
    ASSERT_TRUE(middle && left && right);
    EXPECT_EQ(middle->get_width(), 1);
    EXPECT_EQ(left->get_height(), middle->get_height());
    EXPECT_EQ(right->get_height(), middle->get_height());
    // Dark, since the slogans are white: the middle's centre is opaque and dark.
    std::uint32_t centre = middle->getPixel32(0, middle->get_height() / 2);
    EXPECT_EQ(centre >> 24, 0xFFu);
    EXPECT_LT(((centre >> 16) & 0xFF) + ((centre >> 8) & 0xFF) + (centre & 0xFF), 3u * 80);
}

// The colour of a pixel, ignoring alpha, when it is fully opaque; none otherwise.
std::optional<std::uint32_t> opaqueColour(const platform::BitmapData& bitmap, int x, int y) {
    std::uint32_t pixel = bitmap.getPixel32(x, y);
    if (pixel >> 24 != 0xFF) return std::nullopt;
    return pixel & 0xFFFFFF;
}

TEST_F(GameAssetsTest, SquaresAndTilesHaveBordersExactlyWhereTheirCodeSays) {
    // The code's digits after the leading 1 are the top, right, bottom and left sides; a side
    // with 0 joins a held neighbour and must run fill to the edge, with no line and no gap.
    struct Look {
        std::string prefix;
        std::uint32_t line;
    };
    for (const Look& look :
         {Look{"graphics/characters/Corvanta_charaSquares_", 0x2B2B3A}, Look{"graphics/wall/", 0x2E4A8B}}) {
        for (int bits = 0; bits < 16; ++bits) {
            const std::string id = look.prefix + code(bits) + ".png";
            SCOPED_TRACE(id);
            auto sheet = Assets::getBitmapData(id, false);
            ASSERT_NE(sheet, nullptr);
            const int frames = sheet->get_width() / 56;
            for (int frame = 0; frame < frames; ++frame) {
                const int x0 = frame * 56;
                // Middle of each side: a pixel on the line's path (the line breathes between 0
                // and 3 px in, so its third pixel is always covered) and the edge pixel.
                const struct {
                    bool bordered;
                    int lineX, lineY, edgeX, edgeY;
                } sides[] = {
                    {(bits >> 3 & 1) == 1, 28, 2, 28, 0},
                    {(bits >> 2 & 1) == 1, 53, 28, 55, 28},
                    {(bits >> 1 & 1) == 1, 28, 53, 28, 55},
                    {(bits & 1) == 1, 2, 28, 0, 28},
                };
                for (const auto& side : sides) {
                    auto atLine = opaqueColour(*sheet, x0 + side.lineX, side.lineY);
                    auto atEdge = opaqueColour(*sheet, x0 + side.edgeX, side.edgeY);
                    if (side.bordered) {
                        EXPECT_EQ(atLine, look.line) << "frame " << frame << " at " << side.lineX << "," << side.lineY;
                    } else {
                        ASSERT_TRUE(atEdge.has_value()) << "gap at the open edge, frame " << frame;
                        EXPECT_NE(*atEdge, look.line) << "line on an open side, frame " << frame;
                        EXPECT_EQ(atLine, atEdge) << "fill runs to the edge, frame " << frame;
                    }
                }
            }
        }
    }
}

TEST_F(GameAssetsTest, OnlyThePlayersFaceWearsThePlayerGold) {
    // A test of the game finds the player on screen by this colour.
    constexpr std::uint32_t gold = 0xF2B632;
    std::vector<std::string> ids;
    for (const Expected& e : pictures()) ids.push_back(e.id);
    ids.push_back("graphics/titre.jpg");
    ids.push_back("graphics/background.jpg");
    std::map<std::string, std::ptrdiff_t> found;
    for (const std::string& id : ids) {
        auto bitmap = Assets::getBitmapData(id, false);
        ASSERT_NE(bitmap, nullptr) << id;
        // Opaque pixels are stored as they are (premultiplying changes nothing at full alpha).
        const std::uint32_t* pixels = bitmap->pixels();
        const auto count =
            std::count(pixels, pixels + std::size_t(bitmap->get_width()) * bitmap->get_height(), 0xFF000000u | gold);
        if (count > 0) found[id] = count;
    }
    ASSERT_EQ(found.size(), 1u) << "gold in " << found.rbegin()->first;
    EXPECT_EQ(found.begin()->first, "graphics/characters/faces/player.png");
    // Enough of it to survive the two-thirds scale of a 1280-pixel screen.
    EXPECT_GT(found.begin()->second, 150);
}

TEST_F(GameAssetsTest, TheTextFontLoadsUnderItsAssetName) {
    auto font = Assets::getFont("font/Serif-Regular.ttf", false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->_fontPath, "font/Serif-Regular.ttf");
    // The file is a real font, not a placeholder under that name.
    auto bytes = Assets::getBytes("font/Serif-Regular.ttf");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(platform::Font::familyName(*bytes), "Caladea");
}

TEST_F(GameAssetsTest, NineShortDistinctSounds) {
    std::set<std::string> contents;
    for (int n = 0; n < 9; ++n) {
        const std::string id = "audio/" + std::to_string(n) + ".mp3";
        SCOPED_TRACE(id);
        auto sound = Assets::getSound(id, false);
        ASSERT_NE(sound, nullptr);
        platform::Float length = sound->get_length();
        EXPECT_GE(length, 150);
        EXPECT_LE(length, 800);
        auto bytes = Assets::getBytes(id);
        ASSERT_NE(bytes, nullptr);
        contents.insert(bytes->toString());
    }
    EXPECT_EQ(contents.size(), 9u);
}

}  // namespace
