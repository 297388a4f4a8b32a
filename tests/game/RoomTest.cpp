// Rounds built from the real assets with a fixed seed: the draws in their order, the layout, the
// depth layers, the vote opening and the end of a round.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/graphics/Spritemap.hpp"
#include "engine/graphics/Text.hpp"
#include "engine/input/Key.hpp"
#include "game/Carton.hpp"
#include "game/Door.hpp"
#include "game/G.hpp"
#include "game/PNJ.hpp"
#include "game/Player.hpp"
#include "game/Room.hpp"
#include "game/Tuto.hpp"
#include "game/tempo/Tempo.hpp"
#include "tests/game/GameFixture.hpp"

using com::quorvel::utils::Key;
using gametest::Shadow;

using com::quorvel::QVL;

namespace {

class RoomTest : public gametest::GameFixture {};

// Replays a character's construction: ideas (tour 0), face, squares; a second pass of face and
// squares. Answers the ideas held.
std::vector<bool> replayCharacter(Shadow& s, bool player, Int squareFrames, const Ideas* carried) {
    // Nine ideas: index 4 is always held and costs no draw, while each of the other eight costs
    // one rand(2).
    std::vector<bool> held(9, false);
    for (Int i = 0; i < 9; ++i) held[static_cast<size_t>(i)] = i == 4 ? true : s.rand(2) == 1;
    // Each held idea makes seven draws over the square's frames, so the number of draws in a pass
    // depends on how many ideas are held.
    auto squares = [&](const std::vector<bool>& h) {
        for (Int i = 0; i < 9; ++i)
            if (h[static_cast<size_t>(i)])
                for (int k = 0; k < 7; ++k) s.rand(squareFrames);
    };
    // A crowd member makes one rand(10) draw before each pass; the player makes none.
    if (!player) s.rand(10);
    squares(held);
    // The player's second pass follows the carried array rather than the first draws, so its
    // square draws match what that array holds.
    if (carried) {
        for (Int i = 0; i < 9; ++i) held[static_cast<size_t>(i)] = carried->get(i)->value == 1;
    }
    if (!player) s.rand(10);
    squares(held);
    return held;
}

TEST_F(RoomTest, BuildingARoomDrawsInItsOrder) {
    startEngine();
    // The seed is read before create so that the Shadow replays the generator from the same point.
    Int seedBefore = QVL::_seed;
    auto room = Room::create();
    Shadow s(seedBefore);
    Float w = 1280, hgt = 720;

    for (int i = 0; i < 9; ++i) s.random();  // this round's slogans
    // rand(7) gives 0 to 6, so a round has 7 to 13 decorations.
    Int decos = s.rand(7) + 7;
    ASSERT_EQ(room->nbDecos, decos);
    for (Int i = 0; i < decos; ++i) {
        s.rand(6);
        // x stays below floor(1280 × 0.95) = 1216 and y below 684; the rand(6) draw before them is
        // only replayed, not checked.
        Int x = s.rand(static_cast<Int>(std::floor(w * 0.95)));
        Int y = s.rand(static_cast<Int>(std::floor(hgt * 0.95)));
        EXPECT_EQ(room->tabEDecos[static_cast<size_t>(i)]->get_x(), x);
        EXPECT_EQ(room->tabEDecos[static_cast<size_t>(i)]->get_y(), y);
    }
    ASSERT_EQ(room->tabPNJ.size(), 10u);
    // The frame count of the last non-null square found; the replay needs it to draw over the same
    // ranges.
    Int frames = 0;
    for (const auto& p : room->tabPNJ)
        for (const auto& sq : p->tabSpritesIdeas)
            if (sq) frames = sq->get_frameCount();
    ASSERT_GE(frames, 1);
    // Crowd behaviours are fixed by index, not drawn.
    const Int behaviours[] = {0, 0, 1, 1, 1, 2, 3, 3, 3, 3};
    for (size_t k = 0; k < 10; ++k) {
        auto held = replayCharacter(s, false, frames, nullptr);
        const auto& p = room->tabPNJ[k];
        EXPECT_EQ(p->comportement, behaviours[k]);
        EXPECT_EQ(p->id, static_cast<Int>(k));
        for (Int i = 0; i < 9; ++i) EXPECT_EQ(p->tabIdeas->get(i)->value == 1, held[static_cast<size_t>(i)]) << k;
        // x = 320 + rand(640) falls in 320..959, and y = 180 + rand(360) falls in 180..539.
        Float x = w * 0.25 + s.rand(640);
        Float y = hgt * 0.25 + s.rand(360);
        EXPECT_EQ(p->get_x(), x);
        EXPECT_EQ(p->get_y(), y);
        EXPECT_GE(x, 320);
        EXPECT_LE(x, 959);
    }
    // The player is built after the whole crowd, with the carried ideas deciding its second pass.
    replayCharacter(s, true, frames, G::tabPlayerIdeas.get());
    // A mismatch here means Room::create added, dropped or reordered a draw.
    EXPECT_EQ(QVL::_seed, s.seed()) << "no draw more, no draw less";

    ASSERT_TRUE(room->ePlayer);
    // The player sits at the centre of the 1280 by 720 screen.
    EXPECT_EQ(room->ePlayer->get_x(), 640);
    EXPECT_EQ(room->ePlayer->get_y(), 360);
    EXPECT_EQ(room->ePlayer->tabIdeas, G::tabPlayerIdeas) << "the player's ideas are the carried array itself";
    EXPECT_EQ(Room::currentRoom, room);
}

TEST_F(RoomTest, LayoutOnA1280Screen) {
    startEngine();
    auto room = Room::create();
    QVL::engine->set_scene(room);
    // One 16 ms frame runs the scene before any position is read.
    h.frame(16);
    com::quorvel::Entity::Entities bg;
    room->getType("bg", bg);
    ASSERT_EQ(bg.size(), 1u);
    EXPECT_NEAR(bg[0]->get_y(), -239.3333, 1e-3);
    // Plot (971, 1392) lands at (647.33, 688.67): find the plot entity there.
    com::quorvel::Entity::Entities all;
    room->getAll(all);
    bool plotFound = false;
    for (const auto& e : all)
        if (std::abs(e->get_x() - 647.3333) < 1e-3 && std::abs(e->get_y() - 688.6667) < 1e-3) plotFound = true;
    EXPECT_TRUE(plotFound);
    EXPECT_EQ(room->get_count(), 1 + room->nbDecos + 13 + 10 + 1 + 1) << "bg, decos, plots, crowd, player, fade";
}

TEST_F(RoomTest, DepthLayersFollowTheVerticalPosition) {
    startEngine();
    auto room = Room::create();
    QVL::engine->set_scene(room);
    h.frame(16);
    // The last argument sets y: a at 100.4 should sort to layer -101 and b at -20 to layer 20, the
    // negated y rounded down, while the aura keeps the layer 7 it was given.
    auto a = room->addGraphic(nullptr, 0, 0, 100.4);
    auto b = room->addGraphic(nullptr, 0, 0, -20);
    auto aura = room->addGraphic(nullptr, 7, 0, 500);
    aura->set_type("aura");
    h.frame(16);
    room->isTweening = true;
    room->depth();  // sorting is the room's own call; isTweening only stops update from calling it
    EXPECT_EQ(a->get_layer(), -101);
    EXPECT_EQ(b->get_layer(), 20);
    EXPECT_EQ(aura->get_layer(), 7);
    com::quorvel::Entity::Entities bg;
    room->getType("bg", bg);
    EXPECT_EQ(bg[0]->get_layer(), 100000);

    // Sorted, y 300 would give layer -300, so keeping 20 shows that no sort ran.
    b->set_y(300);
    h.frame(16);
    EXPECT_EQ(b->get_layer(), 20) << "no sorting while a fade runs";
}

TEST_F(RoomTest, TheVoteOpensFiveDoorsSlidesTheRoomsCameraAndSendsTheCrowd) {
    startEngine();
    auto room = Room::create();
    QVL::engine->set_scene(room);
    h.frame(16);
    // A static call, acting on Room::currentRoom.
    Room::timeToVote();
    ASSERT_EQ(room->tabDoors.size(), 5u);
    // Consecutive doors are 241.3333 apart, and all of them share y -92.1667.
    const Float xs[] = {162.6667, 404, 645.3333, 886.6667, 1128};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(room->tabDoors[i]->get_x(), xs[i], 1e-3);
        EXPECT_NEAR(room->tabDoors[i]->get_y(), -92.1667, 1e-3);
    }
    for (const auto& p : room->tabPNJ) EXPECT_EQ(p->state, Character::GOING_TO_VOTE);
    // Four seconds let the camera slide finish before y is read.
    run(4000);
    EXPECT_NEAR(room->camera->y, -238.6667, 1e-3);
    Room::timeToVote();
    EXPECT_EQ(room->tabDoors.size(), 10u) << "a second opening adds five more";
}

