// The entry of every test program. Tests of one program share a process (ctest runs a few shards of
// each, shuffled), so after every test this puts back what a test may have changed of the process:
// the working directory, the environment and every static service class. A test that runs far
// longer than any test should is taken for a hang and named before the process is aborted. Nothing
// of the session of the user who runs the suite is within a test's reach (PrivateSession).
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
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

#include "tests/harness/Harness.hpp"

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
// and looks for input methods, and toolkits for the accessibility bus; not their sound server. The
// variables that lead there go, and the ones that libraries fall back on name places of the suite's
// own: a runtime folder made for this program, empty, so the default sockets (wayland-0,
// pulse/native, pipewire-0, bus) are not found, and a session bus in it that is never started. With an address
// given, the bus library never launches a bus of its own (through the X display), which would outlive
// the suite. The private displays the suite starts are handed over by name: a VirtualDisplay's to
// the test or program that uses it, and tests/tools/with-xvfb.sh's as TESSALINES_TEST_DISPLAY, which
// becomes DISPLAY here. Set before the first test, this is the environment every test starts from.
class PrivateSession {
public:
    PrivateSession() {
        for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE",
                                 "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS",
                                 "PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR"})
            unsetenv(name);
        if (const char* display = std::getenv(DISPLAY_GIVEN); display && *display) setenv("DISPLAY", display, 1);
        // A test program that a test runs again (the watchdog's test, a program's exit) keeps the
        // session of the one that runs it, which removes the folder: its own run may end by exit()
        // or an abort, which would leave a folder of its own behind.
        const char* inherited = std::getenv(SESSION_GIVEN);
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (inherited && runtime && std::string_view(inherited) == runtime && std::filesystem::is_directory(inherited))
            return;
        std::error_code error;
        std::string folder = (std::filesystem::temp_directory_path(error) / "tessalines-session-XXXXXX").string();
        if (!error && mkdtemp(folder.data())) {
            _folder = folder;
        } else {
            // Where no folder can be made, none that can exist: nothing is found there either.
            folder = "/dev/null/tessalines-session";
        }
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv(SESSION_GIVEN, folder.c_str(), 1);
        const std::string bus = "unix:path=" + folder + "/bus";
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

    // The suite's own display, named by the one who started the program (tests/tools/with-xvfb.sh).
    static constexpr const char* DISPLAY_GIVEN = "TESSALINES_TEST_DISPLAY";
    // The folder of the session made by the test program that started this one.
    static constexpr const char* SESSION_GIVEN = "TESSALINES_TEST_SESSION";

private:
    std::filesystem::path _folder;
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
    // The tests of quit signals start from the usual dispositions, which a program started as a
    // background job of a shell without job control (or under nohup) would have ignored, and so
    // would every process it starts.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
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
