// The scene's read-only questions (collision queries over a type's list, nearest entities, counts and
// lookups), the distance helpers, and reordering within a layer.
#include <gtest/gtest.h>

#include <optional>

#include "engine/QVL.hpp"
#include "tests/engine/SceneTestSupport.hpp"

using namespace com::quorvel;
using namespace scenetest;
using Strings = std::vector<std::string>;

namespace {

// Makes a recorder with the given position and a w×h hitbox; the type defaults to "t" and the
// layer to 0.
std::shared_ptr<Recorder> box(const std::string& tag, Log& log, Float x, Float y, Int w, Int h,
                              const std::string& type = "t", Int layer = 0) {
    auto e = recorder(tag, log, layer, type);
    e->x = x;
    e->y = y;
    e->setHitbox(w, h);
    return e;
}

// --- collision queries -------------------------------------------------------------------------------

TEST(SceneCollide, PointFindsTheLowestLayerAndRectTheNewestOfTheType) {
    Log log;
    Scene s;
    auto b = box("b", log, 5, 5, 20, 20, "t", 2);
    auto c = box("c", log, 8, 8, 20, 20, "t", 2);
    auto a = box("a", log, 0, 0, 20, 20, "t", 5);
    s.addList({b, c, a});  // type list: a, c, b
    s.updateLists();
    // The lowest layer wins; between b and c on layer 2 the first met in the type list.
    EXPECT_EQ(tagOf(s.collidePoint("t", 10, 10)), "c");
    // collideRect answers the first collidable entity in the type list, whatever its layer, so the
    // newest entity, a, wins.
    EXPECT_EQ(tagOf(s.collideRect("t", 10, 10, 1, 1)), "a");
    EXPECT_EQ(s.collideRect("u", 10, 10, 1, 1), nullptr);
    EXPECT_EQ(s.collidePoint("t", 100, 100), nullptr);
    // Non-collidable entities are skipped by both queries, which leaves b.
    c->collidable = false;
    a->collidable = false;
    EXPECT_EQ(tagOf(s.collidePoint("t", 10, 10)), "b");
    EXPECT_EQ(tagOf(s.collideRect("t", 10, 10, 1, 1)), "b");
}

TEST(SceneCollide, TheIntoFormsAppendInTypeListOrder) {
    Log log;
    Scene s;
    auto a = box("a", log, 0, 0, 10, 10), b = box("b", log, 5, 5, 10, 10), off = box("off", log, 5, 5, 10, 10);
    off->collidable = false;
    s.addList({a, b, off});
    s.updateLists();
    Entity::Entities into{std::make_shared<Entity>()};
    // The Into forms append without clearing, so the entity already in the list stays first. The
    // matches follow in type-list order, and the non-collidable off is left out.
    s.collideRectInto("t", 6, 6, 2, 2, into);
    EXPECT_EQ(tags(into), (Strings{"com.quorvel.Entity", "b", "a"}));
    into.clear();
    s.collidePointInto("t", 9, 9, into);
    EXPECT_EQ(tags(into), (Strings{"b", "a"}));
    into.clear();
    // Point (10, 10) lies on a's far edge at 0..10, so only b, spanning 5..15, hits.
    s.collidePointInto("t", 10, 10, into);  // the right edge belongs to the neighbour
    EXPECT_EQ(tags(into), (Strings{"b"}));
}

TEST(SceneCollide, CircleMeasuresFromPositionsAndIgnoresCollidable) {
    Log log;
    Scene s;
    auto inside = box("inside", log, 3, 3, 0, 0), onEdge = box("onEdge", log, 5, 0, 100, 100),
         off = box("off", log, 1, 1, 0, 0);
    off->collidable = false;
    s.addList({inside, onEdge, off});
    s.updateLists();
    Entity::Entities into;
    // Distances are taken from positions, not hitboxes: onEdge at exactly radius 5 is excluded,
    // while off is included although it is not collidable.
    s.collideCircleInto("t", 0, 0, 5, into);
    EXPECT_EQ(tags(into), (Strings{"off", "inside"}));
}

// An entity whose point test records every sample and hits where x >= from (and y >= fromY).
class Probe : public Entity {
public:
    // A sample hits when px >= from and py >= fromY; samples points to the caller's vector, so the
    // test can read every point collideLine tried.
    Float from, fromY;
    std::vector<std::pair<Float, Float>>* samples;
    Probe(Float from, Float fromY, std::vector<std::pair<Float, Float>>& samples)
        : from(from), fromY(fromY), samples(&samples) {}
    bool collidePoint(Float, Float, Float px, Float py) override {
        samples->emplace_back(px, py);
        return px >= from && py >= fromY;
    }
};

TEST(SceneCollide, LineSamplesAndContactPoints) {
    constexpr Float NEVER = 1e9;
    using Samples = std::vector<std::pair<Float, Float>>;
    struct Case {
        const char* name;
        Int x0, y0, x1, y1, precision;
        Float hitX, hitY;  // the probe covers x >= hitX, y >= hitY
        bool givePoint;
        bool hits;
        std::pair<Float, Float> point;
        Samples samples;
    };
    // Example, precision 4 with a hit from x 6: the walk samples 0, 4 and 8, and 8 hits. It then
    // steps by 1 from the last free sample, 4, through 5 and 6; 6 hits, so the point given is 5,
    // the sample before the hit. When nothing hits and a point is asked for, it receives the end
    // of the line.
    const std::vector<Case> cases{
        {"precision 1 never samples the end",
         0,
         0,
         10,
         0,
         1,
         NEVER,
         -NEVER,
         true,
         false,
         {10, 0},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}},
        {"precision 1 hit gives the sample before it",
         0,
         0,
         10,
         0,
         1,
         5,
         -NEVER,
         true,
         true,
         {4, 0},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"a hit at the start gives a point before the start", 0, 0, 10, 0, 1, 0, -NEVER, true, true, {-1, 0}, {{0, 0}}},
        {"precision 4 refines from the last free sample",
         0,
         0,
         10,
         0,
         4,
         6,
         -NEVER,
         true,
         true,
         {5, 0},
         {{0, 0}, {4, 0}, {8, 0}, {4, 0}, {5, 0}, {6, 0}}},
        {"precision 4 tests the end and refines from the last sample",
         0,
         0,
         10,
         0,
         4,
         9,
         -NEVER,
         true,
         true,
         {8, 0},
         {{0, 0}, {4, 0}, {8, 0}, {10, 0}, {8, 0}, {9, 0}}},
        {"precision 4 without a point tests the end",
         0,
         0,
         10,
         0,
         4,
         NEVER,
         -NEVER,
         false,
         false,
         {0, 0},
         {{0, 0}, {4, 0}, {8, 0}, {10, 0}}},
        {"a precision below 1 counts as 1",
         0,
         0,
         3,
         0,
         0,
         NEVER,
         -NEVER,
         true,
         false,
         {3, 0},
         {{0, 0}, {1, 0}, {2, 0}}},
        {"leftward", 5, 0, 2, 0, 1, -NEVER, -NEVER, true, true, {6, 0}, {{5, 0}}},
        {"steep lines walk along y",
         0,
         0,
         0,
         10,
         2,
         -NEVER,
         5,
         true,
         true,
         {0, 4},
         {{0, 0}, {0, 2}, {0, 4}, {0, 6}, {0, 4}, {0, 5}}},
        {"a gentle slope steps y by dy/dx",
         0,
         0,
         4,
         2,
         1,
         NEVER,
         -NEVER,
         false,
         false,
         {0, 0},
         {{0, 0}, {1, 0.5}, {2, 1}, {3, 1.5}}},
        {"one point with a point given", 3, 3, 3, 3, 1, 3, 3, true, true, {3, 3}, {{3, 3}}},
        {"shorter than a step without a point tests the start",
         3,
         3,
         5,
         3,
         4,
         NEVER,
         -NEVER,
         false,
         false,
         {0, 0},
         {{3, 3}}},
    };
    for (const Case& c : cases) {
        Scene s;
        Samples samples;
        auto probe = std::make_shared<Probe>(c.hitX, c.hitY, samples);
        probe->set_type("t");
        s.add(probe);
        s.updateLists();
        // The point starts far away, so any position that collideLine fails to write would show in
        // the comparison.
        platform::Point p{-100, -100};
        auto hit = s.collideLine("t", c.x0, c.y0, c.x1, c.y1, c.precision, c.givePoint ? &p : nullptr);
        EXPECT_EQ(hit != nullptr, c.hits) << c.name;
        EXPECT_EQ(samples, c.samples) << c.name;
        if (c.givePoint) {
            EXPECT_EQ(std::make_pair(p.x, p.y), c.point) << c.name;
        }
    }
}

