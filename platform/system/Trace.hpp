#pragma once
// The trace: one line "%s:%d: %s\n" (source unit, line, message) on standard output. The
// function is replaceable so that a debug console or a test can capture the lines.
//
// Threads: the trace function only ever runs on the main thread (the one that started the
// process). A line traced on any other thread waits in a queue until the main thread hands it over
// (deliverTraces, once every pass of the application's loop), so a function that touches the
// display list or other main-thread state needs no lock of its own.
//
// Standard output: lines reach it through a bounded queue that a writer thread of its own empties,
// so a reader that stops reading never holds up a frame. While the queue is full, new lines are
// dropped and counted, and once the reader takes lines again one line says how many were lost.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

using TraceFunction = std::function<void(std::string_view message, std::string_view unit, int line)>;

void trace(std::string_view message, std::string_view unit, int line);
// Replaces the trace function; an empty function restores the default printer. Returns the old one.
// Main thread only.
TraceFunction setTraceFunction(TraceFunction function);
// The default printer: formats the line and hands it to writeTraceOutput.
void defaultTrace(std::string_view message, std::string_view unit, int line);

// Queues text (whole lines) for standard output and returns at once; never waits for the reader.
// Text from one thread keeps its order. Any thread.
void writeTraceOutput(std::string_view text);
// Hands the lines traced on other threads since the last call to the trace function, in the order
// they were traced. Main thread; the application calls it at the start of every loop pass.
void deliverTraces();
// Waits until everything queued for standard output has been written, for as long as the reader
// keeps taking it: a reader that takes nothing for a second is taken as stalled and not waited for.
void flushTraceOutput();
// At the end of the program: hands over the lines other threads left (to standard output, since
// whatever the trace function served is being torn down), writes what is queued as flushTraceOutput
// does (after a quit signal, a reader that has taken nothing for a second already is not waited
// for at all) and joins the writer thread. Output written later goes straight to the descriptor, as far
// as the reader takes it without waiting.
void endTraceOutput();

// A Float as text: "%.15g", so whole values print without a point.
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
