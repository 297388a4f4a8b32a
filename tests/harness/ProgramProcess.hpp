#pragma once
// Runs the built program as a child process with a chosen environment and standard output, and
// waits for its end with a deadline, for tests of how the whole process behaves. Nothing here
// sleeps: the end is watched through a process descriptor, readiness through the program's own
// ready line (app/ReadySignal.hpp).
//
//   ProgramProcess run({.executable = exe, .unset = {"DISPLAY"}, .signalReady = true});
//   ASSERT_TRUE(run.waitForReady(harness::PATIENCE));  // its first frame is on screen
//   auto status = run.waitFor(harness::PATIENCE);       // none: still running
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// How long a test waits for a program to do what takes it a second or two (start and show its first
// frame, end after a quit): the only thing the limit must tell is a hang, which never ends, from a
// machine busy several times over its cores, where a start under the sanitizers takes many times
// its usual time.
inline constexpr std::chrono::seconds PATIENCE{120};

struct ProgramOptions {
    std::filesystem::path executable;
    std::vector<std::string> arguments;                    // after the program's name
    std::vector<std::string> unset;                        // environment variables to remove
    std::vector<std::pair<std::string, std::string>> set;  // and to set
    // Standard output: /dev/null, closed, a pipe whose reader has already gone away, outputFd
    // (which the caller keeps and closes), or a file that output() reads.
    enum class Output { Discarded, Closed, BrokenPipe, Given, Captured } output = Output::Discarded;
    int outputFd = -1;
    // Standard error: this descriptor (which the caller keeps and closes), else a file that
    // errorOutput() reads.
    int errorFd = -1;
    // Hands the program a pipe as descriptor 3 (named by TESSALINES_READY_FD) for waitForReady.
    bool signalReady = false;
    // Signals the program starts with ignored, as under nohup or as a background job; the others
    // start at their defaults, whatever the test program's own (harness::startOnItsOwn).
    std::vector<int> ignoredSignals;
    // The most address space the program may map, in KiB (ulimit -v); none: the test's own limit.
    std::optional<unsigned long> addressSpaceKb;
};

// Preloads the shared library at path into the program (LD_PRELOAD), before the sanitizers'
// run-time, which is then told not to mind. By its file name, with its folder first on
// LD_LIBRARY_PATH: the loader splits LD_PRELOAD at spaces as well as colons, with no escape, and
// a build folder's path may hold a space.
void preload(ProgramOptions& options, const std::filesystem::path& library);

// The program runs in a process group of its own, and the kernel kills it when the thread that made
// the ProgramProcess ends (its parent-death signal: harness::startOnItsOwn), so with the test program
// however that ends. That thread must outlive the object, as the test's own thread does, or a worker
// of the test joined after the object is gone: a thread that ends first kills the program early.
class ProgramProcess {
public:
    // Returns once the child runs the program (or could not), never while it is still a copy of
    // the test program.
    explicit ProgramProcess(const ProgramOptions& options);
    // Kills the program if it still runs.
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Whether the program was started and can be watched.
    bool started() const { return _pid > 0 && _pidFd >= 0; }
    pid_t pid() const { return _pid; }
    void signal(int number) const;
    // Waits at most limit for the program to end: its wait status, or none while it runs on.
    std::optional<int> waitFor(std::chrono::milliseconds limit);
    // Waits at most limit for the program's ready line (signalReady): true once it came, false when
    // the program ended or closed the pipe without it, or the time ran out.
    bool waitForReady(std::chrono::milliseconds limit);
    // What the program wrote on standard error so far (unless errorFd was given).
    std::string errorOutput() const;
    // What the program wrote on standard output so far (Output::Captured).
    std::string output() const;
    // Whether its end was cut short from its signal handler ("Ended at once: …" on standard error):
    // a quit's end that did not finish by itself, which a test of a clean end must not take for one,
    // since the status is the same.
    bool endedAtOnce() const;

    // A wait status as text: "exit code N" or "killed by signal N".
    static std::string describe(int status);

private:
    pid_t _pid = -1;
    int _pidFd = -1;  // becomes readable when the program ends
    int _readyFd = -1;
    std::optional<int> _status;
    std::filesystem::path _errorFile;
    std::filesystem::path _outputFile;
};

}  // namespace harness
