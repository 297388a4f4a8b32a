#include "tests/harness/ProgramProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace harness {

ProgramProcess::ProgramProcess(const ProgramOptions& options) {
    static std::atomic<int> counter{0};
    _errorFile = std::filesystem::temp_directory_path() /
                 ("tessalines-stderr-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    int brokenPipe[2] = {-1, -1};
    if (options.output == ProgramOptions::Output::BrokenPipe) {
        if (pipe(brokenPipe) != 0) return;
        close(brokenPipe[0]);  // nobody will ever read
    }
    _pid = fork();
    if (_pid == 0) {
        for (const auto& name : options.unset) unsetenv(name.c_str());
        for (const auto& [name, value] : options.set) setenv(name.c_str(), value.c_str(), 1);
        int err = open(_errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
        }
        // Nothing but the three standard descriptors reaches the program.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        execl(options.executable.c_str(), options.executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (brokenPipe[1] >= 0) close(brokenPipe[1]);
}

ProgramProcess::~ProgramProcess() {
    if (_pid > 0 && !_status) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(_errorFile, ignored);
}

void ProgramProcess::signal(int number) const {
    if (_pid > 0 && !_status) kill(_pid, number);
}

std::optional<int> ProgramProcess::waitFor(std::chrono::milliseconds limit) {
    if (_pid <= 0 || _status) return _status;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _status = status;
            return _status;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ProgramProcess::errorOutput() const {
    std::ifstream in(_errorFile);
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
