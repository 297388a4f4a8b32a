// The class-name double dispatch across every pair of mask kinds: which pairs have a test, and that
// each answers from the shapes' geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/Entity.hpp"
#include "engine/masks/Circle.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Polygon.hpp"
#include "tests/engine/masks/MaskKinds.hpp"
#include "tests/harness/TestSupport.hpp"

using namespace com::quorvel;
using namespace com::quorvel::masks;
using namespace maskkinds;

namespace {

// Which pairs have a test at all: a pixel mask meets only pixel masks (a box asked about one finds
// the pixel mask's own "never" answer); the two grids, a sloped grid and a polygon, and two sloped
// grids are strangers.
bool paired(Kind a, Kind b) {
    if (a == PIXELS || b == PIXELS) return a == b;
    auto is = [&](Kind x, Kind y) { return (a == x && b == y) || (a == y && b == x); };
    return !is(GRID, SLOPED) && !is(SLOPED, POLYGON) && !is(SLOPED, SLOPED);
}

TEST(MaskDispatch, EveryPairOfKinds) {
    harness::TraceCapture quiet;  // grids trace each pixel-mask question
    for (int i = 0; i < KINDS; ++i)
        for (int j = 0; j < KINDS; ++j) {
            const Kind a = static_cast<Kind>(i), b = static_cast<Kind>(j);
            Carrier first(a), second(b);
            second.entity->x = 4;
            second.entity->y = 4;
            EXPECT_EQ(first.mask().collide(second.mask()), paired(a, b)) << names[i] << " asked about " << names[j];
            second.entity->x = 1000;
            EXPECT_FALSE(first.mask().collide(second.mask())) << names[i] << " asked about " << names[j] << " far away";
        }
}

std::set<std::string> keys(const Mask& m) {
    std::set<std::string> out;
    for (const Mask::CheckEntry& e : *m._check) out.emplace(e.name);
    return out;
}

TEST(MaskDispatch, EachClassRegistersTheKindsItTests) {
    const std::string m = "com.quorvel.Mask", l = "com.quorvel.masks.Masklist", h = "com.quorvel.masks.Hitbox",
                      p = "com.quorvel.masks.Pixelmask", g = "com.quorvel.masks.Grid",
                      s = "com.quorvel.masks.SlopedGrid", c = "com.quorvel.masks.Circle",
                      y = "com.quorvel.masks.Polygon";
    const std::vector<std::pair<Kind, std::set<std::string>>> expected{
        {PLAIN, {m, l}},
        {BOX, {m, l, h}},
        {LIST, {m, l, h}},
        {PIXELS, {m, l, h, p}},
        {GRID, {m, l, h, p, g}},
        {SLOPED, {m, l, h}},
        {CIRCLE, {m, l, h, c, g, s}},
        {POLYGON, {m, l, h, g, c, y}},
    };
    for (const auto& [kind, names_] : expected) {
        Carrier one(kind), two(kind);
        EXPECT_EQ(keys(one.mask()), names_) << names[kind];
        // One map per class, shared by its instances.
        EXPECT_EQ(one.mask()._check, two.mask()._check) << names[kind];
    }
}

// A box mask that overrides its box test answers under the base class's key.
class AlwaysBox : public Hitbox {
public:
    bool collideHitbox(Hitbox&) override { return true; }
};

TEST(MaskDispatch, EntriesReachOverrides) {
    Entity a, b(1000, 1000);
    auto always = std::make_shared<AlwaysBox>();
    auto box = std::make_shared<Hitbox>();
    a.set_mask(always);
    b.set_mask(box);
    EXPECT_TRUE(always->collide(*box));
    EXPECT_FALSE(box->collide(*always));  // the box's own entry runs the box's own test
}

// The shapes that have a text form give their short class name, not the dispatch name.
TEST(MaskDispatch, ShapesGiveTheirShortNameAsText) {
    auto text = [](Kind kind) -> std::string {
        Carrier c(kind);
        Mask& m = c.mask();
        if (auto* g = dynamic_cast<Grid*>(&m)) return g->toString();
        if (auto* s = dynamic_cast<SlopedGrid*>(&m)) return s->toString();
        if (auto* r = dynamic_cast<Circle*>(&m)) return r->toString();
        if (auto* p = dynamic_cast<Polygon*>(&m)) return p->toString();
        return "<none>";
    };
    for (Kind kind : {GRID, SLOPED, CIRCLE, POLYGON}) EXPECT_EQ(text(kind), names[kind]);
}

TEST(MaskDispatch, EntitiesFindEachOtherThroughTheirMasks) {
    // The engine's collision query, with a circle against a polygon on the other side.
    Entity a, b(20, 0);
    a.set_mask(std::make_shared<Circle>(8));
    b.set_mask(Polygon::createFromArray({0, 0, 16, 0, 0, 16}));
    auto pb = std::shared_ptr<Entity>(&b, [](Entity*) {});
    EXPECT_EQ(a.collideWith(pb, 0, 0), nullptr);
    EXPECT_EQ(a.collideWith(pb, 5, 0), pb);
}

}  // namespace
