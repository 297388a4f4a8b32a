/*
 * Draws a Stage by clearing to its background colour, then walking its display list depth-first,
 * composing each object's matrix and colour transform with its parent's. Bitmaps and the raster a
 * sprite's graphics yield both go through drawBitmap. drawBitmap keeps one SDL texture in each
 * BitmapData's texture cache, recreating it when the size differs or this renderer's token has
 * expired, and uploading pixels only when the data's version moves. Axis-aligned draws become a
 * flipped rectangle copy with colour and alpha modulation; any other draw becomes two textured
 * triangles with the tint in vertex colour.
 */
#include "platform/Renderer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/Bitmap.hpp"
#include "platform/BitmapData.hpp"
#include "platform/Sprite.hpp"
#include "platform/Stage.hpp"
#include "platform/TextureCache.hpp"

namespace platform {

namespace {

class SdlTexture final : public TextureCache {
public:
    SdlTexture(SDL_Texture* texture, std::weak_ptr<int> alive) : texture(texture), alive(std::move(alive)) {}
    // Frees the SDL texture only while the renderer's token lives; otherwise the texture went with
    // its renderer.
    ~SdlTexture() override {
        if (!alive.expired()) SDL_DestroyTexture(texture);
    }
    SDL_Texture* texture;
    std::weak_ptr<int> alive;
    // Compared with the bitmap's version to decide whether pixels must be uploaded again.
    std::uint64_t version = 0;
    int width = 0, height = 0;
};

// Maps a 0…1 multiplier to a byte, rounding and clamping: 0.5 gives lround(127.5) = 128, 1.2 gives
// 255, −0.3 gives 0.
Uint8 channel(Float v) { return static_cast<Uint8>(std::clamp(std::lround(v * 255), 0L, 255L)); }

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer) : _sdl(renderer) {}
Renderer::~Renderer() = default;

void Renderer::draw(Stage& stage) {
    // stage.color is 0xRRGGBB: for 0x336699, red is 0x33, green 0x66 and blue 0x99.
    SDL_SetRenderDrawColor(_sdl, (stage.color >> 16) & 0xFF, (stage.color >> 8) & 0xFF, stage.color & 0xFF, 255);
    SDL_RenderClear(_sdl);
    Matrix identity;
    ColorTransform none;
    for (const auto& child : std::vector(stage.children())) drawObject(*child, identity, none);
}

void Renderer::present() { SDL_RenderPresent(_sdl); }

void Renderer::drawObject(DisplayObject& object, const Matrix& parentMatrix, const ColorTransform& parentColor) {
    // Returning here also skips every child, so a hidden or fully transparent container hides its
    // whole subtree.
    if (!object.visible || object.alpha <= 0) return;
    Matrix m = object.get_matrix();
    m.concat(parentMatrix);
    ColorTransform color = object.get_colorTransform();
    // The object's own alpha is folded in before the parent's transform, so alphas multiply down
    // the tree.
    color.alphaMultiplier *= object.alpha;
    color.concat(parentColor);

    if (auto* bitmap = dynamic_cast<Bitmap*>(&object)) {
        if (bitmap->bitmapData) drawBitmap(*bitmap->bitmapData, m, color, bitmap->smoothing);
        return;
    }
    if (auto* sprite = dynamic_cast<Sprite*>(&object)) {
        Float ox = 0, oy = 0;
        if (const BitmapData* raster = sprite->graphics->raster(ox, oy)) {
            // The raster's offset is applied in the sprite's local space, before the sprite's
            // matrix.
            Matrix at(1, 0, 0, 1, ox, oy);
            at.concat(m);
            drawBitmap(*raster, at, color, true);
        }
    }
    // An object that is both sprite and container draws its raster first, so its children appear
    // over it.
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object)) {
        // A copy: drawing never changes the list, but a raster rebuild must not see a moved vector.
        auto children = container->children();
        for (const auto& child : children) drawObject(*child, m, color);
    }
}

void Renderer::drawBitmap(const BitmapData& data, const Matrix& m, const ColorTransform& color, bool smooth) {
    if (data.disposed() || data.get_width() == 0 || data.get_height() == 0) return;
    auto& cache = data.textureCache();
    auto* texture = dynamic_cast<SdlTexture*>(cache.get());
    // An expired token means the cached texture belongs to a destroyed renderer and must not be
    // reused.
    if (!texture || texture->width != data.get_width() || texture->height != data.get_height() || texture->alive.expired()) {
        SDL_Texture* created = SDL_CreateTexture(_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                 data.get_width(), data.get_height());
        if (!created) return;
        SDL_SetTextureBlendMode(created, SDL_BLENDMODE_BLEND);
        cache = std::make_unique<SdlTexture>(created, _alive);
        texture = static_cast<SdlTexture*>(cache.get());
        texture->width = data.get_width();
        texture->height = data.get_height();
    }
    if (texture->version != data.version()) {
        texture->version = data.version();
        // SDL blends straight alpha, our pixels are premultiplied: convert on upload only.
        std::vector<std::uint32_t> straight(data.pixels(), data.pixels() + static_cast<size_t>(data.get_width()) * data.get_height());
        // Opaque bitmaps are uploaded unchanged.
        if (data.get_transparent())
            for (auto& p : straight) p = unpremultiply(p);
        SDL_UpdateTexture(texture->texture, nullptr, straight.data(), data.get_width() * 4);
    }
    SDL_SetTextureScaleMode(texture->texture, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    Uint8 r = channel(color.redMultiplier), g = channel(color.greenMultiplier), b = channel(color.blueMultiplier);
    Uint8 a = channel(color.alphaMultiplier);
    Float w = data.get_width(), h = data.get_height();

    // Example: a = −2, tx = 100, w = 10 gives x0 = 100, x1 = 80; after the swap, dst starts at 80
    // with width 20 and flips horizontally.
    if (m.b == 0 && m.c == 0) {
        // Axis-aligned: an exact copy, flipped when a scale is negative.
        SDL_SetTextureColorMod(texture->texture, r, g, b);
        SDL_SetTextureAlphaMod(texture->texture, a);
        Float x0 = m.tx, x1 = m.tx + m.a * w, y0 = m.ty, y1 = m.ty + m.d * h;
        int flip = SDL_FLIP_NONE;
        if (x1 < x0) { std::swap(x0, x1); flip |= SDL_FLIP_HORIZONTAL; }
        if (y1 < y0) { std::swap(y0, y1); flip |= SDL_FLIP_VERTICAL; }
        SDL_FRect dst{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)};
        SDL_RenderCopyExF(_sdl, texture->texture, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // Clears modulation an earlier axis-aligned draw left on this texture; here the tint travels
    // in the vertex colour.
    SDL_SetTextureColorMod(texture->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture->texture, 255);
    SDL_Color tint{r, g, b, a};
    Point corners[4] = {m.transformPoint({0, 0}), m.transformPoint({w, 0}), m.transformPoint({w, h}), m.transformPoint({0, h})};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = SDL_Vertex{{static_cast<float>(corners[i].x), static_cast<float>(corners[i].y)}, tint, {uv[i][0], uv[i][1]}};
    // Corners run clockwise from the top-left, so triangles (0,1,2) and (0,2,3) cover the quad.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(_sdl, texture->texture, vertices, 4, indices, 6);
}

std::vector<std::uint32_t> Renderer::readPixels(int width, int height) const {
    // The buffer starts zeroed, and the pitch is width × 4 bytes; a failed read leaves zeros.
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    SDL_RenderReadPixels(_sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4);
    return pixels;
}

}  // namespace platform
