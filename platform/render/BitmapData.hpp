#pragma once
// A bitmap in CPU memory: width × height pixels of 32-bit ARGB, stored premultiplied (the layout
// cairo draws into). Colours in and out of the public interface are straight 0xAARRGGBB. An opaque
// bitmap keeps every alpha at 0xFF. Every write records the rectangle it touched, so a back end
// uploads only what changed since its texture was last refreshed; each back end keeps its own
// texture of the bitmap, and the textures go with the bitmap.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ColorTransform.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Matrix.hpp"
#include "platform/core/Point.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/render/BlendMode.hpp"

namespace platform {

class ByteArray;
class DisplayObject;
struct DrawQuad;
class TextureCache;

// A rectangle of whole pixels, [x0, x1) × [y0, y1).
struct PixelRect {
    Int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    Int width() const { return x1 - x0; }
    Int height() const { return y1 - y0; }
    void unite(const PixelRect& other);
    bool operator==(const PixelRect&) const = default;
};

class BitmapData {
public:
    // Fill colour 0xAARRGGBB; an opaque bitmap ignores the alpha byte.
    BitmapData(Int width, Int height, bool transparent = true, std::uint32_t fillColor = 0xFFFFFFFF);
    ~BitmapData();
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;

    Int get_width() const { return _width; }
    Int get_height() const { return _height; }
    bool get_transparent() const { return _transparent; }
    Rectangle get_rect() const { return {0, 0, static_cast<Float>(_width), static_cast<Float>(_height)}; }
    bool disposed() const { return _disposed; }

    // Pixels outside the bitmap read as 0 and ignore writes.
    std::uint32_t getPixel32(Int x, Int y) const;
    Int getPixel(Int x, Int y) const { return static_cast<Int>(getPixel32(x, y) & 0xFFFFFF); }
    void setPixel32(Int x, Int y, std::uint32_t argb);
    void setPixel(Int x, Int y, Int rgb);
    // Fills the part of rect inside the bitmap; rect is rounded to whole pixels.
    void fillRect(const Rectangle& rect, std::uint32_t argb);
    std::shared_ptr<BitmapData> clone() const;

    // Copies sourceRect of source to destPoint, clipped to both bitmaps; rectangles and points are
    // rounded to whole pixels. Without mergeAlpha the destination pixels are replaced (an opaque
    // destination takes the colour with alpha forced to 0xFF); with it the source is composited
    // over them. alphaBitmapData, when given, multiplies the source's alpha by its own, read at
    // alphaPoint (top-left when absent) offset like the source.
    void copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                    const BitmapData* alphaBitmapData = nullptr, const Point* alphaPoint = nullptr,
                    bool mergeAlpha = false);
    // Composites source through matrix (identity when null), colorTransform (none when null) and
    // blendMode over this bitmap, limited to clipRect when given, sampled bilinearly when smoothing.
    void draw(const BitmapData& source, const Matrix* matrix = nullptr, const ColorTransform* colorTransform = nullptr,
              BlendMode blendMode = BlendMode::NORMAL, const Rectangle* clipRect = nullptr, bool smoothing = false);
    // The same for a display object and its children, drawn as the screen would draw them, with
    // source's own transform ignored (matrix maps its space to this bitmap's).
    void draw(const DisplayObject& source, const Matrix* matrix = nullptr,
              const ColorTransform* colorTransform = nullptr, BlendMode blendMode = BlendMode::NORMAL,
              const Rectangle* clipRect = nullptr, bool smoothing = false);
    // Applies a colour transform to the pixels of rect (rounded, clipped to the bitmap).
    void colorTransform(const Rectangle& rect, const ColorTransform& transform);
    // Frees the pixels; the bitmap then reads as empty and ignores writes.
    void dispose();
    // Writes are tracked as they happen, and a burst of writes between two frames is uploaded as
    // one rectangle, so locking adds nothing here; kept for callers that bracket their writes.
    void lock() {}
    void unlock() {}

    // A new bitmap decoded from a PNG or JPEG file. A missing, unreadable or undecodable file (or
    // an empty path) gives null and one trace line naming the file and the reason.
    static std::shared_ptr<BitmapData> load(const std::string& path);
    // A new bitmap decoded from PNG or JPEG bytes; null and a trace line when they do not decode.
    static std::shared_ptr<BitmapData> fromBytes(const ByteArray& bytes, const std::string& what = "image data");
    // Replaces size, transparency and pixels (premultiplied, width × height of them) at once.
    void setSurface(Int width, Int height, bool transparent, std::vector<std::uint32_t> pixels);

    // Low level access for the platform layer: premultiplied pixels, row stride = width.
    std::uint32_t* pixels() {
        settleBatch();
        return _pixels.data();
    }
    const std::uint32_t* pixels() const {
        settleBatch();
        return _pixels.data();
    }
    // Call after writing pixels() directly so that textures are refreshed: the whole bitmap, or
    // only the given pixels (clipped to the bitmap).
    void markChanged();
    void markChanged(Int x, Int y, Int width, Int height);
    // Grows each time the pixels changed since it was last read. Main thread only (reading it
    // closes the current burst of writes).
    std::uint64_t version() const;
    // The pixels changed between version `since` and now, in changed; false when that history is
    // no longer kept (or the size changed), in which case the whole bitmap must be taken again.
    bool changesSince(std::uint64_t since, PixelRect& changed) const;
    // The texture that the back end with the given key (RenderBackend::textureKey) keeps of this
    // bitmap, or null.
    TextureCache* texture(std::uint64_t backendId) const;
    void setTexture(std::uint64_t backendId, std::unique_ptr<TextureCache> texture) const;
    void dropTextures() const;
    // Back ends' entries held now, live or not yet dropped.
    std::size_t textureCount() const;

    // While a batch of a bitmap is open, the draws of other bitmaps into it (draw() without a clip
    // rectangle, and copyPixels with mergeAlpha and no alpha bitmap) are gathered and then
    // composited together, in order, spread over the processor's cores. That happens when the batch
    // ends, or as soon as anything reads or writes any bitmap, so no caller can tell a gathered draw
    // from one done at once. One batch at a time per thread; opening another settles the first.
    class Batch {
    public:
        explicit Batch(BitmapData& target);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
    // Composites what the open batch has gathered (nothing when none is open or it is empty).
    static void settleBatch();
    // Joins the threads that composite batches and large fills (the program's end calls it before
    // the platform goes); a later draw that needs them starts them again.
    static void endThreads();

private:
    // Gathers a quad drawn into this bitmap when a batch of it is open; false when none is.
    bool gather(const DrawQuad& quad);

    Int _width;
    Int _height;
    bool _transparent;
    bool _disposed = false;
    std::vector<std::uint32_t> _pixels;
    // Change history: writes since the last version() collect in _pending; reading the version
    // seals them as one entry of a short log.
    struct Change {
        std::uint64_t version = 0;
        PixelRect rect;
    };
    static constexpr std::size_t HISTORY = 8;
    mutable std::uint64_t _version = 1;
    mutable PixelRect _pending;
    mutable std::array<Change, HISTORY> _history{};
    mutable std::size_t _historyCount = 0;
    // Oldest version from which the history can answer; a resize moves it forward.
    mutable std::uint64_t _historyBase = 1;
    void resetHistory();
    mutable std::vector<std::pair<std::uint64_t, std::unique_ptr<TextureCache>>> _textures;
};

// Converts between straight and premultiplied 0xAARRGGBB.
std::uint32_t premultiply(std::uint32_t argb);
std::uint32_t unpremultiply(std::uint32_t argb);

}  // namespace platform
