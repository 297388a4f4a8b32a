/*
 * Implements BitmapData. Its pixels are stored premultiplied; it offers clipped writes, copies and
 * draws, a per-thread batch that defers draws into one target, and a short change log for back
 * ends. Pixel readers and writers call settleBatch first, so gathered quads are composited before
 * any pixel is seen. copyPixels and draw(BitmapData) into the open batch's target push a DrawQuad
 * instead. Writes record their rectangle in _pending through markChanged, version() seals it into
 * _history, and changesSince unites the entries after a given version. Batch composites and large
 * fills share one Compositor behind a mutex.
 */
#include "platform/render/BitmapData.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include "platform/core/ByteArray.hpp"
#include "platform/core/Error.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/media/ImageDecoder.hpp"
#include "platform/media/LoadFailure.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/DrawListBuilder.hpp"
#include "platform/render/TextureCache.hpp"
#include "platform/render/cpu/Compositor.hpp"
#include "platform/render/cpu/PixelMath.hpp"
#include "platform/render/cpu/QuadRasterizer.hpp"
#include "platform/system/Trace.hpp"

namespace platform {

namespace {

// A rectangle rounded to whole pixels and clipped to a bitmap: [x0, x1) × [y0, y1).
struct PixelBox {
    // Half-open, so x1 - x0 is the width; x0 >= x1 means nothing to do.
    Int x0, y0, x1, y1;
};

// Nearest whole pixel; NaN gives 0 and values beyond the Int range saturate.
Int roundToPixel(Float v) { return toInt(std::round(v)); }

// Each edge is rounded and then clamped to [0, size]. On a bitmap 5 wide, x -3.4 and width 10 give
// x0 = clamp(-3) = 0 and x1 = clamp(round(6.6) = 7) = 5.
PixelBox pixelBox(const Rectangle& rect, Int width, Int height) {
    auto edge = [](Float v, Int size) { return std::clamp(roundToPixel(v), 0, size); };
    return {edge(rect.x, width), edge(rect.y, height), edge(rect.x + rect.width, width),
            edge(rect.y + rect.height, height)};
}

// The draws gathered by the open batch of this thread (the main thread's, in practice: other threads
// only ever decode bitmaps of their own).
struct OpenBatch {
    // Null when no batch is open on this thread.
    BitmapData* target = nullptr;
    DrawList list;
    // True while the gathered list is being drawn, so that nested settles and gathers back off.
    bool compositing = false;
};
// Each thread has its own batch, so a decode on another thread never settles or gathers into the
// main thread's batch.
thread_local OpenBatch openBatch;

// The threads that composite batches and fill large rectangles; made at first use, joined by
// endThreads or at exit. Bitmaps may be drawn on several threads (each its own), so one job runs at
// a time.
struct SharedCompositor {
    std::mutex mutex;
    // Empty until the first composite or large fill; endThreads empties it again.
    std::unique_ptr<Compositor> compositor;
    // Caller holds mutex.
    Compositor& get() {
        // Created under the caller's lock, so two threads cannot both create it.
        if (!compositor) compositor = std::make_unique<Compositor>();
        return *compositor;
    }
};
SharedCompositor& sharedCompositor() {
    static SharedCompositor shared;
    return shared;
}

// Below this many pixels a fill is done before workers could wake.
constexpr std::int64_t PARALLEL_FILL_PIXELS = 1 << 16;

}  // namespace

// Settling first keeps the one-batch-per-thread rule: the previous batch's quads land before the
// new target is set.
BitmapData::Batch::Batch(BitmapData& target) {
    settleBatch();
    openBatch.target = &target;
}

// Composites what was gathered before closing, so no draw is lost when the scope ends.
BitmapData::Batch::~Batch() {
    settleBatch();
    openBatch.target = nullptr;
}

void BitmapData::settleBatch() {
    OpenBatch& batch = openBatch;
    // The compositing check stops re-entry when a texture read during the composite calls
    // settleBatch.
    if (!batch.target || batch.list.empty() || batch.compositing) return;
    // While the gathered quads are drawn, their textures' own pixel reads must not settle again.
    struct Compositing {
        OpenBatch& batch;
        explicit Compositing(OpenBatch& b) : batch(b) { batch.compositing = true; }
        ~Compositing() {
            batch.list.clear();
            batch.compositing = false;
        }
    } compositing(batch);
    BitmapData& target = *batch.target;
    // A disposed target has no pixels; its gathered quads are discarded by the guard above.
    if (target._disposed) return;
    SharedCompositor& shared = sharedCompositor();
    // One compositor serves every thread, so only one job uses it at a time.
    std::lock_guard lock(shared.mutex);
    shared.get().draw(batch.list, PixelTarget{target._pixels.data(), target._width, target._height, target._width});
    // The whole bitmap is marked, because the area the quads covered is not tracked.
    target.markChanged();
}

void BitmapData::endThreads() {
    SharedCompositor& shared = sharedCompositor();
    std::lock_guard lock(shared.mutex);
    shared.compositor.reset();
}

bool BitmapData::gather(const DrawQuad& quad) {
    // A false answer tells the caller to draw at once.
    if (openBatch.target != this || openBatch.compositing) return false;
    openBatch.list.push(quad);
    return true;
}

// Rounds to nearest. 0x80FF0000 has a = 128, and red becomes (255·128 + 127) / 255 = 128, giving
// 0x80800000.
std::uint32_t premultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    // A fully transparent pixel keeps no colour: the result is 0 whatever the RGB was.
    if (a == 0) return 0;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) | mul(argb & 0xFF);
}