// --- nearest ------------------------------------------------------------------------------------------

TEST(SceneNearest, DistancesAndTies) {
    Log log;
    Scene s;
    auto far = box("far", log, 100, 0, 10, 10), tieOld = box("tieOld", log, 0, 30, 10, 10),
         tieNew = box("tieNew", log, 30, 0, 10, 10), off = box("off", log, 20, 20, 10, 10);
    // off is added only later, so the first query sees just the tie.
    off->collidable = false;  // nearest queries consider every entity of the type
    s.addList({far, tieOld, tieNew});
    s.updateLists();
    // Equal distances: the one nearer the head of the type list (the newest) wins.
    EXPECT_EQ(tagOf(s.nearestToPoint("t", 0, 0)), "tieNew");
    s.add(off);
    s.updateLists();
    // off at (20, 20) is about 28.3 away, so it wins even though it is not collidable.
    EXPECT_EQ(tagOf(s.nearestToPoint("t", 0, 0)), "off");
    EXPECT_EQ(tagOf(s.nearestToPoint("t", 101, 5, true)), "far");  // inside far's box: 0
    EXPECT_EQ(tagOf(s.nearestToRect("t", 95, 0, 4, 4)), "far");
    EXPECT_EQ(s.nearestToPoint("none", 0, 0), nullptr);
}

