#include "platform/ProcessGuard.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/Lib.hpp"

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

void ProcessGuard::begin() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) openOnDevNull(fd);
    std::signal(SIGPIPE, SIG_IGN);
}

void ProcessGuard::end() {
    Lib::shutdown();
    if (SDL_WasInit(SDL_INIT_AUDIO)) {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        // Chunks that statics still hold are only freed after this, which needs no open device.
        while (Mix_QuerySpec(&frequency, &format, &channels)) Mix_CloseAudio();
    }
    SDL_Quit();
}

}  // namespace platform
