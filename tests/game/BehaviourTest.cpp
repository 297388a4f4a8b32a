// Characters in a room: the crowd's walking, reactions and vote exit, the state machine around
// doors and spreading, and the player's vote.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/graphics/Graphiclist.hpp"
#include "engine/graphics/Spritemap.hpp"
#include "engine/graphics/Text.hpp"
#include "engine/input/Key.hpp"
#include "game/Aura.hpp"
#include "game/Door.hpp"
#include "game/Explosion.hpp"
#include "game/G.hpp"
#include "game/PNJ.hpp"
#include "game/Player.hpp"
#include "game/Room.hpp"
#include "game/tempo/Tempo.hpp"
#include "tests/game/GameFixture.hpp"
#include "tests/harness/TestSupport.hpp"

using com::quorvel::utils::Key;

using com::quorvel::QVL;

namespace {

class Behaviour : public gametest::GameFixture {
protected:
    // The room every test acts in, built fresh in SetUp and set as the engine's scene.
    std::shared_ptr<Room> room;

    // A running round emptied of its crowd, so that only what a test adds moves.
    void SetUp() override {
        startEngine();
        room = Room::create();
        QVL::engine->set_scene(room);
        // The crowd lives both in the scene and in tabPNJ, so both are emptied. Otherwise the list
        // would keep members that the scene no longer updates.
        for (const auto& p : room->tabPNJ) room->remove(p);
        room->tabPNJ.clear();
        h.frame(16);
    }
    // Adds a character with the given comportement code at (x, y). Its index is its place in
    // tabPNJ, and it is added both to that list and to the scene.
    std::shared_ptr<PNJ> member(Int comportement, Float x, Float y) {
        auto p = PNJ::create(comportement, static_cast<Int>(room->tabPNJ.size()));
        p->set_x(x);
        p->set_y(y);
        room->tabPNJ.push_back(p);
        room->add(p);
        return p;
    }
    // A door at (x, y) whose programme is exactly these ideas (besides, its drawing is random).
    std::shared_ptr<Door> doorHolding(std::initializer_list<Int> types, Float x, Float y) {
        auto d = std::make_shared<Door>();
        // Every one of the 9 ideas is zeroed first, so the door holds only the listed ones,
        // whatever it drew at random.
        for (Int t = 0; t < 9; ++t) d->tabIdeas.get(t)->value = 0;
        for (Int t : types) d->tabIdeas.get(t)->value = 1;
        d->set_x(x);
        d->set_y(y);
        room->add(d);
        return d;
    }
    // Counts the room's entities of the given type, such as "aura".
    Int count(const std::string& type) {
        com::quorvel::Entity::Entities all;
        room->getType(type, all);
        return static_cast<Int>(all.size());
    }
};

// Steering jumps to 1 on the first frame of a walk and grows by 0.02 each frame after, so 1 and
// then 1.02. After 1.5 s the member hovers within 12 pixels of its target. After another 1.1 s,
// which totals more than the 2.5 s wait, a decision has reset the timer. If that decision stopped
// the walk, the steering returns to 0.
TEST_F(Behaviour, AWalkJumpsToFullSteeringHoversAtItsTargetAndEndsAtTheNextDecision) {
    auto p = member(0, 300, 300);
    h.frame(16);
    p->timer = 0.5;  // the next decision comes 2.5 s later
    p->isMoving = true;
    p->ptMoving = platform::Point(400, 300);  // level counts as above
    harness::TraceCapture traces;
    h.frame(16);
    EXPECT_DOUBLE_EQ(p->nowX, 1);
    EXPECT_DOUBLE_EQ(p->nowY, 1);
    h.frame(16);
    EXPECT_DOUBLE_EQ(p->nowX, 1.02);
    run(1500);
    EXPECT_TRUE(p->isMoving);
    EXPECT_NEAR(p->get_x(), 400, 12) << "it reached the target and hovers about it";
    EXPECT_NEAR(p->get_y(), 300, 12);
    run(1100);
    EXPECT_TRUE(p->timer < 1) << "a decision came";
    if (!p->isMoving) {
        h.frame(16);
        EXPECT_EQ(p->nowX, 0);
        EXPECT_EQ(p->nowY, 0);
    }
    // rfind at position 0 tests for the prefix: no traced line may start with "PNJ:".
    for (const auto& line : traces.lines()) EXPECT_EQ(line.rfind("PNJ:", 0), std::string::npos) << line;
}

// Code 0 steers away from the source, 1 → 1.02 across two calls, and is marked as spread. Code 1
// stops walking. Code 2 takes idea 0 from 0.3 to 1 while idea 1 stays 0.
TEST_F(Behaviour, ReactionsToASpreadingByCode) {
    auto flee = member(0, 300, 300);
    auto stop = member(1, 600, 300);
    auto adopt = member(2, 900, 300);
    h.frame(16);
    flee->spreade(200, 200);  // from the upper left: right and down
    EXPECT_DOUBLE_EQ(flee->nowX, 1);
    EXPECT_DOUBLE_EQ(flee->nowY, -1);
    flee->spreade(200, 200);
    EXPECT_DOUBLE_EQ(flee->nowX, 1.02);
    EXPECT_DOUBLE_EQ(flee->nowY, -1.02);
    EXPECT_TRUE(flee->isSpreade);

    stop->isMoving = true;
    stop->spreade(0, 0);
    EXPECT_FALSE(stop->isMoving);

    adopt->tabIdeas->get(0)->value = 0.3;
    adopt->tabIdeas->get(1)->value = 0;
    adopt->tabIdeas->get(2)->value = 1;
    adopt->spreade(0, 0);
    EXPECT_EQ(adopt->tabIdeas->get(0)->value, 1);
    EXPECT_EQ(adopt->tabIdeas->get(1)->value, 0);
    EXPECT_TRUE(adopt->tabSpritesIdeas.get(0)) << "the new idea shows its square";
}

// A member sent to vote walks upward until it turns invisible, within 300 frames. By then it is
// above y = −100 and no longer collidable. One frame later it has left the scene.
TEST_F(Behaviour, AtTheVoteTheCrowdWalksUpAndVanishesInABurst) {
    auto p = member(0, 640, 50);
    h.frame(16);
    p->state = Character::GOING_TO_VOTE;
    for (int i = 0; i < 300 && p->visible; ++i) h.frame(16);
    EXPECT_FALSE(p->visible);
    EXPECT_LT(p->get_y(), -100);
    EXPECT_FALSE(p->collidable);
    h.frame(16);
    EXPECT_EQ(p->get_scene(), nullptr);
    EXPECT_EQ(room->tabPNJ.size(), 1u) << "it stays in the tally's list";
}

// After two frames on the door the member is AT_DOOR with no horizontal speed. endSpreading sets
// it back to WANDERING, but the contact on the next frame restores AT_DOOR.
TEST_F(Behaviour, TouchingADoorHoldsStateOneEvenWhenASpreadingEnds) {
    auto p = member(1, 640, 300);
    doorHolding({4}, 640, 300);
    h.frame(16);
    h.frame(16);
    EXPECT_EQ(p->state, Character::AT_DOOR);
    EXPECT_EQ(p->xSpeed, 0);
    p->endSpreading();
    EXPECT_EQ(p->state, Character::WANDERING);
    h.frame(16);
    EXPECT_EQ(p->state, Character::AT_DOOR);
}

// Space starts a spreading of the only idea held, shows ". . ." opaque, and one frame later two
// auras exist. After 4.4 s, past the 4.3 s length, the spreading has ended and the bubble is
// hidden. 0.6 s later every aura is gone.
TEST_F(Behaviour, ASpreadingStartsOnceShowsItsSloganAndEndsAfter4Point3Seconds) {
    auto& player = room->ePlayer;
    harness::TraceCapture traces;
    tap(Key::SPACE);
    EXPECT_TRUE(player->isSpreading);
    EXPECT_EQ(player->ideaToSpread, 4) << "holding only the neutral idea";
    EXPECT_EQ(player->txtBulle->get_text(), ". . .");
    EXPECT_EQ(player->txtBulle->get_alpha(), 1);
    h.frame(16);
    EXPECT_EQ(count("aura"), 2);
    tap(Key::SPACE);
    h.frame(16);
    EXPECT_EQ(count("aura"), 2) << "a second press starts nothing new";
    run(4400);
    EXPECT_FALSE(player->isSpreading);
    EXPECT_EQ(player->state, Character::WANDERING);
    EXPECT_EQ(player->txtBulle->get_alpha(), 0);
    run(600);
    EXPECT_EQ(count("aura"), 0) << "the rings shrink and go";
}

// The member holds ideas 2, 4 and 7. The traced candidate lists grow [2], then [2,7], so idea 4
// never becomes a candidate, and the idea picked is one of the two.
TEST_F(Behaviour, CandidatesAreTracedAfterEachAppend) {
    auto p = member(1, 300, 300);
    for (Int t = 0; t < 9; ++t) p->tabIdeas->get(t)->value = (t == 2 || t == 7 || t == 4) ? 1 : 0;
    h.frame(16);
    harness::TraceCapture traces;
    p->isSpreading = false;
    p->startSpreading();
    auto lines = traces.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Character:424: [2]"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Character:424: [2,7]"), lines.end());
    EXPECT_TRUE(p->ideaToSpread == 2 || p->ideaToSpread == 7);
}

