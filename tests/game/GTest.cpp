/*
 * Tests the game's globals in G: the slogan table and its lookup, the screen-derived ratio and
 * length unit that init sets, the player's starting ideas, the per-type slogan draw and a new
 * game's reset. Tests that need the stage build their own harness, and G::init runs after the
 * engine exists because the ratio is read from the screen width.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "engine/QVL.hpp"
#include "game/G.hpp"
#include "tests/harness/Harness.hpp"

using com::quorvel::QVL;

namespace {

// The group sizes add up to 80, and only type 4 has a single slogan.
TEST(GSlogans, TableHoldsEightySlogansInNineGroups) {
    const std::vector<size_t> sizes{11, 9, 7, 5, 1, 11, 12, 13, 11};
    ASSERT_EQ(G::textesIdeas.size(), sizes.size());
    size_t total = 0;
    for (size_t t = 0; t < sizes.size(); ++t) {
        EXPECT_EQ(G::textesIdeas[t].size(), sizes[t]) << "group " << t;
        total += G::textesIdeas[t].size();
    }
    EXPECT_EQ(total, 80u);
}

// Any type outside 0 to 8, a negative index or an index at or past the group's size answers
// nullopt rather than a slogan.
TEST(GSlogans, GetIdeaAnswersExactTextsAndNothingPastAGroup) {
    struct Case {
        Int type, index;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {4, 0, ". . ."},
        {0, 0, "La fraise au fraisier !"},
        {8, 10, "Stop au réchauffement de la clim!"},
        {4, 1, std::nullopt},
        {0, 11, std::nullopt},
        {9, 0, std::nullopt},
        {-1, 0, std::nullopt},
        {2, -1, std::nullopt},
        // Spacing and apostrophes exactly as stored: no space before "!", typographic ’, trailing spaces.
        {1, 5, "L’œuf rance a peur!"},
        {7, 6, "Réduisons la fracture du ménisque "},
        {7, 10, "Mon ennemi c'est l'abstinence. "},
        {5, 3, "Achetons pattes, riz ou tic(-tac)."},
        {6, 11, "Instaurons le sale air à vie !"},
        {3, 4, "Les accros en prison !"},
    };
    for (const auto& c : cases) EXPECT_EQ(G::getIdea(c.type, c.index), c.expected) << c.type << "/" << c.index;
}

// The cases fit a ratio of width / 1920 and a unit of 56 × ratio rounded down: 1000 wide gives
// 25/48, and 56 × 25/48 ≈ 29.2 gives 29.
TEST(GInit, RatioAndLengthUnitFollowTheScreenWidth) {
    struct Case {
        Int width;
        double ratio;
        Int sizeBrick;
    };
    for (const Case& c : {Case{1280, 2.0 / 3, 37}, Case{1920, 1, 56}, Case{1000, 25.0 / 48, 29}}) {
        harness::Options options;
        options.width = c.width;
        harness::Harness h(options);
        h.engine();
        G::init();
        EXPECT_DOUBLE_EQ(G::ratio, c.ratio) << c.width;
        EXPECT_EQ(G::sizeBrick, c.sizeBrick) << c.width;
    }
}

// Setting tour to 3 first shows that init puts the round count back to 0.
TEST(GInit, PlayerStartsWithTheNeutralIdeaAloneAndNoSlogansPicked) {
    harness::Harness h;
    h.engine();
    G::tour = 3;
    G::init();
    EXPECT_EQ(G::tour, 0);
    EXPECT_EQ(G::phraseParTour.length(), 0);
    ASSERT_EQ(G::tabPlayerIdeas->length(), 9);
    for (Int t = 0; t < 9; ++t) {
        EXPECT_EQ(G::tabPlayerIdeas->get(t)->typeIdea, t);
        EXPECT_EQ(G::tabPlayerIdeas->get(t)->value, t == 4 ? 1 : 0);
    }
    EXPECT_EQ(Idea::tabForceIdeas.length(), 9);
}

TEST(GChangePhrases, OneUniformDrawPerTypeInTypeOrder) {
    harness::Harness h;
    QVL::set_randomSeed(12345);
    h.engine();
    G::init();
    // The same generator, stepped by hand, gives the expected indices.
    QVL::set_randomSeed(777);
    std::vector<Int> expected;
    for (const auto& group : G::textesIdeas)
        expected.push_back(platform::toInt(static_cast<double>(group.size()) * QVL::get_random()));
    QVL::set_randomSeed(777);
    G::changePhrases();
    ASSERT_EQ(G::phraseParTour.length(), 9);
    EXPECT_EQ(G::phraseParTour.items(), expected);
    // Type 4's group has one slogan, so whatever it draws, its index is 0.
    EXPECT_EQ(G::phraseParTour.get(4), 0);
    for (Int t = 0; t < 9; ++t) {
        EXPECT_GE(G::phraseParTour.get(t), 0);
        EXPECT_LT(G::phraseParTour.get(t), static_cast<Int>(G::textesIdeas[static_cast<size_t>(t)].size()));
    }
}

TEST(GNewGame, StartsTheRoundCountAndThePlayersIdeasAfresh) {
    harness::Harness h;
    h.engine();
    G::init();
    auto old = G::tabPlayerIdeas;
    G::tour = 7;
    G::tabPlayerIdeas->get(0)->value = 1;
    G::tabPlayerIdeas->get(4)->value = 0;
    G::newGame();
    EXPECT_EQ(G::tour, 0);
    // A new holder replaces the old one, so anyone still holding the old pointer keeps the old
    // values.
    EXPECT_NE(G::tabPlayerIdeas, old);
    EXPECT_EQ(G::tabPlayerIdeas->get(0)->value, 0);
    EXPECT_EQ(G::tabPlayerIdeas->get(4)->value, 1);
}

}  // namespace
