#pragma once
// The kinds of asset a library can hold. The names are those written in the asset manifest; one
// table maps names to values both ways, so a parser and its error message agree on the valid names.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// COUNT is not a kind: it is their number, so that every table of kinds is sized by the enum.
enum class AssetType { BINARY, FONT, IMAGE, MOVIE_CLIP, MUSIC, SOUND, TEMPLATE, TEXT, COUNT };
inline constexpr std::size_t ASSET_TYPE_COUNT = static_cast<std::size_t>(AssetType::COUNT);

class AssetTypes {
public:
    AssetTypes() = delete;

    struct Entry {
        AssetType value;
        std::string_view name;
    };
    // One row per kind, in the enum's order (a missing row stops the build below).
    static constexpr std::array<Entry, ASSET_TYPE_COUNT> table{{{AssetType::BINARY, "BINARY"},
                                                                {AssetType::FONT, "FONT"},
                                                                {AssetType::IMAGE, "IMAGE"},
                                                                {AssetType::MOVIE_CLIP, "MOVIE_CLIP"},
                                                                {AssetType::MUSIC, "MUSIC"},
                                                                {AssetType::SOUND, "SOUND"},
                                                                {AssetType::TEMPLATE, "TEMPLATE"},
                                                                {AssetType::TEXT, "TEXT"}}};

    static constexpr std::string_view name(AssetType type) {
        for (const auto& entry : table)
            if (entry.value == type) return entry.name;
        return {};
    }
    // The kind of that exact (case-sensitive) name, or none.
    static constexpr std::optional<AssetType> fromName(std::string_view name) {
        for (const auto& entry : table)
            if (entry.name == name) return entry.value;
        return std::nullopt;
    }
    // "BINARY, FONT, …, TEMPLATE or TEXT", for error messages.
    static std::string listNames() {
        std::string text;
        for (size_t i = 0; i < table.size(); ++i) {
            if (i > 0) text += i + 1 == table.size() ? " or " : ", ";
            text += table[i].name;
        }
        return text;
    }
};

constexpr bool assetTypesFollowTheEnum() {
    for (std::size_t i = 0; i < AssetTypes::table.size(); ++i)
        if (static_cast<std::size_t>(AssetTypes::table[i].value) != i || AssetTypes::table[i].name.empty())
            return false;
    return true;
}
static_assert(assetTypesFollowTheEnum(), "AssetTypes::table needs one named row per AssetType, in the enum's order");

}  // namespace platform
