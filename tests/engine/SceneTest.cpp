// The scene's bookkeeping: queued additions, removals and recycling applied by updateLists with
// their hooks, the layer, type, class and name structures kept in step, and the frame cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>

#include "engine/Engine.hpp"
#include "engine/Graphic.hpp"
#include "engine/Mask.hpp"
#include "engine/QVL.hpp"
#include "tests/engine/SceneTestSupport.hpp"
#include "tests/harness/Harness.hpp"
#include "tests/harness/TestSupport.hpp"

using namespace com::quorvel;
using namespace scenetest;
using Strings = std::vector<std::string>;

namespace {

// --- queues and hooks -------------------------------------------------------------------------------

TEST(SceneQueue, NothingJoinsOrLeavesBeforeUpdateLists) {
    Log log;
    auto s = std::make_shared<Scene>();
    // add only queues the request: the count stays 0 and the entity has no scene until updateLists
    // applies the queue.
    auto a = s->add(recorder("a", log));
    EXPECT_EQ(s->get_count(), 0);
    EXPECT_EQ(a->get_scene(), nullptr);
    s->updateLists();
    EXPECT_EQ(a->get_scene(), s.get());
    // Removal is queued the same way, so the entity still counts as a member until the next
    // updateLists.
    s->remove(a);
    EXPECT_EQ(s->get_count(), 1);
    s->updateLists();
    EXPECT_EQ(s->get_count(), 0);
    EXPECT_EQ(a->get_scene(), nullptr);
    EXPECT_EQ(log, (Strings{"a.added", "a.removed"}));
}

// Each case starts from a scene where m is already a member. The logged hooks are therefore only
// those caused by the case's own requests.
TEST(SceneQueue, RequestsInOneFrameGiveTheseHooksAndMembers) {
    // Each case: a scene holding member "m", then the requests, then one updateLists.
    struct Case {
        const char* name;
        std::function<void(Scene&, const std::shared_ptr<Entity>& m, const std::shared_ptr<Entity>& f)> requests;
        Strings hooks;
        Strings members;
    };
    // The lambdas use the comma operator to chain requests, so they run left to right within one
    // statement.
    const std::vector<Case> cases{
        {"free entity added twice joins once",
         [](Scene& s, auto&, auto& f) { s.add(f), s.add(f); },
         {"f.added"},
         {"m", "f"}},
        {"add then remove of a free entity never joins",
         [](Scene& s, auto&, auto& f) { s.add(f), s.remove(f); },
         {},
         {"m"}},
        {"remove then add of a member leaves and rejoins at the tail",
         [](Scene& s, auto& m, auto& f) {
             s.add(f);
             // This inner updateLists makes f a member first. m, removed and re-added afterwards,
             // then lands after f in every list.
             s.updateLists();
             s.remove(m), s.add(m);
         },
         {"f.added", "m.removed", "m.added"},
         {"f", "m"}},
        {"removals run before additions",
         [](Scene& s, auto& m, auto& f) { s.add(f), s.remove(m); },
         {"m.removed", "f.added"},
         {"f"}},
        {"removeAll queues every member, not the queued additions",
         [](Scene& s, auto&, auto& f) {
             s.add(f);
             s.removeAll();
         },
         {"m.removed", "f.added"},
         {"f"}},
        {"removing twice removes once", [](Scene& s, auto& m, auto&) { s.remove(m), s.remove(m); }, {"m.removed"}, {}},
    };
    // Each case gets a fresh scene and log, so no case's members or hooks leak into the next.
    for (const Case& c : cases) {
        Log log;
        Scene s;
        auto m = recorder("m", log), f = recorder("f", log);
        s.add(m);
        s.updateLists();
        // Clearing drops m's own "m.added" from setup, leaving only the hooks the case expects.
        log.clear();
        c.requests(s, m, f);
        s.updateLists();
        EXPECT_EQ(log, c.hooks) << c.name;
        // Both the update order and the layer-0 order are checked, so the update list and the
        // layer structure must agree after every case.
        EXPECT_EQ(updateOrder(s), c.members) << c.name;
        EXPECT_EQ(layerOrder(s, 0), c.members) << c.name;
    }
}

TEST(SceneQueue, HooksThatQueueMoreAreHandledInTheSamePass) {
    Log log;
    auto s = std::make_shared<Scene>();
    auto late = recorder("late", log), gone = recorder("gone", log);
    s->add(gone);
    s->updateLists();
    log.clear();

    class Spawner : public Recorder {
    public:
        using Recorder::Recorder;
        std::shared_ptr<Entity> spawn, drop;
        // This hook runs inside updateLists. It queues an addition and a removal on the same scene
        // while that scene is applying its queues.
        void added() override {
            Recorder::added();
            get_scene()->add(spawn);
            get_scene()->remove(drop);
        }
    };
    auto spawner = std::make_shared<Spawner>("spawner", log);
    spawner->spawn = late;
    spawner->drop = gone;
    s->add(spawner);
    s->updateLists();
    // The removal queued by the hook waits for the next call (removals ran first); the addition runs
    // in this very pass.
    EXPECT_EQ(log, (Strings{"spawner.added", "late.added"}));
    // The second call applies the removal the hook queued during the first pass, and only now does
    // gone's hook appear.
    s->updateLists();
    EXPECT_EQ(log, (Strings{"spawner.added", "late.added", "gone.removed"}));
    EXPECT_EQ(updateOrder(*s), (Strings{"spawner", "late"}));
}

TEST(SceneQueue, EntityOfAnotherSceneIsNeitherAddedNorRemoved) {
    Log log;
    Scene a, b;
    auto e = recorder("e", log);
    a.add(e);
    a.updateLists();
    // e already belongs to a, so b's add and remove requests are dropped with no hooks, and e
    // keeps its scene.
    b.add(e);
    b.remove(e);
    b.updateLists();
    EXPECT_EQ(e->get_scene(), &a);
    EXPECT_EQ(b.get_count(), 0);
    EXPECT_EQ(log, (Strings{"e.added"}));
}

TEST(SceneQueue, AddedDuringUpdateJoinsNextFrameRemovedLeavesThisFrame) {
    harness::Harness h;
    auto engine = h.engine();
    Log log;
    auto s = std::make_shared<Scene>();
    auto newcomer = recorder("newcomer", log), leaver = recorder("leaver", log);

    class Actor : public Recorder {
    public:
        using Recorder::Recorder;
        std::shared_ptr<Entity> newcomer, leaver;
        void update() override {
            if (newcomer) get_scene()->add(std::exchange(newcomer, nullptr));
            if (leaver) get_scene()->remove(std::exchange(leaver, nullptr));
        }
    };
    auto actor = std::make_shared<Actor>("actor", log);
    actor->newcomer = newcomer;
    actor->leaver = leaver;
    s->add(actor);
    s->add(leaver);
    // Setting the scene on the engine makes the harness frames below run this scene's update and
    // queues.
    engine->set_scene(s);
    h.frame();  // switch: both join; the actor's first update queues the changes
    // After one frame the leaver, removed during the actor's update, is already gone, while the
    // newcomer is still waiting.
    EXPECT_EQ(leaver->get_scene(), nullptr);
    EXPECT_EQ(newcomer->get_scene(), nullptr);
    // The second frame applies the addition queued during the first frame's update.
    h.frame();
    EXPECT_EQ(newcomer->get_scene(), s.get());
}

TEST(SceneQueue, RemovalClearsTweensOnlyWhenAutoClear) {
    // Tweened always reports a tween and counts clearTweens calls, so the test sees whether
    // removal tried to clear it.
    class Tweened : public Entity {
    public:
        bool tweens = true;
        int cleared = 0;
        bool get_hasTween() const override { return tweens; }
        void clearTweens() override { ++cleared; }
    };
    // With autoClear false the count must stay 0, and with true removal must clear exactly once.
    for (bool autoClear : {false, true}) {
        Scene s;
        auto e = std::make_shared<Tweened>();
        e->autoClear = autoClear;
        s.add(e);
        s.updateLists();
        s.remove(e);
        s.updateLists();
        EXPECT_EQ(e->cleared, autoClear ? 1 : 0);
    }
}

TEST(SceneQueue, NullEntitiesAreRefusedAtTheRequest) {
    Scene s;
    // A null entity makes each request throw platform::Error at once, before anything is queued.
    EXPECT_THROW(s.add(nullptr), platform::Error);
    EXPECT_THROW(s.remove(nullptr), platform::Error);
    EXPECT_THROW(s.recycle(nullptr), platform::Error);
}

// --- layers -----------------------------------------------------------------------------------------

TEST(SceneLayers, LayerListIsDescendingAndRenderDrawsHighestLayerFirst) {
    Log log;
    Scene s;
    s.addList(
        {recorder("five", log, 5), recorder("zero", log, 0), recorder("ten", log, 10), recorder("zero2", log, 0)});
    s.updateLists();
    log.clear();
    // The two layer-0 entities give one entry, and the list runs from the highest layer down.
    EXPECT_EQ(s.get_layerList(), (std::vector<Int>{10, 5, 0}));
    // render walks layers from the highest to the lowest, and within a layer in its stored order.
    s.render();
    // Later drawing covers earlier: layer 0 ends on top, and within it the tail.
    EXPECT_EQ(log, (Strings{"ten.render", "five.render", "zero.render", "zero2.render"}));

    // layerFirst(5) returns the only layer-5 entity. Moving it to 3 drops layer 5's record
    // immediately, with no updateLists.
    auto five = s.layerFirst(5);
    five->set_layer(3);
    EXPECT_EQ(s.get_layerList(), (std::vector<Int>{10, 3, 0}));
    EXPECT_EQ(s.layerCount(5), 0);
    EXPECT_EQ(s.layerCount(3), 1);
}

TEST(SceneLayers, ChangingLayerMovesToTheTailAndTheSameLayerKeepsThePlace) {
    Log log;
    Scene s;
    auto a = recorder("a", log, 1), b = recorder("b", log, 1), c = recorder("c", log, 2);
    s.addList({a, b, c});
    s.updateLists();
    // Setting the layer an entity already has leaves its place unchanged.
    a->set_layer(1);
    EXPECT_EQ(layerOrder(s, 1), (Strings{"a", "b"}));
    c->set_layer(1);
    EXPECT_EQ(layerOrder(s, 1), (Strings{"a", "b", "c"}));
    // Going out to layer 2 and back puts a at the tail of layer 1. Layer 2's record is dropped
    // once it empties.
    a->set_layer(2);
    a->set_layer(1);
    EXPECT_EQ(layerOrder(s, 1), (Strings{"b", "c", "a"}));
    EXPECT_EQ(s.get_layerList(), (std::vector<Int>{1}));
}

TEST(SceneLayers, HiddenLayerStaysHiddenWhenItEmptiesAndComesBack) {
    Log log;
    Scene s;
    auto top = recorder("top", log, 10), low = recorder("low", log, 7);
    s.addList({top, low});
    s.updateLists();
    // Hiding is kept per layer number, independently of the entities on it.
    s.showLayer(10, false);
    EXPECT_FALSE(s.layerVisible(10));
    EXPECT_TRUE(s.layerVisible(7));
    log.clear();
    s.render();
    EXPECT_EQ(log, (Strings{"low.render"}));

    // Layer 10 empties here and is refilled below. Its hidden state must survive the gap, as the
    // render after re-adding shows.
    s.remove(top);
    s.updateLists();
    s.add(top);
    s.updateLists();
    log.clear();
    s.render();
    EXPECT_FALSE(s.layerVisible(10));
    EXPECT_EQ(log, (Strings{"low.render"}));
    s.showLayer(10);
    log.clear();
    s.render();
    EXPECT_EQ(log, (Strings{"top.render", "low.render"}));
}

TEST(SceneLayers, InvisibleEntitiesAreNotDrawn) {
    Log log;
    Scene s;
    auto a = recorder("a", log), b = recorder("b", log);
    b->visible = false;
    s.addList({a, b});
    s.updateLists();
    log.clear();
    s.render();
    EXPECT_EQ(log, (Strings{"a.render"}));
}

// layerSort returns a signed result, reduced here to -1, 0 or 1 by (r > 0) - (r < 0). A positive
// result puts a after b, which gives the descending order.
TEST(SceneLayers, LayerComparatorComparesWithoutOverflow) {
    Scene s;
    struct Case {
        Int a, b, sign;
    };
    // The INT_MIN/INT_MAX pairs are where a plain difference of two ints would overflow. A wrong
    // sign there would misplace the extremes.
    for (const Case& c :
         {Case{INT_MIN, INT_MAX, 1}, Case{INT_MAX, INT_MIN, -1}, Case{3, 3, 0}, Case{-1, 1, 1}, Case{5, 2, -1}}) {
        const Int r = s.layerSort(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    Log log;
    s.addList({recorder("min", log, INT_MIN), recorder("max", log, INT_MAX), recorder("zero", log, 0)});
    s.updateLists();
    EXPECT_EQ(s.get_layerList(), (std::vector<Int>{INT_MAX, 0, INT_MIN}));
}

TEST(SceneLayers, AnOverriddenComparatorChangesTheLayerOrder) {
    class Ascending : public Scene {
    public:
        // layerSort is virtual. Swapping the arguments reverses every comparison, so both the
        // layer list and the draw order become ascending.
        Int layerSort(Int a, Int b) const override { return Scene::layerSort(b, a); }
    };
    Log log;
    Ascending s;
    s.addList({recorder("five", log, 5), recorder("zero", log, 0), recorder("ten", log, 10)});
    s.updateLists();
    EXPECT_EQ(s.get_layerList(), (std::vector<Int>{0, 5, 10}));
    log.clear();
    s.render();
    EXPECT_EQ(log, (Strings{"zero.render", "five.render", "ten.render"}));
}

TEST(SceneLayers, LayerStructuresStayInStepUnderRandomLayerChanges) {
    // Entities move layer over and over, with reads of the layer list in between and without; the
    // list must always be exactly the layers in use, ordered, each once. The wide spread makes many
    // layers empty out, so their records are dropped along the way.
    struct Phase {
        int spread, rounds, readEvery;
    };
    for (const Phase& phase : {Phase{12, 300, 2}, Phase{1000, 300, 3}, Phase{100000, 50, 25}}) {
        // A fixed seed of 7 makes every run draw the same layer sequence, so a failing round can
        // be reproduced.
        std::mt19937 random(7);
        Log log;
        Scene s;
        std::vector<std::shared_ptr<Recorder>> entities;
        for (int i = 0; i < 60; ++i) {
            entities.push_back(
                recorder(std::string("e").append(std::to_string(i)), log, static_cast<Int>(random() % 8)));
            s.add(entities.back());
        }
        s.updateLists();
        for (int round = 0; round < phase.rounds; ++round) {
            for (int k = 0; k < 20; ++k) {
                auto& e = entities[random() % entities.size()];
                // New layers fall in -2 to spread-3. For example, spread 12 gives -2..9, so
                // negative layers and layers that empty out both get exercised.
                e->set_layer(static_cast<Int>(random() % phase.spread) - 2);
            }
            if (round % phase.readEvery) continue;  // let changes pile up between reads
            // The expected state is rebuilt from each entity's own layer. std::greater orders the
            // keys descending, matching the scene's order.
            std::map<Int, Int, std::greater<>> expected;
            for (const auto& e : entities) ++expected[e->get_layer()];
            std::vector<Int> layers;
            for (const auto& [layer, n] : expected) {
                layers.push_back(layer);
                // ASSERT stops at the first mismatch, so one broken round doesn't flood the output
                // with follow-on failures.
                ASSERT_EQ(s.layerCount(layer), n) << "layer " << layer << " in round " << round;
            }
            ASSERT_EQ(s.get_layerList(), layers) << "round " << round << ", spread " << phase.spread;
            ASSERT_EQ(s.get_layers(), static_cast<Int>(layers.size()));
            // Nearest is the first (highest) layer and farthest the last, under the default
            // descending order.
            ASSERT_EQ(s.get_layerNearest(), layers.front());
            ASSERT_EQ(s.get_layerFarthest(), layers.back());
        }
        // Every entity is drawn once, layer by layer.
        log.clear();
        s.render();
        // Each of the 60 recorders logs one render line, so 60 entries show none was skipped or
        // drawn twice.
        EXPECT_EQ(log.size(), entities.size());
    }
}

// --- types, names, classes ------------------------------------------------------------------------

TEST(SceneTypes, TypeListsHoldTheMostRecentlyTypedFirst) {
    Log log;
    Scene s;
    auto a1 = recorder("a1", log, 0, "a"), a2 = recorder("a2", log, 0, "a"), b = recorder("b", log, 0, "b");
    // The types are set before the scene sees them. They are registered at addition, in list
    // order, so a2 goes in after a1.
    s.addList({a1, a2, b});
    s.updateLists();
    // a2 ends at the head because each newly typed entity is put at the front of its type list.
    EXPECT_EQ(typeOrder(s, "a"), (Strings{"a2", "a1"}));
    EXPECT_EQ(s.get_uniqueTypes(), 2);

    b->set_type("a");  // to the head of its new list
    EXPECT_EQ(typeOrder(s, "a"), (Strings{"b", "a2", "a1"}));
    // Once "b" has no entities its list is dropped entirely: the count is 0, the lookup gives
    // null, and uniqueTypes counts only "a".
    EXPECT_EQ(s.typeCount("b"), 0);
    EXPECT_EQ(s.entitiesForType("b"), nullptr);
    EXPECT_EQ(s.get_uniqueTypes(), 1);

    // The empty type takes a2 out of every type list.
    a2->set_type("");
    EXPECT_EQ(typeOrder(s, "a"), (Strings{"b", "a1"}));
    a1->set_type("a");  // the same type: nothing moves
    EXPECT_EQ(typeOrder(s, "a"), (Strings{"b", "a1"}));
}

TEST(SceneTypes, TypeAndNameChangesOfAFreeEntityWaitForItsAddition) {
    Log log;
    Scene s;
    auto e = recorder("e", log);
    // On a free entity the type and name are only stored. No scene lookup finds them until the
    // entity is added.
    e->set_type("t");
    e->set_name("hero");
    EXPECT_EQ(s.getInstance("hero"), nullptr);
    s.add(e);
    s.updateLists();
    EXPECT_EQ(s.getInstance("hero"), e);
    EXPECT_EQ(typeOrder(s, "t"), (Strings{"e"}));
}

TEST(SceneTypes, TypeSetterCallsOnlyTheBookkeepingItNeeds) {
    class Counting : public Scene {
    public:
        Strings calls;
        // Counting records each call to the virtual type hooks, with the entity's type at the
        // moment of the call.
        void addType(Entity& e) override {
            calls.push_back("add:" + e.get_type());
            Scene::addType(e);
        }
        void removeType(Entity& e) override {
            calls.push_back("remove:" + e.get_type());
            Scene::removeType(e);
        }
    };
    Counting s;
    auto e = std::make_shared<Entity>();
    s.add(e);
    s.updateLists();
    e->set_type("solid");
    // Setting the same type again calls neither hook.
    e->set_type("solid");
    // The log shows "remove:solid" here, so removeType runs while the entity still reports its old
    // type, and addType runs after the change.
    e->set_type("wall");
    // Clearing the type calls only removeType, because an empty type joins no list.
    e->set_type("");
    EXPECT_EQ(s.calls, (Strings{"add:solid", "remove:solid", "add:wall", "remove:wall"}));
}

TEST(SceneNames, TheLastRegistrationWinsAndAnyRemovalDropsTheName) {
    Log log;
    Scene s;
    auto a = recorder("a", log), b = recorder("b", log);
    a->set_name("x");
    s.add(a);
    s.updateLists();
    b->set_name("x");
    s.add(b);
    s.updateLists();
    // b registered "x" after a, so the name now maps to b.
    EXPECT_EQ(tagOf(s.getInstance("x")), "b");

    a->set_name("y");  // unregisters "x" whichever entity it maps to
    EXPECT_EQ(s.getInstance("x"), nullptr);
    EXPECT_EQ(tagOf(s.getInstance("y")), "a");
    // Removing a frees its name "y" as it leaves.
    s.remove(a);
    s.updateLists();
    EXPECT_EQ(s.getInstance("y"), nullptr);
}

TEST(SceneClasses, CountsAndClassQueriesUseTheDottedClassName) {
    Log log;
    Scene s;
    auto r1 = recorder("r1", log), r2 = recorder("r2", log);
    auto sub = std::make_shared<SubRecorder>("sub", log);
    auto plain = std::make_shared<Entity>();
    s.addList({plain, r1, sub, r2});
    s.updateLists();
    // After r1 leaves, one entity of each exact class remains. The counts don't fold subclasses
    // in, so SubRecorder is not counted under Recorder.
    s.remove(r1);
    s.updateLists();
    EXPECT_EQ(s.classCount("test.scene.Recorder"), 1);
    EXPECT_EQ(s.classCount("test.scene.SubRecorder"), 1);
    EXPECT_EQ(s.classCount("com.quorvel.Entity"), 1);
    EXPECT_EQ(s.classCount("nothing"), 0);

    // Class queries count subclasses as instances.
    EXPECT_EQ(tagOf(s.classFirst<Recorder>()), "sub");
    std::vector<std::shared_ptr<Recorder>> recorders;
    // getClass fills the vector with every Recorder instance in update order, skipping plain.
    s.getClass(recorders);
    ASSERT_EQ(recorders.size(), 2u);
    EXPECT_EQ(recorders[0]->tag, "sub");
    EXPECT_EQ(recorders[1]->tag, "r2");
    EXPECT_EQ(s.classFirst<SubRecorder>(), sub);
}

// --- recycling ------------------------------------------------------------------------------------

class SelfRecycling : public Recorder {
    QUORVEL_CLASS("test.scene.SelfRecycling")
public:
    using Recorder::Recorder;
    // Asking the scene to recycle itself from inside the added hook exercises a request made while
    // the scene is applying its queues.
    void added() override {
        Recorder::added();
        get_scene()->recycle(self());
    }
};

TEST(SceneRecycle, CreateHandsOutTheMostRecentlyRecycledFirstAsItWasLeft) {
    Log log;
    Scene s;
    // create<T>(true, ...) builds the entity with the given arguments and queues its addition.
    auto a = s.create<Recorder>(true, std::string("a"), log);
    auto b = s.create<Recorder>(true, std::string("b"), log);
    s.updateLists();
    // The position and type set here should come back unchanged when create hands a out again.
    a->x = 11;
    a->set_type("kept");
    s.recycle(a);
    s.updateLists();
    s.recycle(b);
    s.updateLists();
    // Each recycled entity leaves the scene, and its removed hook runs.
    EXPECT_EQ(s.get_count(), 0);
    EXPECT_EQ(log, (Strings{"a.added", "b.added", "a.removed", "b.removed"}));

    // The chain hands out the most recently recycled first. b was recycled last, then comes a, and
    // the third call constructs a new entity because the chain is empty.
    auto first = s.create<Recorder>(true, std::string("new"), log);
    auto second = s.create<Recorder>(true, std::string("new"), log);
    auto third = s.create<Recorder>(true, std::string("new"), log);
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, a);
    // Reused entities keep their old tags: constructor arguments reach only the new one.
    EXPECT_EQ(third->tag, "new");
    EXPECT_EQ(second->x, 11);
    EXPECT_EQ(second->get_type(), "kept");
    s.updateLists();
    // All three creates queued additions, so they join in the order they were created.
    EXPECT_EQ(updateOrder(s), (Strings{"b", "a", "new"}));
}

TEST(SceneRecycle, CreateWithoutAddingQueuesNothing) {
    Log log;
    Scene s;
    // With false the entity is only made, so updateLists has nothing to apply for it.
    auto e = s.create<Recorder>(false, std::string("e"), log);
    s.updateLists();
    EXPECT_EQ(s.get_count(), 0);
    EXPECT_EQ(e->get_scene(), nullptr);
}

TEST(SceneRecycle, ChainsAreKeyedByTheExactClass) {
    Log log;
    Scene s;
    auto sub = s.create<SubRecorder>(true, std::string("sub"), log);
    s.updateLists();
    s.recycle(sub);
    s.updateLists();
    // Recycled SubRecorders are not handed out for a Recorder request, since chains are keyed by
    // the exact class.
    auto base = s.create<Recorder>(false, std::string("base"), log);
    EXPECT_NE(std::static_pointer_cast<Entity>(base), std::static_pointer_cast<Entity>(sub));
    EXPECT_EQ(s.create<SubRecorder>(false, std::string("x"), log), sub);
}

TEST(SceneRecycle, RecyclingAChainedEntityAgainDoesNotLinkItTwice) {
    Log log;
    Scene s, other;
    auto a = s.create<Recorder>(true, std::string("a"), log);
    s.updateLists();
    s.recycle(a);
    s.updateLists();
    // a is the tail of the chain: its next link is empty, yet it is chained.
    s.recycle(a);
    s.updateLists();
    // a is already chained in s, so other's recycle request leaves it where it is.
    other.recycle(a);
    other.updateLists();
    // a is handed out once. The next create finds the chain empty, which shows the second recycle
    // didn't link a twice.
    EXPECT_EQ(s.create<Recorder>(false, std::string("n1"), log), a);
    EXPECT_EQ(s.create<Recorder>(false, std::string("n2"), log)->tag, "n2");
    // other never took a, so it constructs a new entity.
    EXPECT_EQ(other.create<Recorder>(false, std::string("n3"), log)->tag, "n3");
}

TEST(SceneRecycle, ARecycleAskedForByAnAddedHookIsNotLost) {
    Log log;
    Scene s;
    auto e = std::make_shared<SelfRecycling>("e", log);
    s.add(e);
    s.updateLists();
    EXPECT_EQ(e->get_scene(), &s);  // its removal waits for the next call
    s.updateLists(false);
    EXPECT_EQ(e->get_scene(), nullptr);
    EXPECT_EQ(log, (Strings{"e.added", "e.removed"}));
    // The recycle asked for in the hook still put e on its chain, so create returns it.
    EXPECT_EQ(s.create<SelfRecycling>(false, std::string("fresh"), log), e);
}

TEST(SceneRecycle, RecyclingAMemberThatIsNotLeavingIsIgnored) {
    Log log;
    Scene s;
    auto e = s.create<Recorder>(true, std::string("e"), log);
    s.updateLists();
    s.recycle(e);
    s.add(e);  // leaves and rejoins in the next call: it is a member again when recycling runs
    s.updateLists();
    EXPECT_EQ(e->get_scene(), &s);
    s.updateLists();
    EXPECT_EQ(e->get_scene(), &s);
    // The recycle did nothing, since e was a member again when it ran, so create constructs a new
    // entity.
    EXPECT_NE(s.create<Recorder>(false, std::string("n"), log), e);
}

TEST(SceneRecycle, AddingAChainedEntityDirectlyTakesItOutOfItsChain) {
    Log log;
    Scene s;
    auto a = s.create<Recorder>(true, std::string("a"), log);
    auto b = s.create<Recorder>(true, std::string("b"), log);
    auto c = s.create<Recorder>(true, std::string("c"), log);
    s.updateLists();
    s.recycle(a), s.recycle(b), s.recycle(c);
    s.updateLists();  // chain: c, b, a
    // Adding b directly takes it out of the middle of the chain, leaving c then a.
    s.add(b);
    s.updateLists();
    EXPECT_EQ(s.create<Recorder>(false, std::string("n"), log), c);
    EXPECT_EQ(s.create<Recorder>(false, std::string("n"), log), a);
    EXPECT_EQ(s.create<Recorder>(false, std::string("n"), log)->tag, "n");
}

TEST(SceneRecycle, ClearingChainsMakesCreateConstructAgain) {
    Log log;
    Scene s;
    auto r = s.create<Recorder>(true, std::string("r"), log);
    auto sub = s.create<SubRecorder>(true, std::string("sub"), log);
    s.updateLists();
    s.recycle(r), s.recycle(sub);
    s.updateLists();
    // Only the Recorder chain is emptied. The SubRecorder chain still hands out sub.
    s.clearRecycled<Recorder>();
    EXPECT_NE(s.create<Recorder>(false, std::string("n"), log), r);
    EXPECT_EQ(s.create<SubRecorder>(false, std::string("n"), log), sub);
    s.recycle(sub);  // free and unchained: goes back on
    s.updateLists();
    // clearRecycledAll empties every chain, so the next SubRecorder create constructs.
    s.clearRecycledAll();
    EXPECT_NE(s.create<SubRecorder>(false, std::string("n"), log), sub);
    // Unchained entities may be recycled again.
    s.recycle(r);
    s.updateLists();
    EXPECT_EQ(s.create<Recorder>(false, std::string("n"), log), r);
}

TEST(SceneRecycle, ALongChainAndLongListsGoWithoutDeepRecursion) {
    auto s = std::make_unique<Scene>();
    std::vector<std::weak_ptr<Entity>> watch;
    std::vector<std::shared_ptr<Entity>> entities;
    // The entity count and the small stack come from the harness. Any walk whose recursion grows
    // with the number of entities would overrun that stack.
    const int count = harness::kSmallStackElements;
    for (int i = 0; i < count; ++i) {
        entities.push_back(std::make_shared<Entity>());
        entities.back()->set_type("t");
        s->add(entities.back());
        if (i % 1000 == 0) watch.push_back(entities.back());
    }
    s->updateLists();
    // Every odd-indexed entity is recycled, so one chain holds half of them and half stay members.
    for (std::size_t i = 1; i < entities.size(); i += 2) s->recycle(entities[i]);
    ASSERT_TRUE(harness::runOnSmallStack(harness::kSmallStack, [&] { s->updateLists(); }));
    EXPECT_EQ(s->get_count(), count / 2);
    // The test drops its own references, so destroying the scene must be what frees the entities.
    // Every thousandth one is watched for that.
    entities.clear();
    ASSERT_TRUE(harness::runOnSmallStack(harness::kSmallStack, [&] { s.reset(); }));
    for (const auto& w : watch) EXPECT_TRUE(w.expired());
}

TEST(SceneRecycle, MembersOutlivingTheirSceneNoLongerReferToIt) {
    auto e = std::make_shared<Entity>();
    {
        Scene s;
        s.add(e);
        s.updateLists();
        e->set_type("t");
    }
    EXPECT_EQ(e->get_scene(), nullptr);
    // With no scene these calls have nothing to reach. collide finds no "u" entity and returns
    // null.
    e->set_layer(4);  // no scene to reach
    e->set_type("u");
    EXPECT_EQ(e->collide("u", 0, 0), nullptr);
}

// --- the frame ----------------------------------------------------------------------------------------

class CountingGraphic : public Graphic {
public:
    int updates = 0;
    // Counts how often the scene updates this graphic.
    void update() override { ++updates; }
};

TEST(SceneFrame, UpdateRunsActiveEntitiesAndActiveGraphicsOfAnyEntity) {
    Log log;
    Scene s;
    auto on = recorder("on", log), off = recorder("off", log);
    off->active = false;
    auto g1 = std::make_shared<CountingGraphic>(), g2 = std::make_shared<CountingGraphic>();
    // Both graphics are active. g1 sits on an inactive entity and is still updated each frame.
    g1->active = g2->active = true;
    off->set_graphic(g1);
    on->set_graphic(g2);
    auto idle = std::make_shared<CountingGraphic>();
    // idle is never made active, so update must skip it even though its entity is a member.
    auto shown = s.addGraphic(idle, 3);
    s.addList({on, off});
    s.updateLists();
    log.clear();
    s.update();
    s.update();
    EXPECT_EQ(log, (Strings{"on.update", "on.update"}));
    EXPECT_EQ(g1->updates, 2);
    EXPECT_EQ(g2->updates, 2);
    EXPECT_EQ(idle->updates, 0);  // a graphic is inactive until it says otherwise
}

TEST(SceneFrame, AddGraphicMakesAnInactiveEntityOnTheLayer) {
    Scene s;
    auto g = std::make_shared<CountingGraphic>();
    g->active = true;
    // The arguments are the graphic, the layer, then x and y, as the checks below confirm.
    auto e = s.addGraphic(g, 3, 7, 8);
    s.updateLists();
    EXPECT_FALSE(e->active);
    EXPECT_TRUE(e->visible);
    EXPECT_EQ(e->get_layer(), 3);
    EXPECT_EQ(e->x, 7);
    EXPECT_EQ(e->y, 8);
    EXPECT_EQ(e->get_graphic(), g);
    s.update();
    // The entity is inactive but its active graphic is updated once.
    EXPECT_EQ(g->updates, 1);
}

TEST(SceneFrame, AddMaskMakesAnInvisibleInactiveCollidableEntity) {
    Scene s;
    auto mask = std::make_shared<Mask>();
    // The arguments are the mask, the type, then x and y. The layer stays at 0.
    auto e = s.addMask(mask, "solid", 4, 5);
    s.updateLists();
    EXPECT_FALSE(e->visible);
    EXPECT_FALSE(e->active);
    EXPECT_TRUE(e->collidable);
    EXPECT_EQ(e->get_type(), "solid");
    EXPECT_EQ(e->x, 4);
    EXPECT_EQ(e->y, 5);
    EXPECT_EQ(e->get_layer(), 0);
    EXPECT_EQ(e->get_mask(), mask);
    // The mask's parent points back at the entity created for it.
    EXPECT_EQ(mask->get_parent(), e.get());
    // The new entity is counted under its type once added.
    EXPECT_EQ(s.typeCount("solid"), 1);
}

TEST(SceneFrame, EngineAppliesTheQueuesAroundTheSceneUpdate) {
    harness::Harness h;
    auto engine = h.engine();
    Log log;
    auto s = std::make_shared<Scene>();
    s->add(recorder("a", log));
    engine->set_scene(s);
    h.frame();
    h.frame();
    // Each frame applies the queues, then updates, then renders. So "a.added" comes before the
    // first update, and no further hooks follow.
    EXPECT_EQ(log, (Strings{"a.added", "a.update", "a.render", "a.update", "a.render"}));
}

TEST(SceneFrame, MouseIsInSceneCoordinates) {
    harness::Harness h;
    auto engine = h.engine();
    auto s = std::make_shared<Scene>();
    engine->set_scene(s);
    h.frame();
    h.post(platform::MouseMoved{100, 40});
    h.deliver();
    // The mouse reading is the screen position plus the camera offset with the fraction dropped:
    // 100 - 0.5 = 99.5 gives 99, and 40 + 20.25 = 60.25 gives 60.
    s->camera->setTo(-0.5, 20.25);
    EXPECT_EQ(s->get_mouseX(), 99);
    EXPECT_EQ(s->get_mouseY(), 60);
    // getField by name returns the same value as the getter.
    EXPECT_EQ(s->getField("mouseX", Access::Property), 99);
}

TEST(SceneFrame, ReadOnlyCountsAreReachableByNameThroughTheirGetters) {
    Log log;
    Scene s;
    // Two layers (2 and -1) and one typed entity give the counts below.
    s.addList({recorder("a", log, 2, "t"), recorder("b", log, -1)});
    s.updateLists();
    EXPECT_EQ(s.getField("count", Access::Property), 2);
    EXPECT_EQ(s.getField("layers", Access::Property), 2);
    EXPECT_EQ(s.getField("layerNearest", Access::Property), 2);
    EXPECT_EQ(s.getField("layerFarthest", Access::Property), -1);
    EXPECT_EQ(s.getField("uniqueTypes", Access::Property), 1);
    // count is read-only, so setting it by name is refused with false.
    EXPECT_FALSE(s.setField("count", 5, Access::Property));
    // Under Access::Plain the visible field is set directly.
    EXPECT_TRUE(s.setField("visible", 0, Access::Plain));
    EXPECT_FALSE(s.visible);
}

// --- changes made while the lists are walked ------------------------------------------------------

TEST(SceneWalks, EntitiesMayReorderAndRelayerThemselvesWhileDrawn) {
    // Every entity moves itself to the back, or to another layer, as it is drawn; the walk must end
    // and never touch freed memory.
    class Restless : public Entity {
    public:
        int draws = 0;
        // Odd draws send the entity to the back of its layer, and even draws move it up one layer,
        // both while render is walking the lists.
        void render() override {
            ++draws;
            if (draws % 2)
                get_scene()->sendToBack(*this);
            else
                set_layer(get_layer() + 1);
        }
    };
    Scene s;
    std::vector<std::shared_ptr<Restless>> all;
    for (int i = 0; i < 20; ++i) {
        all.push_back(std::make_shared<Restless>());
        all.back()->set_layer(i % 3);
        s.add(all.back());
    }
    s.updateLists();
    for (int frame = 0; frame < 10; ++frame) s.render();
    int draws = 0;
    for (const auto& e : all) draws += e->draws;
    EXPECT_GT(draws, 0);
    // The upper bound allows at most four draws per entity per render. A walk that kept revisiting
    // moved entities would exceed it.
    EXPECT_LE(draws, 20 * 10 * 4);
}

TEST(SceneWalks, AnEntityUpdateMayChangeTypesAndLayersOfOthers) {
    class Meddler : public Entity {
    public:
        std::vector<std::shared_ptr<Entity>> others;
        // Each update flips the type between "a" and "b" and raises the layer by one for every
        // other entity, while the update walk is still running.
        void update() override {
            for (auto& o : others) {
                o->set_type(o->get_type() == "a" ? "b" : "a");
                o->set_layer(o->get_layer() + 1);
            }
        }
    };
    Scene s;
    auto meddler = std::make_shared<Meddler>();
    s.add(meddler);
    for (int i = 0; i < 5; ++i) {
        auto e = std::make_shared<Entity>();
        e->set_type("a");
        meddler->others.push_back(e);
        s.add(e);
    }
    s.updateLists();
    // After three updates each entity has flipped a→b→a→b and moved from layer 0 to 3. The meddler
    // stays on 0, giving the layers {3, 0}.
    for (int i = 0; i < 3; ++i) s.update();
    EXPECT_EQ(s.typeCount("b"), 5);
    EXPECT_EQ(s.get_layerList(), (std::vector<Int>{3, 0}));
}

}  // namespace
