#pragma once
// Failures of the engine and the game are exceptions carrying a message text; the program's entry
// point turns one that escapes into the fatal-error message box.
#include <stdexcept>
#include <string>

namespace platform {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