TEST(SceneNearest, ToEntityMayAnswerTheReferenceItself) {
    Log log;
    Scene s;
    auto me = box("me", log, 50, 50, 10, 10);
    me->setOrigin(3, 4);  // its distance to itself: 3² + 4² = 25
    auto other = box("other", log, 52, 48, 10, 10);
    s.addList({me, other});
    s.updateLists();
    EXPECT_EQ(tagOf(s.nearestToEntity("t", *me)), "me");
    // With boxes both overlap the reference's box; the first met (the newest) wins the tie at 0.
    EXPECT_EQ(tagOf(s.nearestToEntity("t", *me, true)), "other");
}

TEST(SceneNearest, ToClassOnlyCountsInstancesUnlessBoxesAreUsed) {
    Log log;
    Scene s;
    auto plain = std::make_shared<Entity>(1, 0);
    plain->set_type("t");
    auto sub = std::make_shared<SubRecorder>("sub", log, 40, 0);
    sub->set_type("t");
    auto ref = std::make_shared<Entity>();
    s.addList({sub, plain});
    s.updateLists();
    // plain at (1, 0) is nearer but is not a Recorder, so sub wins; with boxes on, plain is
    // answered.
    EXPECT_EQ(tagOf(s.nearestToClass<Recorder>("t", *ref)), "sub");
    EXPECT_EQ(s.nearestToClass<Recorder>("t", *ref, true), plain);
}

TEST(SceneDistances, SquaredGapsBetweenRectsAndPoints) {
    struct Rects {
        Float x1, y1, w1, h1, x2, y2, w2, h2, expected;
    };
    // These are squared gaps: (13, 14) against 0..10 gives 3² + 4² = 25, (2, 20) gives 10² = 100,
    // and (-20, 0, 5, 5) ends at -15, giving 15² = 225. Swapping the two rectangles changes
    // nothing, and touching or overlapping rectangles give 0.
    for (const Rects& c : {Rects{0, 0, 10, 10, 13, 14, 5, 5, 25}, Rects{0, 0, 10, 10, 10, 0, 5, 5, 0},
                           Rects{0, 0, 10, 10, 5, 5, 2, 2, 0}, Rects{0, 0, 10, 10, 2, 20, 5, 5, 100},
                           Rects{13, 14, 5, 5, 0, 0, 10, 10, 25}, Rects{-20, 0, 5, 5, 0, 0, 10, 10, 225}})
        EXPECT_EQ(Scene::squareRects(c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2), c.expected)
            << c.x1 << "," << c.y1 << " vs " << c.x2 << "," << c.y2;
    struct PointRect {
        Float px, py, rx, ry, rw, rh, expected;
    };
    // (-3, 14) lies 3 left of and 4 below the rectangle, giving 25; a point on the corner gives 0.
    for (const PointRect& c : {PointRect{-3, 14, 0, 0, 10, 10, 25}, PointRect{10, 10, 0, 0, 10, 10, 0},
                               PointRect{5, -2, 0, 0, 10, 10, 4}, PointRect{13, 5, 0, 0, 10, 10, 9}})
        EXPECT_EQ(Scene::squarePointRect(c.px, c.py, c.rx, c.ry, c.rw, c.rh), c.expected) << c.px << "," << c.py;
}

// --- counts and lookups -------------------------------------------------------------------------------

