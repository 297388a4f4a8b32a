/*
 * Checks the shared tally on Idea. recount rebuilds the forces and total from a list of holders,
 * share divides a force by the total, init zeroes the forces, and maj recounts without a room and
 * traces the result. Each test starts and ends with the statics reset, so no tally carries from
 * one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/Idea.hpp"
#include "game/Room.hpp"
#include "tests/harness/TestSupport.hpp"

namespace {

// A holder of nine ideas with the given values.
Ideas holder(std::vector<double> values) {
    Ideas ideas;
    // Each value becomes an idea whose type is its index.
    for (Int t = 0; t < static_cast<Int>(values.size()); ++t) ideas.push(std::make_shared<Idea>(values[t], t));
    return ideas;
}

Ideas holding(std::initializer_list<Int> types) {
    std::vector<double> values(9, 0.0);
    for (Int t : types) values[static_cast<size_t>(t)] = 1;
    return holder(values);
}

class IdeaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Idea::resetStatics();
        Room::resetStatics();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(IdeaTest, RecountCountsOnlyExactlyHeldNonNeutralIdeas) {
    std::vector<Ideas> crowd(10, holding({}));
    crowd[0] = holding({2});
    // Type 4 never counts, so this holder adds only to type 2, and the total comes to 3.
    crowd[3] = holding({2, 4});
    crowd[9] = holding({2});
    crowd[5] = holder({0, 0.5, 0, 0.9999, 1, 0, 0, 0, 0});  // partial values count nothing
    std::vector<const Ideas*> holders;
    for (const auto& c : crowd) holders.push_back(&c);
    Idea::recount(holders);
    EXPECT_EQ(Idea::tabForceIdeas.items(), (std::vector<Float>{0, 0, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Idea::totalIdeas, 3);
    EXPECT_EQ(Idea::forcesText(), "[0,0,3,0,0,0,0,0,0]");
}

TEST_F(IdeaTest, ARecountStartsFromZero) {
    Ideas a = holding({0, 1, 5, 8});
    Idea::recount({&a});
    Ideas b = holding({0, 4});
    // The second recount drops the first tally entirely, and a null holder is skipped without
    // adding anything.
    Idea::recount({&b, nullptr});
    EXPECT_EQ(Idea::tabForceIdeas.items(), (std::vector<Float>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Idea::totalIdeas, 1);
}

// With no current room there are no holders, so maj zeroes both the forces and the total.
TEST_F(IdeaTest, MajWithoutARoomTracesNineZeros) {
    harness::TraceCapture traces;
    Idea::tabForceIdeas.set(3, 5);
    Idea::totalIdeas = 5;
    Idea::maj();
    EXPECT_EQ(Idea::totalIdeas, 0);
    EXPECT_EQ(traces.lines(), std::vector<std::string>{"Idea:64: [0,0,0,0,0,0,0,0,0]"});
}

TEST_F(IdeaTest, ForcesPrintInShortestForm) {
    Idea::tabForceIdeas = platform::Array<Float>({0, 3, 1, 0, 0, 2, 0, 0, 1});
    EXPECT_EQ(Idea::forcesText(), "[0,3,1,0,0,2,0,0,1]");
}

TEST_F(IdeaTest, SharesAreFloatingPointEvenOfAnEmptyTally) {
    Idea::tabForceIdeas = platform::Array<Float>({0, 3, 0, 0, 0, 9, 0, 0, 0});
    Idea::totalIdeas = 12;
    EXPECT_DOUBLE_EQ(Idea::share(1), 0.25);
    EXPECT_DOUBLE_EQ(Idea::share(4), 0);
    // An index past the forces reads as force 0, so its share is 0 and not an error.
    EXPECT_DOUBLE_EQ(Idea::share(12), 0);  // past the array: force 0
    Idea::init();
    Idea::totalIdeas = 0;
    // Once init has zeroed the forces and the total is 0, the share is 0/0, which is NaN.
    EXPECT_TRUE(std::isnan(Idea::share(2)));
}

TEST_F(IdeaTest, InitZeroesTheForcesButKeepsTheTotal) {
    Idea::tabForceIdeas = platform::Array<Float>({1, 1, 1, 1, 0, 1, 1, 1, 1});
    Idea::totalIdeas = 8;
    Idea::init();
    EXPECT_EQ(Idea::tabForceIdeas.items(), std::vector<Float>(9, 0.0));
    EXPECT_EQ(Idea::totalIdeas, 8);
}

}  // namespace
