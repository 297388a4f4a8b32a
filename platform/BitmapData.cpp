/*
 * Holds a bitmap's pixels premultiplied and converts colours at every public read and write. Each
 * write records the touched rectangle in a pending area. version() folds that area into a short
 * history, and changesSince then tells a renderer which region to upload since a version it saw. A
 * false answer means the renderer must upload everything. Textures are kept per backend id and
 * dropped whenever the surface is replaced or freed.
 */
#include "platform/BitmapData.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/ByteArray.hpp"
#include "platform/ImageDecoder.hpp"
#include "platform/TextureCache.hpp"
#include "platform/Trace.hpp"

namespace platform {

// Rounds to nearest: 0x80FF0000 has a = 128, and red becomes (255·128 + 127) / 255 = 128, giving
// 0x80800000.
std::uint32_t premultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) | mul(argb & 0xFF);
}

// The inverse, rounded and capped at 255: red 128 at a = 128 gives (128·255 + 64) / 128 = 255, so
// 0x80800000 returns to 0x80FF0000. Alpha 0 loses the colour entirely.
std::uint32_t unpremultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto div = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (div((argb >> 16) & 0xFF) << 16) | (div((argb >> 8) & 0xFF) << 8) | div(argb & 0xFF);
}

BitmapData::BitmapData(Int width, Int height, bool transparent, std::uint32_t fillColor)
    : _width(std::max(0, width)), _height(std::max(0, height)), _transparent(transparent) {
    // The alpha is forced before premultiplying, so an opaque bitmap never stores a partly
    // transparent pixel.
    if (!transparent) fillColor |= 0xFF000000u;
    _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height), premultiply(fillColor));
}

BitmapData::~BitmapData() = default;

std::uint32_t BitmapData::getPixel32(Int x, Int y) const {
    if (_disposed || x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    return unpremultiply(_pixels[static_cast<size_t>(y) * _width + x]);
}

void BitmapData::setPixel32(Int x, Int y, std::uint32_t argb) {
    if (_disposed || x < 0 || y < 0 || x >= _width || y >= _height) return;
    if (!_transparent) argb |= 0xFF000000u;
    _pixels[static_cast<size_t>(y) * _width + x] = premultiply(argb);
    markChanged(x, y, 1, 1);
}

void BitmapData::setPixel(Int x, Int y, Int rgb) {
    if (_disposed || x < 0 || y < 0 || x >= _width || y >= _height) return;
    // getPixel32 unpremultiplies, so the kept alpha is the straight value and setPixel32
    // premultiplies the new colour with it.
    std::uint32_t alpha = getPixel32(x, y) & 0xFF000000u;
    setPixel32(x, y, alpha | (static_cast<std::uint32_t>(rgb) & 0xFFFFFF));
}

void BitmapData::fillRect(const Rectangle& rect, std::uint32_t argb) {
    if (_disposed) return;
    if (!_transparent) argb |= 0xFF000000u;
    std::uint32_t value = premultiply(argb);
    // Edges are rounded and then clamped: x = -2.4 with width 5 on a 10-wide bitmap gives x0 = 0
    // and x1 = round(2.6) = 3.
    auto clampTo = [](Float v, Int hi) { return static_cast<Int>(std::clamp(std::round(v), 0.0, static_cast<Float>(hi))); };
    Int x0 = clampTo(rect.x, _width), x1 = clampTo(rect.x + rect.width, _width);
    Int y0 = clampTo(rect.y, _height), y1 = clampTo(rect.y + rect.height, _height);
    for (Int y = y0; y < y1; ++y)
        std::fill_n(_pixels.begin() + static_cast<std::ptrdiff_t>(y) * _width + x0, x1 - x0, value);
    markChanged(x0, y0, x1 - x0, y1 - y0);
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    // The zero fill is replaced at once; only the pixels and the disposed flag are carried over,
    // not version, history or textures.
    auto copy = std::make_shared<BitmapData>(_width, _height, _transparent, 0);
    copy->_pixels = _pixels;
    copy->_disposed = _disposed;
    return copy;
}

void BitmapData::dispose() {
    _disposed = true;
    _pixels.clear();
    _pixels.shrink_to_fit();
    _textures.clear();
    resetHistory();
}

std::shared_ptr<BitmapData> BitmapData::load(const std::string& path) {
    if (path.empty()) {
        TRACE("Could not load an image: no file path was given");
        return nullptr;
    }
    auto bytes = ByteArray::readFile(path);
    if (!bytes) {
        TRACE("Could not load image \"" + path + "\": the file is missing or cannot be read");
        return nullptr;
    }
    return fromBytes(*bytes, "image \"" + path + "\"");
}

std::shared_ptr<BitmapData> BitmapData::fromBytes(const ByteArray& bytes, const std::string& what) {
    DecodedImage image;
    std::string error;
    if (!ImageDecoder::decode(bytes.data(), bytes.get_length(), image, error)) {
        TRACE("Could not load " + what + ": " + error);
        return nullptr;
    }
    // The empty bitmap only gets an object; setSurface then sets its size and takes the decoder's
    // pixels without copying them.
    auto bitmap = std::make_shared<BitmapData>(0, 0, image.transparent, 0);
    bitmap->setSurface(image.width, image.height, image.transparent, std::move(image.pixels));
    return bitmap;
}

void BitmapData::setSurface(Int width, Int height, bool transparent, std::vector<std::uint32_t> pixels) {
    // The count must match the clamped size, or later row indexing would run past the vector.
    assert(pixels.size() == static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)));
    _width = std::max(0, width);
    _height = std::max(0, height);
    _transparent = transparent;
    _pixels = std::move(pixels);
    // A surface brings a disposed bitmap back into use, and resetHistory makes any version a
    // renderer saw before it fail changesSince.
    _disposed = false;
    _textures.clear();
    resetHistory();
}

