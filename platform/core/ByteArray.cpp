#include "platform/core/ByteArray.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

std::shared_ptr<ByteArray> ByteArray::readFile(const std::string& path) {
    if (path.empty()) return nullptr;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    // One buffer of the file's size, so reading never holds the bytes twice while a growing
    // buffer moves; a file that grows meanwhile is read on to its end.
    std::uintmax_t expected = std::filesystem::file_size(path, error);
    std::vector<std::uint8_t> bytes;
    if (!error) bytes.reserve(static_cast<std::size_t>(expected));
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (in.bad()) return nullptr;
    return std::make_shared<ByteArray>(std::move(bytes));
}

}  // namespace platform
