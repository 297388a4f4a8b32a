#pragma once
// One texture sheet of the hardware render path: a bitmap wrapped in the platform's Tilesheet, plus
// the tiles queued on it during the current frame. Tiles are records of floats appended to two flat
// arrays (unsmoothed and smoothed); nothing is drawn until the sheet is flushed, which happens when
// a tile for another sheet arrives or when the scene render ends. Named sheets (the asset path of
// their bitmap) live in a pool by name, so every graphic naming one image shares one batch.
// Held by shared_ptr: by the pool (named sheets), by regions and atlases, and by `active`.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Int.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/display/Tilesheet.hpp"
#include "platform/render/BitmapData.hpp"

namespace platform {
class Graphics;
}

namespace com::quorvel {
class Scene;
}

namespace com::quorvel::graphics::atlas {

using platform::Float;
using platform::Int;

class AtlasRegion;

class AtlasData : public std::enable_shared_from_this<AtlasData> {
public:
    static constexpr Int BLEND_NONE = 0;
    static constexpr Int BLEND_ADD = platform::Tilesheet::TILE_BLEND_ADD;
    static constexpr Int BLEND_NORMAL = 0;
    static constexpr Int BLEND_MULTIPLY = platform::Tilesheet::TILE_BLEND_MULTIPLY;
    static constexpr Int BLEND_SCREEN = platform::Tilesheet::TILE_BLEND_SCREEN;
    // What set_blend accepts: one value per blend mode, in BlendMode's order (checked below the class).
    static constexpr auto BLEND_VALUES = std::to_array<Int>({BLEND_NORMAL, BLEND_ADD, BLEND_MULTIPLY, BLEND_SCREEN});

    // A new sheet over bitmap. A named sheet joins the pool; a name already pooled throws
    // "Cannot cache duplicate AtlasData with the name \"NAME\"" and leaves the pool as it was.
    // A null bitmap throws: a sheet without pixels could never be drawn.
    static std::shared_ptr<AtlasData> create(const std::shared_ptr<platform::BitmapData>& bitmap,
                                             std::optional<std::string> name = std::nullopt);

    Int width = 0;
    Int height = 0;
    std::optional<std::string> _name;
    Int _layerIndex = 0;
    // Tile-format bits in the low bits, the blend bit above; read by the platform with each batch.
    Int _renderFlags = DEFAULT_FLAGS;
    bool _flagRGB = true;
    bool _flagAlpha = true;

    // The pooled sheet of that name; with create, a new pooled sheet over the bitmap QVL.getBitmap
    // gives for the name. Null when neither exists.
    static std::shared_ptr<AtlasData> getAtlasDataByName(const std::string& name, bool create = false);
    // Names the scene whose sprite receives the frame's batches and clears that sprite's graphics.
    static void startScene(Scene& scene);
    static const std::shared_ptr<AtlasData>& get_active() { return _active; }
    // Flushes the active sheet (when it is another one) and makes value the active sheet.
    static std::shared_ptr<AtlasData> set_active(std::shared_ptr<AtlasData> value);
    // Destroys every pooled sheet; unnamed sheets are untouched.
    static void destroyAll();

    // Named sheet: replaces the bitmap cached under the name (QVL.overwriteBitmapCache) and answers
    // its result. Unnamed: false. The Tilesheet keeps drawing the bitmap it was built over.
    virtual bool reload(std::shared_ptr<platform::BitmapData> bitmap);
    // Named sheet: drops the bitmap cached under its name and leaves the pool. Unnamed: nothing.
    virtual void destroy();
    // A new unrotated region over a copy of rect.
    virtual std::shared_ptr<AtlasRegion> createRegion(const platform::Rectangle& rect);
    // Hands the queued tiles to the platform: unsmoothed batch first, then the smoothed one.
    virtual void flush();
    // Queues one tile anchored at (tx, ty) (the source rectangle's top-left corner) with the
    // 2×2 matrix written as given. layer is ignored: tiles draw in queuing order. A missing smooth
    // takes Atlas.smooth.
    virtual void prepareTileMatrix(const platform::Rectangle& rect, Int layer, Float tx, Float ty, Float a, Float b,
                                   Float c, Float d, Float red, Float green, Float blue, Float alpha,
                                   std::optional<bool> smooth);
    // Queues one tile anchored at (x, y), scaled, and turned by angle degrees (counter-clockwise on
    // screen for positive values).
    virtual void prepareTile(const platform::Rectangle& rect, Float x, Float y, Int layer, Float scaleX, Float scaleY,
                             Float angle, Float red, Float green, Float blue, Float alpha, std::optional<bool> smooth);
    virtual bool get_alpha() const { return (_renderFlags & platform::Tilesheet::TILE_ALPHA) != 0; }
    // Change only while the sheet holds no queued tiles: the record length follows these flags.
    virtual bool set_alpha(bool value);
    virtual bool get_rgb() const { return (_renderFlags & platform::Tilesheet::TILE_RGB) != 0; }
    virtual bool set_rgb(bool value);
    virtual Int get_blend() const;
    // 0 or one of the three blend bits; any other value means normal blending and answers 0.
    virtual Int set_blend(Int value);
    std::string toString() const { return _name ? *_name : "AtlasData"; }

    virtual ~AtlasData() = default;
    AtlasData(const AtlasData&) = delete;
    AtlasData& operator=(const AtlasData&) = delete;

    // The queued values (not the whole arrays: they are reused and keep older values past the end).
    std::vector<Float> queued(bool smooth) const;
    const std::shared_ptr<platform::BitmapData>& bitmap() const { return _tilesheet.image(); }

    static const std::unordered_map<std::string, std::shared_ptr<AtlasData>>& pool() { return _dataPool; }
    static void resetStatics();

protected:
    AtlasData(const std::shared_ptr<platform::BitmapData>& bitmap, std::optional<std::string> name);

private:
    static constexpr Int DEFAULT_FLAGS = platform::Tilesheet::TILE_RGB | platform::Tilesheet::TILE_ALPHA |
                                         platform::Tilesheet::TILE_TRANS_2x2 | platform::Tilesheet::TILE_RECT;
    static constexpr Int BLEND_BITS = platform::TILE_BLEND_BITS;

    // Writes one record into the chosen array and advances its fill index.
    void queue(bool smooth, Float x, Float y, const platform::Rectangle& rect, Float a, Float b, Float c, Float d,
               Float red, Float green, Float blue, Float alpha);
    void drawBatch(std::vector<Float>& data, Int& index, bool smooth);

    platform::Tilesheet _tilesheet;
    std::vector<Float> _data;
    Int _dataIndex = 0;
    std::vector<Float> _smoothData;
    Int _smoothDataIndex = 0;

    static inline std::shared_ptr<AtlasData> _active;
    // The graphics of the scene being rendered (the scene's display sprite), where batches land.
    static inline std::shared_ptr<platform::Graphics> _sceneGraphics;
    static inline std::unordered_map<std::string, std::shared_ptr<AtlasData>> _dataPool;
    static inline Int _uniqueId = 0;
};

static_assert(
    [] {
        if (AtlasData::BLEND_VALUES.size() != platform::BLEND_MODE_COUNT) return false;
        for (std::size_t i = 0; i < platform::BLEND_MODE_COUNT; ++i)
            if (AtlasData::BLEND_VALUES[i] != platform::tileBlendFlag(static_cast<platform::BlendMode>(i)))
                return false;
        return true;
    }(),
    "AtlasData::BLEND_VALUES holds every blend mode's tile flag, in BlendMode's order");

}  // namespace com::quorvel::graphics::atlas
