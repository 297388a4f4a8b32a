#pragma once
// The kinds of a sloped grid's cell. The four corner kinds are only asked for: setTile stores them
// as AboveSlope or BelowSlope records.
#include <string>

namespace com::quorvel::masks {

enum class TileType { Empty, Solid, AboveSlope, BelowSlope, TopLeft, TopRight, BottomLeft, BottomRight };

// "TileType." and the kind's name, e.g. "TileType.AboveSlope".
std::string toString(TileType type);

}  // namespace com::quorvel::masks
