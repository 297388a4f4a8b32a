#include "platform/system/ProcessGuard.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/render/BitmapData.hpp"
#include "platform/system/Lib.hpp"
#include "platform/system/Trace.hpp"

namespace platform {

namespace {

void openOnDevNull(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
    // The lowest free descriptor is fd itself, since the ones below it are open by now.
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0 || opened == fd) return;
    dup2(opened, fd);
    close(opened);
}

volatile std::sig_atomic_t g_quitSignalled = 0;

void onQuitSignal(int) { g_quitSignalled = 1; }

}  // namespace

bool ProcessGuard::writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<int> ProcessGuard::endChild(pid_t child) {
    // A caller's "no child yet" (-1, 0) must never reach kill or waitpid, where it means every
    // process of the user, or the caller's whole process group.
    if (child <= 0) return std::nullopt;
    kill(child, SIGKILL);
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, 0) == child) return status;
        if (errno != EINTR) return std::nullopt;
    }
}

void ProcessGuard::begin() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) openOnDevNull(fd);
    std::signal(SIGPIPE, SIG_IGN);
    // An interrupt, a termination request or a hang-up (the terminal closed, a session ending)
    // asks for the same clean end from here on, whatever the program is doing: starting, playing,
    // or waiting on its "Error" box. The handler only sets a flag that those places read. SDL
    // would install handlers of its own for SIGINT and SIGTERM, but only over the default ones,
    // and only once its events start: told not to, it leaves these alone.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

bool ProcessGuard::quitSignalled() { return g_quitSignalled != 0; }

void ProcessGuard::end() {
    Lib::shutdown();
    BitmapData::endThreads();
    endTraceOutput();
    if (SDL_WasInit(SDL_INIT_AUDIO)) {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        // Chunks that statics still hold are only freed after this, which needs no open device.
        while (Mix_QuerySpec(&frequency, &format, &channels)) Mix_CloseAudio();
    }
    SDL_Quit();
}

}  // namespace platform
