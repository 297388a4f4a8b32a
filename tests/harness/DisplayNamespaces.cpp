#include "tests/harness/DisplayNamespaces.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/ProgramProcess.hpp"

namespace harness {

namespace {

bool written(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool all = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return all;
}

// Makes the child's namespaces and its /tmp; false, saying why, when this machine gives none (a
// kernel or container that refuses them).
bool intoNamespaces(std::string& why) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        // Root needs no user namespace, and keeps its power over every user's files, which one
        // made here could not give: only a process outside a user namespace maps more ids than its
        // own into it.
        if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
            why = std::string("no mount and network namespaces can be made here: ") + std::strerror(errno);
            return false;
        }
    } else {
        // A process may make a user namespace only while it has one thread, as a forked child has.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) {
            why = std::string("no user, mount and network namespaces can be made here: ") + std::strerror(errno);
            return false;
        }
        if (!written("/proc/self/setgroups", "deny") ||
            !written("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !written("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
            why = std::string("the user namespace's ids cannot be mapped: ") + std::strerror(errno);
            return false;
        }
    }
    // Private first, so that the tmpfs below is seen nowhere else.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        why = std::string("no tmpfs can be mounted on /tmp in the mount namespace: ") + std::strerror(errno);
        return false;
    }
    // As an X server makes it, owned by root (the namespace's), which the server insists on.
    if (mkdir("/tmp/.X11-unix", 01777) != 0 || chmod("/tmp/.X11-unix", 01777) != 0) {
        why = std::string("/tmp/.X11-unix cannot be made in the tmpfs: ") + std::strerror(errno);
        return false;
    }
    // The test program's own temporary folder is under the /tmp that the tmpfs hides.
    setenv("TMPDIR", "/tmp", 1);
    return true;
}

}  // namespace

DisplayNamespacesEnd inDisplayNamespaces(const std::function<int()>& body) {
    DisplayNamespacesEnd end;
    // The child's standard error, and a byte once its namespaces are made.
    int output[2];
    int made[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        end.output = std::string("no pipe: ") + std::strerror(errno);
        return end;
    }
    if (pipe2(made, O_CLOEXEC) != 0) {
        end.output = std::string("no pipe: ") + std::strerror(errno);
        close(output[0]);
        close(output[1]);
        return end;
    }
    std::fflush(nullptr);
    const pid_t pid = forkOnItsOwn();
    const int forkError = errno;
    if (pid == 0) {
        dup2(output[1], STDERR_FILENO);
        alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(PATIENCE).count()));
        std::string why;
        if (!intoNamespaces(why)) {
            std::fprintf(stderr, "%s", why.c_str());
            _exit(1);
        }
        [[maybe_unused]] const ssize_t sent = write(made[1], "+", 1);
        close(made[1]);
        _exit(body());
    }
    close(output[1]);
    close(made[1]);
    if (pid < 0) {
        end.output = std::string("no child: ") + std::strerror(forkError);
        close(output[0]);
        close(made[0]);
        return end;
    }
    for (char buffer[4096];;) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got > 0)
            end.output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(output[0]);
    char byte = 0;
    const bool ran = read(made[0], &byte, 1) == 1;
    close(made[0]);
    while (waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    if (!ran) end.unavailable = end.output;
    return end;
}

}  // namespace harness