void PixelRect::unite(const PixelRect& other) {
    // An empty rectangle adds nothing, and an empty receiver takes the other as it is, so its zero
    // corners do not stretch the union to the origin.
    if (other.empty()) return;
    if (empty()) {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

void BitmapData::markChanged() { _pending = {0, 0, _width, _height}; }

void BitmapData::markChanged(Int x, Int y, Int width, Int height) {
    // Computed in 64 bits: x + width may leave the Int range.
    auto clip = [](std::int64_t v, Int hi) { return static_cast<Int>(std::clamp<std::int64_t>(v, 0, hi)); };
    PixelRect r{clip(x, _width), clip(y, _height), clip(std::int64_t{x} + width, _width),
                clip(std::int64_t{y} + height, _height)};
    _pending.unite(r);
}

// Pending changes become one history entry with a new version. When the history is full, the
// oldest entry is dropped and the base moves to one below the oldest kept version. Any `since`
// below that base can no longer be answered.
std::uint64_t BitmapData::version() const {
    if (!_pending.empty()) {
        ++_version;
        if (_historyCount == HISTORY) {
            std::move(_history.begin() + 1, _history.end(), _history.begin());
            --_historyCount;
            _historyBase = _history[0].version - 1;
        }
        _history[_historyCount++] = {_version, _pending};
        _pending = {};
    }
    return _version;
}

bool BitmapData::changesSince(std::uint64_t since, PixelRect& changed) const {
    std::uint64_t now = version();
    changed = {};
    if (since == now) return true;
    // With entries 5, 6 and 7 and base 4, since = 5 unites the rectangles of 6 and 7. Since = 3,
    // or a version from the future, gives false, meaning a full refresh.
    if (since < _historyBase || since > now) return false;
    for (std::size_t i = 0; i < _historyCount; ++i)
        if (_history[i].version > since) changed.unite(_history[i].rect);
    return true;
}

void BitmapData::resetHistory() {
    _pending = {};
    _historyCount = 0;
    // The bump gives a version no renderer has seen, and the base equal to it rejects all older
    // ones.
    ++_version;
    _historyBase = _version;
}

TextureCache* BitmapData::texture(std::uint64_t backendId) const {
    for (auto& [id, texture] : _textures)
        if (id == backendId) return texture.get();
    return nullptr;
}

// A backend keeps at most one texture: a second call with the same id replaces the first in place.
void BitmapData::setTexture(std::uint64_t backendId, std::unique_ptr<TextureCache> texture) const {
    for (auto& [id, slot] : _textures)
        if (id == backendId) {
            slot = std::move(texture);
            return;
        }
    _textures.emplace_back(backendId, std::move(texture));
}

void BitmapData::dropTextures() const { _textures.clear(); }

}  // namespace platform
