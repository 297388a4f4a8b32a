// The test entry that every test program shares (tests/TestMain.cpp), tried in the platform's
// program, the quickest to start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
#include "tests/harness/DisplayNamespaces.hpp"
#include "tests/harness/Golden.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/Session.hpp"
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
    // ctest starts every entry with each signal at its default: under nohup, or as a background
    // job, a hang-up sent to the suite's process group would end every test program. Its entries
    // start through quit_signals_as_parent, which takes the quit signals that ctest ignores; the
    // test program that starts this one again plays ctest's part, ignoring more signals than it
    // started with (never fewer, which a hang-up of the suite's group would end it for). Started
    // otherwise (from a shell, which may ignore SIGTERM for itself alone), a test program takes
    // nothing of its parent's: here it keeps the defaults that a program a test starts begins with.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error) << error.message();
    for (const bool underCtest : {true, false}) {
        for (std::initializer_list<int> more : {std::initializer_list<int>{}, {SIGHUP}, {SIGINT, SIGTERM, SIGHUP}}) {
            harness::IgnoredSignals ignored(more);
            std::string expected;
            for (const QuitSignal& signal : QUIT_SIGNALS)
                if (underCtest && harness::inMask(harness::signalMask(getpid(), "SigIgn"), signal.number))
                    expected += std::string("ignores ") + signal.name + "\n";
            SCOPED_TRACE(std::string(underCtest ? "through ctest's launcher" : "started directly") +
                         "; expected: " + (expected.empty() ? std::string("none") : expected));
            harness::ProgramOptions options = thisProgram("TestEntry.DISABLED_SaysWhichQuitSignalsItIgnores");
            if (underCtest) {
                options.arguments.insert(options.arguments.begin(), self.string());
                options.executable = TESSALINES_QUIT_SIGNALS_AS_PARENT;
            } else {
                options.executable = self;
            }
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
    // Whatever this test program ignores (the quit signals under nohup, SIGPIPE where the shell or a
    // launcher ignored it), a program a test starts runs with what the test asks, and nothing else.
    harness::IgnoredSignals ignored({SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR2, SIGRTMIN + 1});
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
        unsigned long long wanted = 0;
        for (int number : asked) wanted |= 1ULL << (number - 1);
        EXPECT_EQ(harness::signalMask(program.pid(), "SigIgn"), wanted) << "signals ignored (bit N - 1: signal N)";
        EXPECT_EQ(harness::signalMask(program.pid(), "SigBlk"), 0u) << "signals blocked";
        EXPECT_EQ(getpgid(program.pid()), program.pid()) << "in the suite's process group";
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(program.pid()) + "/fd/0", error),
                  "/dev/null");
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(TestEntry, ADeathTestStartsAsFromAShellWhateverItsTestProgramIgnores) {
    harness::IgnoredSignals ignored({SIGINT, SIGTERM, SIGHUP});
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
    ASSERT_TRUE(display.name()) << "Xvfb did not start: " << display.errorOutput();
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
    // Without PATH, in the system's default list, as execvp looks: not nowhere, which would make
    // the tests that need Xvfb or xdotool skip and read as passed.
    std::string folders(confstr(_CS_PATH, nullptr, 0), '\0');
    confstr(_CS_PATH, folders.data(), folders.size());
    folders.pop_back();
    const std::string first = folders.substr(0, folders.find(':'));
    ASSERT_FALSE(first.empty()) << "the system's default list is empty";
    std::filesystem::path program;
    for (const auto& entry : std::filesystem::directory_iterator(first))
        if (entry.is_regular_file() && access(entry.path().c_str(), X_OK) == 0) {
            program = entry.path();
            break;
        }
    ASSERT_FALSE(program.empty()) << "no program in " << first;
    unsetenv("PATH");
    const std::optional<std::filesystem::path> found = harness::findProgram(program.filename());
    EXPECT_EQ(found ? found->string() : "none", program.string()) << "with PATH unset; the default list is " << folders;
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
        // Nobody else reads what the tests write, nor puts anything there.
        const auto mode = static_cast<unsigned>(std::filesystem::status(place).permissions());
        EXPECT_EQ(mode, 0700u) << name << std::oct << ": mode " << mode;
    }
    EXPECT_EQ(std::filesystem::temp_directory_path().parent_path(), folder);
}

