// The test entry that every test program shares (tests/TestMain.cpp), tried in the platform's
// program, the quickest to start.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/Commands.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"
#include "tests/harness/VirtualDisplay.hpp"

namespace {

constexpr const char* HUNG_CHILD = "hung beside child ";

// Run only by the test below, in a copy of this program whose watchdog has a limit of a few
// seconds: a test that never ends, with a child process that waits to be ended.
TEST(TestWatchdog, DISABLED_HangsBesideAChild) {
    const pid_t child = harness::forkOnItsOwn();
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
    // The aborted program kept this one's session, which it could not have removed.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        EXPECT_NE(entry.path().filename().string().rfind("tessalines-session-", 0), 0u)
            << "the aborted program left its own session folder: " << entry.path();
}

namespace {

struct QuitSignal {
    int number;
    const char* name;
};
constexpr QuitSignal QUIT_SIGNALS[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

// Ignores the given signals in this test program while it lives, as nohup or a shell's background
// job would have it start.
class IgnoredHere {
public:
    explicit IgnoredHere(std::initializer_list<int> numbers) {
        for (int number : numbers) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            _before.emplace_back(number, (struct sigaction){});
            sigaction(number, &ignore, &_before.back().second);
        }
    }
    ~IgnoredHere() {
        for (auto& [number, before] : _before) sigaction(number, &before, nullptr);
    }
    IgnoredHere(const IgnoredHere&) = delete;
    IgnoredHere& operator=(const IgnoredHere&) = delete;

private:
    std::vector<std::pair<int, struct sigaction>> _before;
};

// This test program again, running the tests that filter names (disabled ones too).
harness::ProgramOptions thisProgram(const std::string& filter) {
    harness::ProgramOptions options;
    options.executable = "/proc/self/exe";
    options.arguments = {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filter};
    options.output = harness::ProgramOptions::Output::Captured;
    options.unset = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};
    return options;
}

// Run only by the test below, in a copy of this program: the quit signals it ignores, one line each.
TEST(TestEntry, DISABLED_SaysWhichQuitSignalsItIgnores) {
    for (const QuitSignal& signal : QUIT_SIGNALS) {
        struct sigaction now {};
        sigaction(signal.number, nullptr, &now);
        if (now.sa_handler == SIG_IGN) std::printf("ignores %s\n", signal.name);
    }
}

// Run only by the test below: a death test's child starts as a program started from a shell, in a
// process group of its own with the quit signals at their defaults, whatever its test program's.
TEST(TestEntryDeathTest, DISABLED_ADeathTestStartsAsFromAShell) {
    EXPECT_EXIT(raise(SIGTERM), testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(_exit(getpgrp() == getpid() ? 0 : 1), testing::ExitedWithCode(0), "") << "in the suite's group";
}

}  // namespace

TEST(TestEntry, KeepsTheQuitSignalsThatCtestIgnoresAndOnlyCtests) {
    // ctest starts every test program with each signal at its default: under nohup, or as a
    // background job, a hang-up sent to the suite's process group would end every test program.
    // The test program that starts this one again plays ctest's part, ignoring more signals than it
    // started with (never fewer, which a hang-up of the suite's group would end it for). Started by
    // anything else (a shell, which may ignore SIGTERM for itself alone), it keeps its own start:
    // here the defaults that a program a test starts begins with.
    for (const bool underCtest : {true, false}) {
        for (std::initializer_list<int> more : {std::initializer_list<int>{}, {SIGHUP}, {SIGINT, SIGTERM, SIGHUP}}) {
            IgnoredHere ignored(more);
            std::string expected;
            for (const QuitSignal& signal : QUIT_SIGNALS)
                if (underCtest && harness::inMask(harness::signalMask(getpid(), "SigIgn"), signal.number))
                    expected += std::string("ignores ") + signal.name + "\n";
            SCOPED_TRACE(std::string(underCtest ? "under ctest" : "not under ctest") +
                         "; expected: " + (expected.empty() ? std::string("none") : expected));
            harness::ProgramOptions options = thisProgram("TestEntry.DISABLED_SaysWhichQuitSignalsItIgnores");
            if (underCtest) options.set.emplace_back("TESSALINES_TEST_UNDER_CTEST", "1");
            harness::ProgramProcess program(options);
            ASSERT_TRUE(program.started());
            const std::optional<int> status = program.waitFor(harness::PATIENCE);
            ASSERT_TRUE(status) << "still running";
            EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 0")
                << program.output() << program.errorOutput();
            const std::string output = program.output();
            std::string lines;
            for (std::size_t at = output.find("ignores "); at != std::string::npos;
                 at = output.find("ignores ", at + 1))
                lines += output.substr(at, output.find('\n', at) + 1 - at);
            EXPECT_EQ(lines, expected);
        }
    }
}

TEST(TestEntry, AProgramATestStartsBeginsAsFromAShell) {
    // Whatever this test program ignores, a program a test starts runs with what the test asks.
    IgnoredHere ignored({SIGINT, SIGTERM, SIGHUP});
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    for (const std::vector<int>& asked : {std::vector<int>{}, std::vector<int>{SIGHUP}}) {
        harness::ProgramOptions options;
        options.executable = "/bin/sleep";
        options.arguments = {"600"};
        options.ignoredSignals = asked;
        harness::ProgramProcess program(options);
        ASSERT_TRUE(program.started());
        // It runs the program by the time it is there to look at, not a copy of this one, whose
        // handlers and masks a test would read instead.
        std::error_code error;
        ASSERT_EQ(
            std::filesystem::read_symlink("/proc/" + std::to_string(program.pid()) + "/exe", error).filename().string(),
            "sleep");
        const unsigned long long ignoring = harness::signalMask(program.pid(), "SigIgn");
        for (const QuitSignal& signal : QUIT_SIGNALS) {
            const bool wanted = std::find(asked.begin(), asked.end(), signal.number) != asked.end();
            EXPECT_EQ(harness::inMask(ignoring, signal.number), wanted) << signal.name;
        }
        EXPECT_EQ(harness::signalMask(program.pid(), "SigBlk"), 0u) << "signals blocked";
        EXPECT_EQ(getpgid(program.pid()), program.pid()) << "in the suite's process group";
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(program.pid()) + "/fd/0", error),
                  "/dev/null");
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(TestEntry, ADeathTestStartsAsFromAShellWhateverItsTestProgramIgnores) {
    IgnoredHere ignored({SIGINT, SIGTERM, SIGHUP});
    harness::ProgramProcess program(thisProgram("TestEntryDeathTest.DISABLED_*"));
    ASSERT_TRUE(program.started());
    const std::optional<int> status = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << program.output() << program.errorOutput();
}

namespace {

constexpr const char* RUNNING = "running ";

// Run only by the test below, in a copy of this program that the test kills: a test with a display
// and the game on it, which then waits to be killed.
TEST(TestEntry, DISABLED_RunsTheGameOnADisplay) {
    harness::VirtualDisplay display;
    ASSERT_TRUE(display.name()) << "Xvfb did not start";
    harness::ProgramOptions options;
    options.executable = TESSALINES_EXECUTABLE;
    options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    options.set = {{"DISPLAY", *display.name()}, {"TESSALINES_RENDERER", "cpu"}};
    options.signalReady = true;
    harness::ProgramProcess game(options);
    ASSERT_TRUE(game.waitForReady(harness::PATIENCE)) << game.errorOutput();
    std::printf("%s%d %d\n", RUNNING, static_cast<int>(display.pid()), static_cast<int>(game.pid()));
    std::fflush(stdout);
    // Only the kill is expected to end it; the alarm bounds a wait for one that never comes.
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
    for (;;) pause();
}

}  // namespace

TEST(TestEntry, AKilledTestProgramLeavesNothingRunningAndTheNextOneRemovesItsFolder) {
    if (!harness::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    // Orphans of the killed program come back to this one, to be seen ending and reaped.
    harness::AdoptOrphans adopt;
    // The killed program makes its session folder there, as in the shared temporary folder.
    harness::ScopedDirectory temporary;
    harness::ProgramOptions options = thisProgram("TestEntry.DISABLED_RunsTheGameOnADisplay");
    options.set = {{"TMPDIR", temporary.path().string()}};
    options.unset.push_back("TESSALINES_TEST_SESSION");
    harness::ProgramProcess killed(options);
    ASSERT_TRUE(killed.started());
    const auto running = [&] {
        const std::string output = killed.output();
        const auto at = output.find(RUNNING);
        return at != std::string::npos && output.find('\n', at) != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
    while (!running() && std::chrono::steady_clock::now() < deadline)
        ASSERT_FALSE(killed.waitFor(std::chrono::milliseconds(20))) << killed.output() << killed.errorOutput();
    ASSERT_TRUE(running()) << killed.output() << killed.errorOutput();
    // Xvfb, the game, and whatever the game runs.
    const std::vector<pid_t> started = harness::descendantsOf(killed.pid());
    ASSERT_GE(started.size(), 2u);
    killed.signal(SIGKILL);
    ASSERT_TRUE(killed.waitFor(harness::PATIENCE));
    std::vector<pid_t> left;
    for (pid_t pid : started)
        if (!harness::endsWithin(pid, harness::PATIENCE)) left.push_back(pid);
    EXPECT_TRUE(left.empty()) << "still running: " << testing::PrintToString(left) << " of "
                              << testing::PrintToString(started) << " (" << killed.output() << ")";
    harness::endAll(left);

    auto folders = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    ASSERT_EQ(folders().size(), 1u) << "the killed program's session folder: " << testing::PrintToString(folders());
    // The next test program of the user removes it (and its own, when it ends).
    options.arguments = {"--gtest_filter=-*"};
    harness::ProgramProcess next(options);
    ASSERT_TRUE(next.started());
    const std::optional<int> status = next.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << next.errorOutput();
    EXPECT_EQ(folders(), std::vector<std::string>{}) << "left in the temporary folder";
}

namespace {

// Run only by the test below, each in a copy of this program that the test kills while the
// `sleep 600` it started runs on (runInChild's is ProcessGuardTest.DISABLED_RunsInAChildThatRunsOn).
TEST(TestEntry, DISABLED_StartsAProgramThatRunsOn) {
    harness::ProgramOptions options;
    options.executable = "/bin/sleep";
    options.arguments = {"600"};
    harness::ProgramProcess program(options);
    program.waitFor(harness::PATIENCE);
}

TEST(TestEntry, DISABLED_RunsACommandThatRunsOn) { harness::runCommand({.words = {"sleep", "600"}}); }

// Not a TestEntryDeathTest: that suite's hidden tests are run together, and end.
TEST(KilledTestProgramDeathTest, DISABLED_ItsDeathTestRunsOn) {
    EXPECT_EXIT(execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr)), testing::KilledBySignal(SIGKILL), "");
}

// Whether the process runs the program named so (a zombie runs none).
bool runs(pid_t pid, const char* program) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename() == program;
}

}  // namespace

