#pragma once
// The program's table of named resources: the embedded engine assets, compiled in by the build from
// the files that app/embedded/list.txt names (the table's bytes are generated; see tools/embed).
// Every embedded asset class installs the table with the platform before it looks a resource up.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {
class ByteArray;
}

class EmbeddedResources {
public:
    EmbeddedResources() = delete;

    static const std::uint8_t table[];
    static const std::size_t tableSize;

    // Makes this table the platform's resource table; cheap after the first call, thread-safe.
    static void install();
    // A new copy of the named resource, or null when the table has no such name.
    static std::shared_ptr<platform::ByteArray> get(std::string_view name);
};
