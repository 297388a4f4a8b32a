#pragma once
// The last stop of an error that nothing handled: the message goes to standard error and, when a
// display is there to show it, into a modal box titled "Error" with one OK button.
#include <string>

namespace platform {

void showFatalError(const std::string& message);

}  // namespace platform
