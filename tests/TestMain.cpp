// The entry of every test program. Tests of one program share a process (ctest runs a few shards of
// each, shuffled), so after every test this puts back what a test may have changed of the process:
// the working directory, the environment and every static service class. A test that runs far
// longer than any test should is taken for a hang and named before the process is aborted.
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
