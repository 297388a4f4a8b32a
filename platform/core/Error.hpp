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

// Memory ran out while making something the program can name ("a 1280 × 720 bitmap"): the message
// says so, where a bare std::bad_alloc would say nothing.
class OutOfMemory : public Error {
public:
    explicit OutOfMemory(const std::string& what) : Error("out of memory while making " + what) {}
};

}  // namespace platform
