#include "platform/Trace.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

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
    std::printf("%.*s:%d: %.*s\n", static_cast<int>(unit.size()), unit.data(), line,
                static_cast<int>(message.size()), message.data());
    std::fflush(stdout);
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
