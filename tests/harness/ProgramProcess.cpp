#include "tests/harness/ProgramProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/ReadySignal.hpp"
#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/Commands.hpp"

extern char** environ;

namespace harness {

namespace {

// The descriptor the program finds its ready pipe on.
constexpr int kReadyFd = 3;

// Waits for fd to become readable until deadline; false once the time is up.
bool readableBefore(int fd, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// A wait of PATIENCE that runs out finds a hang, which happens rarely and under load: where the
// program's threads stand is written to the test's standard error, where gdb is there to say it.
void reportStuck(pid_t pid) {
    if (!findProgram("gdb")) return;
    const CommandEnd gdb = runCommand(
        {.words = {"gdb", "-p", std::to_string(pid), "-batch", "-ex", "thread apply all bt"}, .captureOutput = true});
    std::string report = "The program (process " + std::to_string(pid) + ") is stuck here:\n";
    std::istringstream lines(gdb.output);
    int kept = 0;
    for (std::string line; kept < 150 && std::getline(lines, line);)
        if (line.starts_with("Thread") || line.starts_with("#")) {
            report += line + "\n";
            ++kept;
        }
    std::fputs(report.c_str(), stderr);
}

}  // namespace

void preload(ProgramOptions& options, const std::filesystem::path& library) {
    const char* path = std::getenv("LD_LIBRARY_PATH");
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.set.emplace_back("LD_PRELOAD", library.filename().string());
    options.set.emplace_back("LD_LIBRARY_PATH",
                             library.parent_path().string() + (path && *path ? ":" + std::string(path) : ""));
    options.set.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
}

ProgramProcess::ProgramProcess(const ProgramOptions& options) {
    static std::atomic<int> counter{0};
    const std::string run = std::to_string(getpid()) + "-" + std::to_string(counter++);
    _errorFile = std::filesystem::temp_directory_path() / ("tessalines-stderr-" + run);
    _outputFile = std::filesystem::temp_directory_path() / ("tessalines-stdout-" + run);
    int brokenPipe[2] = {-1, -1};
    if (options.output == ProgramOptions::Output::BrokenPipe) {
        if (pipe(brokenPipe) != 0) return;
        close(brokenPipe[0]);  // nobody will ever read
    }
    int ready[2] = {-1, -1};
    if (options.signalReady && pipe2(ready, O_CLOEXEC) != 0) {
        if (brokenPipe[1] >= 0) close(brokenPipe[1]);
        return;
    }
    // Closed by the exec: the constructor returns once the child runs the program, never while it
    // is still a copy of the test program with its signal handlers (SDL's, say), which a test that
    // reads the program's handlers in /proc would take for the program's own.
    int execed[2] = {-1, -1};
    if (pipe2(execed, O_CLOEXEC) != 0) {
        for (int fd : {brokenPipe[1], ready[0], ready[1]})
            if (fd >= 0) close(fd);
        return;
    }
    // Everything the child needs is made here: between fork and exec it may only make system calls,
    // since another thread of the test may hold the allocator's lock at the moment of the fork.
    std::map<std::string, std::string> variables;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& name : options.unset) variables.erase(name);
    for (const auto& [name, value] : options.set) variables[name] = value;
    if (options.signalReady) variables[ReadySignal::VARIABLE] = std::to_string(kReadyFd);
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string executable = options.executable.string();
    std::string errorFile = _errorFile.string();
    std::string outputFile = _outputFile.string();
    std::vector<std::string> arguments = options.arguments;
    std::vector<char*> argv{executable.data()};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    _pid = forkOnItsOwn();
    if (_pid == 0) {
        int err = options.errorFd >= 0 ? options.errorFd : open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) dup2(err, STDERR_FILENO);
        switch (options.output) {
            case ProgramOptions::Output::Discarded: {
                int null = open("/dev/null", O_WRONLY);
                if (null >= 0) dup2(null, STDOUT_FILENO);
                break;
            }
            case ProgramOptions::Output::Closed:
                close(STDOUT_FILENO);
                break;
            case ProgramOptions::Output::BrokenPipe:
                dup2(brokenPipe[1], STDOUT_FILENO);
                break;
            case ProgramOptions::Output::Given:
                dup2(options.outputFd, STDOUT_FILENO);
                break;
            case ProgramOptions::Output::Captured: {
                int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (out >= 0) dup2(out, STDOUT_FILENO);
                break;
            }
        }
        int keep = STDERR_FILENO;
        if (options.signalReady) {
            // dup2 leaves a descriptor that already is kReadyFd as it was: close-on-exec.
            if (ready[1] == kReadyFd)
                fcntl(kReadyFd, F_SETFD, 0);
            else
                dup2(ready[1], kReadyFd);
            keep = kReadyFd;
        }
        // Nothing but the standard descriptors (and the ready pipe) reaches the program.
        for (int fd = keep + 1; fd < 1024; ++fd)
            if (fd != execed[1]) close(fd);
        if (options.addressSpaceKb) {
            const rlimit limit{*options.addressSpaceKb * 1024, *options.addressSpaceKb * 1024};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        for (int number : options.ignoredSignals) ::signal(number, SIG_IGN);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (brokenPipe[1] >= 0) close(brokenPipe[1]);
    if (ready[1] >= 0) close(ready[1]);
    close(execed[1]);
    if (_pid > 0) {
        // Nothing is ever written: the read ends when the exec (or the child's end) closes the pipe.
        char none;
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (readableBefore(execed[0], deadline) && read(execed[0], &none, 1) < 0 && errno == EINTR) {
        }
    }
    close(execed[0]);
    _readyFd = ready[0];
    if (_pid > 0) _pidFd = static_cast<int>(syscall(SYS_pidfd_open, _pid, 0));
}

ProgramProcess::~ProgramProcess() {
    if (_pid > 0 && !_status) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (_pidFd >= 0) close(_pidFd);
    if (_readyFd >= 0) close(_readyFd);
    std::error_code ignored;
    std::filesystem::remove(_errorFile, ignored);
    std::filesystem::remove(_outputFile, ignored);
}

void ProgramProcess::signal(int number) const {
    if (_pid > 0 && !_status) kill(_pid, number);
}

std::optional<int> ProgramProcess::waitFor(std::chrono::milliseconds limit) {
    if (_pid <= 0 || _status) return _status;
    // Without a process descriptor the end cannot be waited for with a deadline; started() said so.
    if (_pidFd < 0) return std::nullopt;
    if (!readableBefore(_pidFd, std::chrono::steady_clock::now() + limit)) {
        if (limit >= PATIENCE) reportStuck(_pid);
        return std::nullopt;
    }
    int status = 0;
    if (waitpid(_pid, &status, 0) != _pid) return std::nullopt;
    _status = status;
    return _status;
}

bool ProgramProcess::waitForReady(std::chrono::milliseconds limit) {
    if (_readyFd < 0) return false;
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string line;
    while (readableBefore(_readyFd, deadline)) {
        char c;
        ssize_t got = read(_readyFd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // the program closed the pipe (or ended) without the line
        if (c == '\n') return line == "ready";
        line += c;
    }
    if (limit >= PATIENCE && _pid > 0 && !_status) reportStuck(_pid);
    return false;
}

std::string ProgramProcess::errorOutput() const {
    std::ifstream in(_errorFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ProgramProcess::endedAtOnce() const { return errorOutput().find("Ended at once: ") != std::string::npos; }

std::string ProgramProcess::output() const {
    std::ifstream in(_outputFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ProgramProcess::describe(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

}  // namespace harness
