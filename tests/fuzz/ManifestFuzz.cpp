// libFuzzer target: arbitrary bytes read as the asset manifest by DefaultAssetLibrary, through the
// same path as the "manifest" file (text reader, then the entries). A crash, a hang, an
// allocation beyond the input's size, or an embedded id that a manifest managed to change is a
// finding. Run it as the README shows.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/DefaultAssetLibrary.hpp"
#include "platform/core/ByteArray.hpp"
#include "platform/media/Font.hpp"
#include "platform/system/Trace.hpp"

namespace {
std::shared_ptr<DefaultAssetLibrary> g_library;
std::filesystem::path g_emptyDir;
int g_runs = 0;

// The library reads "manifest" from the current directory when it is built: build it in an empty
// one, and come back so that the fuzzer's own relative paths keep working.
void freshLibrary() {
    g_library.reset();
    platform::Font::resetStatics();
    auto here = std::filesystem::current_path();
    std::filesystem::current_path(g_emptyDir);
    g_library = std::make_shared<DefaultAssetLibrary>();
    std::filesystem::current_path(here);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Warnings are expected by the thousand; a trace function that drops them keeps the run fast.
    platform::setTraceFunction([](std::string_view, std::string_view, int) {});
    g_emptyDir = std::filesystem::temp_directory_path() / ("tessalines-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_emptyDir);
    freshLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Entries only accumulate; a fresh library now and then keeps the maps small.
    if (++g_runs % 512 == 0) freshLibrary();
    auto bytes = std::make_shared<platform::ByteArray>(std::vector<std::uint8_t>(data, data + size));
    g_library->loadManifestBytes(bytes);
    // No manifest can take over an embedded asset.
    if (!g_library->exists("font/pixel.ttf", platform::AssetType::FONT) ||
        g_library->exists("font/pixel.ttf", platform::AssetType::IMAGE) ||
        g_library->getPath("graphics/debug/console_logo.png").has_value())
        std::abort();
    return 0;
}
