#pragma once
// Character and paragraph formatting for a TextField. Every field is optional: an unset field
// leaves the formatting it is applied over as it was. A value, copied wherever it is kept.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Int.hpp"

namespace platform {

// A value read or written by name (a text field's or format's property): none, a flag, a
// number or a text.
using TextValue = std::variant<std::monostate, bool, Float, std::string>;

class TextFormat {
public:
    TextFormat() = default;
    TextFormat(std::optional<std::string> font, std::optional<Float> size = std::nullopt,
               std::optional<Int> color = std::nullopt, std::optional<bool> bold = std::nullopt,
               std::optional<bool> italic = std::nullopt, std::optional<bool> underline = std::nullopt,
               std::optional<std::string> align = std::nullopt, std::optional<Float> leading = std::nullopt);

    // The name a font was registered or looked up under (see TextField).
    std::optional<std::string> font;
    // Pixels from the line's ascent to its descent, as points at 72 dpi.
    std::optional<Float> size;
    // 0xRRGGBB.
    std::optional<Int> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    // "left", "right", "center" or "justify"; anything else lays out as "left".
    std::optional<std::string> align;
    // Extra pixels between a line and the next.
    std::optional<Float> leading;
    std::optional<Float> leftMargin;
    std::optional<Float> rightMargin;
    // Extra pixels before the first line of each paragraph.
    std::optional<Float> indent;
    // Extra pixels after each character.
    std::optional<Float> letterSpacing;
    std::optional<bool> kerning;

    // The names reachable by name, in declaration order.
    static const std::vector<std::string>& propertyNames();
    // The named field's value (none when unset); throws Error for a name that is no field.
    TextValue getProperty(const std::string& name) const;
    // Sets the named field (none unsets it); throws Error for a name that is no field or a value
    // of the wrong kind.
    void setProperty(const std::string& name, const TextValue& value);

    // Every field set in other replaces this one's.
    void merge(const TextFormat& other);
    bool operator==(const TextFormat&) const = default;
};

}  // namespace platform
