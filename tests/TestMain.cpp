// The entry of every test program. Tests of one program share a process (ctest runs a few shards of
// each, shuffled), so after every test this puts back what a test may have changed of the process:
// the working directory, the environment and every static service class. A test that runs far
// longer than any test should is taken for a hang and named before the process is aborted. Nothing
// of the session of the user who runs the suite is within a test's reach (PrivateSession).
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/Golden.hpp"
#include "tests/harness/Harness.hpp"
#include "tests/harness/Session.hpp"
#include "tests/harness/VirtualDisplay.hpp"

extern char** environ;

namespace {

std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return vars;
}

// The variables that lead to the user's session (harness::SESSION_VARIABLES) go first.
void leaveTheUsersSession() {
    for (const char* name : harness::SESSION_VARIABLES) unsetenv(name);
}

// The folder of the session made by the test program that started this one.
constexpr const char* SESSION_GIVEN = "TESSALINES_TEST_SESSION";

// Whether this test program was run again by a test of another, whose session it then keeps: that
// one removes the folder, while this one's own run may end by exit() or an abort, which would leave
// a folder of its own behind.
bool keepsItsStartersSession() {
    const char* given = std::getenv(SESSION_GIVEN);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return given && runtime && std::filesystem::path(given) / "runtime" == runtime &&
           std::filesystem::is_directory(given);
}

