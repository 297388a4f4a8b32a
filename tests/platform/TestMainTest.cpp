// The test entry that every test program shares (tests/TestMain.cpp), tried in the platform's
// program, the quickest to start.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/ProgramProcess.hpp"

namespace {

constexpr const char* HUNG_CHILD = "hung beside child ";

// Run only by the test below, in a copy of this program whose watchdog has a limit of a few
// seconds: a test that never ends, with a child process that waits to be ended.
TEST(TestWatchdog, DISABLED_HangsBesideAChild) {
    const pid_t child = fork();
    if (child == 0) {
        // Only a SIGTERM is expected to end it; the alarm bounds a wait for one that never comes.
        alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
        for (;;) pause();
    }
    ASSERT_GT(child, 0);
    std::printf("%s%d\n", HUNG_CHILD, static_cast<int>(child));
    std::fflush(stdout);
    for (;;) pause();
}

}  // namespace

TEST(TestWatchdog, AHungTestIsNamedItsProgramsChildrenAreEndedAndTheProgramAborts) {
    // A limit of 2 s, read as minutes, would take two minutes: the wait below is far above the
    // limit on a machine loaded several times over, and half of what such a watchdog would take.
    constexpr int LIMIT_SECONDS = 2;
    constexpr std::chrono::seconds WAIT{60};
    // Orphans of the program, its child once it has aborted, come back to the test to be reaped.
    harness::AdoptOrphans adopt;
    harness::ProgramOptions options;
    options.executable = "/proc/self/exe";
    options.arguments = {"--gtest_also_run_disabled_tests", "--gtest_filter=TestWatchdog.DISABLED_HangsBesideAChild"};
    options.output = harness::ProgramOptions::Output::Captured;
    options.set = {{"TESSALINES_TEST_HANG_SECONDS", std::to_string(LIMIT_SECONDS)}};
    options.unset = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};
    // The abort is meant: it leaves no core file behind, whatever the machine's limit.
    rlimit cores{};
    getrlimit(RLIMIT_CORE, &cores);
    const rlimit noCores{0, cores.rlim_max};
    setrlimit(RLIMIT_CORE, &noCores);
    harness::ProgramProcess program(options);
    setrlimit(RLIMIT_CORE, &cores);
    ASSERT_TRUE(program.started());
    const std::optional<int> status = program.waitFor(WAIT);
    if (!status) {
        program.signal(SIGKILL);
        program.waitFor(harness::PATIENCE);
    }
    // The program's child, adopted once the program is gone, is killed and reaped here. A SIGTERM
    // that came before has decided its end already (the kernel settles a fatal signal's status when
    // it is sent), so it still ends by SIGTERM; a child the watchdog left alone ends by SIGKILL.
    const std::string output = program.output();
    pid_t child = 0;
    if (const auto at = output.find(HUNG_CHILD); at != std::string::npos)
        child = static_cast<pid_t>(std::stol(output.substr(at + std::string_view(HUNG_CHILD).size())));
    int childStatus = 0;
    if (child > 0) {
        kill(child, SIGKILL);
        harness::endsWithin(child, harness::PATIENCE, &childStatus);
    }

    ASSERT_TRUE(status) << "the watchdog did not end the program within " << WAIT.count() << " s";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT) << harness::ProgramProcess::describe(*status);
    const std::string line = "\n*** TestWatchdog.DISABLED_HangsBesideAChild has run for more than " +
                             std::to_string(LIMIT_SECONDS) +
                             " s: taken for a hang, the test program is aborted (TESSALINES_TEST_HANG_SECONDS sets "
                             "the limit, 0 none)\n";
    EXPECT_NE(program.errorOutput().find(line), std::string::npos) << program.errorOutput();
    ASSERT_GT(child, 0) << "the hung test started no child: " << output;
    EXPECT_TRUE(WIFSIGNALED(childStatus) && WTERMSIG(childStatus) == SIGTERM)
        << "the program's child was not sent SIGTERM: " << harness::ProgramProcess::describe(childStatus);
}
