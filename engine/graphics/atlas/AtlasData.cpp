/*
 * Keeps texture sheets that batch tile draws. Each sheet wraps a bitmap in a platform Tilesheet
 * and collects queued tiles in two float buffers, one drawn smoothed and one not. Named sheets
 * live in a static pool keyed by name. One sheet is active at a time: queuing into another sheet
 * first flushes the active one, and each flush draws into the scene graphics set by startScene.
 * The statics return to their defaults through a registered reset.
 */
#include "engine/graphics/atlas/AtlasData.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/graphics/atlas/Atlas.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/display/Graphics.hpp"

namespace com::quorvel::graphics::atlas {

namespace {
// Runs in the initializer list, so a null bitmap throws before the body reads its size.
std::shared_ptr<platform::BitmapData> requireBitmap(const std::shared_ptr<platform::BitmapData>& bitmap) {
    if (!bitmap) throw platform::Error("Cannot make a texture sheet from a null bitmap");
    return bitmap;
}
}  // namespace

AtlasData::AtlasData(const std::shared_ptr<platform::BitmapData>& bitmap, std::optional<std::string> name)
    : _name(std::move(name)), _tilesheet(requireBitmap(bitmap)) {
    width = bitmap->get_width();
    height = bitmap->get_height();
}

// A name already taken throws before anything is built; an unnamed sheet is returned without
// entering the pool.
std::shared_ptr<AtlasData> AtlasData::create(const std::shared_ptr<platform::BitmapData>& bitmap,
                                             std::optional<std::string> name) {
    if (name && _dataPool.count(*name))
        throw platform::Error("Cannot cache duplicate AtlasData with the name \"" + *name + "\"");
    std::shared_ptr<AtlasData> sheet(new AtlasData(bitmap, std::move(name)));
    if (sheet->_name) _dataPool[*sheet->_name] = sheet;
    return sheet;
}

// With create set, a missing name is loaded from the bitmap cache and pooled; the result is
// nullptr when neither the pool nor the cache has it.
std::shared_ptr<AtlasData> AtlasData::getAtlasDataByName(const std::string& name, bool create) {
    if (auto it = _dataPool.find(name); it != _dataPool.end()) return it->second;
    if (!create) return nullptr;
    auto bitmap = QVL::getBitmap(name);
    if (!bitmap) return nullptr;
    return AtlasData::create(bitmap, name);
}

// Clearing here drops the previous frame's tiles before this scene's tiles are drawn.
void AtlasData::startScene(Scene& scene) {
    _sceneGraphics = scene.sprite->graphics;
    _sceneGraphics->clear();
}

// Flushing on each switch keeps tiles from different sheets in the order they were queued.
std::shared_ptr<AtlasData> AtlasData::set_active(std::shared_ptr<AtlasData> value) {
    if (value == _active) return value;
    // Held: the flush may run code that resets the statics (a test's teardown does).
    if (std::shared_ptr<AtlasData> previous = _active) previous->flush();
    _active = value;
    return value;
}

void AtlasData::destroyAll() {
    // Each destroy removes its own pool entry, so the walk goes over a copy.
    std::vector<std::shared_ptr<AtlasData>> sheets;
    sheets.reserve(_dataPool.size());
    for (auto& [name, sheet] : _dataPool) sheets.push_back(sheet);
    for (auto& sheet : sheets) sheet->destroy();
}

// An unnamed sheet has no cache entry to overwrite.
bool AtlasData::reload(std::shared_ptr<platform::BitmapData> bitmap) {
    if (!_name) return false;
    return QVL::overwriteBitmapCache(*_name, std::move(bitmap));
}

// Unnamed sheets are neither cached nor pooled, so destroying one does nothing.
void AtlasData::destroy() {
    if (!_name) return;
    QVL::removeBitmap(*_name);
    // Only this sheet's own entry: a later sheet of the same name may have replaced it.
    if (auto it = _dataPool.find(*_name); it != _dataPool.end() && it->second.get() == this) _dataPool.erase(it);
}

std::shared_ptr<AtlasRegion> AtlasData::createRegion(const platform::Rectangle& rect) {
    // AtlasRegion keeps a shared reference to its sheet; every sheet is owned by a shared_ptr.
    return std::make_shared<AtlasRegion>(shared_from_this(), rect);
}

// Only the first index floats are live; the buffer keeps its size for reuse, and only index is
// reset.
void AtlasData::drawBatch(std::vector<Float>& data, Int& index, bool smooth) {
    if (index == 0) return;
    // With no scene render under way there is nowhere to draw; the batch is dropped rather than
    // left to grow across frames.
    if (_sceneGraphics) _tilesheet.drawTiles(*_sceneGraphics, data.data(), data.size(), smooth, _renderFlags, index);
    index = 0;
}

void AtlasData::flush() {
    drawBatch(_data, _dataIndex, false);
    drawBatch(_smoothData, _smoothDataIndex, true);
}

// Each tile writes x, y, the source rect and the matrix a b c d, then RGB and alpha only when
// their flags are on, so a tile takes 10 to 14 floats. The buffer at least doubles when it grows:
// an empty buffer becomes 14 floats, then 28.
void AtlasData::queue(bool smooth, Float x, Float y, const platform::Rectangle& rect, Float a, Float b, Float c,
                      Float d, Float red, Float green, Float blue, Float alpha) {
    std::vector<Float>& data = smooth ? _smoothData : _data;
    Int& index = smooth ? _smoothDataIndex : _dataIndex;
    const std::size_t need = static_cast<std::size_t>(index) + 14;
    if (data.size() < need) data.resize(std::max(need, data.size() * 2));
    Float* out = data.data() + index;
    Float* p = out;
    *p++ = x;
    *p++ = y;
    *p++ = rect.x;
    *p++ = rect.y;
    *p++ = rect.width;
    *p++ = rect.height;
    *p++ = a;
    *p++ = b;
    *p++ = c;
    *p++ = d;
    if (_flagRGB) {
        *p++ = red;
        *p++ = green;
        *p++ = blue;
    }
    if (_flagAlpha) *p++ = alpha;
    index += static_cast<Int>(p - out);
}

// The layer is ignored, and the caller's matrix is queued as given.
void AtlasData::prepareTileMatrix(const platform::Rectangle& rect, Int, Float tx, Float ty, Float a, Float b, Float c,
                                  Float d, Float red, Float green, Float blue, Float alpha,
                                  std::optional<bool> smooth) {
    if (_active.get() != this) set_active(shared_from_this());
    queue(smooth.value_or(Atlas::smooth), tx, ty, rect, a, b, c, d, red, green, blue, alpha);
}

void AtlasData::prepareTile(const platform::Rectangle& rect, Float x, Float y, Int, Float scaleX, Float scaleY,
                            Float angle, Float red, Float green, Float blue, Float alpha, std::optional<bool> smooth) {
    if (_active.get() != this) set_active(shared_from_this());
    if (angle == 0) {
        queue(smooth.value_or(Atlas::smooth), x, y, rect, scaleX, 0, 0, scaleY, red, green, blue, alpha);
        return;
    }
    // theta is the angle in radians, since the two minus signs cancel. At 90 degrees, cos 0 and
    // sin 1 give a=0, b=-scaleY, c=scaleX, d=0.
    const Float theta = -angle * (std::numbers::pi / -180);
    const Float cosine = std::cos(theta), sine = std::sin(theta);
    queue(smooth.value_or(Atlas::smooth), x, y, rect, cosine * scaleX, -sine * scaleY, sine * scaleX, cosine * scaleY,
          red, green, blue, alpha);
}

// The flag both marks the batch for the tile sheet and makes queue append one alpha value per
// tile.
bool AtlasData::set_alpha(bool value) {
    if (value)
        _renderFlags |= platform::Tilesheet::TILE_ALPHA;
    else
        _renderFlags &= ~platform::Tilesheet::TILE_ALPHA;
    _flagAlpha = value;
    return value;
}

// As with alpha, but queue appends three colour floats per tile.
bool AtlasData::set_rgb(bool value) {
    if (value)
        _renderFlags |= platform::Tilesheet::TILE_RGB;
    else
        _renderFlags &= ~platform::Tilesheet::TILE_RGB;
    _flagRGB = value;
    return value;
}

Int AtlasData::get_blend() const {
    // As the tile sheet reads several flags: the first mode's wins.
    for (Int value : BLEND_VALUES)
        if (_renderFlags & value) return value;
    return BLEND_NORMAL;
}

// All blend bits are cleared first, so an unknown value leaves normal blending and answers
// BLEND_NORMAL.
Int AtlasData::set_blend(Int value) {
    _renderFlags &= ~BLEND_BITS;
    if (std::find(BLEND_VALUES.begin(), BLEND_VALUES.end(), value) != BLEND_VALUES.end()) {
        _renderFlags |= value;
        return value;
    }
    return BLEND_NORMAL;
}

// Copies only the live part of the buffer, without its spare size.
std::vector<Float> AtlasData::queued(bool smooth) const {
    const std::vector<Float>& data = smooth ? _smoothData : _data;
    const Int index = smooth ? _smoothDataIndex : _dataIndex;
    return std::vector<Float>(data.begin(), data.begin() + index);
}

// Drops the active sheet, the scene graphics and the pool, and restores the id counter and
// Atlas::smooth.
void AtlasData::resetStatics() {
    _active.reset();
    _sceneGraphics.reset();
    _dataPool.clear();
    _uniqueId = 0;
    Atlas::smooth = false;
}

}  // namespace com::quorvel::graphics::atlas

namespace {
// Registered during static initialization, so the engine's reset group also clears these statics.
platform::StaticReset::Registrar atlasDataResetRegistration(platform::StaticReset::ENGINE,
                                                            &com::quorvel::graphics::atlas::AtlasData::resetStatics);
}  // namespace
