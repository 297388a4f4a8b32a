// Character arithmetic on bare characters (no graphics): border codes, the influence zone, the
// persuasion step, idea generation by round, the velocity and the position steps, the keys.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/input/Key.hpp"
#include "game/Character.hpp"
#include "game/G.hpp"
#include "game/PNJ.hpp"
#include "game/Player.hpp"
#include "tests/game/GameFixture.hpp"

using com::quorvel::utils::Key;
using gametest::Shadow;

using com::quorvel::QVL;

namespace {

// Nine ideas at 0, pushed in type order so that get(t) is type t; the listed types are then set to
// exactly 1, the only value borderCode treats as held.
std::shared_ptr<Ideas> ideasHolding(std::initializer_list<Int> types) {
    auto ideas = std::make_shared<Ideas>();
    for (Int t = 0; t < 9; ++t) ideas->push(std::make_shared<Idea>(0, t));
    for (Int t : types) ideas->get(t)->value = 1;
    return ideas;
}

std::shared_ptr<Character> bareAt(Float x, Float y) {
    auto c = std::make_shared<Character>();
    c->set_x(x);
    c->set_y(y);
    return c;
}

// From the cases, a code is a leading 1 and then one digit per side, in the order top, right,
// bottom, left, in a 3 × 3 grid of types with 0 at top-left and 4 at the centre. A digit is 1 when
// that neighbour is empty or off the grid. For type 1 among {0, 1, 4}: the top is off the grid and
// 2 is empty, but 4 below and 0 on the left are held, which gives 11100.
TEST(CharacterBorders, CodesSayWhichSidesBorderAnEmptyCell) {
    struct Case {
        std::initializer_list<Int> held;
        Int type, code;
    };
    const Case cases[] = {
        {{4}, 4, 11111},
        {{0, 1, 4}, 0, 11011},
        {{0, 1, 4}, 1, 11100},
        {{0, 1, 4}, 4, 10111},
        // 2 and 3 lie in different rows: each keeps its border on that side.
        {{2, 3}, 2, 11111},
        {{2, 3}, 3, 11111},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 11001},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 4, 10000},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 8, 10110},
        {{4, 5}, 4, 11011},
        {{4, 5}, 5, 11110},
    };
    for (const auto& c : cases) EXPECT_EQ(Character::borderCode(*ideasHolding(c.held), c.type), c.code) << c.type;
}

TEST(CharacterBorders, APartlyHeldNeighbourCountsAsEmpty) {
    auto ideas = ideasHolding({3, 4});
    ideas->get(3)->value = 0.9;
    EXPECT_EQ(Character::borderCode(*ideas, 4), 11111);
}

// The cases put the edge between 223 and 224 across and between 125 and 126 down, and (150, 90)
// falls inside while (150, 100) does not. So the zone is an ellipse centred on the spreader, wider
// than it is tall.
TEST(CharacterInfluence, EllipseOfFiveAroundTheSpreader) {
    auto spreader = bareAt(500, 300);
    struct Case {
        Float dx, dy;
        bool inside;
    };
    const Case cases[] = {{0, 0, true},   {223, 0, true},  {224, 0, false},   {-223, 0, true},
                          {0, 125, true}, {0, 126, false}, {150, 100, false}, {150, 90, true}};
    for (const auto& c : cases)
        EXPECT_EQ(Character::isInInfluence(*spreader, *bareAt(500 + c.dx, 300 + c.dy)), c.inside)
            << c.dx << "," << c.dy;
    // A NaN coordinate makes every comparison false, and the code has to read that as outside.
    auto nowhere = bareAt(std::nan(""), 0);
    EXPECT_FALSE(Character::isInInfluence(*spreader, *nowhere));
}

