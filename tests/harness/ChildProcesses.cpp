#include "tests/harness/ChildProcesses.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/harness/ProgramProcess.hpp"

namespace harness {

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> found;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) found.push_back(child);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<pid_t> descendantsOf(pid_t pid) {
    std::vector<pid_t> found;
    for (pid_t child : childrenOf(pid)) {
        found.push_back(child);
        for (pid_t below : descendantsOf(child)) found.push_back(below);
    }
    return found;
}

AdoptOrphans::AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

AdoptOrphans::~AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 0); }

IgnoredSignals::IgnoredSignals(const std::vector<int>& numbers) {
    for (int number : numbers) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        _before.emplace_back(number, (struct sigaction){});
        sigaction(number, &ignore, &_before.back().second);
    }
}

IgnoredSignals::~IgnoredSignals() {
    for (auto& [number, before] : _before) sigaction(number, &before, nullptr);
}

namespace {

enum class End { Gone, Ended, Running };

// Waits at most limit for the process to end, through a process descriptor, and leaves it unreaped.
End watchEnd(pid_t pid, std::chrono::milliseconds limit) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return End::Gone;
    pollfd watch{fd, POLLIN, 0};
    int ready = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        ready = poll(&watch, 1, static_cast<int>(std::max<long long>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    close(fd);
    return ready == 1 ? End::Ended : End::Running;
}

}  // namespace

bool endsWithin(pid_t pid, std::chrono::milliseconds limit, int* status) {
    const End end = watchEnd(pid, limit);
    if (end == End::Running) return false;
    int ended = 0;
    if (end == End::Ended && waitpid(pid, &ended, WNOHANG) == pid && status) *status = ended;
    return true;
}

bool endsUnreaped(pid_t pid, std::chrono::milliseconds limit) { return watchEnd(pid, limit) == End::Ended; }

unsigned long long signalMask(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string label = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(label, 0) == 0) return std::stoull(line.substr(label.size()), nullptr, 16);
    return ~0ULL;
}

std::optional<BlockedCall> blockedCall(pid_t thread) {
    // "running", "-1 sp pc" outside a call, or the number in decimal and then the arguments, the
    // stack pointer and the program counter in hexadecimal.
    std::ifstream file("/proc/" + std::to_string(thread) + "/syscall");
    BlockedCall call;
    if (!(file >> call.number) || call.number < 0) return std::nullopt;
    for (auto& argument : call.arguments)
        if (!(file >> std::hex >> argument)) return std::nullopt;
    return call;
}

bool startOnItsOwn(pid_t parent, int deathSignal) {
    // Out of the suite's group first, while the child still has the test program's dispositions: a
    // hang-up of that group that the test program ignores must not find the child at its defaults.
    setpgid(0, 0);
    // No signal stays ignored, whatever the test program ignores (SIGPIPE, say): the program the child
    // runs begins as from a shell, and an exec puts every handled signal back to its default
    // itself (a child that runs no program keeps the test program's handlers, the sanitizers'
    // among them). A quit signal that came while the test program's thread blocked it is pending
    // all the same (the kernel keeps a blocked signal, ignored or not) and would be delivered once
    // unblocked below: setting the disposition to SIG_IGN discards it, and only then is the default
    // put back.
    for (int number = 1; number < NSIG; ++number) {
        if (number == SIGKILL || number == SIGSTOP) continue;
        struct sigaction now {};
        if (sigaction(number, nullptr, &now) != 0) continue;  // one the C library keeps for itself
        const bool quit = number == SIGINT || number == SIGTERM || number == SIGHUP || number == SIGQUIT;
        if (!quit && now.sa_handler != SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigaction(number, &action, nullptr);
        action.sa_handler = SIG_DFL;
        sigaction(number, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != STDIN_FILENO) {
        dup2(null, STDIN_FILENO);
        close(null);
    }
    prctl(PR_SET_PDEATHSIG, deathSignal);
    // The test program may have ended before the request above, which then never fires.
    return getppid() == parent;
}

pid_t forkOnItsOwn(int deathSignal) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0 && !startOnItsOwn(parent, deathSignal)) _exit(127);
    // The parent makes the group too, so that it is there once fork returns, whichever of the two
    // runs first: a signal the test sends to the child's group at once reaches it. (It fails,
    // harmlessly, once the child has run its program.)
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

void endAll(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        if (pid <= 0) continue;
        kill(pid, SIGKILL);
        endsWithin(pid, PATIENCE);
    }
}

}  // namespace harness
