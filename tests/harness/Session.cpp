#include "tests/harness/Session.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <system_error>

namespace harness {

namespace {

constexpr const char* PREFIX = "tessalines-session-";
constexpr const char* STARTING = "tessalines-starting-";
constexpr long STARTING_SECONDS = 60;

// A folder's own lock, held through a descriptor that no program started from here inherits.
int lockedFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The PID in a session folder's name ("tessalines-session-PID-XXXXXX"); 0 for any other name.
long pidIn(const std::string& name) {
    if (name.rfind(PREFIX, 0) != 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + std::string_view(PREFIX).size(), &end, 10);
    return pid > 0 && *end == '-' ? pid : 0;
}

}  // namespace

SessionFolder::SessionFolder(const std::filesystem::path& shared) {
    // Made under a name the sweep passes over until it is locked, then given its own: a folder just
    // made is never taken for an abandoned one.
    std::string starting = (shared / (STARTING + std::string("XXXXXX"))).string();
    if (!mkdtemp(starting.data())) {
        _error = std::strerror(errno);
        return;
    }
    const std::filesystem::path made = starting;
    _lock = lockedFolder(made);
    const std::string suffix = made.filename().string().substr(std::string_view(STARTING).size());
    const std::filesystem::path named = shared / (PREFIX + std::to_string(getpid()) + "-" + suffix);
    std::error_code ignored;
    if (_lock < 0 || !takeName(made, named)) {
        _error = "cannot lock and name the folder " + made.string() + ": " + std::strerror(errno);
        std::filesystem::remove(made, ignored);
        return;
    }
    for (const char* place : {"runtime", "tmp", "cache"}) {
        if (mkdir((named / place).c_str(), 0700) != 0) {
            _error = "cannot make " + (named / place).string() + ": " + std::strerror(errno);
            std::filesystem::remove_all(named, ignored);
            return;
        }
    }
    _path = named;
}

SessionFolder::~SessionFolder() {
    std::error_code ignored;
    if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    if (_lock >= 0) close(_lock);
}

bool SessionFolder::takeName(const std::filesystem::path& made, const std::filesystem::path& named) {
    return renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0;
}

void SessionFolder::removeAbandoned(const std::filesystem::path& shared, const TakeLock& takeLock) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(shared, error)) {
        const std::string name = entry.path().filename().string();
        const bool starting = name.rfind(STARTING, 0) == 0;
        long pid = 0;
        if (!starting && !(pid = pidIn(name))) continue;
        // Neither a link (to anything of anyone's) nor another user's folder; read from the open
        // folder itself, which the lock below is then taken on.
        const int fd = open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat about {};
        // A starting folder's age is looked at before its lock: the program that made a young one
        // is about to lock it, and fails to if the sweep holds the lock at that moment.
        const bool candidate = fstat(fd, &about) == 0 && about.st_uid == getuid() &&
                               (!starting || std::time(nullptr) - about.st_mtime > STARTING_SECONDS);
        const bool abandoned = candidate && (takeLock ? takeLock(fd) : flock(fd, LOCK_EX | LOCK_NB) == 0) &&
                               (starting || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH));
        // Removed under the lock, which another sweep then cannot take.
        std::error_code ignored;
        if (abandoned) std::filesystem::remove_all(entry.path(), ignored);
        close(fd);
    }
}

}  // namespace harness
