#pragma once
// The last stop of an error that nothing handled: the message goes to standard error and, when a
// display is there to show it, into a modal box titled "Error" with one OK button, in two steps
// since the box must wait until the program's threads have ended.
#include <string>
#include <string_view>

namespace platform {

// Writes "Error: <message>" to standard error, at once, and makes 255 the program's exit status.
// Allocates nothing: it reports an out-of-memory error too.
void reportFatalError(std::string_view message) noexcept;

// Shows message in the "Error" box when a display is there to show it, and returns once the box is
// gone (dismissed, closed, its window destroyed, its connection or its processes ended from outside)
// or a quit signal comes (which closes it), however long the user takes to read it. The
// box is shown from a forked process, which keeps every lock another thread held at the fork
// forever: call it only once every other thread of the program has ended (ProcessGuard::end).
void showFatalErrorBox(const std::string& message);

}  // namespace platform
