/*
 * Keeps the per-type tally of fully held ideas for the room on screen. maj gathers the idea arrays
 * of Room::currentRoom's crowd and player, and recount zeroes and refills the forces and the
 * total. share turns one force into a fraction, which Door::generateIdeas compares against its
 * threshold.
 */
#include "game/Idea.hpp"

#include "game/PNJ.hpp"
#include "game/Player.hpp"
#include "game/Room.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/system/Trace.hpp"

void Idea::init() { tabForceIdeas = platform::Array<Float>(std::vector<Float>(COUNT, 0.0)); }

void Idea::recount(const std::vector<const Ideas*>& holders) {
    totalIdeas = 0;
    for (Int i = 0; i < COUNT; ++i) tabForceIdeas.set(i, 0);
    for (const Ideas* ideas : holders) {
        if (!ideas) continue;
        for (Int j = 0; j < ideas->length(); ++j) {
            auto idea = ideas->get(j);
            // Counts by array index, not by typeIdea, and only values of exactly 1, so partly held
            // ideas add nothing.
            if (idea && j != NEUTRAL && idea->value == 1) {
                tabForceIdeas.set(j, tabForceIdeas.get(j) + 1);
                totalIdeas += 1;
            }
        }
    }
}

void Idea::maj() {
    std::vector<const Ideas*> holders;
    if (auto room = Room::currentRoom) {
        for (const auto& pnj : room->tabPNJ)
            if (pnj) holders.push_back(pnj->tabIdeas.get());
        if (room->ePlayer) holders.push_back(room->ePlayer->tabIdeas.get());
    }
    recount(holders);
    platform::trace(forcesText(), "Idea", 64);
}

std::string Idea::forcesText() {
    std::string text = "[";
    for (Int i = 0; i < tabForceIdeas.length(); ++i) {
        if (i > 0) text += ",";
        text += platform::floatToString(tabForceIdeas.get(i));
    }
    return text + "]";
}

// Forces [0,3,1,0,0,2,0,0,0] with a total of 6 give share(1) = 0.5.
Float Idea::share(Int type) { return tabForceIdeas.get(type) / static_cast<Float>(totalIdeas); }

void Idea::resetStatics() {
    tabForceIdeas = platform::Array<Float>(std::vector<Float>(COUNT, 0.0));
    totalIdeas = 0;
}

namespace {
platform::StaticReset::Registrar ideaResetRegistration(platform::StaticReset::GAME, &Idea::resetStatics);
}  // namespace
