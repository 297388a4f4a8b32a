#pragma once
// A block of bytes read from a file or an embedded resource. Owned by whoever asked for it; the
// readers hand out a fresh copy every time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ByteArray {
public:
    ByteArray() = default;
    explicit ByteArray(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}

    // The whole content of a regular file, or null when path is empty, names no regular file
    // (directories and devices are refused, so a read always ends) or cannot be read.
    static std::shared_ptr<ByteArray> readFile(const std::string& path);

    std::size_t get_length() const { return _bytes.size(); }
    const std::vector<std::uint8_t>& bytes() const { return _bytes; }
    const std::uint8_t* data() const { return _bytes.data(); }
    // All bytes taken as UTF-8 text (not validated).
    std::string toString() const { return std::string(_bytes.begin(), _bytes.end()); }

private:
    std::vector<std::uint8_t> _bytes;
};

}  // namespace platform