TEST_F(RoomTest, AStaleVoteTimerActsOnTheCurrentRoomNotTheRunningCard) {
    startEngine();
    auto room = Room::create();
    QVL::engine->set_scene(room);
    h.frame(16);
    // The card is not a Room, so Room::currentRoom stays on room and the room's timer still
    // targets it.
    auto card = std::make_shared<Carton>("x", 1);
    QVL::engine->set_scene(card);
    h.frame(16);
    ASSERT_EQ(QVL::get_scene(), card);
    run(29000);  // the room's 25-second timer fires while the card runs, then the slide
    EXPECT_EQ(room->tabDoors.size(), 5u);
    EXPECT_EQ(card->camera->y, 0) << "the card is never shifted";
    EXPECT_NEAR(room->camera->y, -238.6667, 1e-3);
}

TEST_F(RoomTest, NextRoomCountsTheRoundAndGoNextPicksByTheIdeasHeld) {
    startEngine();
    auto room = Room::create();
    QVL::engine->set_scene(room);
    h.frame(16);
    // nextRoom also puts the fade square in front of everything, at layer -999999999.
    Room::nextRoom();
    EXPECT_EQ(G::tour, 1) << "counted at once";
    EXPECT_EQ(room->etransition->get_layer(), -999999999);
    // Within 800 ms the round ends; since only index 4 is held, a Carton of type 1 follows.
    run(800);
    EXPECT_TRUE(sceneAs<Carton>()) << "holding only the neutral idea ends the game";
    EXPECT_EQ(sceneAs<Carton>()->typeInt, 1);

    auto next = Room::create();
    QVL::engine->set_scene(next);
    h.frame(16);
    // Index 2 joins index 4, so two ideas are held.
    G::tabPlayerIdeas->get(2)->value = 1;
    Room::goNext();
    h.frame(16);
    EXPECT_TRUE(sceneAs<Room>()) << "two ideas: a new round";
    EXPECT_NE(sceneAs<Room>(), next);
}

