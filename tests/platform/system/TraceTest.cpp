#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system/Trace.hpp"
#include "tests/harness/ProgramProcess.hpp"

namespace {

// Lines in the default printer's form.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace

TEST(Trace, PrintsUnitLineAndMessage) {
    platform::flushTraceOutput();
    testing::internal::CaptureStdout();
    platform::trace("hello", "Idea", 42);
    TRACE("from a macro");
    platform::flushTraceOutput();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 15), "Idea:42: hello\n");
    EXPECT_NE(out.find("TraceTest:"), std::string::npos) << "the unit is the file name without directory or extension";
    EXPECT_NE(out.find(": from a macro\n"), std::string::npos);
}

TEST(Trace, TheFunctionCanBeReplacedAndRestored) {
    std::string seen;
    platform::setTraceFunction([&](std::string_view m, std::string_view u, int l) {
        seen = std::string(u) + "|" + std::to_string(l) + "|" + std::string(m);
    });
    platform::trace("x", "Unit", 7);
    EXPECT_EQ(seen, "Unit|7|x");
    platform::setTraceFunction(nullptr);
    platform::flushTraceOutput();
    testing::internal::CaptureStdout();
    platform::trace("y", "Unit", 8);
    platform::flushTraceOutput();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unit:8: y\n");
}

TEST(Trace, LinesFromOtherThreadsReachTheFunctionOnTheMainThreadWhenDelivered) {
    struct Seen {
        std::string text;
        std::thread::id thread;
    };
    std::vector<Seen> seen;
    auto old = platform::setTraceFunction([&](std::string_view m, std::string_view u, int) {
        seen.push_back({std::string(u) + ":" + std::string(m), std::this_thread::get_id()});
    });
    std::thread worker([] {
        platform::trace("first", "Worker", 1);
        platform::trace("second", "Worker", 2);
    });
    worker.join();
    EXPECT_TRUE(seen.empty()) << "a line from another thread ran the function there, or at once";
    platform::deliverTraces();
    // A line traced on the main thread comes after what other threads traced before it.
    std::thread([] { platform::trace("third", "Worker", 3); }).join();
    platform::trace("main", "Main", 4);
    platform::setTraceFunction(std::move(old));
    ASSERT_EQ(seen.size(), 4u);
    const char* expected[] = {"Worker:first", "Worker:second", "Worker:third", "Main:main"};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].text, expected[i]);
        EXPECT_EQ(seen[i].thread, std::this_thread::get_id()) << seen[i].text;
    }
}

TEST(Trace, LinesDroppedFromOtherThreadsAreCountedInOneNoticeAtTheNextDelivery) {
    // Far more lines than wait for the main thread: the queue keeps the oldest, and the delivery
    // opens with one line counting the rest. The count starts again from nothing after it.
    std::vector<std::string> seen;
    auto old = platform::setTraceFunction(
        [&](std::string_view m, std::string_view u, int) { seen.push_back(std::string(u) + ":" + std::string(m)); });
    constexpr int LINES = 20000;
    std::thread([] {
        for (int i = 0; i < LINES; ++i) platform::trace(std::to_string(i), "Worker", 1);
    }).join();
    platform::deliverTraces();
    const std::vector<std::string> flooded = std::exchange(seen, {});
    platform::deliverTraces();
    const std::vector<std::string> nothingNew = std::exchange(seen, {});
    std::thread([] {
        platform::trace("after", "Worker", 2);
        platform::trace("again", "Worker", 3);
    }).join();
    platform::deliverTraces();
    const std::vector<std::string> afterwards = std::exchange(seen, {});
    // One line past what the queue keeps: the notice speaks of one line.
    const std::size_t kept = flooded.empty() ? 0 : flooded.size() - 1;
    std::thread([kept] {
        for (std::size_t i = 0; i <= kept; ++i) platform::trace(std::to_string(i), "Worker", 4);
    }).join();
    platform::deliverTraces();
    platform::setTraceFunction(std::move(old));

    ASSERT_GE(flooded.size(), 2u);
    ASSERT_LT(kept, static_cast<std::size_t>(LINES)) << "nothing was dropped: the queue is unbounded";
    EXPECT_EQ(flooded.front(), "Trace:" + std::to_string(LINES - kept) + " lines traced on other threads were dropped");
    for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(flooded[i + 1], "Worker:" + std::to_string(i)) << "line " << i;
    EXPECT_TRUE(nothingNew.empty());
    EXPECT_EQ(afterwards, (std::vector<std::string>{"Worker:after", "Worker:again"}))
        << "the dropped lines were counted again";
    ASSERT_EQ(seen.size(), kept + 1);
    EXPECT_EQ(seen.front(), "Trace:1 line traced on another thread was dropped");
}