std::uint32_t unpremultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    // Rounds and clamps to 255, since channels above alpha would overflow. 0x80800000 gives
    // (128·255 + 64) / 128 = 255, so the round trip returns 0x80FF0000.
    auto div = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (div((argb >> 16) & 0xFF) << 16) | (div((argb >> 8) & 0xFF) << 8) | div(argb & 0xFF);
}

// Negative sizes become 0, which gives an empty pixel vector.
BitmapData::BitmapData(Int width, Int height, bool transparent, std::uint32_t fillColor)
    : _width(std::max(0, width)), _height(std::max(0, height)), _transparent(transparent) {
    // Forced before premultiplying, so an opaque bitmap starts with alpha 0xFF everywhere.
    if (!transparent) fillColor |= 0xFF000000u;
    const auto what = [&] { return "a " + std::to_string(_width) + " × " + std::to_string(_height) + " bitmap"; };
    // Both allocation failures are reported as OutOfMemory naming the size, rather than as library
    // exceptions.
    try {
        _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height), premultiply(fillColor));
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(what());
    } catch (const std::length_error&) {
        // More pixels than a vector can count: no memory could hold them either.
        throw OutOfMemory(what());
    }
}

// The open batch may use this bitmap as its target or as a quad's texture, so it is settled while
// the pixels still exist.
BitmapData::~BitmapData() {
    // A gathered draw may read this bitmap, or draw into it.
    settleBatch();
    // Clears the target so that the Batch destructor's settle finds no target and never touches
    // the freed bitmap.
    if (openBatch.target == this) openBatch.target = nullptr;
}

