/*
 * Writes the message to standard error and flushes it, then also shows it in an SDL error box
 * unless neither display variable is set or SDL_VIDEODRIVER is dummy.
 */
#include "platform/FatalError.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

void showFatalError(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n", message.c_str());
    std::fflush(stderr);
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (noDisplay || (driver && std::string(driver) == "dummy")) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message.c_str(), nullptr);
}

}  // namespace platform
