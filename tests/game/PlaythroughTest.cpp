// One game from the title to the ending card and back, with keys injected as a person presses
// them: the scenes in turn, the tally traces and a few telling pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/QVL.hpp"
#include "engine/input/Key.hpp"
#include "game/Carton.hpp"
#include "game/Door.hpp"
#include "game/G.hpp"
#include "game/MainScene.hpp"
#include "game/PNJ.hpp"
#include "game/Player.hpp"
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
    bool text = false;
    for (int x = 300; x < 980 && !text; ++x)
        for (int y = 250; y < 470 && !text; y += 3) text = (h.pixel(x, y) & 0xFF) > 0x80;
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
    for (int i = 0; i < 400 && player->state != 1; ++i) h.frame(16);
    release(Key::UP);
    ASSERT_EQ(player->state, 1) << "the player reached a door";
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

}  // namespace
