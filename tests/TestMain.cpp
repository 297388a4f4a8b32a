// The entry of every test program. Tests of one program share a process (ctest runs a few shards of
// each, shuffled), so after every test this puts back what a test may have changed of the process:
// the working directory, the environment and every static service class. A test that runs far
// longer than any test should is taken for a hang and named before the process is aborted. Nothing
// of the session of the user who runs the suite is within a test's reach (PrivateSession).
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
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
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/Harness.hpp"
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

// The suite runs on contributors' desktops as well as on bare machines, and a test, or a program it
// starts (the game, the OpenGL probe, xdotool, a box's helper), must reach nothing of the session of
// the user who runs it: not their display or Wayland compositor, where a window would open in front
// of them and take the keys they type; not their session bus, where SDL keeps the screensaver off
// and looks for input methods, and toolkits for the accessibility bus; not their sound server; not
// their home, where Mesa keeps its shader cache. The variables that lead there go, and the ones that
// libraries fall back on name places in a folder of this program's own in the temporary folder:
// - runtime/, empty, so the default sockets (wayland-0, pulse/native, pipewire-0, bus) are not
//   found, and a session bus in it that is never started (with an address given, the bus library
//   never launches a bus of its own through the X display, which would outlive the suite);
// - tmp/, the temporary folder of every test and program (TMPDIR), so that what a test writes there
//   goes with the folder, and two users' runs never meet on a fixed name;
// - cache/, the cache (XDG_CACHE_HOME).
// The folder is removed when the program ends. One that a test program killed outright left behind
// is removed by the next test program of the same user (its name holds its program's pid). The
// private displays the suite starts are handed over by name: a VirtualDisplay's to the test or
// program that uses it, and the suite's own (SuiteDisplay) as DISPLAY. Set before the first test,
// this is the environment every test starts from.
class PrivateSession {
public:
    PrivateSession() {
        for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE",
                                 "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS",
                                 "PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR"})
            unsetenv(name);
        // A test program that a test runs again (the watchdog's test, a program's exit) keeps the
        // session of the one that runs it, which removes the folder: its own run may end by exit()
        // or an abort, which would leave a folder of its own behind.
        const char* inherited = std::getenv(SESSION_GIVEN);
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (inherited && runtime && std::filesystem::path(inherited) / "runtime" == runtime &&
            std::filesystem::is_directory(inherited))
            return;
        // Where no folder can be made, one that cannot exist: nothing is found there, and nothing
        // can be written there either. The temporary folder then stays the shared one.
        std::string folder = "/dev/null/tessalines-session";
        std::error_code error;
        const std::filesystem::path shared = std::filesystem::temp_directory_path(error);
        if (!error) {
            removeAbandoned(shared);
            std::string made = (shared / (PREFIX + std::to_string(getpid()) + "-XXXXXX")).string();
            if (mkdtemp(made.data())) {
                _folder = made;
                if (privateFolder(made + "/runtime") && privateFolder(made + "/tmp") &&
                    privateFolder(made + "/cache")) {
                    folder = made;
                    setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
                }
            }
        }
        setenv(SESSION_GIVEN, folder.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
        const std::string bus = "unix:path=" + folder + "/runtime/bus";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        // SDL reaches IBus through a file named by this variable, other clients through the address
        // it holds: either way nothing is there.
        setenv("IBUS_ADDRESS", bus.c_str(), 1);
        // A toolkit's accessibility bridge would look for that bus on the session bus and warn on
        // standard error that it is not there.
        setenv("NO_AT_BRIDGE", "1", 1);
        // No test plays sound, and SDL's other audio drivers reach the sound server or the sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~PrivateSession() {
        std::error_code ignored;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ignored);
    }
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

    // The folder of the session made by the test program that started this one.
    static constexpr const char* SESSION_GIVEN = "TESSALINES_TEST_SESSION";

private:
    static constexpr const char* PREFIX = "tessalines-session-";

    static bool privateFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

    // Removes the session folders of this user's test programs that are no longer running: a crash,
    // an abort or a SIGKILL (ctest's timeout) ends a program before it removes its own.
    static void removeAbandoned(const std::filesystem::path& shared) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(shared, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(PREFIX, 0) != 0) continue;
            char* end = nullptr;
            const long pid = std::strtol(name.c_str() + std::string_view(PREFIX).size(), &end, 10);
            struct stat about {};
            if (pid <= 0 || *end != '-' || lstat(entry.path().c_str(), &about) != 0 || !S_ISDIR(about.st_mode) ||
                about.st_uid != getuid())
                continue;
            // A pid taken again by another process keeps the folder until a later run.
            if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }

    std::filesystem::path _folder;
};

// The X display of a whole test program, when ctest asks for one (the back-end suites drawn through
// SDL's OpenGL renderer): TESSALINES_TEST_XVFB gives its screen ("1280x720x24"), and the server's name
// becomes DISPLAY for every test and the programs they start. It ends with the program, or with the
// test program's end however that comes (harness::VirtualDisplay). A machine without Xvfb skips the
// program with ctest's skip code instead of passing it.
class SuiteDisplay {
public:
    static constexpr const char* ASKED = "TESSALINES_TEST_XVFB";
    static constexpr int SKIPPED = 77;

    // False after saying why, when a display was asked for and none could be started.
    bool start() {
        const char* screen = std::getenv(ASKED);
        if (!screen || !*screen) return true;
        const std::string size = screen;
        // Programs run again by a test keep this display, not a server of their own.
        unsetenv(ASKED);
        if (!harness::VirtualDisplay::available()) {
            std::fputs("SKIPPED: Xvfb is not installed (tools/install-deps.sh --test installs it)\n", stderr);
            return false;
        }
        _display.emplace(size);
        if (!_display->name()) {
            std::fputs("SKIPPED: Xvfb did not start\n", stderr);
            return false;
        }
        setenv("DISPLAY", _display->name()->c_str(), 1);
        return true;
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

}  // namespace

int main(int argc, char** argv) {
    const bool deathTestChild = isDeathTestChild(argc, argv);
    // A death test's child runs in the environment its parent's test made, from the session above.
    std::optional<PrivateSession> session;
    if (!deathTestChild) session.emplace();
    if (deathTestChild) {
        // A death test is a program its test starts, and some try how quit signals end a program.
        // One whose test program went meanwhile has no one to report to.
        if (!harness::startOnItsOwn(getppid())) return 127;
    }
    // Every death test's child runs through this entry, which starts it as above.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SuiteDisplay display;
    if (!deathTestChild && !display.start()) return SuiteDisplay::SKIPPED;
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new Isolation);
    Watchdog* watchdog = nullptr;
    if (const long seconds = hangSeconds(); seconds > 0 && !deathTestChild) {
        watchdog = new Watchdog(std::chrono::seconds(seconds));
        listeners.Append(watchdog);
    }
    const int result = RUN_ALL_TESTS();
    // Its thread is joined before the process ends.
    if (watchdog) delete listeners.Release(watchdog);
    return result;
}
