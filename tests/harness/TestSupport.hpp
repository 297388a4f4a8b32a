#pragma once
// Small helpers for tests that touch files or trace lines.
//
//   ScopedDirectory dir;                 // a fresh empty directory, made current until dir ends
//   dir.write("manifest", "ah");
//   TraceCapture traces;                 // trace lines go to traces.lines instead of stdout
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Trace.hpp"
#include "tests/harness/Commands.hpp"

namespace harness {

// Whether this build runs under the address or the thread sanitizer, whose allocators measure,
// limit and fail differently from the ordinary one (a huge request ends the process instead of
// throwing) and whose shadow memory reserves terabytes of address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
#else
inline constexpr bool SANITIZED = false;
#endif

// Whether this process may give a file to the user uid: root may, but not the root of a user
// namespace in which that user does not exist (a rootless container's), so tests that need another
// user's files ask this rather than whether they run as root.
inline bool mayGiveFilesTo(uid_t uid) {
    std::error_code error;
    const std::filesystem::path probe =
        std::filesystem::temp_directory_path(error) / ("tessalines-owner-probe-" + std::to_string(::getpid()));
    if (error) return false;
    std::ofstream{probe};
    const bool given = ::lchown(probe.c_str(), uid, static_cast<gid_t>(-1)) == 0;
    std::filesystem::remove(probe, error);
    return given;
}

class ScopedDirectory {
public:
    ScopedDirectory() : _previous(std::filesystem::current_path()) {
        static std::atomic<int> counter{0};
        _path = std::filesystem::temp_directory_path() /
                ("tessalines-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
        std::filesystem::current_path(_path);
    }
    ~ScopedDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(_previous, ignored);
        std::filesystem::remove_all(_path, ignored);
    }
    ScopedDirectory(const ScopedDirectory&) = delete;
    ScopedDirectory& operator=(const ScopedDirectory&) = delete;

    const std::filesystem::path& path() const { return _path; }

    // Writes a file (relative to the directory), making its parent directories.
    void write(const std::string& name, std::string_view bytes) const {
        auto file = _path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    template <class Byte>
    void write(const std::string& name, const std::vector<Byte>& bytes) const {
        write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // Sets a file's modification time to the epoch plus ms milliseconds.
    void touch(const std::string& name, long long ms) const {
        auto sys = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
        std::filesystem::last_write_time(_path / name, std::chrono::file_clock::from_sys(sys));
    }

private:
    std::filesystem::path _previous;
    std::filesystem::path _path;
};

// Collects trace lines, formatted as printed ("unit:line: message"), while it lives.
class TraceCapture {
public:
    TraceCapture() {
        _old = platform::setTraceFunction([this](std::string_view message, std::string_view unit, int line) {
            std::lock_guard lock(_mutex);
            _lines.push_back(std::string(unit) + ":" + std::to_string(line) + ": " + std::string(message));
        });
    }
    ~TraceCapture() { platform::setTraceFunction(std::move(_old)); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    void clear() {
        std::lock_guard lock(_mutex);
        _lines.clear();
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    platform::TraceFunction _old;
};

// Runs fn on a thread whose stack holds only `bytes`, so a walk that recurses once per element of a
// modest list overflows it (and crashes the test) where a loop does not. Returns false when the
// thread could not be started.
inline bool runOnSmallStack(std::size_t bytes, const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto entry = [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
    };
    bool started = pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&fn)) == 0;
    pthread_attr_destroy(&attr);
    if (started) pthread_join(thread, nullptr);
    return started;
}

// Enough for a loop over any list plus the sanitizers' own frames, far too little for one stack
// frame per element of a list of kSmallStackElements.
constexpr std::size_t kSmallStack = 256 * 1024;
constexpr int kSmallStackElements = 20000;

// Presses key (an xdotool key name) in the window titled exactly title on display, once the window
// is there (10 s at most), as a player would.
inline void pressKey(const std::string& display, const std::string& title, const char* key) {
    runCommand(
        {.words = {"xdotool", "search", "--sync", "--name", "^" + title + "$", "windowfocus", "--sync", "key", key},
         .set = {{"DISPLAY", display}},
         .limit = std::chrono::seconds(10)});
}

}  // namespace harness
