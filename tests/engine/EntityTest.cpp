// An entity's own state: defaults, position and the camera, geometry helpers, the setters that keep
// its scene in step, mask and graphic attachment, drawing, and access by name.
#include <gtest/gtest.h>

#include "engine/Graphic.hpp"
#include "engine/Mask.hpp"
#include "engine/QVL.hpp"
#include "engine/graphics/Graphiclist.hpp"
#include "platform/core/Rectangle.hpp"
#include "tests/engine/SceneTestSupport.hpp"

using namespace com::quorvel;
using namespace scenetest;

namespace {

// Restores QVL's camera and scratch state, which these tests move.
class EntityState : public ::testing::Test {
protected:
    // Both hooks reset, so a test that moves QVL::camera, sets QVL::buffer or changes QVL::width
    // leaves nothing behind, and each test starts from the defaults even when an earlier suite
    // moved them.
    void SetUp() override { QVL::resetStatics(); }
    void TearDown() override { QVL::resetStatics(); }
};

TEST_F(EntityState, DefaultsOfAPlainEntity) {
    Entity e;
    EXPECT_EQ(e.get_x(), 0);
    EXPECT_EQ(e.get_y(), 0);
    EXPECT_TRUE(e.active);
    EXPECT_TRUE(e.visible);
    EXPECT_TRUE(e.collidable);
    EXPECT_FALSE(e.followCamera);
    EXPECT_EQ(e.width, 0);
    EXPECT_EQ(e.height, 0);
    EXPECT_EQ(e.originX, 0);
    EXPECT_EQ(e.originY, 0);
    EXPECT_EQ(e.get_layer(), 0);
    EXPECT_EQ(e.get_type(), "");
    EXPECT_EQ(e.get_name(), "");
    EXPECT_EQ(e.get_graphic(), nullptr);
    EXPECT_EQ(e.get_mask(), nullptr);
    EXPECT_EQ(e.get_scene(), nullptr);
    // The built-in HITBOX mask is parented to the entity from construction, so a fresh entity can
    // collide without any mask being set.
    EXPECT_EQ(e.HITBOX->get_parent(), &e);
    EXPECT_EQ(e.toString(), "com.quorvel.Entity");
    // These hold the addresses of QVL's shared scratch points, so every entity writes into the
    // same two points rather than owning its own.
    EXPECT_EQ(e._point, &QVL::point);
    EXPECT_EQ(e._camera, &QVL::point2);
    Log log;
    // toString answers the name of the object's own class: a subclass that declares its name
    // reports that name instead of the entity's.
    EXPECT_EQ(SubRecorder("s", log).toString(), "test.scene.SubRecorder");
}

TEST_F(EntityState, ConstructorTakesItsGraphicAndMask) {
    auto g = std::make_shared<Graphic>();
    auto m = std::make_shared<Mask>();
    Entity e(3, 4, g, m);
    EXPECT_EQ(e.x, 3);
    EXPECT_EQ(e.y, 4);
    EXPECT_EQ(e.get_graphic(), g);
    EXPECT_EQ(e.get_mask(), m);
    // Passing a mask to the constructor attaches it, so its parent is the new entity.
    EXPECT_EQ(m->get_parent(), &e);
}

TEST_F(EntityState, FollowingTheCameraReadsTheWorldPosition) {
    QVL::camera->setTo(100, 50);
    Entity e(10, 20);
    e.originX = 4;
    e.followCamera = true;
    // While following the camera, reads add the camera: x 10 + 100 = 110 and y 20 + 50 = 70;
    // get_left then subtracts originX, 110 - 4 = 106.
    EXPECT_EQ(e.get_x(), 110);
    EXPECT_EQ(e.get_y(), 70);
    EXPECT_EQ(e.get_left(), 106);
    // The setter stores the value as given, without taking the camera off, so set_x then get_x do
    // not give back the same number while following.
    e.set_x(10);
    EXPECT_EQ(e.x, 10);
    e.followCamera = false;
    EXPECT_EQ(e.get_x(), 10);
}

TEST_F(EntityState, GeometryOfTheBox) {
    struct Case {
        Int width, height, originX, originY;
        Float halfWidth, centerX, left, right, top, bottom;
        // The origin centerOrigin leaves, which is half the width cut toward zero: 2.5 gives 2 and
        // -2.5 gives -2, not -3.
        Int centeredOriginX;
    };
    // The entity stands at (100, 200).
    for (const Case& c :
         {Case{5, 8, 0, 0, 2.5, 102.5, 100, 105, 200, 208, 2}, Case{-5, 8, 1, 2, -2.5, 96.5, 99, 94, 198, 206, -2},
          Case{10, 4, 5, 2, 5, 100, 95, 105, 198, 202, 5}}) {
        Entity e(100, 200);
        // Second case traced: left = 100 - 1 = 99, right = left + width = 94, centerX = left +
        // halfWidth = 96.5, top = 200 - 2 = 198, bottom = 206; a negative width puts right left of
        // left.
        e.setHitbox(c.width, c.height, c.originX, c.originY);
        EXPECT_EQ(e.get_halfWidth(), c.halfWidth);
        EXPECT_EQ(e.get_halfHeight(), c.height * 0.5);
        EXPECT_EQ(e.get_centerX(), c.centerX);
        EXPECT_EQ(e.get_left(), c.left);
        EXPECT_EQ(e.get_right(), c.right);
        EXPECT_EQ(e.get_top(), c.top);
        EXPECT_EQ(e.get_bottom(), c.bottom);
        // This overwrites the origin, so it runs after the edge checks, which use the origin the
        // case set.
        e.centerOrigin();
        EXPECT_EQ(e.originX, c.centeredOriginX) << "width " << c.width;
    }
}

struct Sized {
    // Fractional sizes are cut to Int on the entity: width 10.9 becomes 10.
    Float width, height, originX, originY;  // a plain record: its origins are taken as they are
};

// Only its accessors count: the origin is the negated offset, x -15.7 giving originX 15 and y 3
// giving originY -3, while the public origin fields are not read.
class Picture {  // a class instance with accessors, as images are: minus its offset becomes the origin
public:
    Int get_width() const { return _width; }
    Int get_height() const { return 12; }
    Float get_x() const { return -15.7; }
    Float get_y() const { return 3; }
    Float originX = 99, originY = 99;  // ignored: not a plain record

private:
    Int _width = 30;
};

TEST_F(EntityState, HitboxFromAnotherObject) {
    Entity e;
    // A rectangle at (-8, -4) gives the origin (8, 4), the negated corner, so the box stays where
    // the rectangle was.
    e.setHitboxTo(platform::Rectangle(-8, -4, 16, 8));
    EXPECT_EQ((std::vector<Int>{e.width, e.height, e.originX, e.originY}), (std::vector<Int>{16, 8, 8, 4}));
    e.setHitboxTo(Sized{10.9, 6, 5, 3});
    EXPECT_EQ((std::vector<Int>{e.width, e.height, e.originX, e.originY}), (std::vector<Int>{10, 6, 5, 3}));
    e.setHitboxTo(Picture{});
    EXPECT_EQ((std::vector<Int>{e.width, e.height, e.originX, e.originY}), (std::vector<Int>{30, 12, 15, -3}));
}

TEST_F(EntityState, CenterGraphicInRectWritesTheGraphicsFields) {
    class Guarded : public Graphic {
    public:
        // Any call through the setter throws, so the test fails if centerGraphicInRect goes
        // through set_x rather than writing the field.
        Float set_x(Float) override { throw std::logic_error("setter used"); }
    };
    Entity e;
    // With no graphic the call returns without touching anything.
    e.centerGraphicInRect();  // no graphic: nothing
    auto g = std::make_shared<Guarded>();
    e.set_graphic(g);
    // With a 9 by 4 box at origin zero the graphic lands on the box's halves: x 4.5, y 2.
    e.setHitbox(9, 4);
    e.centerGraphicInRect();
    EXPECT_EQ(g->x, 4.5);
    EXPECT_EQ(g->y, 2);
}

class UpdateCountingMask : public Mask {
public:
    int updates = 0;
    // Counts update calls, which is how attaching a mask can be observed.
    void update() override { ++updates; }
};

TEST_F(EntityState, MaskAttachmentAndDetachment) {
    auto first = std::make_shared<UpdateCountingMask>(), second = std::make_shared<UpdateCountingMask>();
    auto e = std::make_shared<Entity>();
    e->set_mask(first);
    EXPECT_EQ(first->updates, 1);
    // Setting the mask the entity already holds is a no-op, so the count stays 1.
    e->set_mask(first);  // the mask already held: nothing, not even an update
    EXPECT_EQ(first->updates, 1);
    // Replacing a mask detaches the old one, whose parent then reads nullptr.
    e->set_mask(second);
    EXPECT_EQ(first->get_parent(), nullptr);
    EXPECT_EQ(second->get_parent(), e.get());
    e->set_mask(nullptr);
    EXPECT_EQ(second->get_parent(), nullptr);
    EXPECT_EQ(e->get_mask(), nullptr);
}

TEST_F(EntityState, AMaskOutlivingItsEntityIsLeftWithoutAParent) {
    auto mask = std::make_shared<Mask>();
    auto other = std::make_shared<Entity>(50, 50);
    other->setHitbox(10, 10);
    {
        auto e = std::make_shared<Entity>(50, 50, nullptr, mask);
        e->setHitbox(10, 10);
        // While e lives, the mask uses e's 10 by 10 box at (50, 50), which overlaps the other
        // entity's box at the same place.
        EXPECT_TRUE(mask->collide(*other->HITBOX));
    }
    // Destroying the entity leaves the mask parentless rather than holding a pointer to the freed
    // entity.
    EXPECT_EQ(mask->get_parent(), nullptr);
    EXPECT_FALSE(mask->collide(*other->HITBOX));  // the sentinel's empty box at (0, 0)
}

// The first added graphic becomes the graphic as it is, with no list around it.
TEST_F(EntityState, AddGraphicSetsTheFirstGraphic) {
    Entity e;
    auto g = std::make_shared<Graphic>();
    EXPECT_EQ(e.addGraphic(g), g);
    EXPECT_EQ(e.get_graphic(), g);
}

TEST_F(EntityState, FurtherGraphicsAreGatheredIntoOneListInCallOrder) {
    Entity e;
    auto a = std::make_shared<Graphic>(), b = std::make_shared<Graphic>(), c = std::make_shared<Graphic>();
    e.addGraphic(a);
    // The second call replaces the single graphic with a Graphiclist holding both, and returns the
    // graphic just added, not the list.
    EXPECT_EQ(e.addGraphic(b), b);
    auto list = std::dynamic_pointer_cast<com::quorvel::graphics::Graphiclist>(e.get_graphic());
    ASSERT_NE(list, nullptr);
    e.addGraphic(c);
    // A third call appends to the same list rather than wrapping it again, keeping call order a,
    // b, c.
    EXPECT_EQ(e.get_graphic(), list);
    EXPECT_EQ(list->get_children(), (com::quorvel::graphics::Graphiclist::Graphics{a, b, c}));
}

// --- setters in a scene -------------------------------------------------------------------------------

TEST_F(EntityState, NameSetInNoSceneIsRegisteredWhenAdded) {
    Scene s;
    auto e = std::make_shared<Entity>();
    // Naming an entity that has no scene registers nothing, as the lookup below shows.
    e->set_name("hero");
    EXPECT_EQ(s.getInstance("hero"), nullptr);
    s.add(e);
    s.updateLists();
    // Only after add and updateLists does the scene find the entity under the name it was given
    // earlier.
    EXPECT_EQ(s.getInstance("hero"), e);
    // Renaming inside a scene moves the registration: the old name is freed and the new one found.
    e->set_name("villain");
    EXPECT_EQ(s.getInstance("hero"), nullptr);
    EXPECT_EQ(s.getInstance("villain"), e);
    // The empty name removes the entity from the name lookup.
    e->set_name("");
    EXPECT_EQ(s.getInstance("villain"), nullptr);
}

TEST_F(EntityState, SettersAnswerTheHeldValue) {
    Entity e;
    // Each setter returns what it now holds, so calls can be chained or compared directly.
    EXPECT_EQ(e.set_layer(-3), -3);
    EXPECT_EQ(e.set_type("solid"), "solid");
    EXPECT_EQ(e.set_name("n"), "n");
    auto m = std::make_shared<Mask>();
    EXPECT_EQ(e.set_mask(m), m);
}

// --- drawing ------------------------------------------------------------------------------------------

class SpyGraphic : public Graphic {
public:
    // Records which draw path ran and its arguments; the -1 defaults and empty path show that
    // neither path was called.
    std::string path;
    Int layer = -1;
    platform::Point point{-1, -1}, camera{-1, -1};
    std::shared_ptr<platform::BitmapData> target;
    void render(const std::shared_ptr<platform::BitmapData>& t, const platform::Point& p,
                const platform::Point& c) override {
        path = "render";
        target = t;
        point = p;
        camera = c;
    }
    void renderAtlas(Int l, const platform::Point& p, const platform::Point& c) override {
        path = "renderAtlas";
        layer = l;
        point = p;
        camera = c;
    }
};

TEST_F(EntityState, RenderTakesThePathThatTheGraphicAsksFor) {
    // A 4 by 4 back buffer is installed so the software path's target can be compared with it.
    QVL::buffer = std::make_shared<platform::BitmapData>(4, 4);
    auto own = std::make_shared<platform::BitmapData>(2, 2);
    struct Case {
        const char* name;
        bool blit, relative, visible, ownTarget, inScene;
        std::string path;
        platform::Point point, camera;
        bool toOwnTarget;
    };
    // blit picks render over renderAtlas, relative false draws at (0, 0), no scene means the
    // shared camera, and an invisible graphic draws nothing.
    const std::vector<Case> cases{
        {"tile path with the layer", false, true, true, false, true, "renderAtlas", {7, 9}, {30, 40}, false},
        {"software path into the back buffer", true, true, true, false, true, "render", {7, 9}, {30, 40}, false},
        {"software path into the entity's target", true, true, true, true, true, "render", {7, 9}, {30, 40}, true},
        {"not relative: drawn at (0, 0)", true, false, true, false, true, "render", {0, 0}, {30, 40}, false},
        {"in no scene: the shared camera", false, true, true, false, false, "renderAtlas", {7, 9}, {-5, -6}, false},
        {"invisible graphic: nothing", true, true, false, false, true, "", {-1, -1}, {-1, -1}, false},
    };
    // The shared camera is set apart from the scene's (30, 40), so each case shows which camera
    // render used.
    QVL::camera->setTo(-5, -6);
    for (const Case& c : cases) {
        Scene s;
        s.camera->setTo(30, 40);
        auto g = std::make_shared<SpyGraphic>();
        g->blit = c.blit;
        g->relative = c.relative;
        g->set_visible(c.visible);
        auto e = std::make_shared<Entity>(7, 9, g);
        e->set_layer(6);
        // An entity's own renderTarget replaces QVL::buffer as the software path's target.
        if (c.ownTarget) e->renderTarget = own;
        if (c.inScene) {
            s.add(e);
            s.updateLists();
        }
        e->render();
        EXPECT_EQ(g->path, c.path) << c.name;
        EXPECT_EQ(g->point, c.point) << c.name;
        EXPECT_EQ(g->camera, c.camera) << c.name;
        // Only the tile path is given the layer, so it is checked only there.
        if (c.path == "renderAtlas") {
            EXPECT_EQ(g->layer, 6) << c.name;
        }
        if (c.path == "render") {
            EXPECT_EQ(g->target, c.toOwnTarget ? own : QVL::buffer) << c.name;
        }
    }
}

TEST_F(EntityState, OnCameraCountsTouchingEdges) {
    // The view is 100 by 50 and, with the camera at (10, 0), spans x 10 to 110 and y 0 to 50; the
    // entity's y, 20 to 25, is inside it.
    QVL::width = 100;
    QVL::height = 50;
    Scene s;
    s.camera->setTo(10, 0);
    auto e = std::make_shared<Entity>(110, 20);
    e->setHitbox(5, 5);
    // An entity in no scene is never on camera.
    EXPECT_FALSE(e->get_onCamera());  // in no scene
    s.add(e);
    s.updateLists();
    // At x 110 its left edge equals the view's right edge, 110, and touching counts.
    EXPECT_TRUE(e->get_onCamera());  // its left edge on the view's right edge
    e->x = 111;
    // At x 111 the gap of one puts it off camera.
    EXPECT_FALSE(e->get_onCamera());
    e->x = 5;  // its right edge on the view's left edge
    // At x 5 its right edge is 5 + 5 = 10, the view's left edge, which again counts.
    EXPECT_TRUE(e->get_onCamera());
}

// --- access by name -----------------------------------------------------------------------------------

TEST_F(EntityState, PropertiesRunTheirAccessorsAndPlainAccessReachesStorage) {
    // The camera offset makes property reads of x differ from plain reads: 110 against 10.
    QVL::camera->setTo(100, 0);
    Scene s;
    auto e = std::make_shared<Entity>(10, 5);
    e->followCamera = true;
    e->setHitbox(4, 6, 1, 1);
    s.add(e);
    // A second entity stays on layer 0, so the layer list below has two entries.
    s.add(std::make_shared<Entity>());
    s.updateLists();

    EXPECT_EQ(e->getField("x", Access::Property), 110);
    EXPECT_EQ(e->getField("x", Access::Plain), 10);
    // Writing y by property goes through the setter, which stores 42 as given.
    EXPECT_TRUE(e->setField("y", 42, Access::Property));
    EXPECT_EQ(e->y, 42);
    // centerX = x 110 - originX 1 + halfWidth 2 = 111.
    EXPECT_EQ(e->getField("centerX", Access::Property), 111);
    // bottom = y 42 + camera 0 - originY 1 + height 6 = 47.
    EXPECT_EQ(e->getField("bottom", Access::Property), 47);
    // left has a getter only, so writing it by name is refused.
    EXPECT_FALSE(e->setField("left", 3, Access::Property));       // read-only
    EXPECT_EQ(e->getField("left", Access::Plain), std::nullopt);  // no storage of its own

    // A tween of the layer by name moves the entity between render lists at once.
    EXPECT_TRUE(e->setField("layer", 3.7, Access::Property));
    // The tweened 3.7 is cut to layer 3, and the setter moves the entity into that layer's render
    // list at once.
    EXPECT_EQ(e->get_layer(), 3);
    EXPECT_EQ(s.layerCount(3), 1);
    EXPECT_EQ(s.get_layerList(), (std::vector<Int>{3, 0}));
    EXPECT_EQ(e->getField("_layer", Access::Plain), 3);
    // Plain access can read the layer's storage but may not write it, since a bare write would
    // skip the list move.
    EXPECT_FALSE(e->setField("_layer", 8, Access::Plain));  // would leave the lists out of step

    EXPECT_TRUE(e->setField("visible", 0, Access::Plain));
    EXPECT_FALSE(e->visible);
    EXPECT_TRUE(e->setField("active", 0, Access::Property));
    EXPECT_FALSE(e->active);
    // Plain writes to Int fields cut the value: 9.9 becomes 9.
    EXPECT_TRUE(e->setField("width", 9.9, Access::Plain));
    EXPECT_EQ(e->width, 9);
    EXPECT_EQ(e->getField("nothing", Access::Property), std::nullopt);
}

}  // namespace
