// Graphic lists: membership, render path, activity, the offsets and camera passed to children, and
// removal while the list walks its children.
#include <gtest/gtest.h>

#include "engine/graphics/Graphiclist.hpp"
#include "platform/core/Error.hpp"

using namespace com::quorvel;
using namespace com::quorvel::graphics;

namespace {

// Records the point and camera of each draw, and runs an action on update.
class Probe : public Graphic {
public:
    // Sets the render path (blit) and activity, the two properties the list checks against its
    // children.
    explicit Probe(bool blit_ = false, bool active_ = false) {
        blit = blit_;
        active = active_;
    }
    void render(const std::shared_ptr<platform::BitmapData>&, const platform::Point& point,
                const platform::Point& camera) override {
        drawn.push_back({point, camera});
    }
    void renderAtlas(Int, const platform::Point& point, const platform::Point& camera) override {
        drawn.push_back({point, camera});
    }
    void update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    // One (point, camera) pair per draw, from either render path.
    std::vector<std::pair<platform::Point, platform::Point>> drawn;
    int updates = 0;
    std::function<void()> onUpdate;
};

// The list adds its x to the point (100 + 10 = 110) and scales the camera by its scrollX (200 ×
// 0.5 = 100), leaving y at 40 with the default scroll. A hidden child is skipped, and a child with
// relative false gets the point (0, 0).
TEST(Graphiclist, ChildrenDrawAtTheListsOffsetWithTheCameraScrolledTwice) {
    auto relative = std::make_shared<Probe>();
    auto fixed = std::make_shared<Probe>();
    fixed->relative = false;
    auto hidden = std::make_shared<Probe>();
    hidden->set_visible(false);
    Graphiclist list({relative, hidden, fixed});
    list.x = 10;
    list.scrollX = 0.5;
    const platform::Point point(100, 50), camera(200, 40);
    list.renderAtlas(0, point, camera);
    ASSERT_EQ(relative->drawn.size(), 1u);
    EXPECT_EQ(relative->drawn[0].first, platform::Point(110, 50));
    EXPECT_EQ(relative->drawn[0].second, platform::Point(100, 40));
    EXPECT_TRUE(hidden->drawn.empty());
    ASSERT_EQ(fixed->drawn.size(), 1u);
    EXPECT_EQ(fixed->drawn[0].first, platform::Point(0, 0));

    // A nested list scales the camera by its own scroll factor once more.
    auto inner = std::make_shared<Graphiclist>();
    auto deep = std::make_shared<Probe>();
    inner->add(deep);
    inner->scrollX = 0.5;
    Graphiclist outer({inner});
    outer.scrollX = 0.5;
    outer.render(nullptr, point, camera);
    // Outer and inner lists each halve the camera: 200 × 0.5 × 0.5 = 50.
    EXPECT_EQ(deep->drawn.at(0).second.x, 50);
}

TEST(Graphiclist, MembershipAndRenderPath) {
    Graphiclist list;
    // Adding null returns null and adds nothing.
    EXPECT_EQ(list.add(nullptr), nullptr);
    EXPECT_EQ(list.get_count(), 0);
    auto software = std::make_shared<Probe>(true);
    list.add(software);
    EXPECT_TRUE(list.blit);
    // Once the list is on the blit path, a non-blit child throws, and the list keeps its one
    // child.
    try {
        list.add(std::make_shared<Probe>(false));
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Can't add graphic objects with different render methods.");
    }
    EXPECT_EQ(list.get_count(), 1);
    // The same child may be added twice, and one remove takes out every occurrence, leaving 0.
    list.add(software);
    EXPECT_EQ(list.get_count(), 2);  // twice counts twice
    list.remove(software);
    EXPECT_EQ(list.get_count(), 0);
    // An emptied list takes its render path from the next child added.
    list.add(std::make_shared<Probe>(false));  // an emptied list takes the next child's path
    EXPECT_FALSE(list.blit);
    list.removeAll();
    list.add(software);
    EXPECT_TRUE(list.blit);
}

// A negative position is ignored, and a position past the end wraps by the count: 5 % 3 = 2
// removes c. On an empty list, removeAt does nothing.
TEST(Graphiclist, RemoveAtWrapsByTheCountAndIgnoresNegativePositions) {
    auto a = std::make_shared<Probe>(), b = std::make_shared<Probe>(), c = std::make_shared<Probe>();
    Graphiclist list({a, b, c});
    list.removeAt(-1);
    EXPECT_EQ(list.get_count(), 3);
    list.removeAt(5);
    EXPECT_EQ(list.get_children(), (Graphiclist::Graphics{a, b}));
    Graphiclist empty;
    empty.removeAt(0);
    EXPECT_EQ(empty.get_count(), 0);
}

// The list is active while any child is active. Its update runs only the active children, and
// removing the last active child makes the list inactive.
TEST(Graphiclist, ActivityFollowsTheChildren) {
    Graphiclist list;
    auto idle = std::make_shared<Probe>(false, false), busy = std::make_shared<Probe>(false, true);
    list.add(idle);
    EXPECT_FALSE(list.active);
    list.add(busy);
    EXPECT_TRUE(list.active);
    list.update();
    EXPECT_EQ(busy->updates, 1);
    EXPECT_EQ(idle->updates, 0);
    list.remove(busy);
    EXPECT_FALSE(list.active);
}

// b's update removes b and then c, which has not yet had its turn. c is skipped, d still runs, and
// the children read a, d afterwards.
TEST(Graphiclist, AChildMayRemoveMembersDuringTheListsUpdate) {
    auto a = std::make_shared<Probe>(false, true), b = std::make_shared<Probe>(false, true),
         c = std::make_shared<Probe>(false, true), d = std::make_shared<Probe>(false, true);
    auto list = std::make_shared<Graphiclist>(Graphiclist::Graphics{a, b, c, d});
    // b removes itself and c, which has not had its turn; a second removal reuses the arrays.
    std::weak_ptr<Probe> weakB = b;
    b->onUpdate = [&list, &c, weakB] {
        list->remove(weakB.lock());
        list->remove(c);
    };
    // Dropping the test's reference leaves the list as b's only owner, so weakB expiring proves
    // the list let go of b after the walk.
    b.reset();
    list->update();
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(c->updates, 0);
    EXPECT_EQ(d->updates, 1);
    EXPECT_EQ(list->get_children(), (Graphiclist::Graphics{a, d}));
    EXPECT_TRUE(weakB.expired()) << "the list holds no removed child after the walk";
    // A second update after removals during a walk must run normally over a and d.
    list->update();
    EXPECT_EQ(a->updates, 2);
}

// renderList calls the given function once per child, and a null function throws platform::Error.
TEST(Graphiclist, RenderListNeedsAFunction) {
    Graphiclist list({std::make_shared<Probe>()});
    int calls = 0;
    list.renderList([&](Graphic&) { ++calls; }, {0, 0}, {0, 0});
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(list.renderList(nullptr, {0, 0}, {0, 0}), platform::Error);
}

}  // namespace
