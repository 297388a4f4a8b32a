/*
 * Builds Unix socket addresses for a file path or an abstract name, and binds stream sockets to
 * them, so the descriptor keeps the name taken.
 */
#include "tests/harness/UnixSockets.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace harness {

UnixAddress fileAddress(const std::string& path) {
    UnixAddress file;
    file.address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path holds, so the zeroed address stays terminated.
    std::memcpy(file.address.sun_path, path.data(), std::min(path.size(), sizeof file.address.sun_path - 1));
    file.length = sizeof file.address;
    return file;
}

UnixAddress abstractAddress(const std::string& name) {
    UnixAddress abstract;
    abstract.address.sun_family = AF_UNIX;
    const std::size_t size = std::min(name.size(), sizeof abstract.address.sun_path - 1);
    std::memcpy(abstract.address.sun_path + 1, name.data(), size);  // sun_path[0] = 0: abstract
    // Counts only the leading zero and the name's bytes: for "ab", the offset plus 3. Any zero
    // counted past it would become part of the name.
    abstract.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    return abstract;
}

int boundSocket(const UnixAddress& address, bool listening) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, address.get(), address.length) != 0 || (listening && listen(fd, 16) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace harness
