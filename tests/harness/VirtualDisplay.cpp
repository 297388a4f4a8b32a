#include "tests/harness/VirtualDisplay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace harness {

bool VirtualDisplay::available() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

VirtualDisplay::VirtualDisplay(const std::string& screen) {
    // Close-on-exec, so that a server or program started meanwhile from another thread does not keep
    // this pipe open; only this server's own end is handed over below.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // Made before the fork: the child may only make system calls until it runs Xvfb.
    std::string fd = std::to_string(fds[1]);
    _pid = fork();
    if (_pid == 0) {
        fcntl(fds[1], F_SETFD, 0);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (_pid < 0) {
        close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Xvfb is ready in well under a second; a machine busy several times over its cores may take
    // many times that, and this only has to tell a server that will never answer.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 200) >= 0) {
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) _name = ":" + number;
}

void VirtualDisplay::stop() {
    if (_pid <= 0) return;
    // X servers take the lowest free display number, so a server started meanwhile by a test beside
    // this one (in this process or another) would take this number at once, and a program of this
    // test still starting would connect to it. A lock file naming a live process (this one) keeps
    // servers off the number: it replaces the server's own lock while the server still holds the
    // number, and the server is then killed outright, so that it cannot remove the lock on its
    // way out. Its clients see their connections break all the same.
    if (_name) {
        const std::string path = "/tmp/.X" + _name->substr(1) + "-lock";
        const std::string made = path + "." + std::to_string(getpid());
        const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0444);
        if (fd >= 0) {
            char text[16];
            const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
            const bool written = write(fd, text, static_cast<std::size_t>(length)) == length;
            close(fd);
            if (written && rename(made.c_str(), path.c_str()) == 0)
                _reservation = path;
            else
                unlink(made.c_str());
        }
    }
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
}

VirtualDisplay::~VirtualDisplay() {
    stop();
    if (!_reservation.empty()) {
        // The killed server's socket goes before the number is free again.
        unlink(("/tmp/.X11-unix/X" + _name->substr(1)).c_str());
        unlink(_reservation.c_str());
    }
}

}  // namespace harness