TEST(TestEntry, NoProcessATestStartsOutlivesItsTestProgramKilled) {
    // Each way a test starts a process, in a test program killed outright (SIGKILL: ctest's timeout,
    // a user's kill -9) while the process runs on: nothing but the kernel's parent-death signal can
    // end it then. Death tests and forked children have no watchdog, and a leftover would run for ten
    // minutes. The killed program runs the starter's test on its main thread, which it keeps.
    struct Starter {
        const char* name;
        const char* test;
    };
    const Starter starters[] = {
        {"a ProgramProcess", "TestEntry.DISABLED_StartsAProgramThatRunsOn"},
        {"runInChild (the process guard's tests)", "ProcessGuardTest.DISABLED_RunsInAChildThatRunsOn"},
        {"a death test's child", "KilledTestProgramDeathTest.DISABLED_ItsDeathTestRunsOn"},
        {"harness::runCommand", "TestEntry.DISABLED_RunsACommandThatRunsOn"},
    };
    // Orphans of the killed programs come back to this one, to be seen ending and reaped; those not
    // seen yet are ended whatever way the test ends.
    harness::AdoptOrphans adopt;
    std::vector<std::pair<const char*, std::vector<pid_t>>> startedBy;
    struct Unseen {
        std::vector<std::pair<const char*, std::vector<pid_t>>>& startedBy;
        ~Unseen() {
            for (const auto& [name, started] : startedBy) harness::endAll(started);
        }
    } unseen{startedBy};
    for (const Starter& starter : starters) {
        SCOPED_TRACE(starter.name);
        harness::ProgramProcess killed(thisProgram(starter.test));
        ASSERT_TRUE(killed.started());
        // Once the process runs `sleep`, its start, parent-death signal included, is over.
        std::vector<pid_t> started;
        const auto sleeping = [&] {
            started = harness::descendantsOf(killed.pid());
            return std::any_of(started.begin(), started.end(), [](pid_t pid) { return runs(pid, "sleep"); });
        };
        const auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
        while (!sleeping() && std::chrono::steady_clock::now() < deadline)
            ASSERT_FALSE(killed.waitFor(std::chrono::milliseconds(20))) << killed.output() << killed.errorOutput();
        ASSERT_TRUE(sleeping()) << "sleep did not start: " << killed.output() << killed.errorOutput();
        // A death test keeps its child's standard error in a file of gtest's, in /tmp whatever TMPDIR
        // says, which it removes once the child has ended: killed first, it leaves the file.
        std::error_code error;
        const std::filesystem::path captured =
            std::filesystem::read_symlink("/proc/" + std::to_string(killed.pid()) + "/fd/2", error);
        killed.signal(SIGKILL);
        ASSERT_TRUE(killed.waitFor(harness::PATIENCE));
        if (captured.filename().string().starts_with("gtest_captured_stream."))
            std::filesystem::remove(captured, error);
        startedBy.emplace_back(starter.name, started);
    }
    // Every starter's processes are given the same patience, all at once.
    const auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
    for (const auto& [name, started] : startedBy) {
        std::vector<pid_t> left;
        for (pid_t pid : started) {
            const auto rest =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (!harness::endsWithin(pid, std::max(rest, std::chrono::milliseconds(0)))) left.push_back(pid);
        }
        EXPECT_TRUE(left.empty()) << name << ": still running: " << testing::PrintToString(left) << " of "
                                  << testing::PrintToString(started);
        harness::endAll(left);
    }
    startedBy.clear();
}

