#pragma once
// Process-level facilities of the runtime: the command line, the executable's path and the
// working directory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class System {
public:
    // Records the command line (without the program name); the entry point calls it first.
    static void setArgs(int argc, const char* const* argv);
    static const std::vector<std::string>& args();
    // Absolute path of the running executable; throws Error when it cannot be found.
    static std::string executablePath();
    // Throws Error when the directory cannot be made current.
    static void setCwd(const std::string& directory);
    static std::string getCwd();
    // The absolute form of path, resolved against the current directory now.
    static std::string fullPath(const std::string& path);
    // The file's last modification time in milliseconds since the epoch; 0 when there is no file.
    static double modificationTime(const std::string& path);
    // The process's resident memory in bytes (what the debug console reads out); 0 when the
    // operating system does not tell.
    static double totalMemory();
    // The resident bytes from the text of /proc/self/statm (its second field, in pages of
    // pageSize bytes); none when the text is not in that form.
    static std::optional<double> residentBytes(std::string_view statm, std::int64_t pageSize);
};

}  // namespace platform