// A force of 3 in a total of 12 gives type 2 a share of 0.25, so each call adds a tenth of it,
// 0.025. Forty calls take it from 0 to 1, and the other types never move.
TEST(CharacterPersuasion, ClimbsByATenthOfTheShareAndStopsAtTheNeutralIdea) {
    Idea::tabForceIdeas = platform::Array<Float>({0, 0, 3, 0, 0, 0, 0, 0, 0});
    Idea::totalIdeas = 12;
    auto spreader = bareAt(0, 0);
    auto target = bareAt(0, 0);
    target->tabIdeas = ideasHolding({4});
    spreader->ideaToSpread = 2;
    int steps = 0;
    while (target->tabIdeas->get(2)->value < 1) {
        Character::persuade(*spreader, *target);
        ++steps;
    }
    EXPECT_EQ(steps, 40);
    EXPECT_GT(target->tabIdeas->get(2)->value, 1);  // the sum lands just above 1
    for (Int t : {0, 1, 3, 5, 6, 7, 8}) EXPECT_EQ(target->tabIdeas->get(t)->value, 0);

    // The neutral idea's share is 0: spreading it changes no value.
    spreader->ideaToSpread = 4;
    // Starting from 0.5 instead of the held 1 lets an unchanged value be told apart from a capped
    // one.
    target->tabIdeas->get(4)->value = 0.5;
    Character::persuade(*spreader, *target);
    EXPECT_EQ(target->tabIdeas->get(4)->value, 0.5);
    Idea::resetStatics();
}

// Every force and the total are 0, so there is no share to climb by, and the value must stay
// exactly 0.5.
TEST(CharacterPersuasion, AnEmptyTallyPersuadesOfNothing) {
    Idea::tabForceIdeas = platform::Array<Float>(std::vector<Float>(9, 0.0));
    Idea::totalIdeas = 0;
    auto spreader = bareAt(0, 0);
    auto target = bareAt(0, 0);
    target->tabIdeas = ideasHolding({4});
    spreader->ideaToSpread = 4;
    target->tabIdeas->get(4)->value = 0.5;
    Character::persuade(*spreader, *target);
    EXPECT_EQ(target->tabIdeas->get(4)->value, 0.5);
    Idea::resetStatics();
}

// One case of idea generation: the round, the tally, and what the replayed draws must give.
TEST(CharacterIdeas, GenerationByRoundFollowsTheSharesAndTheDivisor) {
    struct Case {
        Int tour;
        std::vector<Float> forces;
        Int total;
    };
    // Round 0 flips a coin per type. Rounds 1, 3 and 5 give divisors of 250, 150 and 50, round 6
    // gives 0 and round 7 gives -50. Round 2 pairs a positive divisor with an empty tally.
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},  {1, {5, 0, 3, 0, 0, 2, 6, 0, 4}, 20},
        {3, {1, 1, 1, 1, 0, 1, 1, 1, 1}, 8},  {5, {0, 0, 9, 0, 0, 0, 0, 0, 1}, 10},
        {6, {5, 0, 3, 0, 0, 2, 6, 0, 4}, 20}, {7, {5, 0, 3, 0, 0, 2, 6, 0, 4}, 20},
        {2, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        for (Int seed : {1, 99, 123456789}) {
            G::tour = c.tour;
            Idea::tabForceIdeas = platform::Array<Float>(c.forces);
            Idea::totalIdeas = c.total;
            QVL::set_randomSeed(seed);
            auto ch = std::make_shared<Character>();
            ch->generateIdeas();
            Shadow shadow(seed);
            ASSERT_EQ(ch->tabIdeas->length(), 9);
            for (Int i = 0; i < 9; ++i) {
                Float expected = 1;
                // Type 4 is always 1 and takes no draw, so the shadow skips it as well.
                if (i != 4) {
                    if (c.tour == 0) {
                        expected = shadow.rand(2);
                    } else {
                        // For example, in round 1 type 0 has a share of 5/20 = 0.25. It is held
                        // when 0.25 > draw / 250, which is for draws 0 to 62.
                        Int draw = shadow.rand(100);
                        Float share = c.total == 0 ? 0 : c.forces[static_cast<size_t>(i)] / c.total;
                        Float divisor = (6 - c.tour) * 50.0;
                        // A zero divisor or an empty tally holds nothing; a negative divisor holds
                        // every positive share, and a zero share unless the draw is 0.
                        if (c.total == 0 || divisor == 0)
                            expected = 0;
                        else if (divisor < 0)
                            expected = share > 0 || draw != 0 ? 1 : 0;
                        else
                            expected = share > draw / divisor ? 1 : 0;
                    }
                }
                EXPECT_EQ(ch->tabIdeas->get(i)->value, expected)
                    << "tour " << c.tour << " seed " << seed << " type " << i;
                EXPECT_EQ(ch->tabIdeas->get(i)->typeIdea, i);
            }
            EXPECT_EQ(QVL::_seed, shadow.seed()) << "one draw per type but the neutral one";
        }
    }
    // The round and the tally are globals, so they are put back before the following tests run.
    G::resetStatics();
    Idea::resetStatics();
}

