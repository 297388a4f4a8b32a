#pragma once
// One small mask of every kind on its own entity, each covering the 16 × 16 square at the entity's
// position: the fixture of the dispatch tests and of the query benchmark.
#include <memory>
#include <string_view>

#include "engine/Entity.hpp"
#include "engine/masks/Circle.hpp"
#include "engine/masks/Grid.hpp"
#include "engine/masks/Hitbox.hpp"
#include "engine/masks/Masklist.hpp"
#include "engine/masks/Pixelmask.hpp"
#include "engine/masks/Polygon.hpp"
#include "engine/masks/SlopedGrid.hpp"

namespace maskkinds {

using namespace com::quorvel;
using namespace com::quorvel::masks;

// Every kind, each covering the 16 × 16 square at its entity's position. A mask class of the engine
// that is not here fails MaskDispatch.EveryMaskClassIsAKind; a kind left out of a switch below stops
// the build.
enum Kind { PLAIN, BOX, LIST, PIXELS, GRID, SLOPED, CIRCLE, POLYGON, KINDS };

// The name a mask class declares for itself. A class without QUORVEL_CLASS would answer its base's
// name and be taken for its base: the build stops here, the compiler's note naming the class.
template <class T>
constexpr std::string_view ownName() {
    static_assert(declaresClassName<T>, "a mask class lacks QUORVEL_CLASS(\"com.quorvel.masks.<Kind>\")");
    return T::CLASS_NAME;
}

// The dotted name of the kind's class, from the class itself.
constexpr std::string_view className(Kind kind) {
    switch (kind) {
        case PLAIN:
            return ownName<Mask>();
        case BOX:
            return ownName<Hitbox>();
        case LIST:
            return ownName<Masklist>();
        case PIXELS:
            return ownName<Pixelmask>();
        case GRID:
            return ownName<Grid>();
        case SLOPED:
            return ownName<SlopedGrid>();
        case CIRCLE:
            return ownName<Circle>();
        case POLYGON:
            return ownName<Polygon>();
        case KINDS:
            break;
    }
    return {};
}

// A kind whose case above names its class through CLASS_NAME, past ownName, is still caught here.
constexpr bool classNamesAreDistinct() {
    for (int i = 0; i < KINDS; ++i)
        for (int j = 0; j < i; ++j)
            if (className(static_cast<Kind>(i)) == className(static_cast<Kind>(j))) return false;
    return true;
}
static_assert(classNamesAreDistinct(), "two mask kinds answer one class name: a mask class lacks QUORVEL_CLASS");

// The class name without its package ("Hitbox"): what test messages and benchmark names show.
constexpr std::string_view shortName(Kind kind) {
    const std::string_view name = className(kind);
    return name.substr(name.rfind('.') + 1);
}

// The dispatch map the kind's class builds, which every mask of the kind must point at.
inline const Mask::CheckMap& classChecks(Kind kind) {
    switch (kind) {
        case PLAIN:
            return Mask::checks();
        case BOX:
            return Hitbox::checks();
        case LIST:
            return Masklist::checks();
        case PIXELS:
            return Pixelmask::checks();
        case GRID:
            return Grid::checks();
        case SLOPED:
            return SlopedGrid::checks();
        case CIRCLE:
            return Circle::checks();
        case POLYGON:
            return Polygon::checks();
        case KINDS:
            break;
    }
    return Mask::checks();
}

// An entity carrying a mask of the kind; for PLAIN the entity has no mask and its HITBOX stands in.
struct Carrier {
    std::shared_ptr<Entity> entity = std::make_shared<Entity>();
    std::shared_ptr<Mask> own;
    explicit Carrier(Kind kind) {
        switch (kind) {
            case PLAIN:
                entity->setHitbox(16, 16);
                break;
            case BOX:
                own = std::make_shared<Hitbox>(16, 16);
                break;
            case LIST:
                own = std::make_shared<Masklist>(Masklist::Masks{std::make_shared<Hitbox>(16, 16)});
                break;
            case PIXELS:
                own = std::make_shared<Pixelmask>(std::make_shared<platform::BitmapData>(16, 16, true, 0xFF000000u));
                break;
            case GRID: {
                auto g = std::make_shared<Grid>(16, 16, 16, 16);
                g->setTile(0, 0);
                own = g;
                break;
            }
            case SLOPED: {
                auto g = std::make_shared<SlopedGrid>(16, 16, 16, 16);
                g->setTile(0, 0, TileType::Solid);
                own = g;
                break;
            }
            case CIRCLE:
                own = std::make_shared<Circle>(8);
                break;
            case POLYGON:
                own = Polygon::createFromArray({0, 0, 16, 0, 16, 16, 0, 16});
                break;
            case KINDS:
                break;
        }
        if (own) entity->set_mask(own);
    }
    Mask& mask() { return own ? *own : *entity->HITBOX; }
};

}  // namespace maskkinds
