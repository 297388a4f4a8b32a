#pragma once
// The program's entry class: hands the package metadata to the platform, opens the window and,
// once it is ready, sets up the stage, the working directory and the asset library, then hands
// control to the game's Main::main.
#include <memory>

#include "platform/core/Int.hpp"

namespace platform {
class DisplayObject;
}

class ApplicationMain {
public:
    ApplicationMain() = delete;

    // Sets the package, creates the window and (interactively) runs until it closes.
    static void main();
    // The window-ready callback.
    static void start();
    // With TESSALINES_CONSOLE=1 in the environment, enables the engine's debug console (with its
    // trace capture) once the engine is on the stage; otherwise does nothing.
    static void openConsoleIfAsked();

    // Kept for reflection-based tools; nothing in the program reads them.
    static inline std::shared_ptr<platform::DisplayObject> barA, barB, container;
    static inline platform::Int forceWidth = 0, forceHeight = 0;
};
