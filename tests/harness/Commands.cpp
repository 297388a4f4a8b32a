#include "tests/harness/Commands.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string_view>
#include <system_error>

#include "tests/harness/ChildProcesses.hpp"

extern char** environ;

namespace harness {

namespace {

bool runnable(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// The pipe a captured stream goes through, and what came through it.
struct Capture {
    int read = -1;
    int write = -1;
    std::string* into = nullptr;
};

}  // namespace

std::optional<std::filesystem::path> findProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos)
        return runnable(name) ? std::optional<std::filesystem::path>(name) : std::nullopt;
    std::string folders;
    if (const char* path = std::getenv("PATH")) {
        folders = path;
    } else {
        folders.resize(confstr(_CS_PATH, nullptr, 0));
        confstr(_CS_PATH, folders.data(), folders.size());
        folders.resize(folders.empty() ? 0 : folders.size() - 1);  // its terminating zero
    }
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        // An empty entry is the working folder, as for the shell.
        const std::filesystem::path folder = end == start ? "." : folders.substr(start, end - start);
        if (runnable(folder / name)) return folder / name;
        if (end == folders.size()) return std::nullopt;
        start = end + 1;
    }
}

bool CommandEnd::succeeded() const { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

CommandEnd runCommand(const Command& command) {
    CommandEnd end;
    if (command.words.empty()) return end;
    const std::optional<std::filesystem::path> program = findProgram(command.words[0]);
    if (!program) return end;
    // Everything the child needs is made here: between fork and exec it may only make system calls,
    // since another thread of the test may hold the allocator's lock at the moment of the fork.
    std::map<std::string, std::string> variables;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        if (const auto eq = entry.find('='); eq != std::string_view::npos)
            variables[std::string(entry.substr(0, eq))] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : command.set) variables[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program->string();
    std::vector<std::string> words = command.words;
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Capture captures[2];
    if (command.captureOutput) captures[0].into = &end.output;
    if (command.captureErrors) captures[1].into = &end.errors;
    for (Capture& capture : captures) {
        int fds[2];
        // Close-on-exec: a program another thread starts meanwhile must not hold it open.
        if (capture.into && pipe2(fds, O_CLOEXEC) == 0) {
            capture.read = fds[0];
            capture.write = fds[1];
        }
    }

    const pid_t pid = forkOnItsOwn();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(captures[0].write >= 0 ? captures[0].write : null, STDOUT_FILENO);
        dup2(captures[1].write >= 0 ? captures[1].write : null, STDERR_FILENO);
        // Nothing of the test's (its pipes, its servers' sockets) reaches the program.
        if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
            for (int fd = 3; fd < 1024; ++fd) close(fd);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    for (Capture& capture : captures)
        if (capture.write >= 0) close(capture.write);
    if (pid < 0) {
        for (Capture& capture : captures)
            if (capture.read >= 0) close(capture.read);
        return end;
    }

    // Read what it writes until it has ended and both pipes are closed, or its time is up.
    const int watch = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + command.limit;
    bool over = false;
    while (watch >= 0 && (!over || captures[0].read >= 0 || captures[1].read >= 0)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd watched[3] = {
            {captures[0].read, POLLIN, 0}, {captures[1].read, POLLIN, 0}, {over ? -1 : watch, POLLIN, 0}};
        if (poll(watched, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || !watched[i].revents) continue;
            char buffer[4096];
            const ssize_t got = read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                captures[i].into->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(captures[i].read);
                captures[i].read = -1;
            }
        }
        if (watched[2].revents) {
            // What it started in its group goes with it, and cannot hold its pipes open.
            over = true;
            kill(-pid, SIGKILL);
        }
    }
    // Its group is its own: named by its pid, which no other process can have until it is reaped.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (over) end.status = status;
    for (Capture& capture : captures)
        if (capture.read >= 0) close(capture.read);
    if (watch >= 0) close(watch);
    return end;
}

}  // namespace harness
