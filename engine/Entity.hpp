#pragma once
// A game object in a scene: position, hit box, layer, type, graphic and mask.
#include "engine/Tweener.hpp"
#include "platform/Int.hpp"

namespace com::quorvel {

using platform::Float;
using platform::Int;

class Entity : public Tweener {
    QUORVEL_CLASS("com.quorvel.Entity")
public:
    explicit Entity(Float x = 0, Float y = 0) : x(x), y(y) {}

    Float x = 0;
    Float y = 0;
};

}  // namespace com::quorvel
