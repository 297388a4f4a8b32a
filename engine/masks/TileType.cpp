/*
 * Names a tile kind for printing by indexing a table kept in the enum's order.
 */
#include "engine/masks/TileType.hpp"

#include <array>

namespace com::quorvel::masks {

std::string toString(TileType type) {
    static constexpr std::array<const char*, 8> names{"Empty",   "Solid",    "AboveSlope", "BelowSlope",
                                                      "TopLeft", "TopRight", "BottomLeft", "BottomRight"};
    const auto i = static_cast<std::size_t>(type);
    // A value cast from past the last kind, such as 8, prints "TileType.?".
    return std::string("TileType.") + (i < names.size() ? names[i] : "?");
}

}  // namespace com::quorvel::masks
