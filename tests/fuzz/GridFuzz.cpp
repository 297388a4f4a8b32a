// libFuzzer target: arbitrary bytes read as grid text by Grid::loadFromString, with separators taken
// from the input itself (empty ones included), into grids of a few shapes. A crash, a hang, an
// exception, a cell written outside the grid or a saved text that does not load back into the same
// cells is a finding. Run it as the README shows.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/masks/Grid.hpp"

using com::quorvel::masks::Grid;

namespace {
// The first bytes choose the separators' lengths (0 to 3) and the grid's shape.
std::string_view take(std::string_view& in, std::size_t n) {
    n = std::min(n, in.size());
    std::string_view out = in.substr(0, n);
    in.remove_prefix(n);
    return out;
}

bool sameCells(const Grid& a, const Grid& b) {
    for (int r = 0; r < a.rows; ++r)
        for (int c = 0; c < a.columns; ++c)
            if (a.getTileXY(c, r) != b.getTileXY(c, r)) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    if (in.size() < 2) return 0;
    const auto shape = static_cast<unsigned char>(in[0]), lengths = static_cast<unsigned char>(in[1]);
    in.remove_prefix(2);
    const std::string_view columnSep = take(in, lengths & 3), rowSep = take(in, (lengths >> 2) & 3);
    // Tile sizes of either sign; grids of up to 16 × 16 cells, and one far too large to allocate.
    const int tile = (shape & 1) ? -8 : 8;
    const int columns = 1 + ((shape >> 1) & 15), rows = 1 + ((shape >> 5) & 7);
    Grid grid =
        (shape & 0x80) && !(shape & 1) ? Grid(2147483647, 2147483647, 1, 1) : Grid(columns * tile, rows * 8, tile, 8);
    grid.loadFromString(in, columnSep, rowSep);
    if (grid.data.anyIn(0, 0, INT32_MAX, INT32_MAX,
                        [&](int c, int r, bool solid) { return solid && (c >= grid.columns || r >= grid.rows); }))
        std::abort();
    // What the grid writes with number words it reads back, when the separators cannot be confused
    // with the words or each other.
    if (grid.rows <= 64 && !columnSep.empty() && !rowSep.empty() &&
        columnSep.find_first_of("01") == std::string_view::npos &&
        rowSep.find_first_of("01") == std::string_view::npos && columnSep.find(rowSep) == std::string_view::npos &&
        rowSep.find(columnSep) == std::string_view::npos) {
        Grid copy(grid.columns * tile, grid.rows * 8, tile, 8);
        copy.loadFromString(grid.saveToString(columnSep, rowSep, "1", "0"), columnSep, rowSep);
        if (!sameCells(grid, copy)) std::abort();
    }
    return 0;
}
