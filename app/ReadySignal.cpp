#include "app/ReadySignal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/core/StaticReset.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Event.hpp"
#include "platform/system/ProcessGuard.hpp"

bool ReadySignal::claim() {
    const char* value = std::getenv(VARIABLE);
    if (!value) return false;
    std::string_view text(value);
    int fd = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    unsetenv(VARIABLE);
    if (error != std::errc() || end != text.data() + text.size() || fd <= STDERR_FILENO) return false;
    int flags = fcntl(fd, F_GETFD);
    if (flags == -1) return false;
    // Nothing the program starts later inherits it.
    fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    resetStatics();
    _fd = fd;
    return true;
}

void ReadySignal::arm(platform::Stage& stage) {
    if (_fd < 0) return;
    // The first ENTER_FRAME comes before that frame is drawn; by the second it has been presented.
    auto frames = std::make_shared<int>(0);
    auto id = std::make_shared<platform::ListenerId>(0);
    *id = stage.addEventListener(platform::Event::ENTER_FRAME, [&stage, frames, id](platform::Event&) {
        if (++*frames < 2) return;
        stage.removeEventListener(platform::Event::ENTER_FRAME, *id);
        send();
    });
}

void ReadySignal::send() {
    if (_fd < 0) return;
    // A reader that went away is no error of the program's (SIGPIPE is ignored).
    platform::ProcessGuard::writeAll(_fd, "ready\n");
    close(_fd);
    _fd = -1;
}

void ReadySignal::resetStatics() {
    if (_fd >= 0) close(_fd);
    _fd = -1;
}

namespace {
platform::StaticReset::Registrar readySignalResetRegistration(platform::StaticReset::APPLICATION,
                                                              &ReadySignal::resetStatics);
}  // namespace