TEST(SceneLookups, AnEmptySceneAnswersZeroAndNone) {
    Scene s;
    EXPECT_EQ(s.get_count(), 0);
    EXPECT_EQ(s.get_layers(), 0);
    EXPECT_EQ(s.get_uniqueTypes(), 0);
    EXPECT_EQ(s.get_first(), nullptr);
    EXPECT_EQ(s.get_farthest(), nullptr);
    EXPECT_EQ(s.get_nearest(), nullptr);
    EXPECT_EQ(s.get_layerFarthest(), 0);
    EXPECT_EQ(s.get_layerNearest(), 0);
    EXPECT_EQ(s.layerFirst(3), nullptr);
    EXPECT_EQ(s.getInstance("x"), nullptr);
    Entity::Entities into;
    // Looking up a missing layer or type leaves the given list untouched.
    s.getLayer(0, into);
    s.getType("t", into);
    EXPECT_TRUE(into.empty());
}

TEST(SceneLookups, NearestAndFarthestFollowTheLayerOrder) {
    Log log;
    Scene s;
    s.addList({recorder("z1", log, 0), recorder("t1", log, 10), recorder("f1", log, 5), recorder("t2", log, 10),
               recorder("z2", log, 0)});
    s.updateLists();
    // A higher layer number is nearer. Within a layer the first entity added is at the front, so
    // t1 is the nearest and z2, added last on layer 0, is the farthest.
    EXPECT_EQ(s.get_layerNearest(), 10);
    EXPECT_EQ(s.get_layerFarthest(), 0);
    EXPECT_EQ(tagOf(s.get_nearest()), "t1");   // front of layer 10
    EXPECT_EQ(tagOf(s.get_farthest()), "z2");  // back of layer 0
    EXPECT_EQ(tagOf(s.get_first()), "z1");
    EXPECT_EQ(tagOf(s.layerLast(10)), "t2");
    EXPECT_EQ(s.layerCount(10), 2);
    EXPECT_EQ(s.layerCount(7), 0);
}

TEST(SceneLookups, EntitiesForTypeIsTheScenesOwnList) {
    Log log;
    Scene s;
    auto a = recorder("a", log, 0, "t");
    s.add(a);
    s.updateLists();
    // The list returned is the scene's live list: an entity added later appears in it, at its
    // head.
    auto list = s.entitiesForType("t");
    ASSERT_NE(list, nullptr);
    s.add(recorder("b", log, 0, "t"));
    s.updateLists();
    EXPECT_EQ(list->length(), 2);
    EXPECT_EQ(tagOf(list->first()), "b");
    EXPECT_EQ(s.typeCount("t"), 2);
}

// --- ordering -------------------------------------------------------------------------------------------

TEST(SceneOrder, FrontIsDrawnFirstAndOnlyMembersMove) {
    Log log;
    Scene s, other;
    auto a = recorder("a", log), b = recorder("b", log), c = recorder("c", log), stranger = recorder("x", log);
    s.addList({a, b, c});
    s.updateLists();
    other.add(stranger);
    other.updateLists();
    // Reordering an entity from another scene answers false and leaves its own scene's order
    // alone.
    EXPECT_FALSE(s.bringToFront(*stranger));
    EXPECT_FALSE(s.sendBackward(*stranger));
    EXPECT_EQ(layerOrder(other, 0), (Strings{"x"}));

    struct Step {
        const char* what;
        std::function<bool()> run;
        Strings order;
    };
    // bringForward and sendBackward move one place at a time. At the front or the back they still
    // answer true and leave the order unchanged.
    const std::vector<Step> steps{
        {"bringToFront c", [&] { return s.bringToFront(*c); }, {"c", "a", "b"}},
        {"sendToBack c", [&] { return s.sendToBack(*c); }, {"a", "b", "c"}},
        {"bringForward c", [&] { return s.bringForward(*c); }, {"a", "c", "b"}},
        {"bringForward c", [&] { return s.bringForward(*c); }, {"c", "a", "b"}},
        {"bringForward c at the front", [&] { return s.bringForward(*c); }, {"c", "a", "b"}},
        {"sendBackward c", [&] { return s.sendBackward(*c); }, {"a", "c", "b"}},
        {"sendBackward b at the back", [&] { return s.sendBackward(*b); }, {"a", "c", "b"}},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(step.run()) << step.what;
        EXPECT_EQ(layerOrder(s, 0), step.order) << step.what;
    }
    EXPECT_TRUE(s.isAtFront(*a));
    EXPECT_TRUE(s.isAtBack(*b));
    EXPECT_FALSE(s.isAtFront(*c));
    log.clear();
    s.render();
    // Rendering draws the front of the layer first; reordering does not touch the update order,
    // which stays the order of addition.
    EXPECT_EQ(log, (Strings{"a.render", "c.render", "b.render"}));
    EXPECT_EQ(updateOrder(s), (Strings{"a", "b", "c"}));  // the update order does not change
}

}  // namespace