TEST_F(RoomTest, BackspaceBuildsAFreshRoundAndVOpensTheVote) {
    startEngine();
    auto room = Room::create();
    QVL::engine->set_scene(room);
    h.frame(16);
    // V opens the vote at once, with no 25-second wait.
    tap(Key::V);
    EXPECT_EQ(room->tabDoors.size(), 5u);
    tap(Key::BACKSPACE);
    EXPECT_NE(QVL::get_scene(), room);
    EXPECT_TRUE(sceneAs<Room>());
    // A fresh round from Backspace leaves the round count at 0, unlike nextRoom.
    EXPECT_EQ(G::tour, 0);
}

TEST_F(RoomTest, TutorialLayoutAndItsOneDoorVote) {
    startEngine();
    auto tuto = Room::create<Tuto>();
    QVL::engine->set_scene(tuto);
    h.frame(16);
    ASSERT_EQ(tuto->tabPNJ.size(), 2u);
    EXPECT_EQ(tuto->tabPNJ[0]->get_x(), 426);
    EXPECT_EQ(tuto->tabPNJ[1]->get_x(), 853);
    EXPECT_EQ(tuto->tabPNJ[0]->get_y(), 212);
    EXPECT_EQ(tuto->txt->x, 640);
    EXPECT_EQ(tuto->txt->y, 600);
    // 1100 ms lets the depth sort run at least once.
    run(1100);
    // Once the depth sort runs, the text lies in front of everything but the fade's square.
    Room::Entities all;
    tuto->getAll(all);
    for (const auto& e : all)
        if (e != tuto->eTxt && e != tuto->etransition) {
            EXPECT_LT(tuto->eTxt->get_layer(), e->get_layer());
        }
    EXPECT_GT(tuto->eTxt->get_layer(), -99999999);
    // With one idea held, even 30 s on, the vote timer opens no door.
    run(30000);
    EXPECT_TRUE(tuto->tabDoors.empty()) << "no vote while the player holds one idea";
    EXPECT_TRUE(tuto->txt->get_visible());

    G::tabPlayerIdeas->get(1)->value = 1;
    // One frame is enough to hide the hint once a second idea is held.
    h.frame(16);
    EXPECT_FALSE(tuto->txt->get_visible());
    // There is still no door 24 s after the second idea, and there is one by 25.5 s.
    run(24000);
    EXPECT_TRUE(tuto->tabDoors.empty());
    run(1500);
    ASSERT_EQ(tuto->tabDoors.size(), 1u);
    // The tutorial's single door takes the middle one of the five vote positions.
    EXPECT_NEAR(tuto->tabDoors[0]->get_x(), 645.3333, 1e-3);
}

}  // namespace
