/*
 * Records drawing commands for a display object and turns them into pixels. Commands are grouped
 * into segments: vector runs of commands, and quad batches that draw one borrowed texture.
 * Segments are reused across clear calls and counted by _used. push keeps track of the current
 * line style, fill and pen position, so a vector run that follows a quad batch can resume drawing.
 * bounds unions the padded command boxes with the transformed quad corners, and Segment::raster
 * draws a vector run with cairo into a cached ARGB bitmap, redrawing only when its commands
 * change.
 */
#include "platform/display/Graphics.hpp"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace platform {

Graphics::Segment& Graphics::openSegment(bool vector) {
    // A segment is only appended when every kept one is in use; otherwise the next one is recycled
    // and emptied below.
    if (_used == _segments.size()) _segments.emplace_back();
    Segment& s = _segments[_used++];
    s.vector = vector;
    s.commands.clear();
    s.quads.clear();
    s.texture.reset();
    return s;
}

void Graphics::push(const Command& c) {
    // A new vector segment starts when there is none yet or the last one is a quad batch;
    // consecutive commands share one segment.
    if (_used == 0 || !_segments[_used - 1].vector) {
        bool first = _used == 0;
        Segment& s = openSegment(true);
        // A run that follows a quad batch goes on in the style and at the pen position in force.
        if (!first) {
            s.commands.push_back(_lineStyle);
            if (_fill.op == Op::BeginFill) s.commands.push_back(_fill);
            // MoveTo and shape commands set their own position, so only LineTo and CurveTo need
            // the restored pen.
            if (c.op == Op::LineTo || c.op == Op::CurveTo) s.commands.push_back({Op::MoveTo, {_penX, _penY}});
        }
    }
    _segments[_used - 1].commands.push_back(c);
    // _all keeps every command in order, across segments.
    _all.push_back(c);
    // Tracks the style, fill and pen in force after this command, for resuming a later vector run.
    switch (c.op) {
        case Op::LineStyle:
            _lineStyle = c;
            break;
        case Op::BeginFill:
        case Op::EndFill:
            _fill = c;
            break;
        case Op::MoveTo:
        case Op::LineTo:
            _penX = c.v[0];
            _penY = c.v[1];
            break;
        case Op::CurveTo:
            _penX = c.v[2];
            _penY = c.v[3];
            break;
        default:
            break;
    }
}

void Graphics::clear() {
    // Segments past _used keep their vectors and rasters for reuse; only borrowed textures go.
    for (std::size_t i = 0; i < _used; ++i) _segments[i].texture.reset();
    _used = 0;
    _all.clear();
    // A NaN thickness means no line style; commandBounds and rasterise skip strokes while it is
    // NaN.
    _lineStyle = {Op::LineStyle, {std::numeric_limits<Float>::quiet_NaN(), 1}};
    // With EndFill as the fill state, a resumed run does not restart a fill.
    _fill = {Op::EndFill};
    _penX = _penY = 0;
}

// The caller appends quads to the returned list, and each quad batch draws one texture.
std::vector<DrawQuad>& Graphics::beginQuads(std::shared_ptr<BitmapData> texture) {
    Segment& s = openSegment(false);
    s.texture = std::move(texture);
    return s.quads;
}

void Graphics::lineStyle(Float thickness, Int color, Float alpha) { push({Op::LineStyle, {thickness, alpha}, color}); }
void Graphics::beginFill(Int color, Float alpha) { push({Op::BeginFill, {alpha}, color}); }
void Graphics::endFill() { push({Op::EndFill}); }
void Graphics::moveTo(Float x, Float y) { push({Op::MoveTo, {x, y}}); }
void Graphics::lineTo(Float x, Float y) { push({Op::LineTo, {x, y}}); }
void Graphics::curveTo(Float cx, Float cy, Float ax, Float ay) { push({Op::CurveTo, {cx, cy, ax, ay}}); }
void Graphics::drawRect(Float x, Float y, Float w, Float h) { push({Op::Rect, {x, y, w, h}}); }
void Graphics::drawRoundRect(Float x, Float y, Float w, Float h, Float ew, Float eh) {
    // A NaN ellipse height makes the corners circular, because eh takes the value of ew.
    push({Op::RoundRect, {x, y, w, h, ew, std::isnan(eh) ? ew : eh}});
}
// A circle is stored as an ellipse in its bounding box: centre (10, 10) with radius 5 gives x 5, y
// 5 and a size of 10 by 10.
void Graphics::drawCircle(Float x, Float y, Float r) { push({Op::Ellipse, {x - r, y - r, 2 * r, 2 * r}}); }
void Graphics::drawEllipse(Float x, Float y, Float w, Float h) { push({Op::Ellipse, {x, y, w, h}}); }

