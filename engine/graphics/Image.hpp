#pragma once
// The engine's basic drawable: one picture, from a bitmap (software path: a private buffer holding
// the tinted visible part, copied or drawn into the target each frame) or from a region of a
// texture sheet (tile path: queued as one tile each frame), drawn at an offset from its entity with
// an origin, scale, rotation, horizontal mirror, opacity and colour tint. Spritemap and Text extend
// it through the protected constructor and the buffer hooks. Held by shared_ptr.
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/Graphic.hpp"
#include "engine/ImageType.hpp"
#include "platform/core/ColorTransform.hpp"
#include "platform/core/Matrix.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/render/BlendMode.hpp"

namespace com::quorvel::graphics {

namespace atlas {
class AtlasRegion;
}
}  // namespace com::quorvel::graphics

namespace com::quorvel::masks {
class Polygon;
}

namespace com::quorvel::graphics {

class Image : public Graphic {
    QUORVEL_CLASS("com.quorvel.graphics.Image")
public:
    static constexpr Float TINTING_MULTIPLY = 0;
    static constexpr Float TINTING_COLORIZE = 1;

    // A bitmap source takes the software path, a region the tile path (names and bitmaps are
    // converted by the render mode first). clipRect selects the part shown; it becomes the image's
    // source rectangle itself, and a width or height of 0 in it is replaced by the source's.
    explicit Image(ImageType source, std::shared_ptr<platform::Rectangle> clipRect = nullptr);
    Image(ImageType source, const platform::Rectangle& clipRect);

    // A filled rectangle; a size of 0 throws "Illegal rect, sizes cannot be 0.", a negative one
    // throws too.
    static std::shared_ptr<Image> createRect(Int width, Int height, Int color = 0xFFFFFF, Float alpha = 1);
    // A filled disc of diameter 2 × radius; a radius of 0 throws "Illegal circle, radius cannot be
    // 0.", a negative one throws too.
    static std::shared_ptr<Image> createCircle(Int radius, Int color = 0xFFFFFF, Float alpha = 1);
    // The polygon mask drawn filled, or outlined with lines thick pixels wide, placed (position,
    // origin, angle) so that the picture covers the mask. The polygon is turned upright while it is
    // drawn and turned back after. A polygon whose points have been emptied throws.
    static std::shared_ptr<Image> createPolygon(masks::Polygon& polygon, Int color = 0xFFFFFF, Float alpha = 1,
                                                bool fill = true, Int thick = 1);

    Float angle = 0;  // degrees, counter-clockwise on screen
    Float scaleX = 1, scaleY = 1;
    Float originX = 0, originY = 0;
    // Software path only: when set the picture is drawn (not copied) with this blend mode.
    std::optional<platform::BlendMode> blend;
    // Tile path only: the tile is sampled with smoothing.
    bool smooth = true;

    void render(const std::shared_ptr<platform::BitmapData>& target, const platform::Point& point,
                const platform::Point& camera) override;
    void renderAtlas(Int layer, const platform::Point& point, const platform::Point& camera) override;

