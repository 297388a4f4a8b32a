// Pixel masks: opaque pixels against opaque pixels, never against boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Pixelmask.hpp"
#include "platform/core/Error.hpp"

using namespace com::quorvel;
using masks::Pixelmask;

namespace {

std::shared_ptr<platform::BitmapData> opaque(Int w, Int h) {
    return std::make_shared<platform::BitmapData>(w, h, true, 0xFF000000u);
}

// Two entities carrying pixel masks of the given bitmaps.
struct Pair {
    Entity a, b;
    std::shared_ptr<Pixelmask> ma, mb;
    Pair(std::shared_ptr<platform::BitmapData> da, std::shared_ptr<platform::BitmapData> db)
        : ma(std::make_shared<Pixelmask>(da)), mb(std::make_shared<Pixelmask>(db)) {
        a.set_mask(ma);
        b.set_mask(mb);
    }
};

TEST(Pixelmask, OpaquePixelsMustMeet) {
    struct Case {
        const char* what;
        double bx, by;
        bool hit, reverse;  // asked from the first mask, and from the second
    };
    for (const Case& c : {
             Case{"one shared column", 3, 0, true, true},
             Case{"side by side", 4, 0, false, false},
             Case{"corners only touch", 4, 4, false, false},
             // The other bitmap's pixel is taken at floor(d − offset), which rounds a fractional
             // offset one way from each side: half a pixel over shares a pixel only seen from the
             // second mask, one and a half from both.
             Case{"half a pixel over", 3.5, 0, false, true},
             Case{"one and a half pixels over", 2.5, 0.5, true, true},
             Case{"far away", 1e12, -1e12, false, false},
             Case{"beyond every range", std::numeric_limits<double>::infinity(), 0, false, false},
             Case{"nowhere", std::nan(""), 0, false, false},
         }) {
        Pair p(opaque(4, 4), opaque(4, 4));
        p.b.x = c.bx;
        p.b.y = c.by;
        EXPECT_EQ(p.ma->collide(*p.mb), c.hit) << c.what;
        EXPECT_EQ(p.mb->collide(*p.ma), c.reverse) << c.what;
    }
}

TEST(Pixelmask, AlphaDecidesNotThreshold) {
    auto clear = std::make_shared<platform::BitmapData>(4, 4, true, 0x00000000u);
    Pair p(clear, opaque(4, 4));
    p.ma->threshold = 0;
    EXPECT_FALSE(p.ma->collide(*p.mb));
    clear->setPixel32(3, 3, 0x01000000u);  // alpha 1 is solid
    EXPECT_TRUE(p.ma->collide(*p.mb));
    p.b.x = 3.5;  // the other's pixel under (3, 3) is its column floor(3 − 3.5) = −1: outside it
    EXPECT_FALSE(p.ma->collide(*p.mb));
    EXPECT_EQ(QVL::point.x, 3.5);  // the last offset stays in the shared scratch point
}

TEST(Pixelmask, NeverMeetsBoxes) {
    Entity a, b;
    auto pixels = std::make_shared<Pixelmask>(opaque(8, 8));
    auto box = std::make_shared<masks::Hitbox>(8, 8);
    a.set_mask(pixels);
    b.set_mask(box);
    b.setHitbox(8, 8);
    EXPECT_FALSE(pixels->collide(*box));
    EXPECT_FALSE(box->collide(*pixels));
    EXPECT_FALSE(pixels->collide(*b.HITBOX));
    EXPECT_FALSE(b.HITBOX->collide(*pixels));
}

TEST(Pixelmask, TakesTheBitmapsSizeAsItsBox) {
    Entity e;
    auto m = std::make_shared<Pixelmask>(opaque(6, 3), -2, -1);
    e.set_mask(m);
    EXPECT_EQ((std::vector<Int>{e.originX, e.originY, e.width, e.height}), (std::vector<Int>{2, 1, 6, 3}));
    m->set_data(opaque(10, 12));
    EXPECT_EQ((std::vector<Int>{e.width, e.height}), (std::vector<Int>{10, 12}));
}

TEST(Pixelmask, NeedsABitmap) {
    for (auto make : {+[] { Pixelmask m(std::shared_ptr<platform::BitmapData>{}); },
                      +[] { Pixelmask m(std::string("graphics/no-such-image.png")); }}) {
        try {
            make();
            FAIL() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), "Invalid Pixelmask source image.");
        }
    }
}

}  // namespace
