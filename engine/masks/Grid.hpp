#pragma once
// A mask of equal rectangular cells, each solid or empty: a level's walls as a tile map. The box
// (inherited) is the grid's area in pixels relative to the parent. Cells outside the grid are never
// an error: reads give empty, writes are dropped.
//
// Cells are stored in chunks made only where a solid cell was written, so a grid of any size costs
// memory for what it holds, wherever that lies, and the tests scan only stored cells.
#include <string>
#include <string_view>
#include <vector>

#include "engine/masks/SparseCells.hpp"
#include "engine/masks/TileLayout.hpp"

namespace com::quorvel::masks {

class Pixelmask;

class Grid : public TileLayout {
    QUORVEL_CLASS("com.quorvel.masks.Grid")
public:
    // width × height pixels of tileWidth × tileHeight cells at (x, y) from the parent; a zero size
    // fails with "Illegal Grid, sizes cannot be 0.". Every cell starts empty.
    Grid(Int width, Int height, Int tileWidth, Int tileHeight, Int x = 0, Int y = 0);

    static const CheckMap& checks();

    // When usePositions is on, column and row are pixel positions inside the grid.
    void setTile(Int column = 0, Int row = 0, bool solid = true);
    // By column and row, whatever usePositions says.
    void setTileXY(Int column = 0, Int row = 0, bool solid = true);
    void clearTile(Int column = 0, Int row = 0) { setTile(column, row, false); }
    bool getTile(Int column = 0, Int row = 0) const;
    bool getTileXY(Int column = 0, Int row = 0) const;
    // With usePositions on all four are pixels (a rectangle narrower than a cell covers none).
    void setRect(Int column = 0, Int row = 0, Int width = 1, Int height = 1, bool solid = true);
    void clearRect(Int column = 0, Int row = 0, Int width = 1, Int height = 1) {
        setRect(column, row, width, height, false);
    }
    // Reads the grid text: rows split at rowSep, cells at columnSep (an empty separator splits
    // between every character). Empty pieces and fields leave their cells alone; a field that reads
    // as an integer above 0 (decimal, or hexadecimal after "0x") makes the cell solid, anything else
    // empty. Never fails.
    void loadFromString(std::string_view text, std::string_view columnSep = ",", std::string_view rowSep = "\n");
    // Rows of array's first row's length; a missing value reads 0. Cells outside the grid are dropped.
    void loadFrom2DArray(const std::vector<std::vector<Int>>& array);
    std::string saveToString(std::string_view columnSep = ",", std::string_view rowSep = "\n",
                             std::string_view solid = "true", std::string_view empty = "false") const;
    // The same size, place and cells; no parent, usePositions off.
    std::shared_ptr<Grid> clone() const;

    bool collideMask(Mask& other) override;
    bool collideHitbox(Hitbox& other) override;
    // Traces that the platform has no bitmap hit tests, and answers false.
    virtual bool collidePixelmask(Pixelmask& other);
    virtual bool collideGrid(Grid& other);
    // (min, max) of axis.x and axis.y into point; nothing calls it.
    void squareProjection(const platform::Point& axis, platform::Point& point) const;
    // Faint white squares for the solid cells on screen, blue lines on sides facing empty cells.
    void debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) override;
    std::string toString() const { return "Grid"; }

    // The cells held in memory, empty ones of a stored chunk included: what the writes cost.
    std::size_t storedCells() const { return data.storedCells(); }

    // Solid or not by column and row; see the class comment for what is stored.
    SparseCells<bool, 6> data;

protected:
    // Whether a solid cell lies under the box (left, top, width, height) given in grid coordinates.
    bool anySolidUnder(Float left, Float top, Float width, Float height) const;
};

}  // namespace com::quorvel::masks
