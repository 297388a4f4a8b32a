/*
 * Process facilities built on the standard filesystem library and Linux's /proc: the command line
 * in a function-local static, the executable's path from the /proc/self/exe link, and resident
 * memory parsed from /proc/self/statm. Failures the caller must act on throw Error, while lookups
 * fall back to the input path or 0.
 */
#include "platform/system/System.hpp"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/core/Error.hpp"

namespace platform {

namespace {
// A function-local static is built on first use, so setArgs does not depend on the order in which
// static initialisers run.
std::vector<std::string>& storedArgs() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

void System::setArgs(int argc, const char* const* argv) {
    storedArgs().clear();
    // Starts at 1 to leave out argv[0], the program name.
    for (int i = 1; i < argc; ++i) storedArgs().emplace_back(argv[i]);
}

const std::vector<std::string>& System::args() { return storedArgs(); }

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

std::string System::fullPath(const std::string& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    // When the path cannot be made absolute, it is returned unchanged instead of failing.
    return error ? path : absolute.lexically_normal().string();
}

double System::modificationTime(const std::string& path) {
    std::error_code error;
    auto time = std::filesystem::last_write_time(path, error);
    if (error) return 0;
    // The epoch of file_clock need not be the system epoch, so the time is converted to
    // system_clock first.
    auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

std::optional<double> System::residentBytes(std::string_view statm, std::int64_t pageSize) {
    if (pageSize <= 0) return std::nullopt;
    // Fields: size resident shared text lib data dt, in pages, separated by blanks.
    auto skipBlanks = [&statm](std::size_t at) {
        while (at < statm.size() && (statm[at] == ' ' || statm[at] == '\t')) ++at;
        return at;
    };
    std::size_t at = skipBlanks(0);
    std::uint64_t fields[2] = {0, 0};
    for (auto& field : fields) {
        const char* begin = statm.data() + at;
        const char* end = statm.data() + statm.size();
        auto [next, error] = std::from_chars(begin, end, field);
        if (error != std::errc() || next == begin) return std::nullopt;
        at = skipBlanks(static_cast<std::size_t>(next - statm.data()));
    }
    // For "1200 300 80 …" with 4096-byte pages, the loop reads 1200 and then 300, so the result is
    // 300 × 4096 = 1228800 bytes.
    return static_cast<double>(fields[1]) * static_cast<double>(pageSize);
}

double System::totalMemory() {
    std::ifstream file("/proc/self/statm");
    if (!file) return 0;
    std::string line;
    std::getline(file, line);
    // sysconf returns -1 when it fails, which residentBytes rejects, so the result then becomes 0.
    return residentBytes(line, sysconf(_SC_PAGESIZE)).value_or(0);
}

}  // namespace platform
