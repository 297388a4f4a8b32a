// Ballot doors: programmes drawn from the room's tally by round, their walls and their hit box.
#include <gtest/gtest.h>

#include "engine/graphics/Image.hpp"
#include "game/Character.hpp"
#include "game/Door.hpp"
#include "game/G.hpp"
#include "game/PNJ.hpp"
#include "game/Room.hpp"
#include "tests/game/GameFixture.hpp"
#include "tests/harness/TestSupport.hpp"

using gametest::Shadow;

using com::quorvel::QVL;

namespace {

class DoorTest : public gametest::GameFixture {
protected:
    std::shared_ptr<Room> room = std::make_shared<Room>();

    void SetUp() override {
        startEngine();
        // Door reads the tally from the current room's crowd, so each member added below changes
        // what a new door draws.
        Room::currentRoom = room;
    }
    // A crowd member holding exactly these ideas.
    void member(std::initializer_list<Int> types) {
        auto p = std::make_shared<PNJ>();
        p->tabIdeas = std::make_shared<Ideas>();
        for (Int t = 0; t < 9; ++t) p->tabIdeas->push(std::make_shared<Idea>(0, t));
        for (Int t : types) p->tabIdeas->get(t)->value = 1;
        room->tabPNJ.push_back(p);
    }
    // Only values of exactly 1 are listed, the same test for held that the recount uses.
    std::vector<Int> held(const Door& d) {
        std::vector<Int> out;
        for (Int i = 0; i < 9; ++i)
            if (d.tabIdeas.get(i)->value == 1) out.push_back(i);
        return out;
    }
};

// Taking the seed just before construction lets the shadow replay the door's draws, one per type
// except 4. Unlike a character, round 0 also draws out of 100, with a divisor of 300. For example,
// in round 5 the divisor is 50, so type 0 with a share of 0.5 is held for draws 0 to 24.
TEST_F(DoorTest, ProgrammeBeatsARandomThresholdThatShrinksByRound) {
    member({0, 4});
    member({0, 2});
    member({0, 2, 5});
    member({0, 8});  // shares: 0 → 4/8, 2 → 2/8, 5 → 1/8, 8 → 1/8
    for (Int tour : {0, 1, 3, 5}) {
        G::tour = tour;
        Int seed = QVL::_seed;
        auto door = std::make_shared<Door>();
        Shadow s(seed);
        const Float shares[] = {0.5, 0, 0.25, 0, 0, 0.125, 0, 0, 0.125};
        for (Int i = 0; i < 9; ++i) {
            if (i == 4) {
                EXPECT_EQ(door->tabIdeas.get(i)->value, 1);
                continue;
            }
            Int draw = s.rand(100);
            bool expected = shares[i] > draw / ((6.0 - tour) * 50);
            EXPECT_EQ(door->tabIdeas.get(i)->value, expected ? 1 : 0) << "tour " << tour << " type " << i;
        }
    }
}

// Round 6 makes the divisor 0. A crowd that holds only type 4 leaves the tally empty, and either
// case puts nothing but the neutral idea on the programme.
TEST_F(DoorTest, NoProgrammeBeyondTheNeutralIdeaAtRoundSixOrWithAnEmptyTally) {
    member({0, 2, 4});
    G::tour = 6;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(held(*std::make_shared<Door>()), std::vector<Int>{4});
    room->tabPNJ.clear();
    member({4});
    G::tour = 2;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(held(*std::make_shared<Door>()), std::vector<Int>{4});
}

// From round 7 the divisor is negative, so any positive share beats the threshold whatever the
// draw.
TEST_F(DoorTest, BeyondRoundSixEveryPopularIdeaIsOnTheProgramme) {
    member({0, 2, 4});
    G::tour = 7;
    for (int k = 0; k < 5; ++k) {
        auto h = held(*std::make_shared<Door>());
        EXPECT_NE(std::find(h.begin(), h.end(), 0), h.end());
        EXPECT_NE(std::find(h.begin(), h.end(), 2), h.end());
    }
}

// Building a door recounts the crowd and traces the forces: the one member holding type 1 gives it
// a force of 1.
TEST_F(DoorTest, TheProgrammeRecountsAndTracesTheTally) {
    member({1, 4});
    harness::TraceCapture traces;
    std::make_shared<Door>();
    EXPECT_EQ(traces.lines(), std::vector<std::string>{"Idea:64: [0,1,0,0,0,0,0,0,0]"});
}

TEST_F(DoorTest, ANeutralOnlyDoorShowsOneCentreTileOnLongLegs) {
    member({0, 4});
    G::tour = 6;
    auto door = std::make_shared<Door>();
    EXPECT_EQ(door->tabSpritesIdeas.length(), 5);
    auto tile = door->tabSpritesIdeas.get(4);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->x, 0);
    EXPECT_EQ(tile->y, 0);
    EXPECT_DOUBLE_EQ(door->spriteTmp2->y, 37 * 1.3);
    EXPECT_EQ(door->get_type(), "door");
    EXPECT_EQ(door->width, 18);
    EXPECT_EQ(door->height, 18);
    EXPECT_EQ(door->originX, 9);
    EXPECT_EQ(door->originY, 9);
}

TEST_F(DoorTest, IdeaSevenStandsTheDoorOnShortLegsAndTilesFillTheGrid) {
    member({0, 1, 7});
    G::tour = 7;  // every idea with a share is on the programme
    auto door = std::make_shared<Door>();
    EXPECT_DOUBLE_EQ(door->spriteTmp2->y, 37 * 1.75);
    for (Int i : {0, 1, 4, 7}) {
        auto tile = door->tabSpritesIdeas.get(i);
        ASSERT_TRUE(tile) << i;
        // Tiles sit one brick apart around the centre, with column i % 3 and row i / 3; type 7,
        // for example, lands at (0, 37).
        EXPECT_EQ(tile->x, (i % 3 - 1) * 37);
        EXPECT_EQ(tile->y, (i / 3 - 1) * 37);
    }
}

}  // namespace
