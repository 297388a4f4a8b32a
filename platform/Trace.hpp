#pragma once
// The runtime's trace: one line "%s:%d: %s\n" (source unit, line, message) on standard output. The
// function is replaceable so that a debug console or a test can capture the lines.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

using TraceFunction = std::function<void(std::string_view message, std::string_view unit, int line)>;

void trace(std::string_view message, std::string_view unit, int line);
// Replaces the trace function; an empty function restores the default printer. Returns the old one.
TraceFunction setTraceFunction(TraceFunction function);
void defaultTrace(std::string_view message, std::string_view unit, int line);

// The runtime's conversion of a Float to text: "%.15g", so whole values print without a point.
std::string floatToString(double value);

}  // namespace platform

// Traces with the calling unit's file name (without directories) and line.
#define TRACE(message) ::platform::trace((message), ::platform::detail::unitName(__FILE__), __LINE__)

namespace platform::detail {
constexpr std::string_view unitName(std::string_view path) {
    auto slash = path.find_last_of('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    auto dot = path.find_last_of('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
    return path;
}
}  // namespace platform::detail
