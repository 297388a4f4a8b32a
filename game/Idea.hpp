#pragma once
// One idea held to a degree (value 1 = fully held) with its type, 0 … 8; type 4 is the neutral idea.
// Every holder (player, crowd member, ballot door) keeps nine of them indexed by type. The statics
// are the current room's tally of fully held ideas, recounted on demand by maj().
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Array.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

class Idea;
// A holder's ideas, index = idea type. Shared: the player's array is G::tabPlayerIdeas itself.
using Ideas = platform::Array<std::shared_ptr<Idea>>;

class Idea {
public:
    Idea(Float value, Int typeIdea) : value(value), typeIdea(typeIdea) {}

    Float value = 0;
    Int typeIdea = 0;

    static constexpr Int COUNT = 9;
    static constexpr Int NEUTRAL = 4;

    // Per type, how many characters of the current room hold the idea with value exactly 1 (the
    // neutral idea is never counted), and their sum.
    static inline platform::Array<Float> tabForceIdeas;
    static inline Int totalIdeas = 0;

    // The forces back to nine zeros; the total is left as it is.
    static void init();
    // Recounts the tally over Room::currentRoom's crowd and player, then traces the forces.
    static void maj();
    // The recount itself over the given holders (null entries are skipped).
    static void recount(const std::vector<const Ideas*>& holders);
    // The forces as the runtime writes an array: "[0,3,1,0,0,2,0,0,1]".
    static std::string forcesText();
    // The share of type i in the tally: force / total, in floating point (0/0 is not a number).
    static Float share(Int type);

    static void resetStatics();
};
