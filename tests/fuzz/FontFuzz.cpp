// libFuzzer target: arbitrary bytes registered as a font through the program's resource table, the
// way the embedded font is, then a text laid out and drawn in it at a size and style that the last
// byte chooses (it stays part of the font, so font files serve as seeds as they are). A crash, a hang, a read outside a
// glyph's bitmap or a pixel drawn outside the target is a finding. Run it as the README shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/media/Font.hpp"
#include "platform/media/Resources.hpp"
#include "platform/media/TextField.hpp"
#include "platform/media/TextFormat.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Trace.hpp"

namespace {

constexpr const char* resource = "FONT_fuzz";

// The input as the only entry of a resource table, followed by the empty entry that ends it.
std::vector<std::uint8_t>& table() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

void put32(std::vector<std::uint8_t>& out, std::size_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Registered under one name whatever family the data claims, so one face is kept at a time.
class FuzzFont : public platform::Font {
public:
    static constexpr const char* resourceName = resource;
    FuzzFont() {
        loadResource(resource);
        if (data()) fontName = "fuzz";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = (platform::setTraceFunction([](std::string_view, std::string_view, int) {}), true);
    (void)quiet;
    if (size < 1) return 0;
    const std::uint8_t choice = data[size - 1];
    auto& t = table();
    t.clear();
    put32(t, std::strlen(resource));
    t.insert(t.end(), resource, resource + std::strlen(resource));
    put32(t, size);
    t.insert(t.end(), data, data + size);
    put32(t, 0);
    put32(t, 0);
    platform::Resources::setTable(t.data(), t.size());

    platform::Font::resetStatics();
    platform::Font::registerFont<FuzzFont>();

    platform::TextField field;
    platform::TextFormat format("fuzz", 4 + (choice & 31), 0x204060, (choice & 32) != 0, (choice & 64) != 0);
    format.kerning = (choice & 128) != 0;
    field.set_defaultTextFormat(format);
    field.set_wordWrap(true);
    field.set_width(120);
    field.set_height(60);
    field.set_text("Aa Bb fi \xC3\xA9t\xC3\xA9 WAVE\n0123 \xE2\x82\xAC \xEF\xBF\xBD long words wrap");
    platform::BitmapData target(120, 60, true, 0);
    field.drawInto(target, -3, 2);
    if (target.get_width() != 120) std::abort();
    return 0;
}
