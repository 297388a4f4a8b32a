#include "platform/System.hpp"

#include <filesystem>

#include "platform/Error.hpp"

namespace platform {

namespace {
std::vector<std::string>& storedArgs() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

void System::setArgs(int argc, const char* const* argv) {
    storedArgs().clear();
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

}  // namespace platform