TEST(Commands, RunWithoutAShellAndLeaveNothingBehind) {
    // The words reach the program as they are: a shell would split or expand these.
    const harness::CommandEnd words =
        harness::runCommand({.words = {"printf", "%s|", "a b", "it's", "$HOME", "*"}, .captureOutput = true});
    EXPECT_TRUE(words.succeeded());
    EXPECT_EQ(words.output, "a b|it's|$HOME|*|");
    const harness::CommandEnd failing = harness::runCommand({.words = {"sh", "-c", "echo \"$GREETING\" >&2; exit 3"},
                                                             .set = {{"GREETING", "hello"}},
                                                             .captureErrors = true});
    ASSERT_TRUE(failing.status);
    EXPECT_EQ(harness::ProgramProcess::describe(*failing.status), "exit code 3");
    EXPECT_EQ(failing.errors, "hello\n");
    EXPECT_FALSE(harness::runCommand({.words = {"tessalines-no-such-program"}}).status);

    // What it started in its group ends when it returns; past its limit it is killed, without a
    // status, and within the patience.
    harness::AdoptOrphans adopt;
    const harness::CommandEnd leaving =
        harness::runCommand({.words = {"sh", "-c", "sleep 600 & echo $!"}, .captureOutput = true});
    ASSERT_TRUE(leaving.succeeded());
    const pid_t left = static_cast<pid_t>(std::stol(leaving.output));
    const bool ended = harness::endsWithin(left, harness::PATIENCE);
    EXPECT_TRUE(ended) << "what the command left outlived it";
    if (!ended) harness::endAll({left});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(harness::runCommand({.words = {"sleep", "600"}, .limit = std::chrono::milliseconds(100)}).status);
    EXPECT_LT(std::chrono::steady_clock::now() - started, harness::PATIENCE);
}

