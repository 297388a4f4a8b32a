#pragma once
// The kinds of asset a library can hold. The names are those written in the asset manifest; one
// table maps names to values both ways, so a parser and its error message agree on the valid names.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class AssetType { BINARY, FONT, IMAGE, MOVIE_CLIP, MUSIC, SOUND, TEMPLATE, TEXT };

class AssetTypes {
public:
    AssetTypes() = delete;

    struct Entry {
        std::string_view name;
        AssetType value;
    };
    // In declaration order.
    static constexpr std::array<Entry, 8> table{{{"BINARY", AssetType::BINARY},
                                                 {"FONT", AssetType::FONT},
                                                 {"IMAGE", AssetType::IMAGE},
                                                 {"MOVIE_CLIP", AssetType::MOVIE_CLIP},
                                                 {"MUSIC", AssetType::MUSIC},
                                                 {"SOUND", AssetType::SOUND},
                                                 {"TEMPLATE", AssetType::TEMPLATE},
                                                 {"TEXT", AssetType::TEXT}}};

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

}  // namespace platform
