#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/ApplicationMain.hpp"
#include "app/DefaultAssetLibrary.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/media/Assets.hpp"
#include "platform/system/Lib.hpp"
#include "platform/system/ProcessGuard.hpp"
#include "platform/system/System.hpp"
#include "tests/harness/Harness.hpp"
#include "tests/harness/ProgramProcess.hpp"

using namespace com::quorvel;

TEST(ApplicationMain, StartsTheGameOnAConfiguredStage) {
    harness::Harness h({.open = false});
    auto elsewhere = std::filesystem::temp_directory_path();
    platform::System::setCwd(elsewhere.string());
    ApplicationMain::main();

    const auto& package = platform::Lib::package();
    EXPECT_EQ(package.company, "Qzrt");
    EXPECT_EQ(package.file, "Tessalines");
    EXPECT_EQ(package.packageId, "com.brovek.tessaline");
    EXPECT_EQ(package.version, "1.0.0");

    const auto& window = h.app().config();
    EXPECT_EQ(window.title, "Tessalines #Corvanta");
    EXPECT_EQ(window.name, "Tessalines") << "the package's name, which SDL gives the system";
    EXPECT_EQ(window.flags, 1177) << "full screen, hardware, vsync, shaders and stencil buffer";
    EXPECT_EQ(window.frameRate, 30);

    auto& stage = h.stage();
    EXPECT_EQ(stage.get_stageWidth(), 1280);
    EXPECT_EQ(stage.get_stageHeight(), 720);
    EXPECT_EQ(stage.color, 0xCCCCCC);
    EXPECT_EQ(stage.get_frameRate(), 60) << "the engine sets its own rate over the window's 30";
    EXPECT_EQ(stage.align, platform::StageAlign::TOP_LEFT);
    EXPECT_EQ(stage.scaleMode, platform::StageScaleMode::NO_SCALE);
    EXPECT_EQ(stage.get_displayState(), platform::StageDisplayState::NORMAL);

    ASSERT_TRUE(QVL::engine);
    EXPECT_STREQ(QVL::engine->className(), "Main");
    EXPECT_EQ(QVL::width, 1280);
    EXPECT_EQ(QVL::height, 720);

    // The working directory is the executable's, whatever it was before.
    auto exeDir = std::filesystem::path(platform::System::executablePath()).parent_path();
    EXPECT_EQ(std::filesystem::current_path(), exeDir);

    auto library = platform::Assets::getLibrary("default");
    ASSERT_TRUE(library);
    EXPECT_TRUE(std::dynamic_pointer_cast<DefaultAssetLibrary>(library));
    platform::Assets::initialize<DefaultAssetLibrary>();
    EXPECT_EQ(platform::Assets::getLibrary("default"), library) << "a second initialize registers nothing new";

    // Main.init asked for the title; it becomes current at the first update and covers the stage
    // with the title picture, drawn at two thirds of its size.
    auto initial = QVL::get_scene();
    h.frame();
    EXPECT_NE(QVL::get_scene(), initial);
    EXPECT_STREQ(QVL::get_scene()->className(), "MainScene");
    auto title = QVL::getBitmap("graphics/titre.jpg");
    ASSERT_TRUE(title);
    auto expected = title->getPixel32(960, 540);
    auto shown = h.pixel(640, 360);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((shown >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 12)
            << "channel at bit " << shift;
}

// A quit signal that came while the window was being made: the start goes no further than reading
// the manifest, and the game, which would load its pictures and sounds, never starts.
TEST(ApplicationMainDeathTest, AQuitDuringTheStartStopsItBeforeTheGameLoads) {
    // Not 0, which an end at once exits with too, and nothing on standard error, where such an end
    // writes its line: a start that went on into the game must not pass for one that stopped, even
    // where it ran into the end's limit.
    constexpr int STOPPED = 7;
    EXPECT_EXIT(
        {
            // The end's limit held back: a loaded machine may take longer than the limit to reach
            // the start's check, and what is tried here is where the start stops, not how soon.
            sigset_t limit;
            sigemptyset(&limit);
            sigaddset(&limit, platform::ProcessGuard::endLimitSignal());
            pthread_sigmask(SIG_BLOCK, &limit, nullptr);
            harness::Harness h({.open = false});
            platform::ProcessGuard::begin();
            raise(SIGTERM);
            try {
                ApplicationMain::main();
            } catch (const platform::QuitDuringStart&) {
                _exit(QVL::engine ? 2 : STOPPED);
            }
            _exit(3);
        },
        testing::ExitedWithCode(STOPPED), "^$");
}

namespace {

// The built program on the given video driver, off any X display. The build makes the program
// before its tests, at a path fixed when the tests are built.
harness::ProgramOptions offDisplay(const char* driver) {
    harness::ProgramOptions options;
    options.executable = TESSALINES_EXECUTABLE;
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.set = {{"SDL_VIDEODRIVER", driver}, {"SDL_AUDIODRIVER", "dummy"}};
    options.signalReady = true;
    return options;
}

}  // namespace

TEST(ProgramExit, AnErrorAtStartEndsWithTheErrorMessageAndMinusOne) {
    harness::ProgramProcess program(offDisplay("no-such-driver"));
    ASSERT_TRUE(program.started());
    EXPECT_FALSE(program.waitForReady(harness::PATIENCE)) << "a program that cannot start said it was ready";
    auto status = program.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 255");
    EXPECT_NE(program.errorOutput().find("Error: "), std::string::npos) << program.errorOutput();
}

TEST(ProgramExit, AQuitRequestOrAHangUpEndsWithZero) {
    // SDL turns SIGTERM and SIGINT into a quit request, as closing the window does; a hang-up (the
    // terminal or the session going away) gets the same clean end.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        harness::ProgramProcess program(offDisplay("dummy"));
        ASSERT_TRUE(program.started());
        // Ready once a frame is presented: the loop runs.
        ASSERT_TRUE(program.waitForReady(harness::PATIENCE)) << program.errorOutput();
        program.signal(number);
        auto status = program.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "still running after the signal";
        EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << program.errorOutput();
        EXPECT_FALSE(program.endedAtOnce()) << program.errorOutput();
    }
}
