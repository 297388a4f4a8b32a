#pragma once
// The display-list walk: flattens a display object and its visible descendants into a DrawList,
// in painter's order, with every matrix and colour transform concatenated through the parents.
// Allocates nothing once the list has grown; reads the tree without changing it.
#include "platform/core/ColorTransform.hpp"
#include "platform/core/Matrix.hpp"
#include "platform/core/Rectangle.hpp"

namespace platform {

class DisplayObject;
class DrawList;
struct DrawQuad;

// Fill a quad's matrix or colour transform from the double-precision values (quads hold floats).
void setQuadMatrix(DrawQuad& quad, const Matrix& m);
void setQuadColor(DrawQuad& quad, const ColorTransform& ct);
// A colour transform in the draw list's form: multipliers and offsets in the order r, g, b, a.
void unpackColor(const ColorTransform& ct, float mul[4], float off[4]);

// The box that object's mask clips it to, in the frame that m maps object's space to.
Rectangle maskBox(const DisplayObject& object, const DisplayObject& mask, const Matrix& m);
// Appends object to list. parent maps the space object sits in to frame pixels, parentColor is
// the colour transform above it. With ownTransform false the object's own matrix and colour
// transform are left out (drawing an object into a bitmap from its own space); visibility and
// alpha still count.
void appendToDrawList(const DisplayObject& object, DrawList& list, const Matrix& parent = {},
                      const ColorTransform& parentColor = {}, bool ownTransform = true);

}  // namespace platform