// Names the places that libraries fall back on in folder:
// - runtime/, empty, so the default sockets (wayland-0, pulse/native, pipewire-0, bus) are not
//   found, and a session bus in it that is never started (with an address given, the bus library
//   never launches a bus of its own through the X display, which would outlive the suite);
// - cache/, the cache (XDG_CACHE_HOME).
void nameThePlacesIn(const std::string& folder) {
    setenv(SESSION_GIVEN, folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    const std::string bus = "unix:path=" + folder + "/runtime/bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    // SDL reaches IBus through a file named by this variable, other clients through the address it
    // holds: either way nothing is there.
    setenv("IBUS_ADDRESS", bus.c_str(), 1);
    // A toolkit's accessibility bridge would look for that bus on the session bus and warn on
    // standard error that it is not there.
    setenv("NO_AT_BRIDGE", "1", 1);
    // No test plays sound, and SDL's other audio drivers reach the sound server or the sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Nothing of the user's session within a test's reach, and every place a test or a program it starts
// writes by default in a folder of this test program's own (SessionFolder): its tmp/ is the
// temporary folder of every test and program (TMPDIR), so that what a test writes there goes with
// the folder, and two users' runs never meet on a fixed name. The private displays the suite starts
// are handed over by name: a VirtualDisplay's to the test or program that uses it, and the suite's
// own (SuiteDisplay) as DISPLAY. Set before the first test, this is the environment every test
// starts from.
class PrivateSession {
public:
    PrivateSession() {
        leaveTheUsersSession();
        if (keepsItsStartersSession()) return;
        const char* given = std::getenv("TMPDIR");
        const std::string named = given && *given ? std::string(given) + " (TMPDIR)" : "/tmp";
        std::error_code error;
        const std::filesystem::path shared = std::filesystem::temp_directory_path(error);
        if (error) {
            _problem = named + ": " + error.message();
            return;
        }
        harness::SessionFolder::removeAbandoned(shared);
        _folder.emplace(shared);
        if (_folder->path().empty()) {
            _problem = named + ": " + _folder->error();
            return;
        }
        setenv("TMPDIR", (_folder->path() / "tmp").c_str(), 1);
        nameThePlacesIn(_folder->path().string());
    }
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

    // The temporary folder and why the test program has no session folder of its own there; none
    // when it has one, or keeps its starter's.
    const std::optional<std::string>& problem() const { return _problem; }

private:
    std::optional<harness::SessionFolder> _folder;
    std::optional<std::string> _problem;
};

// The X display of a whole test program, when ctest asks for one (the back-end suites drawn through
// SDL's OpenGL renderer): TESSALINES_TEST_XVFB gives its screen ("1280x720x24"), and the server's name
// becomes DISPLAY for every test and the programs they start. It ends with the program, or with the
// test program's end however that comes (harness::VirtualDisplay). A machine without Xvfb, or whose
// Xvfb does not start, skips the program with ctest's skip code instead of passing it; a screen that
// is not one is the mistake of whoever gave it, and fails the program. So does a machine whose
// display numbers are all held: its Xvfb would start on a free one, and a skip would read as a pass
// while the program's tests never ran.
class SuiteDisplay {
public:
    static constexpr const char* ASKED = "TESSALINES_TEST_XVFB";
    static constexpr int SKIPPED = 77;
    static constexpr int FAILED = 1;

    // None when the program goes on; else the code it ends with, after saying why.
    std::optional<int> start() {
        const char* screen = std::getenv(ASKED);
        if (!screen || !*screen) return std::nullopt;
        const std::string size = screen;
        // Programs run again by a test start no server of their own. Nor do they keep this one: the
        // session's variables, DISPLAY among them, go first in every test program.
        unsetenv(ASKED);
        if (!std::regex_match(size, std::regex("[1-9][0-9]*x[1-9][0-9]*x[1-9][0-9]*"))) {
            std::fprintf(stderr, "%s is \"%s\", not a screen WIDTHxHEIGHTxDEPTH such as 1280x720x24\n", ASKED,
                         size.c_str());
            return FAILED;
        }
        if (!harness::VirtualDisplay::available()) {
            std::fputs("SKIPPED: Xvfb is not installed (tools/install-deps.sh --test installs it)\n", stderr);
            return SKIPPED;
        }
        _display.emplace(size);
        if (!_display->name() && _display->foundNoFreeNumber()) {
            std::fprintf(stderr, "No test can run: Xvfb is installed, but %s", _display->errorOutput().c_str());
            return FAILED;
        }
        if (!_display->name()) {
            std::fprintf(stderr, "SKIPPED: Xvfb did not start; it said:\n%s\n", _display->errorOutput().c_str());
            return SKIPPED;
        }
        setenv("DISPLAY", _display->name()->c_str(), 1);
        return std::nullopt;
    }

private:
    std::optional<harness::VirtualDisplay> _display;
};

class Isolation : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        _cwd = std::filesystem::current_path();
        _env = environment();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        harness::Harness::resetStatics();
        std::error_code ignored;
        if (std::filesystem::current_path(ignored) != _cwd) std::filesystem::current_path(_cwd, ignored);
        auto now = environment();
        for (const auto& [name, value] : now)
            if (!_env.count(name)) unsetenv(name.c_str());
        for (const auto& [name, value] : _env) {
            auto it = now.find(name);
            if (it == now.end() || it->second != value) setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::filesystem::path _cwd;
    std::map<std::string, std::string> _env;
};

// Ends the process when one test runs longer than the limit, after writing the test's name on
// standard error: a hang inside a test (a wait that never ends, a child that never answers) is
// reported by name instead of by ctest's timeout of the whole program, or not at all. Its thread runs
// from construction to destruction; forked children have no such thread, and death tests' re-run
// programs get no watchdog (main sees their flag), their parent's covers them.
class Watchdog : public testing::EmptyTestEventListener {
public:
    explicit Watchdog(std::chrono::seconds limit) : _limit(limit) {
        // Signals meant for the process (a test's SIGTERM to itself, say) never land on this thread.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            _thread = std::thread([this] { watch(); });
        } catch (const std::system_error&) {
            // A test program run with threads refused: it runs unwatched.
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    ~Watchdog() override {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        if (_thread.joinable()) _thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void OnTestStart(const testing::TestInfo& test) override {
        {
            std::lock_guard lock(_mutex);
            _test = std::string(test.test_suite_name()) + "." + test.name();
            _since = std::chrono::steady_clock::now();
            ++_started;
        }
        _changed.notify_all();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        {
            std::lock_guard lock(_mutex);
            _test.clear();
        }
        _changed.notify_all();
    }

private:
    // The hung test's servers and programs would outlive the abort: they are told to end as a
    // user would end them.
    static void endChildren() {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream list(task.path() / "children");
            for (pid_t child = 0; list >> child;)
                if (child > 0) kill(child, SIGTERM);
        }
    }

    void watch() {
        std::unique_lock lock(_mutex);
        while (!_stopping) {
            if (_test.empty()) {
                _changed.wait(lock);
                continue;
            }
            const unsigned long started = _started;
            const bool moved = _changed.wait_until(lock, _since + _limit,
                                                   [&] { return _stopping || _test.empty() || _started != started; });
            if (moved) continue;
            const std::string line = "\n*** " + _test + " has run for more than " + std::to_string(_limit.count()) +
                                     " s: taken for a hang, the test program is aborted (TESSALINES_TEST_HANG_SECONDS "
                                     "sets the limit, 0 none)\n";
            [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line.data(), line.size());
            endChildren();
            std::abort();
        }
    }

    const std::chrono::seconds _limit;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::string _test;  // the test running, empty between tests
    std::chrono::steady_clock::time_point _since;
    unsigned long _started = 0;
    bool _stopping = false;
    std::thread _thread;
};

// The longest a test may run before it is taken for a hang: far above any test's time on a machine
// loaded several times over its cores, where the longest waits for a program (harness::PATIENCE,
// 120 s) run out first and report the hang themselves.
constexpr long DEFAULT_HANG_SECONDS = 300;

long hangSeconds() {
    const char* given = std::getenv("TESSALINES_TEST_HANG_SECONDS");
    if (!given || !*given) return DEFAULT_HANG_SECONDS;
    char* end = nullptr;
    const long seconds = std::strtol(given, &end, 10);
    return *end == '\0' && seconds >= 0 ? seconds : DEFAULT_HANG_SECONDS;
}

bool isDeathTestChild(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).find("gtest_internal_run_death_test") != std::string_view::npos) return true;
    return false;
}

// Every test program names itself here for its death tests' children: a child cannot tell from its
// parent whether the test program that started it is still there, since an orphan's parent is
// whoever adopted it.
constexpr const char* TEST_PROGRAM = "TESSALINES_TEST_PROGRAM_PID";

// The test program that started this death test's child; 0 when none said so.
pid_t startingTestProgram() {
    const char* given = std::getenv(TEST_PROGRAM);
    if (!given || !*given) return 0;
    char* end = nullptr;
    const long pid = std::strtol(given, &end, 10);
    return *end == '\0' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// A test that did not fail leaves no failure picture behind: a person who finds one would look for a
// failure that never happened. Every such picture is written through harness::keepFailurePicture,
// which tells which were written since it was last asked; those that a test which did not fail
// leaves at its end fail the test program, each named with its test.
class FailurePicturesOfPassingTests : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { harness::takeKeptFailurePictures(); }
    void OnTestEnd(const testing::TestInfo& test) override {
        for (const std::filesystem::path& picture : harness::takeKeptFailurePictures()) {
            std::error_code ignored;
            if (!test.result()->Failed() && std::filesystem::exists(picture, ignored))
                _left.push_back(std::string(test.test_suite_name()) + "." + test.name() +
                                " did not fail, yet left the failure picture " + picture.string());
        }
    }

    // Says on standard error which tests left one; false when any did.
    bool noneLeft() const {
        for (const std::string& line : _left) std::fprintf(stderr, "*** %s\n", line.c_str());
        return _left.empty();
    }

private:
    std::vector<std::string> _left;
};

}  // namespace

