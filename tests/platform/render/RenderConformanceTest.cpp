// One suite of pictures that every drawing back end must produce alike. Each case builds a small
// display list, draws it through the back end under test and checks a golden picture, plus direct
// assertions where a golden picture would hide what is meant (where a corner lands, a blend's sum).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilesheet.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/DrawListBuilder.hpp"
#include "tests/harness/Golden.hpp"
#include "tests/platform/render/Backends.hpp"

using namespace platform;

namespace {

using harness::BackendFactory;

// Every kind of back end has at least one that the suites can make here, so that none is left out
// of them silently: the one a test cannot make (a display it needs) is optional and skips aloud.
TEST(RenderBackends, EveryKindHasABackEndUnderTest) {
    for (const RendererKindInfo& row : RENDERER_KINDS) {
        SCOPED_TRACE(row.name);
        const auto factories = harness::backendsOfKind(row.kind);
        EXPECT_TRUE(std::any_of(factories.begin(), factories.end(), [](const auto& f) { return !f.optional; }))
            << "no back end of this kind that every machine can make";
        for (const BackendFactory& factory : factories) {
            EXPECT_EQ(factory.kind, row.kind) << factory.name;
            if (factory.optional) continue;
            std::string why;
            EXPECT_TRUE(factory.make(why)) << factory.name << ": " << why;
        }
    }
}

constexpr int FRAME_W = 64, FRAME_H = 48;

std::uint32_t channelOf(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Per-channel comparison with a tolerance, reported as colours.
::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2) {
    for (int shift : {0, 8, 16})
        if (std::abs(int(channelOf(actual, shift)) - int(channelOf(expected, shift))) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%08X is not near 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

// A 16 × 8 bitmap of 4 × 4 blocks of eight colours, so turns and mirrors are told apart; its
// block centres are checked, which no rasteriser's edge rule can move.
constexpr int B = 4;
const std::uint32_t TOP[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
const std::uint32_t BOTTOM[4] = {0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFFFFFFFF};
std::shared_ptr<BitmapData> marker() {
    auto data = std::make_shared<BitmapData>(4 * B, 2 * B, true, 0);
    for (int i = 0; i < 4; ++i) {
        data->fillRect({Float(i * B), 0, B, B}, TOP[i]);
        data->fillRect({Float(i * B), B, B, B}, BOTTOM[i]);
    }
    return data;
}
std::uint32_t block(int i, int j) { return j == 0 ? TOP[i] : BOTTOM[i]; }

class RenderConformance : public ::testing::TestWithParam<BackendFactory> {
protected:
    void SetUp() override {
        std::string why;
        backend = GetParam().make(why);
        if (!backend && GetParam().optional) GTEST_SKIP() << "back end " << GetParam().name << " skipped: " << why;
        ASSERT_TRUE(backend) << "back end " << GetParam().name << " could not be created: " << why;
        root = std::make_shared<Sprite>();
    }

    // Draws root over a background of clearColor and keeps the picture.
    void draw(std::uint32_t clearColor = 0x202020) {
        DrawList list;
        appendToDrawList(*root, list);
        backend->render(list, FRAME_W, FRAME_H, clearColor);
        picture = {FRAME_W, FRAME_H, backend->readPixels()};
        ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(FRAME_W * FRAME_H));
    }
    std::uint32_t at(int x, int y) const {
        return picture.pixels[static_cast<std::size_t>(y) * FRAME_W + x] | 0xFF000000u;
    }
    ::testing::AssertionResult golden(const std::string& name, int outliers = 0) {
        // One reference per case for every back end: they must all draw the same picture, as a
        // window shows it. A window has no alpha of its own (at() reads it so too), and the back
        // ends' frames disagree on it where a mode lowers the destination's alpha.
        harness::Picture shown = picture;
        for (std::uint32_t& p : shown.pixels) p |= 0xFF000000u;
        return harness::matchesGolden(shown, name, GetParam().name, 2, outliers);
    }

    std::unique_ptr<RenderBackend> backend;
    std::shared_ptr<Sprite> root;
    harness::Picture picture;
};

TEST_P(RenderConformance, NestedTransformsCompose) {
    // parent: scale 0.5 then move (10, 5); child: move (6, 4) inside it, so the child's texel (u, v)
    // lands at (13 + u / 2, 7 + v / 2).
    auto parent = std::make_shared<Sprite>();
    parent->set_scaleX(0.5);
    parent->set_scaleY(0.5);
    parent->set_x(10);
    parent->set_y(5);
    auto middle = std::make_shared<Sprite>();
    middle->set_scaleX(4);
    middle->set_scaleY(4);
    auto child = std::make_shared<Bitmap>(marker());
    child->set_x(1.5);
    child->set_y(1);
    middle->addChild(child);
    parent->addChild(middle);
    root->addChild(parent);
    draw();
    // Overall scale 2, origin at 10 + 0.5·4·1.5 = 13, 5 + 2 = 7: blocks are 8 pixels wide.
    EXPECT_TRUE(near(at(13, 7), TOP[0]));
    EXPECT_TRUE(near(at(13 + 8 * 3 + 7, 7 + 8 + 7), BOTTOM[3]));
    EXPECT_TRUE(near(at(12, 7), 0xFF202020));
    EXPECT_TRUE(near(at(13 + 32, 7), 0xFF202020));
    EXPECT_TRUE(near(at(13, 7 + 16), 0xFF202020));
    EXPECT_TRUE(golden("nested_transforms"));
}

TEST_P(RenderConformance, PositiveRotationTurnsClockwiseOnScreen) {
    // 90 degrees: the bitmap's x axis points down the screen, its y axis to the left; texel (u, v)
    // lands at (30 − v, 10 + u).
    auto bitmap = std::make_shared<Bitmap>(marker());
    bitmap->set_rotation(90);
    bitmap->set_x(30);
    bitmap->set_y(10);
    root->addChild(bitmap);
    draw();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) {
            int u = i * B + B / 2, v = j * B + B / 2;
            EXPECT_TRUE(near(at(30 - v, 10 + u), block(i, j))) << "block " << i << ", " << j;
        }
    // Nothing to the right of the anchor, nor above it.
    EXPECT_TRUE(near(at(31, 12), 0xFF202020));
    EXPECT_TRUE(near(at(26, 8), 0xFF202020));
    // SDL's software renderer, which drew the golden picture, puts a quarter-turned quad one column
    // off the pixel-centre rule the compositor follows; the block centres above hold for both.
    EXPECT_TRUE(golden("rotation", 32));
}

TEST_P(RenderConformance, NegativeScalesMirror) {
    struct Case {
        Float sx, sy, x, y;
    };
    // Each flipped bitmap's texel (u, v) lands at (x + sx·u, y + sy·v).
    const Case cases[] = {{-1, 1, 20, 2}, {1, -1, 24, 30}, {-1, -1, 60, 30}, {-2, 1, 40, 34}};
    for (const Case& c : cases) {
        auto bitmap = std::make_shared<Bitmap>(marker());
        bitmap->set_scaleX(c.sx);
        bitmap->set_scaleY(c.sy);
        bitmap->set_x(c.x);
        bitmap->set_y(c.y);
        root->addChild(bitmap);
    }
    draw();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.sx << ", " << c.sy);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j) {
                Float u = i * B + B / 2.0 + 0.25, v = j * B + B / 2.0 + 0.25;
                EXPECT_TRUE(near(at(int(std::floor(c.x + c.sx * u)), int(std::floor(c.y + c.sy * v))), block(i, j)))
                    << "block " << i << ", " << j;
            }
    }
    EXPECT_TRUE(golden("flips"));
}