// The share is 0.25 and the round-1 divisor is 250. A draw of 62 gives 0.248, below the share, so
// type 0 is held; a draw of 63 gives 0.252 and it is not.
TEST(CharacterIdeas, RoundOneHoldsAQuarterShareBelowADrawOf62Point5) {
    G::tour = 1;
    Idea::tabForceIdeas = platform::Array<Float>({5, 5, 5, 5, 0, 0, 0, 0, 0});
    Idea::totalIdeas = 20;
    // Find seeds whose first draw out of 100 is 62 and 63.
    for (Int want : {62, 63}) {
        // Type 0 takes the first draw, so a seed whose first draw is want decides its value.
        Int seed = 1;
        while (Shadow(seed).rand(100) != want) ++seed;
        QVL::set_randomSeed(seed);
        auto ch = std::make_shared<Character>();
        ch->generateIdeas();
        EXPECT_EQ(ch->tabIdeas->get(0)->value, want == 62 ? 1 : 0) << want;
    }
    G::resetStatics();
    Idea::resetStatics();
}

class CharacterMotion : public gametest::GameFixture {
protected:
    void SetUp() override { h.engine(); }
};

// Each call adds half the steering to the speed and then applies friction, and a positive nowY
// gives a negative ySpeed. After one call the x speed is 0.425; after two it is (0.425 + 0.5) ×
// 0.85.
TEST_F(CharacterMotion, SteeringIntegratesWithFriction) {
    auto c = bareAt(0, 0);
    c->hFriction = c->vFriction = 0.85;
    c->nowX = 1;
    c->nowY = 1;
    c->moving();
    EXPECT_DOUBLE_EQ(c->xSpeed, 0.5 * 0.85);
    EXPECT_DOUBLE_EQ(c->ySpeed, -0.5 * 0.85);
    c->moving();
    EXPECT_DOUBLE_EQ(c->xSpeed, (0.5 * 0.85 + 0.5) * 0.85);
    EXPECT_TRUE(c->isAnimWalking);
}

// One call with no steering is enough to start the waddle. Fifty frames of 16 ms, about 800 ms,
// let it run to its end.
TEST_F(CharacterMotion, TheWaddleSwingsInWholeDegreesAndEnds) {
    auto c = bareAt(0, 0);
    c->hFriction = c->vFriction = 0.85;
    c->moving();
    for (int i = 0; i < 50; ++i) {
        h.frame(16);
        EXPECT_GE(c->rotation, -3);
        EXPECT_LE(c->rotation, 3);
    }
    EXPECT_FALSE(c->isAnimWalking) << "the swing's completion clears the flag";
}

TEST_F(CharacterMotion, PositionStepsRunTwiceAndClampToTheScreen) {
    // Each step moves by speed × elapsed × 50, which is speed × 1 here, and adjustXPosition takes
    // two such steps.
    QVL::elapsed = 0.02;
    auto c = bareAt(5, 100);
    c->xSpeed = -10;
    c->adjustXPosition();
    EXPECT_DOUBLE_EQ(c->get_x(), -500 * 0.02) << "first step clamps to 0, the second moves on";
    auto d = bareAt(100, 100);
    d->xSpeed = 2;
    d->adjustXPosition();
    EXPECT_DOUBLE_EQ(d->get_x(), 100 + 2 * 2 * 0.02 * 50);
    // Adding a step of 2 to 1279.5 would pass 1280, the stage width, so the result is held at
    // 1280.
    auto e = bareAt(1279.5, 100);
    e->xSpeed = 2;
    e->adjustXPosition();
    EXPECT_DOUBLE_EQ(e->get_x(), 1280);
}

