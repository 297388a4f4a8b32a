// libFuzzer target: arbitrary bytes read as a texture-atlas description (XML) by TextureAtlas, over
// a sheet pooled under "sheet.png". A crash, a hang, a region with a negative size or on another
// sheet, or an error other than the reader's own is a finding. Run it as the README shows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "engine/graphics/atlas/TextureAtlas.hpp"
#include "platform/core/Error.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Trace.hpp"

using com::quorvel::graphics::atlas::AtlasData;
using com::quorvel::graphics::atlas::TextureAtlas;

namespace {
std::shared_ptr<AtlasData> g_sheet;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Lookups of unknown images trace a line each; a trace function that drops them keeps it fast.
    platform::setTraceFunction([](std::string_view, std::string_view, int) {});
    g_sheet = AtlasData::create(std::make_shared<platform::BitmapData>(64, 64), "sheet.png");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto atlas = TextureAtlas::parseTexturePacker(text, "fuzz input");
        if (atlas->_data != g_sheet) std::abort();
        for (const auto& [name, region] : atlas->_regions)
            if (region->_parent != g_sheet || region->_rect.width < 0 || region->_rect.height < 0) std::abort();
    } catch (const platform::Error&) {
        // A description the reader refuses, with its message: the expected outcome for most inputs.
    }
    // The pool only ever holds the one sheet: unknown image paths are not pooled.
    if (AtlasData::pool().size() != 1) std::abort();
    return 0;
}