TEST_P(RenderConformance, AlphaAndColourTransformsGoThroughParents) {
    auto white = std::make_shared<BitmapData>(6, 6, false, 0xFFFFFFFF);
    auto grey = std::make_shared<BitmapData>(6, 6, false, 0xFF404040);
    struct Case {
        const char* what;
        ColorTransform parent, child;
        Float parentAlpha;
        std::shared_ptr<BitmapData> data;
        std::uint32_t expected;  // over black
    };
    const Case cases[] = {
        {"alpha halves", {}, {}, 0.5, white, 0xFF808080},
        {"multipliers multiply", {1, 0.5, 1, 1}, {0.5, 1, 1, 1}, 1, white, 0xFF8080FF},
        {"offsets add after the child's multiplier", {1, 1, 1, 1, 0, 0, 64}, {0, 0, 0, 1}, 1, white, 0xFF000040},
        {"multiplier above 1", {2, 3, 1, 1}, {}, 1, grey, 0xFF80C040},
        {"child offset scaled by parent multiplier", {0.5, 1, 1, 1}, {1, 1, 1, 1, 100}, 1, grey, 0xFF524040},
        {"alpha offset shows a transparent bitmap", {}, {1, 1, 1, 0, 0, 0, 0, 128}, 1, white, 0xFF808080},
    };
    int x = 0;
    for (const Case& c : cases) {
        auto parent = std::make_shared<Sprite>();
        parent->set_colorTransform(c.parent);
        parent->alpha = c.parentAlpha;
        parent->set_x(x);
        auto child = std::make_shared<Bitmap>(c.data);
        child->set_colorTransform(c.child);
        parent->addChild(child);
        root->addChild(parent);
        x += 8;
    }
    draw(0x000000);
    x = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(near(at(x + 3, 3), c.expected, 3)) << c.what;
        x += 8;
    }
    EXPECT_TRUE(golden("color_transforms"));
}

