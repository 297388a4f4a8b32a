// One game from the title to the ending card and back, with keys injected as a person presses
// them: the scenes in turn, the tally traces and a few telling pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/QVL.hpp"
#include "engine/graphics/Text.hpp"
#include "engine/input/Key.hpp"
#include "game/Carton.hpp"
#include "game/Door.hpp"
#include "game/G.hpp"
#include "game/MainScene.hpp"
#include "game/PNJ.hpp"
#include "game/Player.hpp"
#include "game/Room.hpp"
#include "game/Tuto.hpp"
#include "tests/game/GameFixture.hpp"
#include "tests/harness/TestSupport.hpp"

using com::quorvel::utils::Key;

using com::quorvel::QVL;

namespace {

class Playthrough : public gametest::GameFixture {
protected:
    static bool isBlack(std::uint32_t argb) { return (argb & 0xFFFFFFu) == 0; }
    static bool isStageGrey(std::uint32_t argb) { return (argb & 0xFFFFFFu) == 0xCCCCCC; }
    static Int count(const std::vector<std::string>& lines, const std::string& prefix) {
        return static_cast<Int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // Once the vote has opened: waits for the view to reach the booths, then walks straight up from
    // the middle into the middle booth. True when the player is voting there.
    bool voteAtTheMiddleBooth(Room& room) {
        auto player = room.ePlayer;
        run(3600);
        hold(Key::UP);
        bool voting = runUntil([&] { return player->state == Character::AT_DOOR; }, 8000);
        release(Key::UP);
        return voting && player->isVoting && player->eVote == room.tabDoors[room.tabDoors.size() / 2];
    }
};

TEST_F(Playthrough, TitleCardTutorialVoteEndingAndBackToTheTitle) {
    harness::TraceCapture traces;
    startGame();
    ASSERT_TRUE(sceneAs<MainScene>());
    EXPECT_FALSE(isStageGrey(h.pixel(640, 360))) << "the title picture covers the stage";

    tap(Key::SPACE);
    auto opening = sceneAs<Carton>();
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->typeInt, 0);
    EXPECT_TRUE(isBlack(h.pixel(5, 5))) << "a black card";
    run(1100);
    // The poem has faded in: some pixel of its middle rows is light.
    auto frame = h.app().readPixels();
    bool text = false;
    for (int x = 300; x < 980 && !text; ++x)
        for (int y = 250; y < 470 && !text; y += 3) text = (frame[static_cast<size_t>(y) * 1280 + x] & 0xFF) > 0x80;
    EXPECT_TRUE(text);

