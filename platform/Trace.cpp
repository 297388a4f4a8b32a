#include "platform/Trace.hpp"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/ProcessGuard.hpp"

namespace platform {

namespace {
TraceFunction& current() {
    static TraceFunction function;
    return function;
}
// Lines may come from the asset loading worker too; recursive so a trace function may trace.
std::recursive_mutex& traceMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
}  // namespace

void defaultTrace(std::string_view message, std::string_view unit, int line) {
    std::string text;
    text.reserve(unit.size() + message.size() + 16);
    text.append(unit).append(":").append(std::to_string(line)).append(": ").append(message).append("\n");
    // Straight to the descriptor, in one piece: a line that cannot be written (a closed pipe, a
    // full disk) is dropped, and nothing of it stays buffered to come out later in the middle of
    // another. Whatever stdio holds for standard output goes first, to keep the order.
    std::fflush(stdout);
    ProcessGuard::writeAll(STDOUT_FILENO, text);
}

void trace(std::string_view message, std::string_view unit, int line) {
    std::lock_guard lock(traceMutex());
    if (current())
        current()(message, unit, line);
    else
        defaultTrace(message, unit, line);
}

TraceFunction setTraceFunction(TraceFunction function) {
    std::lock_guard lock(traceMutex());
    return std::exchange(current(), std::move(function));
}

std::string floatToString(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

}  // namespace platform
