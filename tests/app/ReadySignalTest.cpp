/*
 * Tests the ready line that lets a starter know the first frame is on screen. `claim` takes a
 * descriptor number from the variable named by `ReadySignal::VARIABLE`, removes the variable and
 * marks the descriptor close-on-exec. `arm` then hooks the stage so that a later frame writes
 * "ready\n" and closes the descriptor. Each test hands over the write end of a pipe and reads the
 * other end with `drain`, which never blocks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/ReadySignal.hpp"
#include "tests/harness/Harness.hpp"

namespace {

// What the read end holds now, without waiting: the text, and whether the writer is gone.
struct Pending {
    std::string text;
    bool closed = false;
};

// Polls with a zero timeout, so it returns at once when nothing is pending. A read of 0 (end of
// file, once every write end is closed) or a failed read ends the loop and sets `closed`.
Pending drain(int fd) {
    Pending pending;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        char buffer[64];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            pending.closed = true;
            break;
        }
        pending.text.append(buffer, static_cast<std::size_t>(got));
    }
    return pending;
}

TEST(ReadySignal, WritesOneLineOnceTheFirstFrameIsPresentedAndClosesTheDescriptor) {
    harness::Harness h;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The variable holds the pipe's write-end number as decimal text, the form `claim` accepts.
    setenv(ReadySignal::VARIABLE, std::to_string(fds[1]).c_str(), 1);
    ASSERT_TRUE(ReadySignal::claim());
    EXPECT_EQ(std::getenv(ReadySignal::VARIABLE), nullptr) << "a program it starts must not take it too";
    EXPECT_TRUE(fcntl(fds[1], F_GETFD) & FD_CLOEXEC) << "a program it starts would inherit the pipe";

    ReadySignal::arm(h.stage());
    h.frame();
    // One frame step is not enough: the line must appear only after the second step.
    EXPECT_EQ(drain(fds[0]).text, "") << "the first frame is not on screen before it is drawn";
    h.frame();
    Pending after = drain(fds[0]);
    EXPECT_EQ(after.text, "ready\n");
    EXPECT_TRUE(after.closed);
    h.frames(3);
    // F_GETFD answers -1 for a closed number, so the three extra frames neither reopen nor keep
    // the write end.
    EXPECT_EQ(fcntl(fds[1], F_GETFD), -1) << "the descriptor stays open";
    close(fds[0]);
}

TEST(ReadySignal, RefusesValuesThatNameNoInheritedDescriptor) {
    harness::Harness h;
    // A descriptor number nothing holds.
    int unused = open("/dev/null", O_RDONLY);
    ASSERT_GE(unused, 0);
    close(unused);
    // Every refused form still removes the variable: empty or non-numeric text, trailing or
    // leading characters, a sign, a negative number, the three standard streams, a decimal point,
    // an overflow, and a free number.
    const std::string refused[] = {"",  "ready", "3x", " 3",  "+3",          "-1",
                                   "0", "1",     "2",  "3.0", "99999999999", std::to_string(unused)};
    for (const auto& value : refused) {
        SCOPED_TRACE("TESSALINES_READY_FD=\"" + value + "\"");
        setenv(ReadySignal::VARIABLE, value.c_str(), 1);
        EXPECT_FALSE(ReadySignal::claim());
        EXPECT_EQ(std::getenv(ReadySignal::VARIABLE), nullptr);
    }
    unsetenv(ReadySignal::VARIABLE);
    EXPECT_FALSE(ReadySignal::claim()) << "no variable";

    // Nothing is armed: frames write nowhere (a stray write to a reused number would land here).
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ReadySignal::arm(h.stage());
    h.frames(3);
    // Closing the write end lets `drain` see the end of file instead of stopping at an empty pipe.
    close(fds[1]);
    EXPECT_EQ(drain(fds[0]).text, "");
    close(fds[0]);
}

}  // namespace