TEST(Commands, AreFoundOnThePathAsTheShellFindsThem) {
    harness::ScopedDirectory folder;
    std::filesystem::create_directories("first/tool");  // a folder of that name, no program
    std::filesystem::create_directories("second");
    for (const char* file : {"second/tool", "second/data", "here"}) std::ofstream(file) << "#!/bin/sh\n";
    for (const char* program : {"second/tool", "here"})
        std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    const std::filesystem::path at = folder.path();
    struct Case {
        const char* path;
        const char* name;
        const char* found;
    };
    const Case cases[] = {
        {"first:second", "tool", "second/tool"},  // not the folder, and in PATH's order
        {"first:second", "data", "none"},         // not a file that may not be run
        {"second::first", "here", "./here"},      // an empty entry is the working folder
        {"second", "here", "none"},
        {"second", "./here", "./here"},  // a path is taken as it is
        {"", "here", "./here"},
    };
    for (const Case& c : cases) {
        setenv("PATH", c.path, 1);
        const std::optional<std::filesystem::path> found = harness::findProgram(c.name);
        EXPECT_EQ(found ? found->string() : "none", c.found) << c.name << " on PATH=" << c.path << " in " << at;
    }
}

TEST(TestEntry, EveryPlaceATestWritesByDefaultIsInItsProgramsSessionFolder) {
    // Libraries write where these name (Mesa's shader cache, fontconfig's, every temporary file):
    // left to their defaults, in the user's home and under fixed names in the shared /tmp.
    const char* session = std::getenv("TESSALINES_TEST_SESSION");
    ASSERT_TRUE(session && *session);
    const std::filesystem::path folder = session;
    for (const char* name : {"TMPDIR", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        ASSERT_TRUE(value) << name;
        const std::filesystem::path place = value;
        EXPECT_EQ(place.parent_path(), folder) << name;
        EXPECT_TRUE(std::filesystem::is_directory(place)) << name;
    }
    EXPECT_EQ(std::filesystem::temp_directory_path().parent_path(), folder);
}
