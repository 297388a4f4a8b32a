#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "app/ApplicationMain.hpp"
#include "app/DefaultAssetLibrary.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "platform/Assets.hpp"
#include "platform/Lib.hpp"
#include "platform/Sprite.hpp"
#include "platform/System.hpp"
#include "tests/harness/Harness.hpp"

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

namespace {

// Runs the built program with the given video driver; answers its exit status and standard error.
struct ProgramRun {
    int status = -1;
    std::string err;
};

ProgramRun runProgram(const char* driver, int interruptAfterMs) {
    // The build makes the program before its tests, at a path fixed when the tests are built.
    std::filesystem::path exe = TESSALINES_EXECUTABLE;
    std::string errFile =
        (std::filesystem::temp_directory_path() / ("tessalines-err-" + std::to_string(getpid()))).string();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        std::freopen(errFile.c_str(), "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (interruptAfterMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(interruptAfterMs));
        kill(pid, SIGTERM);  // SDL turns it into a quit request, as closing the window does
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    if (FILE* f = std::fopen(errFile.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, f)) run.err += buffer;
        std::fclose(f);
    }
    std::filesystem::remove(errFile);
    return run;
}

}  // namespace

TEST(ProgramExit, AnErrorAtStartEndsWithTheErrorMessageAndMinusOne) {
    ProgramRun run = runProgram("no-such-driver", 0);
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.err.find("Error: "), std::string::npos) << run.err;
}

TEST(ProgramExit, AQuitRequestEndsWithZero) {
    // A signal that arrives before the program has set up its window ends it the default way (no
    // exit status); on a loaded machine start-up can take a while, so wait longer and try again.
    ProgramRun run;
    for (int waitMs : {1500, 5000, 15000}) {
        run = runProgram("dummy", waitMs);
        if (run.status != -1000) break;
    }
    EXPECT_EQ(run.status, 0) << run.err;
}
