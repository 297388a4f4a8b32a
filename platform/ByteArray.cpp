/*
 * Reads a whole file into a new ByteArray, giving null for an empty path, a path that is not a
 * regular file, or a failed open or read.
 */
#include "platform/ByteArray.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

std::shared_ptr<ByteArray> ByteArray::readFile(const std::string& path) {
    if (path.empty()) return nullptr;
    std::error_code error;
    // The error_code overload reports failure by returning false instead of throwing, and
    // directories are rejected here.
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() is checked, because reaching end of file also sets failbit on the stream.
    if (in.bad()) return nullptr;
    return std::make_shared<ByteArray>(std::move(bytes));
}

}  // namespace platform
