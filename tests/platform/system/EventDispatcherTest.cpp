/*
 * Checks EventDispatcher through its public calls: the order listeners run in, changes made to the
 * listener list from inside a dispatch, and how a listener tied to a shared_ptr owner keeps or
 * releases that owner. Each test records calls in a vector or counter and compares after
 * dispatchEvent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/EventDispatcher.hpp"

using namespace platform;

// Traced order: priority 5 runs first, then the two listeners registered without a priority in the
// order they were added, then priority -1; the "other" listener never runs for a "go" event.
TEST(EventDispatcher, CallsByPriorityThenRegistrationOrder) {
    EventDispatcher d;
    std::vector<std::string> calls;
    d.addEventListener(
        "go", [&](Event&) { calls.push_back("low"); }, false, -1);
    d.addEventListener("go", [&](Event&) { calls.push_back("first"); });
    d.addEventListener(
        "go", [&](Event&) { calls.push_back("high"); }, false, 5);
    d.addEventListener("go", [&](Event&) { calls.push_back("second"); });
    d.addEventListener("other", [&](Event&) { calls.push_back("other"); });
    Event e("go");
    d.dispatchEvent(e);
    EXPECT_EQ(calls, (std::vector<std::string>{"high", "first", "second", "low"}));
    // dispatchEvent sets the event's target to the dispatcher it ran on.
    EXPECT_EQ(e.target, &d);
}

TEST(EventDispatcher, ListenersRemovedDuringDispatchAreNotCalled) {
    EventDispatcher d;
    std::vector<std::string> calls;
    // Set to 0 first so the first lambda can capture it by reference before the real id is
    // assigned.
    ListenerId second = 0;
    ListenerId first = d.addEventListener("go", [&](Event&) {
        calls.push_back("first");
        d.removeEventListener("go", second);
        d.removeEventListener("go", first);  // removing oneself is safe too
        // Added mid-dispatch, so only the second dispatch reaches it, by which time both original
        // listeners are gone.
        d.addEventListener("go", [&](Event&) { calls.push_back("added"); });
    });
    second = d.addEventListener("go", [&](Event&) { calls.push_back("second"); });
    Event e("go");
    d.dispatchEvent(e);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"})) << "a listener added during dispatch waits for the next";
    Event again("go");
    d.dispatchEvent(again);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
    EXPECT_TRUE(d.hasEventListener("go"));
    EXPECT_FALSE(d.hasEventListener("gone"));
}

namespace {
struct SelfListener : platform::EventDispatcher {
    int heard = 0;
};
}  // namespace

TEST(EventDispatcher, WeakListenerLetsAnObjectListeningToItselfGo) {
    std::weak_ptr<SelfListener> gone;
    {
        auto object = std::make_shared<SelfListener>();
        object->addEventListener(
            "ping", object, [](SelfListener& self, platform::Event&) { ++self.heard; }, false, 0, true);
        platform::Event ping("ping");
        object->dispatchEvent(ping);
        EXPECT_EQ(object->heard, 1);
        gone = object;
    }
    EXPECT_TRUE(gone.expired());
}

TEST(EventDispatcher, WeakListenerOfAnotherObjectStopsWhenItsOwnerEnds) {
    platform::EventDispatcher source;
    auto owner = std::make_shared<SelfListener>();
    auto* raw = owner.get();
    source.addEventListener(
        "ping", owner, [](SelfListener& self, platform::Event&) { ++self.heard; }, false, 0, true);
    platform::Event ping("ping");
    source.dispatchEvent(ping);
    EXPECT_EQ(raw->heard, 1);
    EXPECT_TRUE(source.hasEventListener("ping"));
    // With the owner gone, the next dispatch must skip and drop the weak listener, as
    // hasEventListener then shows.
    owner.reset();
    source.dispatchEvent(ping);  // must not touch the freed owner
    EXPECT_FALSE(source.hasEventListener("ping"));
}

TEST(EventDispatcher, StrongOwnedListenerKeepsItsOwner) {
    platform::EventDispatcher source;
    auto owner = std::make_shared<SelfListener>();
    std::weak_ptr<SelfListener> watch = owner;
    // Without the weak flag the dispatcher holds the owner, so the owner outlives the reset and
    // still receives the call.
    source.addEventListener("ping", owner, [](SelfListener& self, platform::Event&) { ++self.heard; });
    owner.reset();
    ASSERT_FALSE(watch.expired());
    platform::Event ping("ping");
    source.dispatchEvent(ping);
    EXPECT_EQ(watch.lock()->heard, 1);
}
