#include "tests/harness/ZenityStandIn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace harness {

ZenityStandIn::ZenityStandIn(const std::filesystem::path& standIn) : _folder(standIn.parent_path()) {
    std::string folder = (std::filesystem::temp_directory_path() / "tessalines-zenity-XXXXXX").string();
    if (!mkdtemp(folder.data())) return;
    _fifoFolder = folder;
    _fifo = _fifoFolder / "started";
    if (mkfifo(_fifo.c_str(), 0600) != 0) return;
    // Open before any stand-in starts: its open for writing, which does not wait, then finds a
    // reader. The pids stay in the FIFO until read. A writer of our own keeps the FIFO from
    // reporting a hang-up whenever a stand-in has written and gone, so that a wait waits.
    _reader = open(_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (_reader >= 0) _writer = open(_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

ZenityStandIn::~ZenityStandIn() {
    if (_writer >= 0) close(_writer);
    if (_reader >= 0) close(_reader);
    std::error_code ignored;
    if (!_fifoFolder.empty()) std::filesystem::remove_all(_fifoFolder, ignored);
}

std::vector<std::pair<std::string, std::string>> ZenityStandIn::environment() const {
    const char* path = std::getenv("PATH");
    return {{"PATH", _folder.string() + ":" + (path ? path : "/usr/bin:/bin")},
            {"TESSALINES_TEST_ZENITY_FIFO", _fifo.string()}};
}

pid_t ZenityStandIn::waitForStart(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (_reader >= 0) {
        if (const auto end = _pending.find('\n'); end != std::string::npos) {
            const pid_t pid = static_cast<pid_t>(std::stol(_pending.substr(0, end)));
            _pending.erase(0, end + 1);
            return pid;
        }
        char buffer[64];
        const ssize_t got = read(_reader, buffer, sizeof buffer);
        if (got > 0) {
            _pending.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || errno != EAGAIN) return 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd ready{_reader, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return 0;
    }
    return 0;
}

bool ZenityStandIn::startedAgain() { return waitForStart(std::chrono::milliseconds(0)) != 0; }

}  // namespace harness