namespace {

struct Box {
    bool any = false;
    Float l = 0, t = 0, r = 0, b = 0;
    void take(Float x, Float y) {
        // Non-finite coordinates are ignored, so NaN or infinite points do not spoil the box.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!any) {
            l = r = x;
            t = b = y;
            any = true;
        }
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
    }
};

Box commandBounds(const std::vector<Graphics::Command>& commands) {
    using Op = Graphics::Op;
    Box box;
    Float pad = 0, lineWidth = std::numeric_limits<Float>::quiet_NaN();
    auto take = [&](Float x, Float y) {
        box.take(x, y);
        // With a line style set, the box grows by half the stroke width (at least 1) plus one
        // pixel; for example, width 4 pads by 3.
        if (!std::isnan(lineWidth)) pad = std::max(pad, std::max(lineWidth, 1.0) / 2 + 1);
    };
    for (const auto& c : commands) {
        switch (c.op) {
            case Op::LineStyle:
                lineWidth = c.v[0];
                break;
            case Op::MoveTo:
            case Op::LineTo:
                take(c.v[0], c.v[1]);
                break;
            case Op::CurveTo:
                take(c.v[0], c.v[1]);
                take(c.v[2], c.v[3]);
                break;
            case Op::Rect:
            case Op::RoundRect:
            case Op::Ellipse:
                take(c.v[0], c.v[1]);
                // Shapes contribute two opposite corners; negative sizes still work because take
                // keeps the min and max.
                take(c.v[0] + c.v[2], c.v[1] + c.v[3]);
                break;
            default:
                break;
        }
    }
    // The padding is applied once, with the widest stroke seen, to all four sides.
    if (box.any && pad > 0) {
        box.l -= pad;
        box.t -= pad;
        box.r += pad;
        box.b += pad;
    }
    return box;
}

bool sameCommands(const std::vector<Graphics::Command>& a, const std::vector<Graphics::Command>& b) {
    // Bitwise, so that a NaN thickness compares equal to itself.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].op != b[i].op || a[i].color != b[i].color || std::memcmp(a[i].v, b[i].v, sizeof a[i].v) != 0)
            return false;
    return true;
}

void setColor(cairo_t* cr, Int color, Float alpha) {
    // The colour is read as 0xRRGGBB, so the high byte is ignored; alpha is clamped to 0..1.
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          std::clamp(alpha, 0.0, 1.0));
}

// A quadratic curve from (x0, y0) as the cubic that cairo draws.
void quadTo(cairo_t* cr, Float x0, Float y0, Float cx, Float cy, Float ax, Float ay) {
    // The cubic's control points lie two thirds of the way from each end towards the quadratic's
    // control point, the standard degree elevation.
    cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), ax + 2.0 / 3 * (cx - ax),
                   ay + 2.0 / 3 * (cy - ay), ax, ay);
}

