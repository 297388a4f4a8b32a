/*
 * Checks the order in which EventDispatcher calls listeners, and what happens to listeners added
 * or removed during a dispatch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/EventDispatcher.hpp"

using namespace platform;

TEST(EventDispatcher, CallsByPriorityThenRegistrationOrder) {
    EventDispatcher d;
    std::vector<std::string> calls;
    d.addEventListener("go", [&](Event&) { calls.push_back("low"); }, false, -1);
    d.addEventListener("go", [&](Event&) { calls.push_back("first"); });
    // Priority 5 runs first and -1 last; the two added with no priority run between, in the order
    // they were added.
    d.addEventListener("go", [&](Event&) { calls.push_back("high"); }, false, 5);
    d.addEventListener("go", [&](Event&) { calls.push_back("second"); });
    // A listener of another type is not called by a dispatch of "go".
    d.addEventListener("other", [&](Event&) { calls.push_back("other"); });
    Event e("go");
    d.dispatchEvent(e);
    EXPECT_EQ(calls, (std::vector<std::string>{"high", "first", "second", "low"}));
    EXPECT_EQ(e.target, &d);
}

TEST(EventDispatcher, ListenersRemovedDuringDispatchAreNotCalled) {
    EventDispatcher d;
    std::vector<std::string> calls;
    ListenerId second = 0;
    ListenerId first = d.addEventListener("go", [&](Event&) {
        calls.push_back("first");
        // second is removed before its turn comes, so only first runs in this dispatch.
        d.removeEventListener("go", second);
        d.removeEventListener("go", first);  // removing oneself is safe too
        d.addEventListener("go", [&](Event&) { calls.push_back("added"); });
    });
    second = d.addEventListener("go", [&](Event&) { calls.push_back("second"); });
    Event e("go");
    d.dispatchEvent(e);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"})) << "a listener added during dispatch waits for the next";
    Event again("go");
    d.dispatchEvent(again);
    // The second dispatch finds only the listener added during the first, since first removed
    // itself.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
    EXPECT_TRUE(d.hasEventListener("go"));
    EXPECT_FALSE(d.hasEventListener("gone"));
}
