#pragma once
// Retained vector drawing of a Sprite: commands recorded between clear() calls and rasterised (with
// cairo) into a cached bitmap when the display list is drawn. Fills gather every closed shape and
// path drawn between beginFill and endFill; lines are stroked with the line style in force when
// they were drawn, above the fill they belong to.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/BitmapData.hpp"
#include "platform/Int.hpp"
#include "platform/Rectangle.hpp"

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

    bool empty() const { return _commands.empty(); }
    // Bounds of what the commands cover, line widths included.
    Rectangle bounds() const;
    // The rasterised picture and where its top-left corner lies in local space; null when nothing
    // is drawn. Cached until the commands change.
    const BitmapData* raster(Float& originX, Float& originY) const;

    enum class Op : std::uint8_t { LineStyle, BeginFill, EndFill, MoveTo, LineTo, CurveTo, Rect, RoundRect, Ellipse };
    struct Command {
        Op op;
        Float v[6] = {0, 0, 0, 0, 0, 0};
        Int color = 0;
    };
    const std::vector<Command>& commands() const { return _commands; }

private:
    void push(Command c);
    std::vector<Command> _commands;
    mutable std::shared_ptr<BitmapData> _raster;
    mutable Float _rasterX = 0, _rasterY = 0;
    mutable bool _dirty = true;
};

}  // namespace platform
