#pragma once
// The base of the atlas classes: one texture sheet shared with every region cut from it. Its static
// smooth is the engine-wide smoothing of tiles queued without an explicit choice.
#include <memory>
#include <optional>

#include "engine/graphics/atlas/AtlasDataType.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Rectangle.hpp"

namespace com::quorvel::graphics::atlas {

using platform::Float;
using platform::Int;

class AtlasData;
class AtlasRegion;

class Atlas {
public:
    // A source that converts to no sheet (an asset name without a bitmap) throws, naming the
    // problem, rather than building an atlas that fails when first drawn.
    explicit Atlas(const AtlasDataType& source);
    virtual ~Atlas() = default;

    virtual Int get_width() const;
    virtual Int get_height() const;
    // Destroys the sheet: it leaves the pool and its cached bitmap is disposed.
    virtual void destroy();
    virtual void prepareTile(const platform::Rectangle& rect, Float x, Float y, Int layer, Float scaleX, Float scaleY,
                             Float angle, Float red, Float green, Float blue, Float alpha, std::optional<bool> smooth);

    std::shared_ptr<AtlasData> _data;

    // Smoothing of tiles queued without an explicit choice; Screen.smoothing writes it.
    static inline bool smooth = false;
    // A new unrotated region covering the whole sheet. Throws on a null sheet.
    static std::shared_ptr<AtlasRegion> loadImageAsRegion(const std::shared_ptr<AtlasData>& data);
};

}  // namespace com::quorvel::graphics::atlas
