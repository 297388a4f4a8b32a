#pragma once
// A tile grid whose cells hold tile records: empty, solid, or a straight slope across the cell with
// solid ground on one side of the line (ramps and diagonal walls). Laid out, built and addressed as
// Grid is; cells are stored in chunks made only where a cell was written, the rest read as the shared
// empty record.
#include <memory>
#include <string>

#include "engine/masks/SparseCells.hpp"
#include "engine/masks/TileLayout.hpp"
#include "engine/masks/TileType.hpp"

namespace com::quorvel::masks {

// One cell: its kind and, for slopes, the line's rise per pixel of run (positive downward) and where
// it meets the cell's left edge, in pixels down from the cell's top. Shared by reference: a caller
// that changes a record it got back changes every cell holding it.
struct SlopedTile {
    TileType type = TileType::Empty;
    Float slope = 0;
    Float yOffset = 0;
};

class SlopedGrid : public TileLayout {
    QUORVEL_CLASS("com.quorvel.masks.SlopedGrid")
public:
    using Tile = std::shared_ptr<SlopedTile>;

    // As Grid: a zero size fails with "Illegal Grid, sizes cannot be 0.". Every cell is _emptyTile.
    SlopedGrid(Int width, Int height, Int tileWidth, Int tileHeight, Int x = 0, Int y = 0);

    static const CheckMap& checks();
    // The one record that every untouched cell, and every cell outside a grid, answers.
    static const Tile& _emptyTile();

    // Stores a new record; corner kinds become 45° slopes and ignore slope and yOffset, any other
    // kind stores slope and yOffset × the tile height. With usePositions on, pixels become cells.
    void setTile(Int column = 0, Int row = 0, TileType type = TileType::Solid, Float slope = 0, Float yOffset = 0);
    void clearTile(Int column = 0, Int row = 0) { setTile(column, row, TileType::Empty); }
    const Tile& getTile(Int column = 0, Int row = 0) const;
    void setRect(Int column = 0, Int row = 0, Int width = 1, Int height = 1, TileType type = TileType::Solid,
                 Float slope = 0, Float yOffset = 0);
    void clearRect(Int column = 0, Int row = 0, Int width = 1, Int height = 1) {
        setRect(column, row, width, height, TileType::Empty);
    }

    // Whether the world point lies in solid ground.
    virtual bool collidePoint(Float x, Float y);
    // The slope test of one record whose cell's top-left corner is (cellX, cellY); a point on the
    // line is inside an AboveSlope record and outside a BelowSlope one.
    virtual bool collidePointInSlope(Float cellX, Float cellY, Float px, Float py, const SlopedTile& tile);
    // A world rectangle against the grid placed at (originX, originY): one box corner per slope cell,
    // the one reaching furthest into the solid side.
    virtual bool collideBox(Float left, Float top, Float width, Float height, Float originX, Float originY);
    bool collideHitbox(Hitbox& other) override;
    bool collideMask(Mask& other) override;
    void debugDraw(platform::Graphics& graphics, Float scaleX, Float scaleY) override;
    std::string toString() const { return "SlopedGrid"; }

    // The record of a cell by column and row, whatever usePositions says; _emptyTile outside.
    const Tile& tileAt(Int column, Int row) const;
    // The cells held in memory, untouched ones of a stored chunk included: what the writes cost.
    std::size_t storedCells() const { return data.storedCells(); }

    // The record of each cell by column and row; cells of no stored chunk are _emptyTile.
    SparseCells<Tile, 4> data{_emptyTile()};

private:
    void store(Int column, Int row, Tile tile);
    Tile makeTile(TileType type, Float slope, Float yOffset) const;
    void drawSlope(platform::Graphics& graphics, const SlopedTile& tile, Int c, Int r, Float px, Float py, Float scaleX,
                   Float scaleY);
};

}  // namespace com::quorvel::masks