int main(int argc, char** argv) {
    const bool deathTestChild = isDeathTestChild(argc, argv);
    // A death test's child runs in the environment its parent's test made, from the session above.
    std::optional<PrivateSession> session;
    if (!deathTestChild) session.emplace();
    // Every test writes in the temporary folder, and every one of them would fail on its own words
    // where the folder cannot be made: the one cause is said once instead, and no test runs.
    if (session && session->problem()) {
        std::fprintf(stderr, "No test can run: this test program cannot make its session folder in %s\n",
                     session->problem()->c_str());
        return 1;
    }
    if (deathTestChild) {
        // A death test is a program its test starts, and some try how quit signals end a program.
        // One whose test program went before the child could tie its end to it has no one to report
        // to, and would run on for ever.
        const pid_t testProgram = startingTestProgram();
        if (testProgram <= 0 || !harness::startOnItsOwn(testProgram)) return 127;
    } else {
        setenv(TEST_PROGRAM, std::to_string(getpid()).c_str(), 1);
    }
    // Every death test's child runs through this entry, which starts it as above.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SuiteDisplay display;
    if (!deathTestChild)
        if (const std::optional<int> end = display.start()) return *end;
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new Isolation);
    auto* pictures = new FailurePicturesOfPassingTests;
    listeners.Append(pictures);
    Watchdog* watchdog = nullptr;
    if (const long seconds = hangSeconds(); seconds > 0 && !deathTestChild) {
        watchdog = new Watchdog(std::chrono::seconds(seconds));
        listeners.Append(watchdog);
    }
    const int result = RUN_ALL_TESTS();
    // Its thread is joined before the process ends.
    if (watchdog) delete listeners.Release(watchdog);
    if (!pictures->noneLeft() && result == 0) return 1;
    return result;
}
