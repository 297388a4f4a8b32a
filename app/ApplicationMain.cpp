#include "app/ApplicationMain.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/DefaultAssetLibrary.hpp"
#include "app/DocumentClass.hpp"
#include "app/ReadySignal.hpp"
#include "engine/QVL.hpp"
#include "engine/debug/Console.hpp"
#include "game/Main.hpp"
#include "platform/core/Error.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/media/Assets.hpp"
#include "platform/system/Lib.hpp"
#include "platform/system/ProcessGuard.hpp"
#include "platform/system/System.hpp"
#include "platform/system/WindowFlags.hpp"

using namespace platform;

void ApplicationMain::main() {
    Lib::setPackage("Qzrt", "Tessalines", "com.brovek.tessaline", "1.0.0");
    Int flags = WindowFlags::FULLSCREEN | WindowFlags::HARDWARE | WindowFlags::VSYNC | WindowFlags::ALLOW_SHADERS |
                WindowFlags::STENCIL_BUFFER;
    Lib::create([] { start(); }, 1280, 720, 30.0, 0xCCCCCC, flags, "Tessalines #Corvanta", nullptr, nullptr);
}

void ApplicationMain::start() {
    Stage* stage = Lib::current()->get_stage();
    stage->align = StageAlign::TOP_LEFT;
    stage->scaleMode = StageScaleMode::NO_SCALE;
    ReadySignal::arm(*stage);
    try {
        // Relative asset paths ("manifest", "graphics/…") resolve next to the executable.
        System::setCwd(std::filesystem::path(System::executablePath()).parent_path().string());
    } catch (const Error&) {
        // Start from the inherited directory.
    }
    Assets::initialize<DefaultAssetLibrary>();
    // The manifest is read; the game, which loads its pictures and sounds, starts only if no quit
    // came meanwhile.
    ProcessGuard::leaveStartOnQuit();
    bool started = false;
    for (const auto& [name, function] : Main::staticFunctions()) {
        if (name == "main") {
            function();
            started = true;
            break;
        }
    }
    if (!started) {
        auto document = com::quorvel::Engine::create<DocumentClass>();
        (void)document;
    }
    openConsoleIfAsked();
}

void ApplicationMain::openConsoleIfAsked() {
    // The game never opens the debug console; a developer does, from the environment.
    const char* asked = std::getenv("TESSALINES_CONSOLE");
    if (asked && std::string_view(asked) == "1" && com::quorvel::QVL::stage)
        com::quorvel::QVL::get_console()->enable(com::quorvel::debug::TraceCapture::Yes);
}