namespace {

// How a program run to its end ended, and what it wrote.
struct Ran {
    std::string status;  // ProgramProcess::describe, or "still running"
    std::string output;
    std::string errors;
};

Ran runToItsEnd(const harness::ProgramOptions& options) {
    harness::ProgramProcess program(options);
    if (!program.started()) return {"not started", "", ""};
    const std::optional<int> status = program.waitFor(harness::PATIENCE);
    return {status ? harness::ProgramProcess::describe(*status) : "still running", program.output(),
            program.errorOutput()};
}

// This test program again, making its own session in folder instead of keeping this one's.
harness::ProgramOptions thisProgramIn(const std::filesystem::path& folder, const std::string& filter) {
    harness::ProgramOptions options = thisProgram(filter);
    options.set.emplace_back("TMPDIR", folder.string());
    options.unset.push_back("TESSALINES_TEST_SESSION");
    return options;
}

// Run only by the test below: the session's variables that reach a test, one line each.
TEST(TestEntry, DISABLED_SaysWhichSessionVariablesItHas) {
    for (const char* name : harness::SESSION_VARIABLES)
        if (const char* value = std::getenv(name)) std::printf("has %s=%s\n", name, value);
}

}  // namespace

TEST(TestEntry, NoVariableOfTheUsersSessionReachesATest) {
    // A desktop's session, as a contributor's terminal has it.
    harness::ScopedDirectory temporary;
    std::vector<std::pair<std::string, std::string>> desktop;
    for (const char* name : harness::SESSION_VARIABLES) desktop.emplace_back(name, std::string(":0-") + name);
    // Whether the test program keeps the session of the one that runs it, or makes its own.
    for (const bool ownSession : {false, true}) {
        SCOPED_TRACE(ownSession ? "its own session" : "the session of the one that runs it");
        harness::ProgramOptions options = ownSession
                                              ? thisProgramIn(temporary.path(), "TestEntry.DISABLED_SaysWhichSession*")
                                              : thisProgram("TestEntry.DISABLED_SaysWhichSession*");
        options.set.insert(options.set.end(), desktop.begin(), desktop.end());
        const Ran ran = runToItsEnd(options);
        EXPECT_EQ(ran.status, "exit code 0") << ran.errors;
        EXPECT_NE(ran.output.find("[  PASSED  ] 1 test"), std::string::npos) << ran.output;
        std::string reached;
        for (std::size_t at = ran.output.find("has "); at != std::string::npos; at = ran.output.find("has ", at + 1))
            reached += ran.output.substr(at, ran.output.find('\n', at) + 1 - at);
        EXPECT_EQ(reached, "");
    }
}

