/*
 * Builds TextureAtlas regions either one by one under a name or from XML text whose root names the
 * sheet's image and whose children each describe one region. Parsing reads each child's attributes
 * with parseInt into the shared QVL::rect and passes that rectangle to defineRegion, which creates
 * the region over a copy of it. It then marks regions stored turned. Regions are kept in a map by
 * name, so a later child with a repeated name replaces the earlier region.
 */
#include "engine/graphics/atlas/TextureAtlas.hpp"

#include <cctype>
#include <cstdint>
#include <limits>

#include "engine/QVL.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "platform/core/Error.hpp"
#include "platform/media/Assets.hpp"
#include "platform/media/XmlElement.hpp"
#include "platform/system/Trace.hpp"

namespace com::quorvel::graphics::atlas {

namespace {

// An attribute's integer: leading blanks, then a sign, or "0x"/"0X" at the very start for hex
// digits; reading stops at the first character that is not a digit; no digit at all reads as 0.
// Values beyond the Int range saturate instead of wrapping.
Int parseInt(std::string_view text) {
    std::size_t i = 0;
    // Hex needs more than two characters and no leading blank. "0x1F" reads 31. " 0x1F" reads 0,
    // because the blank rules out hex and reading stops at the 'x'. "-0x1" also reads 0.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    bool negative = false;
    int base = 10;
    if (hex) {
        i = 2;
        base = 16;
    } else {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    }
    // limit is one past Int's maximum, so that once negated it equals Int's minimum. Clamping
    // after each digit keeps value from growing further on long digit runs.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<Int>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        int digit;
        if (std::isdigit(c))
            digit = c - '0';
        else if (base == 16 && std::isxdigit(c))
            digit = std::tolower(c) - 'a' + 10;
        else
            break;
        value = std::min(limit, value * base + digit);
    }
    if (negative) value = -value;
    // A positive value that reached limit is pulled back to Int's maximum here. A negated limit
    // already equals the minimum.
    return static_cast<Int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

}  // namespace

std::shared_ptr<AtlasRegion> TextureAtlas::getRegion(const std::string& name) const {
    auto it = _regions.find(name);
    if (it == _regions.end()) throw platform::Error("Region has not been defined yet \"" + name + "\".");
    return it->second;
}

std::shared_ptr<AtlasRegion> TextureAtlas::defineRegion(const std::string& name, const platform::Rectangle& rect) {
    // The check comes before createRegion, so a rejected rectangle makes no region and leaves any
    // region already stored under name in place.
    if (rect.width < 0 || rect.height < 0)
        throw platform::Error("Region \"" + name + "\" cannot have a negative size (" +
                              platform::floatToString(rect.width) + " x " + platform::floatToString(rect.height) + ")");
    auto region = _data->createRegion(rect);
    // A repeated name replaces the map entry. Anyone still holding the old region keeps it, and it
    // keeps its sheet.
    _regions[name] = region;
    return region;
}

std::shared_ptr<TextureAtlas> TextureAtlas::loadTexturePacker(const std::string& file) {
    std::optional<std::string> text = platform::Assets::getText(file);
    if (!text) throw platform::Error("Cannot load the texture atlas \"" + file + "\": no text asset of that name");
    return parseTexturePacker(*text, "the texture atlas \"" + file + "\"");
}

std::shared_ptr<TextureAtlas> TextureAtlas::parseTexturePacker(const std::string& text, const std::string& what) {
    const platform::XmlElement root = platform::XmlElement::parseRoot(text, what);
    const std::optional<std::string_view> imagePath = root.attribute("imagePath");
    if (!imagePath) throw platform::Error("Cannot load " + what + ": its first element has no \"imagePath\"");
    // fromString takes the pooled sheet of that image path, creating it over the cached bitmap if
    // needed. Every atlas naming one image therefore draws into one shared sheet and batch.
    std::shared_ptr<AtlasData> sheet = AtlasDataType::fromString(std::string(*imagePath)).toAtlasData();
    if (!sheet)
        throw platform::Error("Cannot load " + what + ": no image \"" + std::string(*imagePath) + "\" for its sheet");
    auto atlas = std::make_shared<TextureAtlas>(sheet);
    // The working rectangle is not reset between regions: a region without a width or height
    // takes the one before it.
    platform::Rectangle& rect = QVL::rect;
    for (const platform::XmlElement& element : root.children) {
        // A missing x or y parses the empty string and so reads 0. A missing width or height
        // instead keeps the previous value.
        rect.x = parseInt(element.attribute("x").value_or(""));
        rect.y = parseInt(element.attribute("y").value_or(""));
        if (auto w = element.attribute("w"))
            rect.width = parseInt(*w);
        else if (auto width = element.attribute("width"))
            rect.width = parseInt(*width);
        if (auto h = element.attribute("h"))
            rect.height = parseInt(*h);
        else if (auto height = element.attribute("height"))
            rect.height = parseInt(*height);
        std::optional<std::string_view> name = element.attribute("n");
        if (!name) name = element.attribute("name");
        // Throwing here discards the partly built atlas and its regions. The sheet it pooled stays
        // in the pool.
        if (!name) throw platform::Error("Unable to find the region's name.");
        auto region = atlas->defineRegion(std::string(*name), rect);
        // Only the exact value "y" marks a region rotated. The flag is set after defineRegion
        // because defineRegion always makes unrotated regions.
        if (element.attribute("r") == std::optional<std::string_view>("y")) region->rotated = true;
    }
    return atlas;
}

}  // namespace com::quorvel::graphics::atlas
