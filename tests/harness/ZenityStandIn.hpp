#pragma once
// The stand-in for zenity (tests/programs/ZenityStandIn.c) as a test sees it: the environment that
// puts it first on a program's PATH, and the word it sends when it starts.
//
//   harness::ZenityStandIn zenity(TESSALINES_ZENITY_STAND_IN);
//   options.set = zenity.environment();                // plus the test's own variables
//   pid_t box = zenity.waitForStart(harness::PATIENCE);  // 0: none started in time
//   kill(box, SIGUSR1);                                // its button pressed
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace harness {

class ZenityStandIn {
public:
    // standIn: the built stand-in, whose folder holds nothing else.
    explicit ZenityStandIn(const std::filesystem::path& standIn);
    ~ZenityStandIn();
    ZenityStandIn(const ZenityStandIn&) = delete;
    ZenityStandIn& operator=(const ZenityStandIn&) = delete;

    // PATH with the stand-in's folder first, and the FIFO the stand-in writes its pid to.
    std::vector<std::pair<std::string, std::string>> environment() const;
    // The pid of the next stand-in to start, waiting at most limit; 0 when none started.
    pid_t waitForStart(std::chrono::milliseconds limit);
    // Whether a stand-in started that waitForStart has not given yet: for after the program ended.
    bool startedAgain();

private:
    std::filesystem::path _folder;
    std::filesystem::path _fifoFolder;  // of the test's own, removed with the object
    std::filesystem::path _fifo;
    int _reader = -1;
    int _writer = -1;
    std::string _pending;
};

}  // namespace harness
