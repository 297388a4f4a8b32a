// The class-name double dispatch across every pair of mask kinds: which pairs have a test, and that
// each answers from the shapes' geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// A set of kinds, one bit each.
using Kinds = std::uint32_t;
static_assert(KINDS <= 32, "a set of kinds is 32 bits");
constexpr Kinds of(std::initializer_list<Kind> kinds) {
    Kinds set = 0;
    for (Kind kind : kinds) set |= Kinds{1} << kind;
    return set;
}
constexpr bool has(Kinds set, Kind kind) { return (set >> kind) & 1; }
constexpr Kinds EVERY = (Kinds{1} << KINDS) - 1;

// What each kind's class knows: `tests`, the kinds whose class names key its dispatch map; `meets`,
// the kinds it collides with when the shapes overlap. A pixel mask meets only pixel masks (a box
// asked about one finds the pixel mask's own "never" answer); the two grids, a sloped grid and a
// polygon, and two sloped grids are strangers. One row per kind, in the enum's order.
struct Row {
    Kind kind;
    Kinds tests;
    Kinds meets;
};
constexpr std::array<Row, KINDS> ROWS{{
    {PLAIN, of({PLAIN, LIST}), EVERY & ~of({PIXELS})},
    {BOX, of({PLAIN, LIST, BOX}), EVERY & ~of({PIXELS})},
    {LIST, of({PLAIN, LIST, BOX}), EVERY & ~of({PIXELS})},
    {PIXELS, of({PLAIN, LIST, BOX, PIXELS}), of({PIXELS})},
    {GRID, of({PLAIN, LIST, BOX, PIXELS, GRID}), EVERY & ~of({PIXELS, SLOPED})},
    {SLOPED, of({PLAIN, LIST, BOX}), of({PLAIN, BOX, LIST, CIRCLE})},
    {CIRCLE, of({PLAIN, LIST, BOX, CIRCLE, GRID, SLOPED}), EVERY & ~of({PIXELS})},
    {POLYGON, of({PLAIN, LIST, BOX, GRID, CIRCLE, POLYGON}), EVERY & ~of({PIXELS, SLOPED})},
}};
constexpr bool rowsFollowTheEnum() {
    for (int i = 0; i < KINDS; ++i)
        if (ROWS[i].kind != i) return false;
    return true;
}
static_assert(rowsFollowTheEnum(), "ROWS needs one row per mask kind, in the enum's order");
constexpr bool meetingIsMutual() {
    for (int i = 0; i < KINDS; ++i)
        for (int j = 0; j < KINDS; ++j)
            if (has(ROWS[i].meets, static_cast<Kind>(j)) != has(ROWS[j].meets, static_cast<Kind>(i))) return false;
    return true;
}
static_assert(meetingIsMutual(), "a kind meets another exactly when the other meets it");

TEST(MaskDispatch, EveryPairOfKinds) {
    harness::TraceCapture quiet;  // grids trace each pixel-mask question
    for (int i = 0; i < KINDS; ++i)
        for (int j = 0; j < KINDS; ++j) {
            const Kind a = static_cast<Kind>(i), b = static_cast<Kind>(j);
            Carrier first(a), second(b);
            second.entity->x = 4;
            second.entity->y = 4;
            EXPECT_EQ(first.mask().collide(second.mask()), has(ROWS[a].meets, b))
                << shortName(a) << " asked about " << shortName(b);
            second.entity->x = 1000;
            EXPECT_FALSE(first.mask().collide(second.mask()))
                << shortName(a) << " asked about " << shortName(b) << " far away";
        }
}

std::set<std::string> keys(const Mask& m) {
    std::set<std::string> out;
    for (const Mask::CheckEntry& e : *m._check) out.emplace(e.name);
    return out;
}

TEST(MaskDispatch, EachClassRegistersTheKindsItTests) {
    for (int i = 0; i < KINDS; ++i) {
        const Kind kind = static_cast<Kind>(i);
        std::set<std::string> expected;
        for (int j = 0; j < KINDS; ++j)
            if (has(ROWS[kind].tests, static_cast<Kind>(j))) expected.emplace(className(static_cast<Kind>(j)));
        Carrier one(kind), two(kind);
        EXPECT_EQ(keys(one.mask()), expected) << shortName(kind);
        // One map per class, shared by its instances.
        EXPECT_EQ(one.mask()._check, two.mask()._check) << shortName(kind);
    }
}

// Each kind's mask is of its class, and points at the map its class builds rather than at its
// base's (which a constructor without `_check = &checks();` leaves).
TEST(MaskDispatch, EveryMaskPointsAtItsClassMap) {
    for (int i = 0; i < KINDS; ++i) {
        const Kind kind = static_cast<Kind>(i);
        Carrier carrier(kind);
        EXPECT_EQ(carrier.mask().className(), className(kind)) << shortName(kind);
        EXPECT_EQ(carrier.mask()._check, &classChecks(kind)) << shortName(kind);
    }
}

// Every mask class the engine declares is one of the kinds above, which every dispatch test and the
// query benchmark walk. The declarations are read from the sources, so a class no test links is
// found too.
TEST(MaskDispatch, EveryMaskClassIsAKind) {
    const std::filesystem::path engine = std::filesystem::path(TESSALINES_SOURCE_DIR) / "engine";
    std::vector<std::filesystem::path> headers{engine / "Mask.hpp"};
    for (const auto& entry : std::filesystem::directory_iterator(engine / "masks"))
        if (entry.path().extension() == ".hpp") headers.push_back(entry.path());
    const std::regex declaration(R"re(QUORVEL_CLASS(_ROOT)?\("([^"]+)"\))re");
    std::set<std::string> declared, kinds;
    for (const auto& header : headers) {
        std::ifstream in(header);
        ASSERT_TRUE(in) << header;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
            declared.insert((*it)[2]);
    }
    for (int i = 0; i < KINDS; ++i) kinds.emplace(className(static_cast<Kind>(i)));
    EXPECT_EQ(declared, kinds) << "a mask class without its kind in tests/engine/masks/MaskKinds.hpp";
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
    for (Kind kind : {GRID, SLOPED, CIRCLE, POLYGON}) EXPECT_EQ(text(kind), shortName(kind));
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
