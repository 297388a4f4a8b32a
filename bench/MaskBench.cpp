// Collision masks: one query for every pair of mask kinds (the first asked about the second, the
// two overlapping), and a crowd of entities with box, circle and polygon masks walking with moveBy
// against a tile grid, as a level's movers would.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/Entity.hpp"
#include "engine/Scene.hpp"
#include "engine/masks/Circle.hpp"
#include "engine/masks/Grid.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Polygon.hpp"
#include "platform/system/Trace.hpp"
#include "tests/engine/masks/MaskKinds.hpp"

namespace {

using namespace maskkinds;

void pairQuery(benchmark::State& state, Kind a, Kind b) {
    // A grid asked about a pixel mask traces every time; the bench measures the test, not stdout.
    auto old = platform::setTraceFunction([](std::string_view, std::string_view, int) {});
    Carrier first(a), second(b);
    second.entity->x = 4;
    second.entity->y = 4;
    Mask& m = first.mask();
    Mask& o = second.mask();
    for (auto _ : state) benchmark::DoNotOptimize(m.collide(o));
    state.SetItemsProcessed(state.iterations());
    platform::setTraceFunction(old);
}

const bool pairsRegistered = [] {
    for (int i = 0; i < KINDS; ++i)
        for (int j = 0; j < KINDS; ++j)
            benchmark::RegisterBenchmark((std::string("BM_MaskQuery/")
                                              .append(shortName(static_cast<Kind>(i)))
                                              .append("/")
                                              .append(shortName(static_cast<Kind>(j))))
                                             .c_str(),
                                         pairQuery, static_cast<Kind>(i), static_cast<Kind>(j));
    return true;
}();

// Walks diagonally and turns back where the grid stops it.
class GridWalker : public Entity {
public:
    GridWalker(Float x, Float y, Float dx, Float dy) : Entity(x, y), _dx(dx), _dy(dy) {}
    void update() override { moveBy(_dx, _dy, "solid"); }
    bool moveCollideX(Entity&) override {
        _dx = -_dx;
        return true;
    }
    bool moveCollideY(Entity&) override {
        _dy = -_dy;
        return true;
    }

private:
    Float _dx, _dy;
};

// A 1920 × 1088 room of 32-pixel cells: solid walls round the edge and a solid block every few cells.
std::shared_ptr<Entity> level() {
    auto grid = std::make_shared<masks::Grid>(1920, 1088, 32, 32);
    grid->setRect(0, 0, grid->columns, 1);
    grid->setRect(0, grid->rows - 1, grid->columns, 1);
    grid->setRect(0, 0, 1, grid->rows);
    grid->setRect(grid->columns - 1, 0, 1, grid->rows);
    for (Int r = 4; r < grid->rows - 4; r += 6)
        for (Int c = 4; c < grid->columns - 4; c += 7) grid->setTileXY(c, r);
    auto e = std::make_shared<Entity>(0, 0, nullptr, grid);
    e->set_type("solid");
    return e;
}

void BM_MaskedCrowdAgainstGrid(benchmark::State& state) {
    auto scene = std::make_shared<Scene>();
    scene->add(level());
    for (Int i = 0; i < state.range(0); ++i) {
        // Start in the open lanes between the blocks; speeds of 1 to 3 pixels per frame.
        auto walker = std::make_shared<GridWalker>(48 + (i * 37) % 1800, 48 + 192 * ((i / 7) % 5) + (i % 3) * 8,
                                                   1 + i % 3, 0.5 + (i % 5) * 0.5);
        switch (i % 3) {
            case 0:
                walker->set_mask(std::make_shared<masks::Hitbox>(12, 12, -6, -6));
                break;
            case 1:
                walker->set_mask(std::make_shared<masks::Circle>(6, -6, -6));
                break;
            default:
                walker->set_mask(masks::Polygon::createPolygon(5, 6));
                break;
        }
        walker->set_type("walker");
        scene->add(walker);
    }
    scene->updateLists();
    for (auto _ : state) {
        scene->updateLists();
        scene->update();
        scene->updateLists(false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MaskedCrowdAgainstGrid)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