TEST_P(RenderConformance, InvisibleAndTransparentSubtreesDrawNothing) {
    auto hidden = std::make_shared<Sprite>();
    hidden->visible = false;
    hidden->addChild(std::make_shared<Bitmap>(std::make_shared<BitmapData>(8, 8, false, 0xFFFF0000)));
    auto clear = std::make_shared<Sprite>();
    clear->alpha = 0;
    clear->set_x(10);
    clear->addChild(std::make_shared<Bitmap>(std::make_shared<BitmapData>(8, 8, false, 0xFFFF0000)));
    root->addChild(hidden);
    root->addChild(clear);
    DrawList list;
    appendToDrawList(*root, list);
    EXPECT_TRUE(list.empty());
    draw();
    EXPECT_TRUE(near(at(2, 2), 0xFF202020));
    EXPECT_TRUE(near(at(12, 2), 0xFF202020));
}

TEST_P(RenderConformance, SmoothedScaledEdgesHaveNoDarkFringe) {
    // White in the middle, transparent black around it, scaled up with smoothing on a white stage:
    // every pixel stays white whichever texels the filter mixes.
    auto data = std::make_shared<BitmapData>(8, 8, true, 0x00000000);
    data->fillRect({2, 2, 4, 4}, 0xFFFFFFFF);
    auto bitmap = std::make_shared<Bitmap>(data, PixelSnapping::NEVER, true);
    bitmap->set_scaleX(4.3);
    bitmap->set_scaleY(4.3);
    bitmap->set_x(5.5);
    bitmap->set_y(3.25);
    root->addChild(bitmap);
    draw(0xFFFFFF);
    int darkest = 255;
    for (std::uint32_t p : picture.pixels)
        for (int shift : {0, 8, 16}) darkest = std::min(darkest, int(channelOf(p, shift)));
    // 8-bit blending may round a step or two; a fringe of filtered straight colour is tens darker.
    EXPECT_GE(darkest, 252);
    EXPECT_TRUE(golden("smooth_edges"));
}

TEST_P(RenderConformance, StrokesCurvesAndFillRules) {
    Graphics& g = *root->graphics;
    // Two overlapping squares in one fill: the overlap is a hole (even-odd).
    g.beginFill(0x3366CC);
    g.drawRect(4, 4, 20, 20);
    g.drawRect(14, 14, 20, 20);
    g.endFill();
    // A thick line and a curve above it.
    g.lineStyle(3, 0xFF8000);
    g.moveTo(40, 4);
    g.lineTo(60, 4);
    g.moveTo(40, 40);
    g.curveTo(50, 10, 60, 40);
    draw();
    EXPECT_TRUE(near(at(8, 8), 0xFF3366CC));
    EXPECT_TRUE(near(at(18, 18), 0xFF202020));  // the hole
    EXPECT_TRUE(near(at(30, 30), 0xFF3366CC));
    EXPECT_TRUE(near(at(50, 4), 0xFFFF8000));
    EXPECT_TRUE(near(at(50, 25), 0xFFFF8000, 40));  // the curve's apex: (40 + 2·50 + 60) / 4 … 25
    EXPECT_TRUE(near(at(50, 35), 0xFF202020));      // under the curve, nothing
    EXPECT_TRUE(golden("vectors", 4));
}

