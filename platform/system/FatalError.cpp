#include "platform/system/FatalError.hpp"

#include <SDL.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// SDL shows the box from a process it forks on X11 and waits for. Killed while it waits (SIGTERM,
// SIGKILL, anything), this process would leave that helper on screen, adopted by init. A child
// forked while the box is being shown therefore asks the kernel to kill it when its parent ends.
std::atomic<bool> showingBox{false};
std::atomic<pid_t> boxParent{0};

void beforeFork() {
    if (showingBox.load()) boxParent.store(getpid());
}

void inForkedChild() {
    if (!showingBox.load()) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended between the fork and the request, which then never fires.
    if (getppid() != boxParent.load()) _exit(1);
}

void watchForks() {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(beforeFork, nullptr, inForkedChild); });
}

}  // namespace

void showFatalError(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n", message.c_str());
    std::fflush(stderr);
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (noDisplay || (driver && std::string(driver) == "dummy")) return;
    watchForks();
    showingBox.store(true);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message.c_str(), nullptr);
    showingBox.store(false);
}

}  // namespace platform
