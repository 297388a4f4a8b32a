/*
 * Keeps the command-line arguments in one function-local list and answers process and file-system
 * questions through std::filesystem. Failing to find the executable or to change directory throws
 * Error; the path and time queries fall back to a plain value instead.
 */
#include "platform/System.hpp"

#include <chrono>
#include <filesystem>

#include "platform/Error.hpp"

namespace platform {

namespace {
std::vector<std::string>& storedArgs() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

// Skips argv[0], so args() holds only what follows the program name; each call replaces the
// previous list.
void System::setArgs(int argc, const char* const* argv) {
    storedArgs().clear();
    for (int i = 1; i < argc; ++i) storedArgs().emplace_back(argv[i]);
}

const std::vector<std::string>& System::args() { return storedArgs(); }

// Reads the /proc/self/exe link, which is provided by Linux-style /proc file systems.
std::string System::executablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw Error("Cannot find the executable's path: " + error.message());
    return path.string();
}

void System::setCwd(const std::string& directory) {
    std::error_code error;
    std::filesystem::current_path(directory, error);
    if (error) throw Error("Cannot change the working directory to \"" + directory + "\": " + error.message());
}

std::string System::getCwd() { return std::filesystem::current_path().string(); }

// On error the path comes back unchanged; otherwise "a/./b/../c" becomes the working directory
// joined with "a/c".
std::string System::fullPath(const std::string& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Milliseconds since the system clock's epoch, converted from the file clock; a file that cannot
// be queried reads as 0.
double System::modificationTime(const std::string& path) {
    std::error_code error;
    auto time = std::filesystem::last_write_time(path, error);
    if (error) return 0;
    auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

}  // namespace platform