// A half-transparent tile of colour (r, g, b) drawn with each blend over an opaque background.
TEST_P(RenderConformance, EveryBlendMode) {
    const std::uint32_t background = 0xFF806040;
    const std::uint32_t source = 0x80FF8000;  // straight, alpha 0x80
    auto bg = std::make_shared<BitmapData>(FRAME_W, FRAME_H, false, background);
    auto tile = std::make_shared<BitmapData>(8, 8, true, source);
    root->addChild(std::make_shared<Bitmap>(bg));
    auto tiles = std::make_shared<Sprite>();  // above the background: a sprite's own graphics are below its children
    root->addChild(tiles);
    Tilesheet sheet(tile);
    struct Case {
        Int flag;
        const char* what;
    };
    const Case cases[] = {{Tilesheet::TILE_BLEND_NORMAL, "normal"},
                          {Tilesheet::TILE_BLEND_ADD, "add"},
                          {Tilesheet::TILE_BLEND_MULTIPLY, "multiply"},
                          {Tilesheet::TILE_BLEND_SCREEN, "screen"}};
    static_assert(std::size(cases) == BLEND_MODE_COUNT, "every blend mode needs its case and expected colour here");
    int x = 2;
    for (const Case& c : cases) {
        std::vector<Float> record = {Float(x), 2, 0, 0, 8, 8};
        sheet.drawTiles(*tiles->graphics, record, false, Tilesheet::TILE_RECT | c.flag);
        x += 12;
    }
    draw();
    // Premultiplied sums per channel, s = source·sa, d = background.
    const double sa = 0x80 / 255.0;
    auto expect = [&](auto f) {
        std::uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            double s = channelOf(source, shift) / 255.0 * sa, d = channelOf(background, shift) / 255.0;
            out |= static_cast<std::uint32_t>(std::lround(std::clamp(f(s, d), 0.0, 1.0) * 255)) << shift;
        }
        return out;
    };
    const std::uint32_t expected[] = {
        expect([&](double s, double d) { return s + d * (1 - sa); }),
        expect([&](double s, double d) { return s + d; }),
        expect([&](double s, double d) { return s * d + d * (1 - sa); }),
        expect([&](double s, double d) { return s + d - s * d; }),
    };
    static_assert(std::size(expected) == std::size(cases));
    x = 2;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(near(at(x + 4, 6), expected[i], 3)) << cases[i].what;
        x += 12;
    }
    EXPECT_TRUE(near(at(1, 1), background));
    EXPECT_TRUE(golden("blend_modes"));
}

TEST_P(RenderConformance, TintedTilesAnchorTheirTopLeftCorner) {
    auto sheetBitmap = std::make_shared<BitmapData>(8, 4, false, 0xFFFFFFFF);
    sheetBitmap->fillRect({4, 0, 4, 4}, 0xFF00FF00);
    Tilesheet sheet(sheetBitmap);
    const Int flags = Tilesheet::TILE_RECT | Tilesheet::TILE_TRANS_2x2 | Tilesheet::TILE_RGB | Tilesheet::TILE_ALPHA;
    // x, y, rect, a, b, c, d, r, g, b, alpha
    std::vector<Float> data = {
        4,  4, 0, 0, 4, 4, 2,  0, 0,  2, 1, 0, 0, 1,    // white scaled 2, tinted red
        20, 4, 4, 0, 4, 4, 0,  1, -1, 0, 1, 1, 1, 1,    // green turned a quarter: corner (u, v) at (20 − v, 4 + u)
        30, 4, 0, 0, 4, 4, 1,  0, 0,  1, 0, 0, 1, 0.5,  // white tinted blue at half opacity
        40, 4, 0, 0, 4, 4, 0,  0, 0,  0, 1, 1, 1, 1,    // scale 0: nothing, no failure
        50, 4, 0, 0, 4, 4, -1, 0, 0,  1, 1, 1, 1, 1,    // mirrored: spans 46 … 50
    };
    auto holder = std::make_shared<Sprite>();
    sheet.drawTiles(*holder->graphics, data, false, flags);
    root->addChild(holder);
    draw(0x000000);
    EXPECT_TRUE(near(at(4, 4), 0xFFFF0000));
    EXPECT_TRUE(near(at(11, 11), 0xFFFF0000));
    EXPECT_TRUE(near(at(12, 12), 0xFF000000));
    EXPECT_TRUE(near(at(19, 4), 0xFF00FF00));
    EXPECT_TRUE(near(at(16, 7), 0xFF00FF00));
    EXPECT_TRUE(near(at(20, 4), 0xFF000000));
    EXPECT_TRUE(near(at(31, 5), 0xFF000080, 3));
    EXPECT_TRUE(near(at(41, 5), 0xFF000000));
    EXPECT_TRUE(near(at(47, 5), 0xFFFFFFFF));
    EXPECT_TRUE(near(at(50, 5), 0xFF000000));
    EXPECT_TRUE(golden("tinted_tiles"));
}