// The door holds 4, 6 and 3. The player's full ideas that the door lacks, 0 and 2, drop to 0. The
// partial 3 and the shared 6 remain. After 0.7 s the square of idea 0 has faded out at scale 1.6 ×
// G::ratio. After 0.4 s more the player is gone, the round counter is 1, and G keeps the player's
// very idea list.
TEST_F(Behaviour, ThePlayerLosesAtADoorEveryHeldIdeaTheDoorLacks) {
    auto& player = room->ePlayer;
    for (Int t : {0, 6}) player->tabIdeas->get(t)->value = 1;
    player->popInIdea(6);
    // Idea 2 reached exactly 1 by persuasion and has no square yet.
    player->tabIdeas->get(2)->value = 1;
    player->tabIdeas->get(3)->value = 0.6;
    auto square0 = player->tabSpritesIdeas.get(0);
    ASSERT_TRUE(square0);
    ASSERT_FALSE(player->tabSpritesIdeas.get(2));
    doorHolding({4, 6, 3}, 640, 360);
    h.frame(16);
    h.frame(16);
    EXPECT_EQ(player->state, Character::AT_DOOR);
    EXPECT_TRUE(player->isVoting);
    EXPECT_EQ(player->tabIdeas->get(0)->value, 0);
    EXPECT_EQ(player->tabIdeas->get(2)->value, 0) << "dropped without a square to fade";
    EXPECT_EQ(player->tabIdeas->get(3)->value, 0.6) << "a partial idea stays";
    EXPECT_EQ(player->tabIdeas->get(6)->value, 1);
    run(700);
    EXPECT_EQ(square0->get_alpha(), 0) << "the lost idea's square faded";
    EXPECT_NEAR(square0->get_scale(), 1.6 * G::ratio, 1e-9);
    EXPECT_EQ(player->tabSpritesIdeas.get(6)->get_alpha(), 1);
    run(400);
    EXPECT_FALSE(player->visible);
    EXPECT_EQ(G::tour, 1);
    EXPECT_EQ(G::tabPlayerIdeas, player->tabIdeas);
}

// While AT_DOOR, Space starts no spreading.
TEST_F(Behaviour, SpaceAtADoorStartsNoSpreading) {
    auto& player = room->ePlayer;
    doorHolding({4}, 640, 360);
    h.frame(16);
    tap(Key::SPACE);
    EXPECT_EQ(player->state, Character::AT_DOOR);
    EXPECT_FALSE(player->isSpreading);
}

// After popInIdea(7) and two frames, exactly one line is traced, the puff sprite sits at (0, 37),
// and 8 idea squares exist.
TEST_F(Behaviour, APopInRebuildsTheSquaresAndPlacesThePuff) {
    auto p = member(3, 300, 300);
    for (Int t = 0; t < 9; ++t) p->tabIdeas->get(t)->value = (t == 4) ? 1 : 0;
    p->tabIdeas->get(7)->value = 1;
    harness::TraceCapture traces;
    p->popInIdea(7);
    run(32);
    EXPECT_EQ(traces.lines(), std::vector<std::string>{"Character:660: 7\n8"});
    EXPECT_EQ(p->sprFXpopin->x, 0);
    EXPECT_EQ(p->sprFXpopin->y, 37);
    EXPECT_EQ(p->tabSpritesIdeas.length(), 8);
}

}  // namespace
