#pragma once
// The executable's table of named resources: byte blocks compiled into the program, looked up by
// exact name. The table is one block of entries, each a 32-bit little-endian name length, the
// name (ASCII), a 32-bit little-endian data length and the data; an entry whose name and data are
// both empty ends it. The program installs its table once at start; the table outlives the process.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

class ByteArray;

class Resources {
public:
    Resources() = delete;

    // Makes table (size bytes, static storage) the program's resource table. Thread-safe.
    static void setTable(const std::uint8_t* table, std::size_t size);
    // A new copy of the named resource's bytes, or null when the table has no such name.
    static std::shared_ptr<ByteArray> getBytes(std::string_view name);
    // The same lookup in a given table. An entry that runs past the end of the table ends the walk.
    static std::shared_ptr<ByteArray> find(const std::uint8_t* table, std::size_t size, std::string_view name);
};

}  // namespace platform