std::uint32_t BitmapData::getPixel32(Int x, Int y) const {
    settleBatch();
    if (_disposed || x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    // Row-major with stride _width. The stored premultiplied value is converted back to straight
    // ARGB.
    return unpremultiply(_pixels[static_cast<size_t>(y) * _width + x]);
}

void BitmapData::setPixel32(Int x, Int y, std::uint32_t argb) {
    settleBatch();
    if (_disposed || x < 0 || y < 0 || x >= _width || y >= _height) return;
    if (!_transparent) argb |= 0xFF000000u;
    _pixels[static_cast<size_t>(y) * _width + x] = premultiply(argb);
    // Marks only the one pixel, so an upload can be as small as 1×1.
    markChanged(x, y, 1, 1);
}

void BitmapData::setPixel(Int x, Int y, Int rgb) {
    // Keeps the pixel's current alpha and replaces the RGB. On a pixel with alpha 0,
    // premultiplying turns the written colour into 0.
    if (_disposed || x < 0 || y < 0 || x >= _width || y >= _height) return;
    std::uint32_t alpha = getPixel32(x, y) & 0xFF000000u;
    setPixel32(x, y, alpha | (static_cast<std::uint32_t>(rgb) & 0xFFFFFF));
}

void BitmapData::fillRect(const Rectangle& rect, std::uint32_t argb) {
    settleBatch();
    if (_disposed) return;
    if (!_transparent) argb |= 0xFF000000u;
    const std::uint32_t value = premultiply(argb);
    const PixelBox box = pixelBox(rect, _width, _height);
    // A rectangle clipped to nothing returns without marking any change.
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    const PixelTarget target{_pixels.data(), _width, _height, _width};
    // At 1 << 16 = 65536 pixels (256×256, for example) the shared compositor's threads take the
    // fill; smaller fills run on this thread.
    if (static_cast<std::int64_t>(box.x1 - box.x0) * (box.y1 - box.y0) >= PARALLEL_FILL_PIXELS) {
        SharedCompositor& shared = sharedCompositor();
        std::lock_guard lock(shared.mutex);
        shared.get().fill(target, box.x0, box.y0, box.x1, box.y1, value);
    } else {
        Compositor::fillRows(target, box.x0, box.y0, box.x1, box.y1, value);
    }
    markChanged(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                            const BitmapData* alphaBitmapData, const Point* alphaPoint, bool mergeAlpha) {
    // Only plain composites with no mask, from another bitmap into the open batch's target, can be
    // deferred. Anything else must see settled pixels.
    const bool gatherable = mergeAlpha && !alphaBitmapData && &source != this && openBatch.target == this;
    // A gatherable copy does not settle, so it queues behind the earlier gathered quads and keeps
    // their order.
    if (!gatherable) settleBatch();
    if (_disposed || source._disposed || (alphaBitmapData && alphaBitmapData->_disposed)) return;
    // Whole pixels, in 64 bits so that saturated edges cannot overflow. A source pixel (x, y) lands
    // on (x + dx, y + dy) and reads its alpha at (x + ax, y + ay).
    const std::int64_t left = roundToPixel(sourceRect.x), top = roundToPixel(sourceRect.y);
    // dx and dy take a source pixel to its destination. Source x 10 drawn at destination x -5
    // gives dx = -15.
    const std::int64_t dx = roundToPixel(destPoint.x) - left, dy = roundToPixel(destPoint.y) - top;
    // Each edge is clipped to the source rectangle, the source bitmap and the destination bitmap.
    // With the rectangle (10, 10, 20, 20), destination (-5, 0) and a destination 100 wide: x0 =
    // max(10, 0, 15) = 15 and x1 = min(30, source width, 115) = 30, so source columns 15..29 land
    // on 0..14.
    std::int64_t x0 = std::max<std::int64_t>({left, 0, -dx});
    std::int64_t y0 = std::max<std::int64_t>({top, 0, -dy});
    std::int64_t x1 =
        std::min<std::int64_t>({roundToPixel(sourceRect.x + sourceRect.width), source._width, _width - dx});
    std::int64_t y1 =
        std::min<std::int64_t>({roundToPixel(sourceRect.y + sourceRect.height), source._height, _height - dy});
    std::int64_t ax = 0, ay = 0;
    if (alphaBitmapData) {
        // Alpha is read at x + ax = alphaPoint.x + (x - left): the mask's top-left lines up with
        // the source rectangle's.
        ax = (alphaPoint ? roundToPixel(alphaPoint->x) : 0) - left;
        ay = (alphaPoint ? roundToPixel(alphaPoint->y) : 0) - top;
        x0 = std::max(x0, -ax);
        y0 = std::max(y0, -ay);
        x1 = std::min<std::int64_t>(x1, alphaBitmapData->_width - ax);
        y1 = std::min<std::int64_t>(y1, alphaBitmapData->_height - ay);
    }
    if (x0 >= x1 || y0 >= y1) return;
    if (gatherable) {
        // The same pixels one to one: a unit quad at whole-pixel offsets samples texel centres.
        DrawQuad quad;
        quad.tx = static_cast<float>(x0 + dx);
        quad.ty = static_cast<float>(y0 + dy);
        quad.sx = static_cast<float>(x0);
        quad.sy = static_cast<float>(y0);
        quad.sw = static_cast<float>(x1 - x0);
        quad.sh = static_cast<float>(y1 - y0);
        // The quad keeps a pointer to source until the settle. The source's destructor settles
        // first, so the pointer is never read after it is gone.
        quad.texture = &source;
        if (gather(quad)) return;
    }
    const auto width = static_cast<std::size_t>(x1 - x0);

    // Copying a bitmap onto itself reads every source row before any of it is overwritten.
    std::vector<std::uint32_t> rows;
    const std::uint32_t* from = source._pixels.data();
    std::size_t fromStride = static_cast<std::size_t>(source._width);
    std::int64_t fromX = x0, fromY = y0;
    // The rows are staged in a buffer, so overlapping source and destination regions read old
    // pixels.
    if (&source == this) {
        rows.resize(width * static_cast<std::size_t>(y1 - y0));
        for (std::int64_t y = y0; y < y1; ++y)
            std::copy_n(from + y * source._width + x0, width,
                        rows.begin() + (y - y0) * static_cast<std::ptrdiff_t>(width));
        from = rows.data();
        fromStride = width;
        fromX = fromY = 0;
    }
    // Holds one masked row, so the mask costs a single row of memory, not a copy of the rectangle.
    std::vector<std::uint32_t> masked(alphaBitmapData ? width : 0);
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint32_t* src = from + static_cast<std::size_t>(fromY + y - y0) * fromStride + fromX;
        std::uint32_t* dst = _pixels.data() + static_cast<std::size_t>(y + dy) * _width + (x0 + dx);
        if (alphaBitmapData) {
            const std::uint32_t* alpha = alphaBitmapData->_pixels.data() +
                                         static_cast<std::size_t>(y + ay) * alphaBitmapData->_width + (x0 + ax);
            // Each source pixel is scaled by the mask's alpha byte (the top 8 bits).
            for (std::size_t i = 0; i < width; ++i) masked[i] = pixel::scale(src[i], alpha[i] >> 24);
            src = masked.data();
        }
        if (mergeAlpha) {
            // A source-over composite, the same as a gathered quad would give.
            QuadRasterizer::blendRow(BlendMode::NORMAL, src, dst, static_cast<int>(width));
        } else if (!_transparent) {
            // Premultiplied colour is turned back to straight before alpha is forced to 0xFF.
            // 0x80800000 lands as 0xFFFF0000, not as a darkened 0xFF800000.
            for (std::size_t i = 0; i < width; ++i) dst[i] = unpremultiply(src[i]) | 0xFF000000u;
        } else {
            // Both sides are premultiplied, so a transparent destination takes the words as they
            // are.
            std::copy_n(src, width, dst);
        }
    }
    // Marks only the clipped destination rectangle.
    markChanged(static_cast<Int>(x0 + dx), static_cast<Int>(y0 + dy), static_cast<Int>(x1 - x0),
                static_cast<Int>(y1 - y0));
}

void BitmapData::draw(const BitmapData& source, const Matrix* matrix, const ColorTransform* colorTransform,
                      BlendMode blendMode, const Rectangle* clipRect, bool smoothing) {
    // A clip rectangle cannot be carried by a gathered quad, so clipped draws always happen at
    // once.
    const bool gatherable = !clipRect && &source != this && openBatch.target == this;
    if (!gatherable) settleBatch();
    // A source with no pixels draws nothing and marks nothing.
    if (_disposed || source._disposed || source._width == 0 || source._height == 0) return;
    const PixelBox box = clipRect ? pixelBox(*clipRect, _width, _height) : PixelBox{0, 0, _width, _height};
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    // Drawing a bitmap into itself samples a snapshot, never pixels this draw already changed.
    std::unique_ptr<BitmapData> snapshot;
    const BitmapData* texture = &source;
    // setSurface takes its vector by value, so passing _pixels copies them; the draw then samples
    // that copy.
    if (&source == this) {
        snapshot = std::make_unique<BitmapData>(0, 0, _transparent, 0);
        snapshot->setSurface(_width, _height, _transparent, _pixels);
        texture = snapshot.get();
    }
    DrawQuad quad;
    const Matrix m = matrix ? *matrix : Matrix();
    setQuadMatrix(quad, m);
    quad.sw = static_cast<float>(source._width);
    quad.sh = static_cast<float>(source._height);
    if (colorTransform) setQuadColor(quad, *colorTransform);
    quad.texture = texture;
    quad.blend = blendMode;
    quad.smooth = smoothing;
    // When gather accepts the quad it holds a pointer to the source. The quad's matrix and colour
    // values are the ones set just above.
    if (gatherable && gather(quad)) return;
    PreparedQuad prepared;
    // A quad that prepare rejects is skipped without marking anything.
    if (!QuadRasterizer::prepare(quad, _width, _height, prepared)) return;
    QuadRasterizer::draw(prepared, PixelTarget{_pixels.data(), _width, _height, _width}, box.y0, box.y1, box.x0,
                         box.x1);
    // The whole bitmap is marked, because the transformed quad's covered area is not computed
    // here.
    markChanged();
}

void BitmapData::draw(const DisplayObject& source, const Matrix* matrix, const ColorTransform* colorTransform,
                      BlendMode blendMode, const Rectangle* clipRect, bool smoothing) {
    settleBatch();
    if (_disposed) return;
    const PixelBox box = clipRect ? pixelBox(*clipRect, _width, _height) : PixelBox{0, 0, _width, _height};
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    // The object is drawn as the screen draws it, from its own space: the same walk, then each quad
    // composited here in order.
    DrawList list;
    appendToDrawList(source, list, matrix ? *matrix : Matrix(), colorTransform ? *colorTransform : ColorTransform(),
                     false);
    std::unique_ptr<BitmapData> snapshot;
    // Each quad is taken by value, so the overrides below never change the list.
    for (DrawQuad quad : list.quads()) {
        // The snapshot is made lazily, once, and only when some quad samples this bitmap.
        if (quad.texture == this) {
            // A picture of this very bitmap reads it as it was before this draw began.
            if (!snapshot) {
                snapshot = std::make_unique<BitmapData>(0, 0, _transparent, 0);
                snapshot->setSurface(_width, _height, _transparent, _pixels);
            }
            quad.texture = snapshot.get();
        }
        // NORMAL keeps each quad's own blend mode; any other mode replaces it.
        if (blendMode != BlendMode::NORMAL) quad.blend = blendMode;
        // The smoothing argument can only turn smoothing on, never off for a quad that asked for
        // it.
        quad.smooth = quad.smooth || smoothing;
        PreparedQuad prepared;
        if (!QuadRasterizer::prepare(quad, _width, _height, prepared)) continue;
        QuadRasterizer::draw(prepared, PixelTarget{_pixels.data(), _width, _height, _width}, box.y0, box.y1, box.x0,
                             box.x1);
    }
    // The clip box is marked, not the area the quads actually covered.
    if (!list.empty()) markChanged(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

void BitmapData::colorTransform(const Rectangle& rect, const ColorTransform& transform) {
    settleBatch();
    if (_disposed) return;
    DrawQuad quad;
    setQuadColor(quad, transform);
    // An opaque bitmap keeps its alpha: only the colour channels change.
    if (!_transparent) {
        // Index 3 is the alpha channel: a multiplier of 1 and an offset of 0 leave it unchanged.
        quad.mul[3] = 1;
        quad.off[3] = 0;
    }
    const pixel::ColorOp op = pixel::ColorOp::make(quad.mul, quad.off);
    // When ColorOp::make's result is not valid, nothing is changed or marked.
    if (!op.valid()) return;
    const PixelBox box = pixelBox(rect, _width, _height);
    for (Int y = box.y0; y < box.y1; ++y) {
        std::uint32_t* row = _pixels.data() + static_cast<std::size_t>(y) * _width;
        for (Int x = box.x0; x < box.x1; ++x) row[x] = pixel::applyColor(row[x], op);
    }
    markChanged(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

// The copy starts filled with 0 and is then overwritten. A disposed bitmap keeps its size but has
// no pixels, so it takes the vector-assignment branch and gives a disposed, empty copy.
std::shared_ptr<BitmapData> BitmapData::clone() const {
    settleBatch();
    auto copy = std::make_shared<BitmapData>(_width, _height, _transparent, 0);
    // memcpy rather than the vector's assignment, which instrumented builds turn into a byte-wise move.
    if (copy->_pixels.size() == _pixels.size())
        std::memcpy(copy->_pixels.data(), _pixels.data(), _pixels.size() * sizeof(std::uint32_t));
    else
        copy->_pixels = _pixels;
    copy->_disposed = _disposed;
    return copy;
}

void BitmapData::dispose() {
    settleBatch();
    // The width and height are kept. Later reads and writes are stopped by this flag, not by the
    // size.
    _disposed = true;
    _pixels.clear();
    _pixels.shrink_to_fit();
    _textures.clear();
    // The version moves forward and the log is cleared, so back ends take the bitmap again.
    resetHistory();
}

std::shared_ptr<BitmapData> BitmapData::load(const std::string& path) {
    // Nothing is recorded with LoadFailure here; only missing or undecodable files are recorded.
    if (path.empty()) {
        TRACE("Could not load an image: no file path was given");
        return nullptr;
    }
    auto bytes = ByteArray::readFile(path);
    if (!bytes) {
        TRACE("Could not load image \"" + path + "\": the file is missing or cannot be read");
        LoadFailure::record("the file is missing or cannot be read");
        return nullptr;
    }
    return fromBytes(*bytes, "image \"" + path + "\"");
}

std::shared_ptr<BitmapData> BitmapData::fromBytes(const ByteArray& bytes, const std::string& what) {
    DecodedImage image;
    std::string error;
    if (!ImageDecoder::decode(bytes.data(), bytes.get_length(), image, error)) {
        TRACE("Could not load " + what + ": " + error);
        LoadFailure::record(error);
        return nullptr;
    }
    // Made 0×0 so that no fill is allocated; setSurface then adopts the decoded pixels by move,
    // not by copy.
    auto bitmap = std::make_shared<BitmapData>(0, 0, image.transparent, 0);
    bitmap->setSurface(image.width, image.height, image.transparent, std::move(image.pixels));
    return bitmap;
}

void BitmapData::setSurface(Int width, Int height, bool transparent, std::vector<std::uint32_t> pixels) {
    settleBatch();
    // The size check runs only in builds with assertions enabled.
    assert(pixels.size() == static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)));
    _width = std::max(0, width);
    _height = std::max(0, height);
    _transparent = transparent;
    _pixels = std::move(pixels);
    _disposed = false;
    // Textures and history are dropped, because the size or transparency may have changed and no
    // partial upload would be valid.
    _textures.clear();
    resetHistory();
}

// Empty rectangles are ignored, and the result is the bounding box: {0,0,2,2} united with
// {5,5,6,6} gives {0,0,6,6}.
void PixelRect::unite(const PixelRect& other) {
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
    // Each edge is clamped to the bitmap. On a bitmap 8 wide, x -5 with width 10 gives x0 0 and x1
    // 5.
    PixelRect r{clip(x, _width), clip(y, _height), clip(std::int64_t{x} + width, _width),
                clip(std::int64_t{y} + height, _height)};
    _pending.unite(r);
}

// Only a read that finds pending changes seals them into a new version, so repeated reads with no
// writes return the same number.
std::uint64_t BitmapData::version() const {
    settleBatch();
    if (!_pending.empty()) {
        ++_version;
        // When the log is full, the oldest entry is shifted out. Keeping versions 3..10 sets the
        // base to 2, because every change after 2 is still logged.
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

// Equal versions answer an empty change and true. A since before the base, or beyond now, answers
// false, and the caller takes the whole bitmap.
bool BitmapData::changesSince(std::uint64_t since, PixelRect& changed) const {
    std::uint64_t now = version();
    changed = {};
    if (since == now) return true;
    if (since < _historyBase || since > now) return false;
    for (std::size_t i = 0; i < _historyCount; ++i)
        if (_history[i].version > since) changed.unite(_history[i].rect);
    return true;
}

void BitmapData::resetHistory() {
    _pending = {};
    _historyCount = 0;
    // Raising the version past every answer handed out puts all earlier versions below the base.
    ++_version;
    _historyBase = _version;
}

// A linear scan: a bitmap holds one entry per back end.
TextureCache* BitmapData::texture(std::uint64_t backendId) const {
    for (auto& [id, texture] : _textures)
        if (id == backendId) return texture.get();
    return nullptr;
}

void BitmapData::setTexture(std::uint64_t backendId, std::unique_ptr<TextureCache> texture) const {
    // A back end that starts over (a resized off-screen renderer) comes back under a new id: the
    // entries its old renderer left are dead, and go here rather than pile up for the bitmap's life.
    std::erase_if(_textures, [](const auto& entry) { return !entry.second || !entry.second->alive(); });
    // A back end that already has an entry has it replaced, so each id appears once.
    for (auto& [id, slot] : _textures)
        if (id == backendId) {
            slot = std::move(texture);
            return;
        }
    _textures.emplace_back(backendId, std::move(texture));
}

void BitmapData::dropTextures() const { _textures.clear(); }

std::size_t BitmapData::textureCount() const { return _textures.size(); }

}  // namespace platform