    tap(Key::SPACE);
    auto tuto = sceneAs<Tuto>();
    ASSERT_TRUE(tuto);
    EXPECT_EQ(tuto->tabPNJ.size(), 2u);
    // V opens an ordinary vote at once, also in the tutorial: the crowd leaves before it can
    // persuade the player.
    traces.clear();
    tap(Key::V);
    EXPECT_EQ(tuto->tabDoors.size(), 5u);
    run(1200);
    hold(Key::UP);
    auto player = tuto->ePlayer;
    runUntil([&] { return player->state == Character::AT_DOOR; }, 6400);
    release(Key::UP);
    ASSERT_EQ(player->state, Character::AT_DOOR) << "the player reached a door";
    EXPECT_TRUE(player->isVoting);
    for (const auto& p : tuto->tabPNJ) EXPECT_FALSE(p->visible) << "the crowd has left through the top";
    auto lines = traces.lines();
    EXPECT_GE(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Idea:64: [", 0) == 0; }),
        5)
        << "each door recounted the tally";

    run(1000 + 800);
    auto ending = sceneAs<Carton>();
    ASSERT_TRUE(ending) << "only the neutral idea left: the game ends";
    EXPECT_EQ(ending->typeInt, 1);
    EXPECT_EQ(G::tour, 1);
    EXPECT_TRUE(isBlack(h.pixel(5, 5)));

    tap(Key::SPACE);
    ASSERT_TRUE(sceneAs<MainScene>());
    G::tabPlayerIdeas->get(3)->value = 1;  // as if the last game had ended holding more
    tap(Key::SPACE);
    ASSERT_TRUE(sceneAs<Carton>());
    EXPECT_EQ(G::tour, 0) << "a new game starts its round count afresh";
    EXPECT_EQ(G::tabPlayerIdeas->get(3)->value, 0);
    EXPECT_EQ(G::tabPlayerIdeas->get(4)->value, 1);
}

TEST_F(Playthrough, AWholeGameThroughTheTutorialAndTheRoundsToTheEndingCard) {
    harness::TraceCapture traces;
    startGame();
    ASSERT_TRUE(sceneAs<MainScene>());
    shot("title");
    tap(Key::SPACE);
    ASSERT_TRUE(sceneAs<Carton>());
    tap(Key::SPACE);
    auto tuto = sceneAs<Tuto>();
    ASSERT_TRUE(tuto);
    auto player = tuto->ePlayer;

    // Up between the two spreaders, inside both of their zones, and wait to be persuaded.
    hold(Key::UP);
    runUntil([&] { return player->get_y() < 230; }, 3000);
    release(Key::UP);
    ASSERT_TRUE(runUntil([&] { return player->sommeIdeas() > 1; }, 30000)) << "no spreading reached the player";
    EXPECT_FALSE(tuto->txt->get_visible());
    auto lines = traces.lines();
    EXPECT_GT(count(lines, "Character:424: ["), 0) << "the spreaders traced what they may spread";

    ASSERT_TRUE(runUntil([&] { return !tuto->tabDoors.empty(); }, 26000));
    EXPECT_EQ(tuto->tabDoors.size(), 1u) << "the tutorial's one booth";
    ASSERT_TRUE(voteAtTheMiddleBooth(*tuto));

    // Rounds until a vote leaves the player the neutral idea alone; from round 6 on the booths
    // hold nothing else, so the game ends by then.
    std::shared_ptr<Room> room = tuto;
    Int rounds = 0;
    for (;;) {
        Int tour = G::tour;
        traces.clear();
        run(1000 + 800);
        EXPECT_EQ(G::tour, tour + 1) << "the vote counted the round";
        if (sceneAs<Carton>()) break;
        auto next = sceneAs<Room>();
        ASSERT_TRUE(next);
        ASSERT_NE(next, room) << "a fresh round";
        ASSERT_LE(++rounds, 6) << "the game does not end";
        EXPECT_GT(player->sommeIdeas(), 1) << "only a player with ideas left goes on";
        room = next;
        player = room->ePlayer;
        EXPECT_EQ(player->tabIdeas, G::tabPlayerIdeas) << "the player carries its ideas over";
        EXPECT_EQ(room->tabPNJ.size(), 10u);
        EXPECT_GE(count(traces.lines(), "Idea:64: ["), 1) << "the round recounted its crowd";

        run(1100);
        auto floor = h.pixel(640, 20);
        traces.clear();
        tap(Key::V);
        EXPECT_EQ(room->tabDoors.size(), 5u);
        EXPECT_GE(count(traces.lines(), "Idea:64: ["), 5) << "each booth recounted the tally";
        ASSERT_TRUE(voteAtTheMiddleBooth(*room));
        EXPECT_NE(h.pixel(640, 20), floor) << "the view slid up to the booths";
        if (rounds == 1) shot("vote");
    }

    EXPECT_GE(rounds, 1) << "the game went through at least one round after the tutorial";
    auto ending = sceneAs<Carton>();
    ASSERT_EQ(ending->typeInt, 1);
    EXPECT_EQ(player->sommeIdeas(), 1);
    EXPECT_EQ(G::tabPlayerIdeas->get(4)->value, 1);
    run(1100);
    EXPECT_TRUE(isBlack(h.pixel(5, 5)));
    // The player's figure stands below the poem: its face at the middle of the screen's width.
    Int figureY = platform::toInt(ending->txt->textHeight * 0.5 + 360 + G::sizeBrick * 3);
    EXPECT_FALSE(isBlack(h.pixel(640, figureY)));
    EXPECT_TRUE(isBlack(h.pixel(640 - 3 * G::sizeBrick, figureY))) << "nothing beside the figure";
    shot("ending");

    tap(Key::SPACE);
    EXPECT_TRUE(sceneAs<MainScene>());
}

}  // namespace