TEST_P(RenderConformance, TilesTakeTheirHoldersColourTransform) {
    auto sheetBitmap = std::make_shared<BitmapData>(4, 4, false, 0xFF808080);
    Tilesheet sheet(sheetBitmap);
    auto holder = std::make_shared<Sprite>();
    holder->set_colorTransform({2, 1, 1, 1, 0, 0, 50});
    std::vector<Float> data = {4, 4, 0, 0, 4, 4, 0.5, 1, 1};
    sheet.drawTiles(*holder->graphics, data, false, Tilesheet::TILE_RECT | Tilesheet::TILE_RGB);
    root->addChild(holder);
    draw(0x000000);
    // red: 128·0.5·2 = 128; green 128; blue 128 + 50.
    EXPECT_TRUE(near(at(5, 5), 0xFF8080B2, 3));
}

// A mask clips whatever lies under it to its box, turned or not: a square turned under a smaller
// square mask covers the box and nothing beyond it. Pixels belong to the box when their centres lie
// in it, as an upright quad is cut. Masks inside masked containers clip to both boxes.
TEST_P(RenderConformance, MasksClipTurnedContentToTheirBox) {
    struct Case {
        const char* what;
        Float angle, maskX, maskY, maskW, maskH;
        bool nested;  // an outer mask on the container, overlapping the inner one
    };
    const Case cases[] = {
        {"turned 30 degrees", 30, 20, 14, 10, 10, false},
        {"turned -60 degrees, fractional box", -60, 18.3, 12.7, 13.4, 9.6, false},
        {"a quarter turn", 90, 24, 20, 12, 6, false},
        {"upright, for comparison", 0, 20, 14, 10, 10, false},
        {"turned 45 degrees under two masks", 45, 20, 14, 12, 12, true},
    };
    const Float outerX = 26, outerY = 10, outerW = 20, outerH = 30;
    auto square = [](Float x, Float y, Float w, Float h) {
        auto s = std::make_shared<Sprite>();
        s->graphics->beginFill(0x00FF00);
        s->graphics->drawRect(x, y, w, h);
        s->graphics->endFill();
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root = std::make_shared<Sprite>();
        auto panel = std::make_shared<Sprite>();
        auto inner = square(c.maskX, c.maskY, c.maskW, c.maskH);
        panel->addChild(inner);
        panel->mask = inner;
        // 40 × 40 red, turned about its centre, which sits on the mask's centre.
        auto child = std::make_shared<Bitmap>(std::make_shared<BitmapData>(40, 40, false, 0xFFFF0000));
        const Float turn = c.angle * std::numbers::pi / 180, cx = c.maskX + c.maskW / 2, cy = c.maskY + c.maskH / 2;
        child->set_rotation(c.angle);
        child->set_x(cx - (std::cos(turn) * 20 - std::sin(turn) * 20));
        child->set_y(cy - (std::sin(turn) * 20 + std::cos(turn) * 20));
        panel->addChild(child);
        if (c.nested) {
            auto outer = std::make_shared<Sprite>();
            auto outerMask = square(outerX, outerY, outerW, outerH);
            outer->addChild(outerMask);
            outer->mask = outerMask;
            outer->addChild(panel);
            root->addChild(outer);
        } else {
            root->addChild(panel);
        }
        draw();
        auto inBox = [](Float x, Float y, Float bx, Float by, Float bw, Float bh) {
            return x >= bx && x < bx + bw && y >= by && y < by + bh;
        };
        int inside = 0, outside = 0, missing = 0;
        for (int y = 0; y < FRAME_H; ++y)
            for (int x = 0; x < FRAME_W; ++x) {
                bool shown = inBox(x + 0.5, y + 0.5, c.maskX, c.maskY, c.maskW, c.maskH);
                if (c.nested) shown = shown && inBox(x + 0.5, y + 0.5, outerX, outerY, outerW, outerH);
                const bool red = near(at(x, y), 0xFFFF0000);
                if (shown) {
                    inside += red;
                    missing += !red;
                } else {
                    outside += !near(at(x, y), 0xFF202020);
                }
            }
        EXPECT_EQ(outside, 0) << "pixels drawn outside the mask's box";
        EXPECT_EQ(missing, 0) << "pixels of the box left undrawn";
        EXPECT_GT(inside, 0);
    }
}