namespace {

// Beyond the kernel's largest PID (PID_MAX_LIMIT, 2^22): no process runs with it.
constexpr long NO_PROCESS = 99999999;

// Holds the lock that a running test program holds on its session folder, as one running in another
// PID namespace would: its PID names no process here.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : _fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          _held(_fd >= 0 && flock(_fd, LOCK_EX | LOCK_NB) == 0) {}
    ~FolderLock() {
        if (_fd >= 0) close(_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return _held; }

private:
    int _fd;
    bool _held;
};

// A test program's start in folder, whose sweep has passed once it ends.
void sweep(const std::filesystem::path& folder) {
    const Ran ran = runToItsEnd(thisProgramIn(folder, "-*"));
    EXPECT_EQ(ran.status, "exit code 0") << ran.errors;
}

// A session folder as a test program leaves it: a file in it.
void sessionFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "tmp");
    std::ofstream(folder / "tmp" / "left") << "left";
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(TestEntry, TheSweepRemovesOnlyThisUsersSessionFoldersThatNoProgramUses) {
    harness::ScopedDirectory temporary;
    const std::string dead = "tessalines-session-" + std::to_string(NO_PROCESS) + "-";
    struct Folder {
        std::string name;
        const char* what;
        bool kept;
    };
    const Folder folders[] = {
        {dead + "gone00", "of a program that no longer runs", false},
        {dead + "locked", "of a program that runs in another PID namespace: its PID is none here", true},
        {"tessalines-session-" + std::to_string(getpid()) + "-nolock", "whose PID runs, unlocked", true},
        {"tessalines-session-" + std::to_string(NO_PROCESS), "with no suffix", true},
        {"tessalines-session-none-abcdef", "with no PID", true},
        {"tessalines-test-" + std::to_string(NO_PROCESS) + "-0", "of another prefix", true},
        {"unrelated", "of someone else", true},
        {"tessalines-starting-fresh0", "just made, not locked yet", true},
        {"tessalines-starting-oldone", "left unlocked under its first name a while ago", false},
    };
    for (const Folder& folder : folders) sessionFolder(temporary.path() / folder.name);
    const auto aWhileAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    std::filesystem::last_write_time(temporary.path() / "tessalines-starting-oldone", aWhileAgo);
    // A link with a dead program's name, to a folder of the user's.
    std::filesystem::create_directory(temporary.path() / "target");
    std::filesystem::create_directory_symlink("target", temporary.path() / (dead + "linked"));
    FolderLock lock(temporary.path() / (dead + "locked"));
    ASSERT_TRUE(lock.held());

    sweep(temporary.path());

    for (const Folder& folder : folders)
        EXPECT_EQ(std::filesystem::exists(temporary.path() / folder.name / "tmp" / "left"), folder.kept)
            << "the folder " << folder.what << ": " << folder.name;
    EXPECT_TRUE(std::filesystem::is_symlink(temporary.path() / (dead + "linked")));
    EXPECT_TRUE(std::filesystem::is_directory(temporary.path() / "target"));
}

TEST(TestEntry, TheSweepNeverTriesTheLockOfAYoungStartingFolder) {
    // A program that has just made its folder under its first name locks it next, and runs on without
    // a session folder if a sweep holds that lock at the moment: the sweep looks at such a folder's
    // age first, and tries the lock of an old one alone.
    harness::ScopedDirectory temporary;
    const std::string dead = "tessalines-session-" + std::to_string(NO_PROCESS) + "-gone00";
    for (const char* name : {"tessalines-starting-young0", "tessalines-starting-oldone"})
        sessionFolder(temporary.path() / name);
    sessionFolder(temporary.path() / dead);
    std::filesystem::last_write_time(temporary.path() / "tessalines-starting-oldone",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    std::vector<std::string> tried;
    harness::SessionFolder::removeAbandoned(temporary.path(), [&](int fd) {
        std::error_code error;
        tried.push_back(
            std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).filename().string());
        return flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    std::sort(tried.begin(), tried.end());
    EXPECT_EQ(tried, (std::vector<std::string>{dead, "tessalines-starting-oldone"}))
        << "the folders whose lock it tried";
    EXPECT_EQ(namesIn(temporary.path()), std::vector<std::string>{"tessalines-starting-young0"});
}

TEST(TestEntry, ASessionFolderIsLockedWhileItLivesAndTakesNoOtherFoldersName) {
    harness::ScopedDirectory temporary;
    {
        harness::SessionFolder folder(temporary.path());
        ASSERT_FALSE(folder.path().empty()) << folder.error();
        EXPECT_FALSE(FolderLock(folder.path()).held()) << "its lock is free: a sweep would remove it";
    }
    EXPECT_EQ(namesIn(temporary.path()), std::vector<std::string>{}) << "left when it went";
    // A folder that has the name already, a running program's or anyone's, stays as it is, empty or not.
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "an empty folder" : "a folder with a file");
        const std::filesystem::path made = temporary.path() / "tessalines-starting-made00";
        const std::filesystem::path named = temporary.path() / "tessalines-session-1-made00";
        std::filesystem::create_directory(made);
        std::ofstream(made / "made") << "made";
        std::filesystem::create_directory(named);
        if (!empty) std::ofstream(named / "there") << "there";
        EXPECT_FALSE(harness::SessionFolder::takeName(made, named));
        EXPECT_TRUE(std::filesystem::exists(made / "made"));
        EXPECT_FALSE(std::filesystem::exists(named / "made"));
        EXPECT_EQ(std::filesystem::exists(named / "there"), !empty);
        std::filesystem::remove_all(made);
        std::filesystem::remove_all(named);
    }
}

