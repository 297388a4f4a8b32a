// The harness's private X servers (tests/harness/VirtualDisplay.hpp), tried in the platform's
// program, the quickest to start.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/VirtualDisplay.hpp"

using harness::VirtualDisplay;

TEST(VirtualDisplay, ItsNumberIsNoOtherDisplaysWhileItLivesWhateverBecameOfItsServer) {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // A test takes a display away while its program may still be starting: that program must find
    // no server under the name it was given, never the server of a test beside it. A server frees
    // its number as it closes its sockets, before it has ended and before anything of the test's
    // runs again: killed outright and not reaped, it stands for that moment. Servers that pick the
    // lowest free number take it first, so displays are made until one is given a higher number.
    VirtualDisplay first;
    ASSERT_TRUE(first.name()) << "Xvfb did not start: " << first.errorOutput();
    const std::string name = *first.name();
    const int number = std::stoi(name.substr(1));
    ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
    ASSERT_TRUE(harness::endsUnreaped(first.pid(), harness::PATIENCE));
    std::vector<std::unique_ptr<VirtualDisplay>> others;
    auto anotherIsNotGivenItsNumber = [&] {
        others.push_back(std::make_unique<VirtualDisplay>());
        const VirtualDisplay& other = *others.back();
        EXPECT_TRUE(other.name()) << "Xvfb did not start: " << other.errorOutput();
        if (!other.name()) return false;
        EXPECT_NE(*other.name(), name) << "given to a display made while the first one's server was gone";
        return std::stoi(other.name()->substr(1)) <= number;
    };
    constexpr int MOST = 16;  // the lowest numbers free beside this one, far more than a run frees at once
    for (int made = 0; made < MOST && anotherIsNotGivenItsNumber(); ++made) {
    }
    // Nor once the test has stopped it.
    first.stop();
    anotherIsNotGivenItsNumber();
}
