// Trace lines from the program's other threads while the debug console captures them: the
// compositor's workers and the asset loader both trace, and every line must reach the console on
// the main thread, which alone touches the console's log and display objects. Under
// ThreadSanitizer (tools/tsan.sh) console work on any other thread is also a reported race.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/DefaultAssetLibrary.hpp"
#include "engine/debug/TraceCapture.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/media/Assets.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Lib.hpp"
#include "platform/system/Trace.hpp"
#include "tests/engine/debug/ConsoleTestSupport.hpp"

namespace {

using com::quorvel::debug::TraceCapture;

bool logHas(const std::vector<std::string>& log, const std::string& part) {
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& entry) { return entry.find(part) != std::string::npos; });
}

TEST(ThreadedTraces, TheConsoleGetsLinesFromWorkersAndTheLoaderOnTheMainThread) {
    consoletest::Rig rig;
    rig.console->enable(TraceCapture::Yes);
    // A witness between the lines and the console notes the thread each line is handed over on.
    std::mutex mutex;
    std::vector<std::thread::id> handedOn;
    auto consoleFunction = platform::setTraceFunction(nullptr);
    ASSERT_TRUE(consoleFunction);
    platform::setTraceFunction([&](std::string_view message, std::string_view unit, int line) {
        {
            std::lock_guard lock(mutex);
            handedOn.push_back(std::this_thread::get_id());
        }
        consoleFunction(message, unit, line);
    });

    // Quads of a texture wider than the rasteriser takes: preparing them traces (once in the
    // process), on whichever of the compositor's threads takes the first.
    auto wide = std::make_shared<platform::BitmapData>(40000, 1, false, 0xFF336699);
    for (int i = 0; i < 256; ++i) {
        auto bitmap = std::make_shared<platform::Bitmap>(wide);
        bitmap->set_y(i % 700);
        platform::Lib::current()->addChild(bitmap);
    }
    // A load of an id the library does not know traces on the loader's thread.
    auto library = std::dynamic_pointer_cast<DefaultAssetLibrary>(platform::Assets::getLibrary("default"));
    ASSERT_TRUE(library);
    bool loaded = false;
    library->loadBitmapData("graphics/nowhere.png", [&](std::shared_ptr<platform::BitmapData>) { loaded = true; });

    // The loads take milliseconds; the limit only tells a hang from a machine busy several times over.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const std::string texture = "A texture of 40000 x 1", loader = "Could not load an image";
    while (!(loaded && logHas(rig.console->LOG, texture) && logHas(rig.console->LOG, loader)) &&
           std::chrono::steady_clock::now() < limit) {
        rig.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform::setTraceFunction(std::move(consoleFunction));
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(logHas(rig.console->LOG, texture)) << "the compositor's line never reached the console";
    EXPECT_TRUE(logHas(rig.console->LOG, loader)) << "the loader's line never reached the console";
    std::lock_guard lock(mutex);
    EXPECT_GE(handedOn.size(), 2u);
    for (const auto& thread : handedOn)
        EXPECT_EQ(thread, std::this_thread::get_id()) << "a line was handed over on another thread";
}

}  // namespace