    virtual Float get_scale() const { return _scale; }
    // Acts at draw time; nothing is redrawn.
    virtual Float set_scale(Float value) { return _scale = value; }
    // Back to the default drawing state (no setter runs).
    virtual void init();
    // Makes the software buffer for the current source rectangle.
    virtual void createBuffer();
    // Copies the source rectangle into the buffer (replacing its pixels) and applies the tint.
    virtual void updateBuffer(bool clearBefore = false);
    // Recomputes the tint from alpha, colour, tinting and tint mode, then refreshes the buffer.
    virtual void updateColorTransform();
    // Fills the buffer with transparent black.
    virtual void clear();
    virtual Float get_alpha() const { return _alpha; }
    // Clamped to 0 … 1.
    virtual Float set_alpha(Float value);
    virtual Int get_color() const { return _color; }
    // The low 24 bits are kept.
    virtual Int set_color(Int value);
    virtual Float get_tinting() const { return _tintFactor; }
    // Software path only: on the tile path the value is answered and nothing is stored.
    virtual Float set_tinting(Float value);
    virtual Float get_tintMode() const { return _tintMode; }
    virtual Float set_tintMode(Float value);
    virtual bool get_flipped() const { return _flipped; }
    virtual bool set_flipped(bool value);
    // Origin at the middle of the picture (halves truncated toward zero).
    virtual void centerOrigin();
    // The same, keeping the picture where it is on screen.
    virtual void centerOO();
    // The visible picture's size: the buffer's on the software path, the region's (exchanged when
    // the region is stored turned) on the tile path.
    virtual Int get_width() const;
    virtual Int get_height() const;
    virtual Float get_scaledWidth() const { return get_width() * scaleX * _scale; }
    virtual Float set_scaledWidth(Float value) { return scaleX = value / _scale / get_width(); }
    virtual Float get_scaledHeight() const { return get_height() * scaleY * _scale; }
    virtual Float set_scaledHeight(Float value) { return scaleY = value / _scale / get_height(); }
    virtual const std::shared_ptr<platform::Rectangle>& get_clipRect() const { return _sourceRect; }

    const std::shared_ptr<platform::BitmapData>& buffer() const { return _buffer; }
    const std::shared_ptr<atlas::AtlasRegion>& region() const { return _region; }
    const platform::ColorTransform* tint() const { return _tint; }

    std::optional<Float> getField(std::string_view name, Access access) override;
    bool setField(std::string_view name, Float value, Access access) override;

    // Forgets the cached mirrored copies (the test harness calls it between tests).
    static void resetStatics() { _flips.clear(); }

protected:
    // What a subclass sets before the base is built when it has no source of its own to convert:
    // the render path and its source (Text draws its string into a bitmap of its own).
    struct Preset {
        bool blit = false;
        std::shared_ptr<platform::BitmapData> source;
        std::shared_ptr<platform::Rectangle> sourceRect;
        std::shared_ptr<atlas::AtlasRegion> region;
    };
    // The base is built with Image's own createBuffer and updateBuffer (C++ runs no override while
    // the base is being constructed); a subclass whose hooks draw differently calls them again at
    // the end of its own constructor.
    explicit Image(const Preset& preset, std::shared_ptr<platform::Rectangle> clipRect = nullptr);

    std::shared_ptr<platform::BitmapData> _source;
    std::shared_ptr<platform::Rectangle> _sourceRect;
    std::shared_ptr<platform::BitmapData> _buffer;
    platform::Rectangle _bufferRect;
    std::shared_ptr<platform::Bitmap> _bitmap;
    std::shared_ptr<atlas::AtlasRegion> _region;
    Float _alpha = 1;
    Int _color = 0xFFFFFF;
    Float _tintFactor = 1;
    Float _tintMode = 0;
    // Null for no tint, else _colorTransform itself.
    platform::ColorTransform* _tint = nullptr;
    std::optional<platform::ColorTransform> _colorTransform;
    // The engine's shared scratch matrix: every image overwrites it while drawing.
    platform::Matrix* _matrix = nullptr;
    Float _red = 1, _green = 1, _blue = 1;
    bool _flipped = false;
    std::shared_ptr<platform::BitmapData> _flip;
    Float _scale = 1;

    // The mirrored copy of a source bitmap, shared by every image of that source. The key is held,
    // so a freed bitmap's address can never be taken for another bitmap's mirror.
    static inline std::unordered_map<std::shared_ptr<platform::BitmapData>, std::shared_ptr<platform::BitmapData>>
        _flips;

private:
    void construct(const ImageType* source, std::shared_ptr<platform::Rectangle> clipRect);
    static std::shared_ptr<Image> wrap(const std::shared_ptr<platform::BitmapData>& bitmap, Int color, Float alpha);
    static const PropertyTable<Image>& properties();
};

}  // namespace com::quorvel::graphics
