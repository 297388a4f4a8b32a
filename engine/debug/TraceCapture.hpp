#pragma once
// Whether an enabled console also captures the trace (Console::enable's first argument): Yes sends
// every trace line to the console's log as well as to standard output.
#include <string>

namespace com::quorvel::debug {

enum class TraceCapture { No, Yes };

// "TraceCapture.No" or "TraceCapture.Yes".
inline std::string toString(TraceCapture value) {
    return value == TraceCapture::Yes ? "TraceCapture.Yes" : "TraceCapture.No";
}

}  // namespace com::quorvel::debug
