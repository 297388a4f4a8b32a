/*
 * Walks the installed table entry by entry, comparing names until one matches, and copies that
 * entry's data into a new ByteArray. The mutex guards only the table's pointer and size, so the
 * walk runs unlocked on a snapshot of them.
 */
#include "platform/media/Resources.hpp"

#include <mutex>
#include <vector>

#include "platform/core/ByteArray.hpp"

namespace platform {

namespace {
struct Table {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};
std::mutex g_mutex;
Table g_table;

// Assembles four bytes little-endian, so 05 00 00 00 reads as 5; the caller must have checked that
// four bytes remain at at.
std::uint32_t readLength(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
}  // namespace

void Resources::setTable(const std::uint8_t* table, std::size_t size) {
    std::lock_guard lock(g_mutex);
    g_table = {table, size};
}

std::shared_ptr<ByteArray> Resources::getBytes(std::string_view name) {
    Table table;
    {
        std::lock_guard lock(g_mutex);
        // Only the pointer and size are copied under the lock; the search then relies on the
        // table's bytes staying valid for the rest of the process.
        table = g_table;
    }
    // Before setTable, every lookup answers null.
    if (!table.data) return nullptr;
    return find(table.data, table.size, name);
}

std::shared_ptr<ByteArray> Resources::find(const std::uint8_t* table, std::size_t size, std::string_view name) {
    std::size_t at = 0;
    // size - at cannot wrap, since at only advances by lengths already checked against the bytes
    // left; once fewer than four bytes remain the walk ends with null.
    while (size - at >= 4) {
        std::size_t nameLength = readLength(table + at);
        at += 4;
        // Comparing with the bytes left, rather than adding the length to at, keeps a huge length
        // from overflowing and refuses an entry that runs past the table.
        if (nameLength > size - at) return nullptr;
        std::string_view entryName(reinterpret_cast<const char*>(table + at), nameLength);
        at += nameLength;
        if (size - at < 4) return nullptr;
        std::size_t dataLength = readLength(table + at);
        at += 4;
        if (dataLength > size - at) return nullptr;
        if (nameLength == 0 && dataLength == 0) return nullptr;
        // With duplicate names the first entry wins. Example: an entry named "a" with 3 data bytes
        // takes 4 + 1 + 4 + 3 = 12 bytes, so the next entry starts at 12.
        if (entryName == name)
            return std::make_shared<ByteArray>(std::vector<std::uint8_t>(table + at, table + at + dataLength));
        at += dataLength;
    }
    return nullptr;
}

}  // namespace platform
