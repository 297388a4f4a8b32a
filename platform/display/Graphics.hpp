#pragma once
// Retained drawing of a Sprite, as an ordered list of segments: runs of vector commands (each run
// rasterised with cairo into a cached bitmap of its own) and batches of textured quads
// (Tilesheet::drawTiles). A vector command extends the last run, or opens a new one above the last
// quad batch; so a change re-rasterises only the run it touches. Fills gather every closed shape
// and path drawn between beginFill and endFill; lines are stroked with the line style in force when
// they were drawn, above the fill they belong to. clear() keeps the segments' memory, so a
// Graphics that is cleared and refilled every frame allocates nothing once it has grown.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/Int.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/render/BlendMode.hpp"
#include "platform/render/DrawList.hpp"

namespace platform {

class Graphics {
public:
    void clear();
    // A thickness of NaN (the default) turns lines off; 0 is a hairline.
    void lineStyle(Float thickness = std::numeric_limits<Float>::quiet_NaN(), Int color = 0, Float alpha = 1);
    void beginFill(Int color = 0, Float alpha = 1);
    void endFill();
    void moveTo(Float x, Float y);
    void lineTo(Float x, Float y);
    void curveTo(Float controlX, Float controlY, Float anchorX, Float anchorY);
    void drawRect(Float x, Float y, Float width, Float height);
    void drawRoundRect(Float x, Float y, Float width, Float height, Float ellipseWidth, Float ellipseHeight);
    void drawCircle(Float x, Float y, Float radius);
    void drawEllipse(Float x, Float y, Float width, Float height);

    // Opens a quad batch of texture above everything drawn so far and returns its quads, in local
    // space, for the caller to append to; texture, blend and smoothing are filled in per quad by
    // the caller. The batch keeps texture alive until clear().
    std::vector<DrawQuad>& beginQuads(std::shared_ptr<BitmapData> texture);

    bool empty() const { return _used == 0; }
    // Bounds of what the segments cover in local space, line widths included.
    Rectangle bounds() const;

    enum class Op : std::uint8_t { LineStyle, BeginFill, EndFill, MoveTo, LineTo, CurveTo, Rect, RoundRect, Ellipse };
    struct Command {
        Op op;
        Float v[6] = {0, 0, 0, 0, 0, 0};
        Int color = 0;
    };

    // One segment as the display-list walk sees it.
    struct Segment {
        bool vector = true;
        // Vector run: its commands, and the raster they were last drawn into.
        std::vector<Command> commands;
        // Quad batch: the texture it holds alive and its quads in local space.
        std::shared_ptr<BitmapData> texture;
        std::vector<DrawQuad> quads;

        // The run's picture and where its top-left corner lies in local space; null when the run
        // draws nothing. Re-rasterised only when the commands differ from the last raster's.
        const BitmapData* raster(Float& originX, Float& originY) const;

    private:
        friend class Graphics;
        mutable std::shared_ptr<BitmapData> _raster;
        mutable std::vector<Command> _rasteredFrom;
        mutable Float _rasterX = 0, _rasterY = 0;
        mutable bool _hasRaster = false;
    };
    std::size_t segmentCount() const { return _used; }
    // Every vector command drawn since the last clear(), in order (the runs' own, without the
    // style each run repeats from the one before a quad batch).
    const std::vector<Command>& commands() const { return _all; }
    const Segment& segment(std::size_t i) const { return _segments[i]; }

private:
    void push(const Command& c);
    Segment& openSegment(bool vector);
    std::vector<Segment> _segments;
    std::size_t _used = 0;
    std::vector<Command> _all;
    // Style in force, carried into the next vector run when a quad batch interrupts one.
    Command _lineStyle{Op::LineStyle, {std::numeric_limits<Float>::quiet_NaN(), 1}};
    Command _fill{Op::EndFill};
    Float _penX = 0, _penY = 0;
};

}  // namespace platform
