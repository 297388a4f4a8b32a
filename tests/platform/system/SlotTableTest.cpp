#include <gtest/gtest.h>

#include "platform/system/SlotTable.hpp"

using platform::SlotTable;

TEST(SlotTable, GivesEachNewDeviceTheLowestFreeSlot) {
    SlotTable t;
    EXPECT_EQ(t.acquire("pad-a", "model-1"), 0);
    EXPECT_EQ(t.acquire("pad-b", "model-2"), 1);
    EXPECT_EQ(t.acquire("pad-c", "model-3"), 2);
    EXPECT_EQ(t.release("pad-b"), 1);
    // A different pad fills the gap rather than growing the table.
    EXPECT_EQ(t.acquire("pad-d", "model-4"), 1);
    // A device already present keeps its slot.
    EXPECT_EQ(t.acquire("pad-a", "model-1"), 0);
    EXPECT_EQ(t.find("pad-c"), 2);
}

TEST(SlotTable, AReconnectedDeviceGetsItsOldSlotBack) {
    SlotTable t;
    t.acquire("1", "model-1");
    t.acquire("2", "model-2");
    t.release("1");
    t.release("2");
    // The second pad comes back (with a new instance key) before the first: it still gets slot 1.
    EXPECT_EQ(t.acquire("7", "model-2"), 1);
    EXPECT_EQ(t.acquire("8", "model-1"), 0);
}

TEST(SlotTable, ReleasingAnUnknownDeviceChangesNothing) {
    SlotTable t;
    t.acquire("a");
    EXPECT_EQ(t.release("nope"), std::nullopt);
    EXPECT_EQ(t.find("nope"), std::nullopt);
    EXPECT_EQ(t.acquire("b"), 1);
    // Fingers have no identity: a lifted finger's slot goes to the next one.
    t.release("a");
    EXPECT_EQ(t.acquire("c"), 0);
}