void ellipsePath(cairo_t* cr, Float x, Float y, Float w, Float h) {
    // Empty or negative sizes add nothing.
    if (w <= 0 || h <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    // A unit circle is scaled to the half-axes; save and restore keep this scale out of later
    // drawing, while the path already added keeps its shape.
    cairo_scale(cr, w / 2, h / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void roundRectPath(cairo_t* cr, Float x, Float y, Float w, Float h, Float ew, Float eh) {
    // Corner radii are half of ew and eh, capped at half the width and height; for example, w 20
    // with ew 40 gives rx 10.
    Float rx = std::min(ew / 2, w / 2), ry = std::min(eh / 2, h / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    auto corner = [&](Float cx, Float cy, Float a0) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a0, a0 + std::numbers::pi / 2);
        cairo_restore(cr);
    };
    // The corners go clockwise on screen from the top right, and each quarter arc starts where the
    // previous side ends.
    corner(x + w - rx, y + ry, -std::numbers::pi / 2);
    corner(x + w - rx, y + h - ry, 0);
    corner(x + rx, y + h - ry, std::numbers::pi / 2);
    corner(x + rx, y + ry, std::numbers::pi);
    cairo_close_path(cr);
}

// Bound for rectangle coordinates, far outside any raster of at most 8192 pixels a side.
constexpr Float FAR = 1e6;

// Adds the closed shape of a Rect, RoundRect or Ellipse command as a sub-path; other commands add
// nothing. Filled and stroked shapes share it.
void shapePath(cairo_t* cr, const Graphics::Command& c) {
    using Op = Graphics::Op;
    switch (c.op) {
        case Op::Rect: {
            // cairo's fixed-point coordinates overflow near 2^23: a rectangle reaching further is
            // cut well outside any raster first.
            Float x0 = std::clamp(c.v[0], -FAR, FAR), y0 = std::clamp(c.v[1], -FAR, FAR);
            Float x1 = std::clamp(c.v[0] + c.v[2], -FAR, FAR), y1 = std::clamp(c.v[1] + c.v[3], -FAR, FAR);
            cairo_new_sub_path(cr);
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            break;
        }
        case Op::RoundRect:
            roundRectPath(cr, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
            break;
        case Op::Ellipse:
            ellipsePath(cr, c.v[0], c.v[1], c.v[2], c.v[3]);
            break;
        default:
            break;
    }
}

// Draws commands into cr, whose user space is the Graphics' local space.
void rasterise(cairo_t* cr, const std::vector<Graphics::Command>& commands) {
    using Op = Graphics::Op;
    using Command = Graphics::Command;
    bool filling = false;
    Int fillColor = 0;
    Float fillAlpha = 1, lineWidth = std::numeric_limits<Float>::quiet_NaN(), lineAlpha = 1;
    Int lineColor = 0;
    Float penX = 0, penY = 0;
    // Fill geometry and stroke geometry are built separately: the fill closes its shapes,
    // while lines are stroked in the style active at the time.
    std::vector<Command> pendingFill;
    auto flushFill = [&]() {
        if (filling && !pendingFill.empty()) {
            cairo_new_path(cr);
            for (const auto& c : pendingFill) {
                switch (c.op) {
                    case Op::MoveTo:
                        cairo_move_to(cr, c.v[0], c.v[1]);
                        break;
                    case Op::LineTo:
                        cairo_line_to(cr, c.v[0], c.v[1]);
                        break;
                    case Op::CurveTo: {
                        double x0, y0;
                        // A curve with no current point starts from the origin.
                        if (!cairo_has_current_point(cr)) cairo_move_to(cr, 0, 0);
                        cairo_get_current_point(cr, &x0, &y0);
                        quadTo(cr, x0, y0, c.v[0], c.v[1], c.v[2], c.v[3]);
                        break;
                    }
                    default:
                        shapePath(cr, c);
                        break;
                }
            }
            // Even-odd filling makes overlapping sub-paths within one fill cut holes in each
            // other.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            setColor(cr, fillColor, fillAlpha);
            cairo_fill(cr);
        }
        pendingFill.clear();
    };
    std::vector<std::pair<Command, std::array<Float, 5>>> strokes;  // shape + style, drawn after fill
    auto flushStrokes = [&]() {
        for (const auto& [c, style] : strokes) {
            cairo_new_path(cr);
            switch (c.op) {
                case Op::LineTo:
                    // Each stroke starts at the pen position recorded when it was queued, so every
                    // line keeps its own start even across shapes.
                    cairo_move_to(cr, style[3], style[4]);
                    cairo_line_to(cr, c.v[0], c.v[1]);
                    break;
                case Op::CurveTo:
                    cairo_move_to(cr, style[3], style[4]);
                    quadTo(cr, style[3], style[4], c.v[0], c.v[1], c.v[2], c.v[3]);
                    break;
                default:
                    shapePath(cr, c);
                    break;
            }
            // Widths below 1 are drawn 1 pixel wide, so a zero thickness gives a hairline.
            cairo_set_line_width(cr, std::max(style[0], 1.0));
            setColor(cr, static_cast<Int>(style[1]), style[2]);
            cairo_stroke(cr);
        }
        strokes.clear();
    };
    for (const auto& c : commands) {
        switch (c.op) {
            case Op::LineStyle:
                lineWidth = c.v[0];
                lineColor = c.color;
                lineAlpha = c.v[1];
                break;
            case Op::BeginFill:
                // Starting or ending a fill draws the pending fill first and then its strokes, so
                // lines lie over the fill they outline.
                flushFill();
                flushStrokes();
                filling = true;
                fillColor = c.color;
                fillAlpha = c.v[0];
                break;
            case Op::EndFill:
                flushFill();
                flushStrokes();
                filling = false;
                break;
            default: {
                if (filling) pendingFill.push_back(c);
                // Strokes are queued only while a line style is set; MoveTo draws nothing but
                // still moves the pen below.
                if (!std::isnan(lineWidth) && c.op != Op::MoveTo)
                    strokes.push_back({c, {lineWidth, static_cast<Float>(lineColor), lineAlpha, penX, penY}});
                if (c.op == Op::MoveTo || c.op == Op::LineTo) {
                    penX = c.v[0];
                    penY = c.v[1];
                }
                if (c.op == Op::CurveTo) {
                    penX = c.v[2];
                    penY = c.v[3];
                }
                break;
            }
        }
    }
    // Anything still pending at the end is drawn, so a fill with no EndFill is still filled.
    flushFill();
    flushStrokes();
}

}  // namespace

Rectangle Graphics::bounds() const {
    Box box;
    // Only the first _used segments count; the rest are kept for reuse.
    for (std::size_t i = 0; i < _used; ++i) {
        const Segment& s = _segments[i];
        if (s.vector) {
            Box b = commandBounds(s.commands);
            if (b.any) {
                box.take(b.l, b.t);
                box.take(b.r, b.b);
            }
            continue;
        }
        for (const DrawQuad& q : s.quads) {
            const Float u[4] = {0, q.sw, q.sw, 0}, v[4] = {0, 0, q.sh, q.sh};
            // Each quad's corners in its own space, 0..sw by 0..sh, are mapped by the quad's
            // matrix terms and added to the box.
            for (int k = 0; k < 4; ++k) box.take(q.a * u[k] + q.c * v[k] + q.tx, q.b * u[k] + q.d * v[k] + q.ty);
        }
    }
    if (!box.any) return {};
    return {box.l, box.t, box.r - box.l, box.b - box.t};
}

const BitmapData* Graphics::Segment::raster(Float& originX, Float& originY) const {
    if (!vector) return nullptr;
    // The raster is redrawn only when the command list differs from the copy kept at the last
    // draw; otherwise the cached bitmap and origin are returned.
    if (!_hasRaster || !sameCommands(commands, _rasteredFrom)) {
        _hasRaster = true;
        _rasteredFrom = commands;
        Box box = commandBounds(commands);
        // A drawing far larger than any screen is cut to a raster of at most this many pixels a
        // side, starting no further than this from the origin; sizes go through toInt because
        // a coordinate of 1e12 does not fit an Int.
        constexpr Float LIMIT = 8192;
        Int w = 0, h = 0;
        if (box.any) {
            // The origin is the box snapped outward to whole pixels; for example, a box from 2.5
            // to 10.2 gives origin 2 and width 9.
            _rasterX = std::clamp(std::floor(box.l), -LIMIT, LIMIT);
            _rasterY = std::clamp(std::floor(box.t), -LIMIT, LIMIT);
            w = toInt(std::clamp(std::ceil(box.r) - _rasterX, 0.0, LIMIT));
            h = toInt(std::clamp(std::ceil(box.b) - _rasterY, 0.0, LIMIT));
        }
        // With nothing to draw, the raster is dropped and null is returned, and the origin keeps
        // its earlier value.
        if (w <= 0 || h <= 0) {
            _raster.reset();
        } else {
            // A bitmap of the same size is cleared and reused, while a different size gets a new
            // transparent one.
            if (!_raster || _raster->get_width() != w || _raster->get_height() != h)
                _raster = std::make_shared<BitmapData>(w, h, true, 0);
            else
                std::fill_n(_raster->pixels(), static_cast<std::size_t>(w) * h, 0u);
            // cairo draws straight into the bitmap's pixels, with a row stride of four bytes per
            // pixel.
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(_raster->pixels()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
            cairo_t* cr = cairo_create(surface);
            // Translating by minus the origin puts the local point at the origin onto pixel (0,
            // 0).
            cairo_translate(cr, -_rasterX, -_rasterY);
            rasterise(cr, commands);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            cairo_surface_destroy(surface);
            // The bitmap is marked changed only after cairo has finished writing and the surface
            // is flushed.
            _raster->markChanged();
        }
    }
    originX = _rasterX;
    originY = _rasterY;
    return _raster.get();
}

}  // namespace platform