// A colour transform with a NaN or an infinity has no colour to draw: every back end leaves the
// quad out, and the quads around it are drawn as usual. The display list cannot always stop them:
// finite values in double become infinite in the draw list's floats.
TEST_P(RenderConformance, NonFiniteColoursDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int channel;  // 0..3 multipliers, 4..7 offsets
        float value;
    };
    const Case cases[] = {{"NaN red multiplier", 0, nan},   {"infinite green multiplier", 1, inf},
                          {"NaN alpha multiplier", 3, nan}, {"infinite blue offset", 6, -inf},
                          {"NaN alpha offset", 7, nan},     {"infinite alpha offset", 7, inf}};
    auto white = std::make_shared<BitmapData>(6, 6, false, 0xFFFFFFFF);
    DrawList list;
    float x = 1;
    for (const Case& c : cases) {
        DrawQuad q;
        q.texture = white.get();
        q.sw = q.sh = 6;
        q.tx = x;
        q.ty = 10;
        list.push(q);  // below the refused one, drawn
        q.ty = 1;
        (c.channel < 4 ? q.mul[c.channel] : q.off[c.channel - 4]) = c.value;
        list.push(q);
        x += 8;
    }
    // Through the display list: a multiplier that a float cannot hold.
    auto huge = std::make_shared<Bitmap>(white);
    huge->set_colorTransform({1e300, 1, 1, 1});
    huge->set_x(x);
    huge->set_y(1);
    root->addChild(huge);
    appendToDrawList(*root, list);
    backend->render(list, FRAME_W, FRAME_H, 0x202020);
    picture = {FRAME_W, FRAME_H, backend->readPixels()};
    ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(FRAME_W * FRAME_H));
    x = 1;
    for (const Case& c : cases) {
        EXPECT_TRUE(near(at(static_cast<int>(x) + 3, 4), 0xFF202020)) << c.what;
        EXPECT_TRUE(near(at(static_cast<int>(x) + 3, 13), 0xFFFFFFFF)) << c.what;
        x += 8;
    }
    EXPECT_TRUE(near(at(static_cast<int>(x) + 3, 4), 0xFF202020)) << "multiplier 1e300";
}

// Opacity stops at 1 however far above it an object's alpha is set: a half-transparent white
// over black stays mid-grey under a parent and a child both "more than opaque".
TEST_P(RenderConformance, AlphaAboveOneCountsAsOne) {
    auto translucent = std::make_shared<BitmapData>(6, 6, true, 0x80FFFFFF);
    struct Case {
        const char* what;
        Float parentAlpha, childAlpha;
        std::uint32_t expected;
    };
    const Case cases[] = {{"child at 2", 1, 2, 0xFF808080},
                          {"parent at 3", 3, 1, 0xFF808080},
                          {"both above 1", 4, 1.5, 0xFF808080},
                          {"parent at 3 over a child at 0.5", 3, 0.5, 0xFF404040}};
    int x = 0;
    for (const Case& c : cases) {
        auto parent = std::make_shared<Sprite>();
        parent->alpha = c.parentAlpha;
        parent->set_x(x);
        auto child = std::make_shared<Bitmap>(translucent);
        child->alpha = c.childAlpha;
        parent->addChild(child);
        root->addChild(parent);
        x += 8;
    }
    draw(0x000000);
    x = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(near(at(x + 3, 3), c.expected, 3)) << c.what;
        x += 8;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RenderConformance, ::testing::ValuesIn(harness::everyBackend()),
                         [](const ::testing::TestParamInfo<BackendFactory>& info) { return info.param.name; });

}  // namespace
