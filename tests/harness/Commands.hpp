#pragma once
// The programs of the system that a test runs to their end (xdotool, gdb, the build's own tools),
// run without a shell: the words are the program's arguments as they are, whatever quotes or spaces
// they hold, and the program starts as every child of the harness does (harness::forkOnItsOwn).
//
//   if (!harness::findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
//   const harness::CommandEnd end = harness::runCommand({.words = {"xdotool", "key", "space"},
//                                                        .set = {{"DISPLAY", display}}});
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/ProgramProcess.hpp"

namespace harness {

// Where the program of that name is, as the shell's `command -v` finds it: a name with a '/' is a
// path itself, any other is looked for in the folders of PATH (the system's default list when PATH
// is unset). None when there is no such program that may be run.
std::optional<std::filesystem::path> findProgram(const std::string& name);

struct Command {
    // Each member has an initializer of its own, so that a command names only what it needs.
    std::vector<std::string> words{};                        // the program (findProgram), its arguments
    std::vector<std::pair<std::string, std::string>> set{};  // environment variables to set for it
    // Its standard output and error, kept in CommandEnd, else discarded (/dev/null).
    bool captureOutput = false;
    bool captureErrors = false;
    // How long it may run: it is killed after that (with its process group), and its end has no
    // status. The patience tells a hang from a loaded machine; a command that is tried again and
    // again until it succeeds has a shorter limit of its own.
    std::chrono::milliseconds limit = PATIENCE;
};

struct CommandEnd {
    // Its wait status; none when it could not be started (no such program) or ran past its limit.
    std::optional<int> status;
    std::string output;  // what it wrote, where captured
    std::string errors;
    bool succeeded() const;  // it exited with 0
};

// Runs the command to its end and returns it; safe from any thread. Its standard input is /dev/null
// and it runs in a process group of its own, which is killed when this returns, so that nothing it
// started there outlives it. Should the test program end meanwhile, however, the kernel kills the
// command (its parent-death signal follows the thread that runs it, which waits here), but not what
// the command started: the programs run so start none.
CommandEnd runCommand(const Command& command);

}  // namespace harness