TEST(Trace, AStalledReaderCostsLinesNotTime) {
    // Standard output becomes a one-page pipe that is full before the first line and is read only
    // after every line was traced: each trace must return, the queue keeps the oldest lines, and
    // the reader finds them in order, then one line counting the others.
    platform::flushTraceOutput();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int pageSize = fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(pageSize, 0);
    const std::string filler(static_cast<std::size_t>(pageSize), '#');
    ASSERT_EQ(write(pipeFds[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    const int savedOut = dup(STDOUT_FILENO);
    ASSERT_GE(savedOut, 0);
    dup2(pipeFds[1], STDOUT_FILENO);

    // Far more than the queue holds (lines of about 60 bytes, a queue of 256 KiB).
    constexpr int LINES = 20000;
    const std::string padding(40, '.');
    for (int i = 0; i < LINES; ++i) platform::trace(std::to_string(i) + padding, "Stalled", 1);

    std::string read;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) read.append(buffer, got);
    });
    platform::flushTraceOutput();
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    close(pipeFds[1]);
    reader.join();
    close(pipeFds[0]);

    ASSERT_EQ(read.substr(0, filler.size()), filler);
    auto lines = splitLines(read.substr(filler.size()));
    ASSERT_GE(lines.size(), 2u);
    const std::size_t kept = lines.size() - 1;
    EXPECT_LT(kept, static_cast<std::size_t>(LINES)) << "nothing was dropped: the queue is unbounded";
    for (std::size_t i = 0; i < kept; ++i)
        ASSERT_EQ(lines[i], "Stalled:1: " + std::to_string(i) + padding) << "line " << i;
    EXPECT_NE(lines.back().find(": " + std::to_string(LINES - kept) +
                                " lines were dropped while standard output was not being read"),
              std::string::npos)
        << lines.back();
}

namespace {
// Runs in a process of its own, which starts its trace output afresh: standard output becomes a
// terminal whose other side nobody reads, given far more than it holds, so the writer is caught
// inside a write that takes part of a chunk and then waits for room. The end must not wait with it.
[[noreturn]] void traceToAnUnreadTerminalAndEnd() {
    // A hang ends the process by the alarm, which the test tells from an exit.
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
    setenv("TESSALINES_TRACE_QUEUE_BYTES", "16777216", 1);
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) _exit(2);
    const int side = open(ptsname(terminal), O_WRONLY | O_NOCTTY);
    if (side < 0 || dup2(side, STDOUT_FILENO) < 0) _exit(3);
    const std::string line = std::string(99, '.') + "\n";
    for (int i = 0; i < 40000; ++i) platform::writeTraceOutput(line);
    platform::endTraceOutput();
    _exit(0);
}
}  // namespace

TEST(TraceDeathTest, TheEndDoesNotWaitForATerminalThatHoldsUpAWrite) {
    const int probe = posix_openpt(O_RDWR | O_NOCTTY);
    if (probe < 0) GTEST_SKIP() << "this machine gives no terminals";
    close(probe);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(traceToAnUnreadTerminalAndEnd(), testing::ExitedWithCode(0), "");
}

namespace {
// Standard output takes nothing although poll finds room: the writer waits inside a write before its
// first byte, as it does when another writer fills a pipe between its poll and its write. An
// eventfd whose count is one short of the most it holds does that without the race: it polls
// writable and holds any write of a larger count (eight bytes, which one line here is) until a
// reader takes from it, which nobody does. The end must not wait with it.
[[noreturn]] void traceToADescriptorThatHoldsTheFirstByteAndEnd() {
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
    const int counter = eventfd(0, 0);
    const std::uint64_t almostFull = UINT64_MAX - 2;
    if (counter < 0 || write(counter, &almostFull, sizeof almostFull) != sizeof almostFull) _exit(2);
    if (dup2(counter, STDOUT_FILENO) < 0) _exit(3);
    constexpr std::string_view line = "Waiting\n";
    static_assert(line.size() == sizeof(std::uint64_t));
    platform::writeTraceOutput(line);
    platform::endTraceOutput();
    _exit(0);
}
}  // namespace

TEST(TraceDeathTest, TheEndDoesNotWaitForAWriteHeldBeforeItsFirstByte) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(traceToADescriptorThatHoldsTheFirstByteAndEnd(), testing::ExitedWithCode(0), "");
}

TEST(Trace, FloatsPrintInTheShortestForm) {
    EXPECT_EQ(platform::floatToString(3.0), "3");
    EXPECT_EQ(platform::floatToString(0.1), "0.1");
    EXPECT_EQ(platform::floatToString(1.0 / 3), "0.333333333333333");
}
