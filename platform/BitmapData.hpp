#pragma once
// A bitmap in CPU memory: width × height pixels of 32-bit ARGB, stored premultiplied (the layout
// cairo draws into). Colours in and out of the public interface are straight 0xAARRGGBB. An opaque
// bitmap keeps every alpha at 0xFF. The renderer uploads a texture only when `version` changed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/BlendMode.hpp"
#include "platform/ColorTransform.hpp"
#include "platform/Int.hpp"
#include "platform/Matrix.hpp"
#include "platform/Point.hpp"
#include "platform/Rectangle.hpp"

namespace platform {

class ByteArray;
class DisplayObject;
class TextureCache;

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
    std::uint32_t* pixels() { return _pixels.data(); }
    const std::uint32_t* pixels() const { return _pixels.data(); }
    // Call after writing pixels() directly so that textures are refreshed.
    void markChanged() { ++_version; }
    std::uint64_t version() const { return _version; }
    // Renderer-owned texture of this bitmap; created and refreshed by the renderer.
    std::unique_ptr<TextureCache>& textureCache() const { return _texture; }

private:
    Int _width;
    Int _height;
    bool _transparent;
    bool _disposed = false;
    std::uint64_t _version = 1;
    std::vector<std::uint32_t> _pixels;
    mutable std::unique_ptr<TextureCache> _texture;
};

// Converts between straight and premultiplied 0xAARRGGBB.
std::uint32_t premultiply(std::uint32_t argb);
std::uint32_t unpremultiply(std::uint32_t argb);

}  // namespace platform
