#pragma once
// Reads what a program's window shows on an X display, as a screenshot of the window would, for
// program tests that judge the picture a user sees rather than the frame the program drew.
#include <optional>
#include <string>

#include "tests/harness/Golden.hpp"

namespace harness {

// The pixels of the top-level window titled `title` on `display` (":N"), at the window's own size;
// none when the display cannot be opened, no such window is mapped yet, or this build has no X11.
std::optional<Picture> captureWindow(const std::string& display, const std::string& title);

}  // namespace harness
