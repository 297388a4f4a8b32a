#pragma once
// Unix sockets named as the X displays' are: by a file's path, or by an abstract name, which no file
// stands for and which goes with its last descriptor, in whatever process. VirtualDisplay claims and
// reserves numbers with them; tests stand in for servers with them.
#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace harness {

struct UnixAddress {
    sockaddr_un address{};
    socklen_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

// A name too long for an address is cut.
UnixAddress fileAddress(const std::string& path);
UnixAddress abstractAddress(const std::string& name);

// A socket bound to the address, listening when asked to; -1 when it could not be (another socket has
// the name). Kept open by the caller for as long as the name is to stay taken.
int boundSocket(const UnixAddress& address, bool listening);

}  // namespace harness