TEST_F(CharacterMotion, VerticalStepsHoldTheTopExceptAtTheVote) {
    // G::init sets sizeBrick, which puts the top limit at -2.5 bricks: -92.5 on a stage 1280 wide.
    G::init();
    QVL::elapsed = 0.02;
    Float top = -2.5 * G::sizeBrick;
    // The first step of -5 would cross the limit, so it stops at the top; the second step then
    // carries it to top - 5.
    auto wander = bareAt(100, top + 1);
    wander->ySpeed = -5;
    wander->adjustYPosition();
    EXPECT_DOUBLE_EQ(wander->get_y(), top - 5 * 0.02 * 50);
    auto voter = bareAt(100, top + 1);
    voter->state = Character::GOING_TO_VOTE;
    voter->ySpeed = -5;
    voter->adjustYPosition();
    EXPECT_DOUBLE_EQ(voter->get_y(), top + 1 - 5 * 0.02 * 50) << "moves once, not held at the limit";

    // The bottom limit moves with the camera, to 720 plus the camera's y. A character at 719 that
    // steps down therefore ends exactly on that limit.
    QVL::camera->y = -358 * G::ratio;
    auto low = bareAt(100, 719);
    low->ySpeed = 2;
    low->adjustYPosition();
    EXPECT_DOUBLE_EQ(low->get_y(), 720 - 358 * G::ratio);
}

class PlayerKeys : public gametest::GameFixture {
protected:
    std::shared_ptr<Player> player = std::make_shared<Player>();
    void SetUp() override { h.engine(); }
    // Running one frame after posting the keys makes the engine register them before inputClavier
    // reads them.
    void keys(std::initializer_list<Int> down) {
        for (Int k : down) hold(k);
        h.frame(16);
    }
};

// Each call moves nowX 0.08 toward the held side. Thirteen calls would reach 1.04, and the cap
// holds it at 1. Releasing the key drops it to 0 at once.
TEST_F(PlayerKeys, HeldKeysRampTheSteeringAndReleasedOnesStopIt) {
    keys({Key::RIGHT});
    player->inputClavier();
    EXPECT_DOUBLE_EQ(player->nowX, 0.08);
    player->inputClavier();
    EXPECT_DOUBLE_EQ(player->nowX, 0.16);
    for (int i = 0; i < 11; ++i) player->inputClavier();
    EXPECT_DOUBLE_EQ(player->nowX, 1);
    release(Key::RIGHT);
    h.frame(16);
    player->inputClavier();
    EXPECT_EQ(player->nowX, 0);
}

// From -1, the result -0.92 matches a leftward step held at -1 followed by a rightward step of
// 0.08, and nowY does the same in mirror from 1. From 0 the two steps cancel.
TEST_F(PlayerKeys, BothKeysOfAnAxisApplyBothSteps) {
    keys({Key::LEFT, Key::RIGHT, Key::UP, Key::DOWN});
    player->nowX = -1;
    player->nowY = 1;
    player->inputClavier();
    EXPECT_DOUBLE_EQ(player->nowX, -0.92);
    EXPECT_DOUBLE_EQ(player->nowY, 0.92);
    player->nowX = 0;
    player->inputClavier();
    EXPECT_DOUBLE_EQ(player->nowX, 0);
}

// Each value of 1 or more counts once, so 1.02 counts as one. Both 0.99 and NaN count nothing.
TEST(PlayerIdeas, SommeIdeasCountsWholeParts) {
    struct Case {
        std::vector<Float> values;
        Int expected;
    };
    const Case cases[] = {{{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1},
                          {{1, 1, 0.99, 0, 0, 0, 0, 0, 0}, 2},
                          {{1.02, 0, 0, 0, 1, 0, 0, 0, 0}, 2},
                          {{std::nan(""), 0, 0, 0, 1, 0, 0, 0, 0}, 1}};
    for (const auto& c : cases) {
        auto p = std::make_shared<Player>();
        p->tabIdeas = std::make_shared<Ideas>();
        for (Int t = 0; t < 9; ++t) p->tabIdeas->push(std::make_shared<Idea>(c.values[static_cast<size_t>(t)], t));
        EXPECT_EQ(p->sommeIdeas(), c.expected);
    }
}

}  // namespace