TEST(TestEntry, ATemporaryFolderThatCannotHoldItsSessionFolderIsNamedOnceAndNoTestRuns) {
    harness::ScopedDirectory temporary;
    temporary.write("file", "a file");
    struct Case {
        const char* what;
        std::filesystem::path folder;
    };
    std::vector<Case> cases = {{"a file", temporary.path() / "file"},
                               {"a folder that is not there", temporary.path() / "none"}};
    // Neither root nor anyone else makes a folder there.
    if (std::filesystem::is_directory("/sys")) cases.push_back({"a folder no one may write in", "/sys"});
    if (getuid() != 0) {
        std::filesystem::create_directory(temporary.path() / "read-only");
        std::filesystem::permissions(temporary.path() / "read-only",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        cases.push_back({"a folder the user may not write in", temporary.path() / "read-only"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran ran = runToItsEnd(thisProgramIn(c.folder, "TestEntry.DISABLED_SaysWhichSession*"));
        EXPECT_EQ(ran.status, "exit code 1") << ran.errors;
        const std::string said =
            "No test can run: this test program cannot make its session folder in " + c.folder.string() + " (TMPDIR): ";
        EXPECT_EQ(ran.errors.rfind(said, 0), 0u) << ran.errors;
        EXPECT_EQ(std::count(ran.errors.begin(), ran.errors.end(), '\n'), 1) << ran.errors;
        EXPECT_EQ(ran.output.find("Running"), std::string::npos) << ran.output;
    }
}

TEST(TestEntry, TheSweepLeavesAnotherUsersAbandonedFolder) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody to own the folder";
    if (!harness::mayGiveFilesTo(nobody->pw_uid))
        GTEST_SKIP() << "only root (outside a user namespace) can make a folder of another user's";
    harness::ScopedDirectory temporary;
    const std::filesystem::path folder =
        temporary.path() / ("tessalines-session-" + std::to_string(NO_PROCESS) + "-nobody");
    sessionFolder(folder);
    for (const auto& path : {folder, folder / "tmp", folder / "tmp" / "left"})
        ASSERT_EQ(lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;

    sweep(temporary.path());

    EXPECT_TRUE(std::filesystem::exists(folder / "tmp" / "left"));
}

namespace {

// Run only by the test below: a test that runs until SIGUSR1 comes, and then finds its temporary
// folder still there. It says where that is, then that it is ready.
TEST(TestEntry, DISABLED_RunsUntilSigusr1) {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    std::printf("temporary %s\n", temporary.c_str());
    std::fflush(stdout);
    const char* ready = std::getenv("TESSALINES_READY_FD");
    ASSERT_TRUE(ready);
    ASSERT_EQ(write(std::atoi(ready), "ready\n", 6), 6);
    // Only SIGUSR1 is expected to end the wait; the alarm bounds one that never comes.
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
    int number = 0;
    sigwait(&usr1, &number);
    alarm(0);
    EXPECT_TRUE(std::filesystem::is_directory(temporary));
    EXPECT_TRUE(std::ofstream(temporary / "written") << "written");
}

}  // namespace

TEST(TestEntry, ATestProgramThatStartsBesideARunningOneLeavesItsFolder) {
    harness::ScopedDirectory temporary;
    harness::ProgramOptions options = thisProgramIn(temporary.path(), "TestEntry.DISABLED_RunsUntilSigusr1");
    options.signalReady = true;
    harness::ProgramProcess running(options);
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(running.waitForReady(harness::PATIENCE)) << running.output() << running.errorOutput();
    const std::vector<std::string> before = namesIn(temporary.path());
    ASSERT_EQ(before.size(), 1u) << testing::PrintToString(before);

    sweep(temporary.path());

    EXPECT_EQ(namesIn(temporary.path()), before) << "the running program's folder";
    running.signal(SIGUSR1);
    const std::optional<int> status = running.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << running.output() << running.errorOutput();
    EXPECT_EQ(namesIn(temporary.path()), std::vector<std::string>{}) << "left in the temporary folder";
}

TEST(TestEntry, AScreenAskedForWhereNoXvfbStartsSkipsTheProgram) {
    harness::ScopedDirectory bin;
    // An Xvfb that cannot start, with its own words for why.
    std::filesystem::create_directory(bin.path() / "failing");
    bin.write("failing/Xvfb", "#!/bin/sh\necho 'Fatal server error: no screens found, says this Xvfb' >&2\nexit 1\n");
    std::filesystem::permissions(bin.path() / "failing" / "Xvfb", std::filesystem::perms::owner_all);
    std::filesystem::create_directory(bin.path() / "none");
    struct Case {
        const char* what;
        std::string path;
        std::vector<std::string> said;
    };
    for (const Case& c :
         {Case{"no Xvfb on the PATH", (bin.path() / "none").string(), {"SKIPPED: Xvfb is not installed"}},
          Case{"an Xvfb that does not start",
               (bin.path() / "failing").string(),
               {"SKIPPED: Xvfb did not start", "no screens found, says this Xvfb"}}}) {
        SCOPED_TRACE(c.what);
        harness::ProgramOptions options = thisProgram("-*");
        options.set = {{"TESSALINES_TEST_XVFB", "640x480x24"}, {"PATH", c.path}};
        const Ran ran = runToItsEnd(options);
        // ctest's skip: exit 0 would have ctest call every test of the program passed.
        EXPECT_EQ(ran.status, "exit code 77") << ran.errors;
        for (const std::string& words : c.said) EXPECT_NE(ran.errors.find(words), std::string::npos) << ran.errors;
    }
}

TEST(TestEntry, AScreenAskedForWhereEveryDisplayNumberIsHeldFailsTheProgram) {
    // Xvfb is there and would start on a free number: a skip would read as a pass while the
    // program's tests never ran. Lock files hold every number, in a /tmp of the child's own.
    if (!harness::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    const harness::DisplayNamespacesEnd child = harness::inDisplayNamespaces([] {
        for (int n = harness::VirtualDisplay::FIRST_NUMBER; n <= harness::VirtualDisplay::LAST_NUMBER; ++n)
            if (!std::ofstream("/tmp/.X" + std::to_string(n) + "-lock")) return 1;
        harness::ProgramOptions options = thisProgram("-*");
        options.set = {{"TESSALINES_TEST_XVFB", "640x480x24"}};
        const Ran ran = runToItsEnd(options);
        std::fprintf(stderr, "%s\n%s", ran.status.c_str(), ran.errors.c_str());
        return 0;
    });
    if (child.unavailable) GTEST_SKIP() << *child.unavailable;
    ASSERT_EQ(harness::ProgramProcess::describe(child.status), "exit code 0") << child.output;
    EXPECT_EQ(child.output.substr(0, child.output.find('\n')), "exit code 1") << child.output;
    EXPECT_NE(child.output.find("No test can run: Xvfb is installed, but no display number from " +
                                std::to_string(harness::VirtualDisplay::FIRST_NUMBER) + " to " +
                                std::to_string(harness::VirtualDisplay::LAST_NUMBER) + " is free"),
              std::string::npos)
        << child.output;
}

TEST(TestEntry, AScreenThatIsNotOneFailsTheProgram) {
    for (const char* screen : {"yes", "1280x720", "1280x720x", "x720x24", "0x720x24", "1280X720X24", "1280x720x24 "}) {
        SCOPED_TRACE(screen);
        harness::ProgramOptions options = thisProgram("-*");
        options.set = {{"TESSALINES_TEST_XVFB", screen}};
        const Ran ran = runToItsEnd(options);
        EXPECT_EQ(ran.status, "exit code 1") << ran.errors;
        EXPECT_NE(ran.errors.find(std::string("TESSALINES_TEST_XVFB is \"") + screen + "\", not a screen"),
                  std::string::npos)
            << ran.errors;
    }
}

namespace {

// Run only by hand below, as a death test's child: gtest's child finds its statement by file, line
// and count, which the test gives it.
constexpr int EXITS_42_LINE = __LINE__ + 1;
TEST(TestEntryLoneDeathTest, DISABLED_Exits42) { EXPECT_EXIT(_exit(42), testing::ExitedWithCode(42), ""); }

}  // namespace

TEST(TestEntry, ADeathTestsChildWhoseTestProgramWentEndsAtOnce) {
    // A child whose test program went before it could tie its end to it finds another parent: the
    // process that adopts orphans. The one named in place of this test program stands for it.
    struct Case {
        const char* what;
        std::optional<pid_t> testProgram;
        const char* status;
    };
    for (const Case& c : {Case{"its test program", getpid(), "exit code 42"},
                          Case{"a process that is not its parent", getppid(), "exit code 127"},
                          Case{"none", std::nullopt, "exit code 127"}}) {
        SCOPED_TRACE(c.what);
        harness::ProgramOptions options = thisProgram("TestEntryLoneDeathTest.DISABLED_Exits42");
        options.arguments.push_back(std::string("--gtest_internal_run_death_test=") + __FILE__ + "|" +
                                    std::to_string(EXITS_42_LINE) + "|1|2");
        if (c.testProgram)
            options.set.emplace_back("TESSALINES_TEST_PROGRAM_PID", std::to_string(*c.testProgram));
        else
            options.unset.push_back("TESSALINES_TEST_PROGRAM_PID");
        const Ran ran = runToItsEnd(options);
        EXPECT_EQ(ran.status, c.status) << ran.output << ran.errors;
    }
}

namespace {

void keepAPicture() {
    ASSERT_TRUE(harness::keepFailurePicture(harness::Picture{1, 1, {0xFF102030}},
                                            std::filesystem::temp_directory_path() / "kept.png"));
}

// Run only by the test below.
TEST(TestEntryPictures, DISABLED_PassesLeavingAPicture) { keepAPicture(); }
TEST(TestEntryPictures, DISABLED_PassesRemovingItsPicture) {
    keepAPicture();
    std::filesystem::remove(std::filesystem::temp_directory_path() / "kept.png");
}
TEST(TestEntryPictures, DISABLED_FailsLeavingAPicture) {
    keepAPicture();
    ADD_FAILURE() << "failed on purpose";
}

}  // namespace

TEST(TestEntry, ATestThatDidNotFailYetLeftAFailurePictureFailsItsProgram) {
    struct Case {
        const char* test;
        const char* status;
        bool blamed;
    };
    for (const Case& c : {Case{"DISABLED_PassesLeavingAPicture", "exit code 1", true},
                          Case{"DISABLED_PassesRemovingItsPicture", "exit code 0", false},
                          Case{"DISABLED_FailsLeavingAPicture", "exit code 1", false}}) {
        SCOPED_TRACE(c.test);
        harness::ScopedDirectory temporary;
        harness::ProgramOptions options = thisProgram(std::string("TestEntryPictures.") + c.test);
        options.set = {{"TMPDIR", temporary.path().string()}};
        const Ran ran = runToItsEnd(options);
        EXPECT_EQ(ran.status, c.status) << ran.output << ran.errors;
        const std::string blame = std::string("*** TestEntryPictures.") + c.test +
                                  " did not fail, yet left the failure picture " +
                                  (temporary.path() / "kept.png").string();
        EXPECT_EQ(ran.errors.find(blame) != std::string::npos, c.blamed) << ran.errors;
    }
}
