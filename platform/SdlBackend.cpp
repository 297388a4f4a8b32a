#include "platform/SdlBackend.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/BitmapData.hpp"
#include "platform/DrawList.hpp"
#include "platform/TextureCache.hpp"

// Two roads to the same picture.
//
// Custom blend modes (GPU renderers): textures hold premultiplied colour, so linear sampling never
// pulls the colour of transparent texels into an edge, and the four modes are
//   NORMAL   c = s + d·(1 − sa)      ADD     c = s + d
//   MULTIPLY c = s·d + d·(1 − sa)    SCREEN  c = s + d·(1 − s)
// (the frame is opaque, so MULTIPLY's s·(1 − da) term is 0). Colour multipliers in 0 … 1 ride in
// the vertex colour, premultiplied by the alpha multiplier.
//
// Standard modes only (SDL's software renderer, which also samples triangles without filtering):
//   NORMAL, ADD  straight texture with BLEND / ADD, which SDL computes as s·sa + …, the same sums;
//   MULTIPLY     premultiplied texture with MUL: (s·sa)·d + d·(1 − sa);
//   SCREEN       two passes over opaque textures prepared from the picture S = s·sa:
//                MOD with 1 − S gives d·(1 − S), then ADD with S gives S + d·(1 − S).
//
// On either road a colour transform that vertex colour cannot carry (a multiplier above 1 or below
// 0, any offset) is baked into a texture of its own, kept with the bitmap and keyed by the
// transform, and refreshed with the bitmap like any other texture.

namespace platform {

namespace {

enum Content : int { PREMULTIPLIED, STRAIGHT, SCREEN_DARKEN, SCREEN_LIGHTEN };

std::atomic<std::uint64_t> g_nextBackendId{1};

// A bitmap keeps only a few baked transforms per back end; a transform that changes every frame
// then reuses one texture instead of growing the set.
constexpr std::size_t MAX_BAKED = 4;

Uint8 unit(float v) { return static_cast<Uint8>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

bool fitsVertexColor(const DrawQuad& q) {
    for (int k = 0; k < 4; ++k)
        if (!(q.mul[k] >= 0 && q.mul[k] <= 1) || q.off[k] != 0) return false;
    return true;
}

std::uint32_t channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// One premultiplied pixel through a colour transform and into the form a texture holds.
std::uint32_t convert(std::uint32_t premultiplied, int content, const float* mul, const float* off, bool baked) {
    if (!baked && content == PREMULTIPLIED) return premultiplied;
    std::uint32_t straight = unpremultiply(premultiplied);
    if (baked) {
        std::uint32_t out = 0;
        const int shifts[4] = {16, 8, 0, 24};
        for (int k = 0; k < 4; ++k) {
            float v = static_cast<float>(channel(straight, shifts[k])) * mul[k] + off[k];
            out |= static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << shifts[k];
        }
        straight = out;
    }
    if (content == STRAIGHT) return (straight >> 24) == 0 ? 0 : straight;
    std::uint32_t p = premultiply(straight);
    if (content == PREMULTIPLIED) return p;
    if (content == SCREEN_LIGHTEN) return 0xFF000000u | (p & 0xFFFFFF);
    return 0xFF000000u | (~p & 0xFFFFFF);  // SCREEN_DARKEN: 1 − S
}

}  // namespace

// Straight colour is filtered before it is blended, so a transparent texel's colour would leak into
// a smoothed edge. Each transparent texel takes the mean colour of its visible neighbours (the
// eight around it, as a 2 × 2 filter reaches diagonally) instead
// (still with alpha 0): the edge then fades in its own colour.
void SdlBackend::bleed(const BitmapData& bitmap, const SDL_Rect& area, int content, const DrawQuad& quad, bool baked) {
    const int bw = bitmap.get_width(), bh = bitmap.get_height();
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            std::uint32_t& out = _scratch[static_cast<std::size_t>(y) * area.w + x];
            if (out >> 24) continue;
            unsigned r = 0, g = 0, b = 0, n = 0;
            const int bx = area.x + x, by = area.y + y;
            for (int k = 0; k < 9; ++k) {
                int nx = bx + k % 3 - 1, ny = by + k / 3 - 1;
                if (nx < 0 || ny < 0 || nx >= bw || ny >= bh) continue;
                std::uint32_t p = convert(bitmap.pixels()[static_cast<std::size_t>(ny) * bw + nx], content, quad.mul,
                                          quad.off, baked);
                if (!(p >> 24)) continue;
                r += channel(p, 16);
                g += channel(p, 8);
                b += channel(p, 0);
                ++n;
            }
            if (n) out = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
}

struct SdlBackend::Textures final : public TextureCache {
    struct Variant {
        SDL_Texture* texture = nullptr;
        int content = PREMULTIPLIED;
        bool baked = false;
        float mul[4] = {1, 1, 1, 1};
        float off[4] = {0, 0, 0, 0};
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
        bool fresh = true;
    };
    explicit Textures(std::weak_ptr<int> alive) : alive(std::move(alive)) {}
    ~Textures() override {
        if (alive.expired()) return;
        for (auto& v : variants) SDL_DestroyTexture(v.texture);
    }
    std::weak_ptr<int> alive;
    std::vector<Variant> variants;
};

SdlBackend::SdlBackend(SDL_Renderer* renderer, bool customBlending)
    : _sdl(renderer), _wantCustom(customBlending), _id(g_nextBackendId.fetch_add(1)) {
    probeBlending();
}

std::unique_ptr<SdlBackend> SdlBackend::offscreen() {
    auto backend = std::unique_ptr<SdlBackend>(new SdlBackend(nullptr, true));
    backend->_owned = true;
    if (!backend->ensureOffscreen(1, 1)) return nullptr;
    return backend;
}

bool SdlBackend::ensureOffscreen(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (_surface && _surface->w == width && _surface->h == height) return true;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        if (surface) SDL_FreeSurface(surface);
        return false;
    }
    // The old renderer takes its textures with it: bitmaps must not free them again.
    _alive = std::make_shared<int>(0);
    _id = g_nextBackendId.fetch_add(1);
    if (_sdl) SDL_DestroyRenderer(_sdl);
    if (_surface) SDL_FreeSurface(_surface);
    _sdl = renderer;
    _surface = surface;
    probeBlending();
    return true;
}

void SdlBackend::probeBlending() {
    if (!_sdl) return;
    auto compose = [](SDL_BlendFactor src, SDL_BlendFactor dst, SDL_BlendFactor srcA, SDL_BlendFactor dstA) {
        return static_cast<int>(
            SDL_ComposeCustomBlendMode(src, dst, SDL_BLENDOPERATION_ADD, srcA, dstA, SDL_BLENDOPERATION_ADD));
    };
    _modes[static_cast<int>(BlendMode::NORMAL)] = compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                                          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
    _modes[static_cast<int>(BlendMode::ADD)] =
        compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE);
    _modes[static_cast<int>(BlendMode::MULTIPLY)] =
        compose(SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
    _modes[static_cast<int>(BlendMode::SCREEN)] = compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                                          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
    _custom = false;
    if (_wantCustom) {
        // The renderer says whether it can compose these by accepting them on a texture.
        _custom = true;
        if (SDL_Texture* probe = SDL_CreateTexture(_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
            for (int mode : _modes)
                if (SDL_SetTextureBlendMode(probe, static_cast<SDL_BlendMode>(mode)) != 0) _custom = false;
            SDL_DestroyTexture(probe);
        } else {
            _custom = false;
        }
    }
}

SdlBackend::~SdlBackend() {
    if (!_owned) return;
    _alive.reset();
    if (_sdl) SDL_DestroyRenderer(_sdl);
    if (_surface) SDL_FreeSurface(_surface);
}

SDL_Texture* SdlBackend::textureFor(const DrawQuad& quad, int content, bool baked) {
    const BitmapData& bitmap = *quad.texture;
    auto* textures = static_cast<Textures*>(bitmap.texture(_id));
    if (!textures) {
        auto created = std::make_unique<Textures>(_alive);
        textures = created.get();
        bitmap.setTexture(_id, std::move(created));
    }
    auto matches = [&](const Textures::Variant& v) {
        if (v.content != content || v.baked != baked) return false;
        return !baked || (std::equal(v.mul, v.mul + 4, quad.mul) && std::equal(v.off, v.off + 4, quad.off));
    };
    auto it = std::find_if(textures->variants.begin(), textures->variants.end(), matches);
    if (it == textures->variants.end()) {
        std::size_t bakedCount =
            std::count_if(textures->variants.begin(), textures->variants.end(), [](const auto& v) { return v.baked; });
        if (baked && bakedCount >= MAX_BAKED) {
            // Reuse the least recently used baked texture: same bitmap, same size.
            it = textures->variants.end();
            for (auto v = textures->variants.begin(); v != textures->variants.end(); ++v)
                if (v->baked && (it == textures->variants.end() || v->lastUsed < it->lastUsed)) it = v;
            // Quads of the pending batch still sample this texture: they go out before it changes
            // (SDL sends its own queued draws before an update of a texture they use).
            if (it->texture == _batchTexture) flush();
        } else {
            SDL_Texture* texture = SDL_CreateTexture(_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                     bitmap.get_width(), bitmap.get_height());
            if (!texture) return nullptr;  // larger than the renderer's limit: not drawn
            textures->variants.emplace_back();
            it = textures->variants.end() - 1;
            it->texture = texture;
        }
        it->content = content;
        it->baked = baked;
        std::copy(quad.mul, quad.mul + 4, it->mul);
        std::copy(quad.off, quad.off + 4, it->off);
        it->fresh = true;
    }
    it->lastUsed = _frame;

    PixelRect dirty;
    if (it->fresh || !bitmap.changesSince(it->version, dirty)) dirty = {0, 0, bitmap.get_width(), bitmap.get_height()};
    it->fresh = false;
    it->version = bitmap.version();
    if (!dirty.empty()) {
        const std::uint32_t* pixels =
            bitmap.pixels() + static_cast<std::size_t>(dirty.y0) * bitmap.get_width() + dirty.x0;
        SDL_Rect area{dirty.x0, dirty.y0, dirty.width(), dirty.height()};
        if (content == PREMULTIPLIED && !baked) {
            SDL_UpdateTexture(it->texture, &area, pixels, bitmap.get_width() * 4);
        } else {
            _scratch.resize(static_cast<std::size_t>(area.w) * area.h);
            for (int y = 0; y < area.h; ++y) {
                const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * bitmap.get_width();
                std::uint32_t* out = _scratch.data() + static_cast<std::size_t>(y) * area.w;
                for (int x = 0; x < area.w; ++x) out[x] = convert(row[x], content, quad.mul, quad.off, baked);
            }
            if (content == STRAIGHT) bleed(bitmap, area, content, quad, baked);
            SDL_UpdateTexture(it->texture, &area, _scratch.data(), area.w * 4);
        }
    }
    return it->texture;
}

void SdlBackend::render(const DrawList& list, int width, int height, std::uint32_t clearColor) {
    if (_owned && !ensureOffscreen(width, height)) return;
    ++_frame;
    _drawCalls = 0;
    _runs = 0;
    _runTexture = nullptr;
    _width = width;
    _height = height;
    SDL_SetRenderDrawBlendMode(_sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_sdl, (clearColor >> 16) & 0xFF, (clearColor >> 8) & 0xFF, clearColor & 0xFF, 255);
    SDL_RenderClear(_sdl);
    for (const DrawQuad& quad : list.quads()) drawQuad(quad);
    flush();
}

void SdlBackend::drawQuad(const DrawQuad& quad) {
    const BitmapData* bitmap = quad.texture;
    if (!bitmap || bitmap->disposed() || bitmap->get_width() == 0 || bitmap->get_height() == 0) return;
    if (!(quad.sw > 0 && quad.sh > 0)) return;
    float det = quad.a * quad.d - quad.b * quad.c;
    if (det == 0 || !std::isfinite(det)) return;  // scale 0 draws nothing
    bool tinted = fitsVertexColor(quad);
    int blend = static_cast<int>(quad.blend);
    if (_custom) {
        if (SDL_Texture* t = textureFor(quad, PREMULTIPLIED, !tinted)) addPass(quad, t, _modes[blend], true, tinted);
        return;
    }
    switch (quad.blend) {
        case BlendMode::NORMAL:
        case BlendMode::ADD:
            if (SDL_Texture* t = textureFor(quad, STRAIGHT, !tinted))
                addPass(quad, t, quad.blend == BlendMode::ADD ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND, false, tinted);
            break;
        case BlendMode::MULTIPLY:
            if (SDL_Texture* t = textureFor(quad, PREMULTIPLIED, !tinted))
                addPass(quad, t, SDL_BLENDMODE_MUL, true, tinted);
            break;
        case BlendMode::SCREEN:
            // Each quad's two passes go out before the next quad's, so overlapping quads compose.
            if (SDL_Texture* t = textureFor(quad, SCREEN_DARKEN, true))
                addPass(quad, t, SDL_BLENDMODE_MOD, false, false);
            if (SDL_Texture* t = textureFor(quad, SCREEN_LIGHTEN, true))
                addPass(quad, t, SDL_BLENDMODE_ADD, false, false);
            break;
    }
}

void SdlBackend::addPass(const DrawQuad& q, SDL_Texture* texture, int blendMode, bool premultiplied, bool tinted) {
    if (texture != _runTexture || blendMode != _runMode || q.smooth != _runSmooth) {
        ++_runs;
        _runTexture = texture;
        _runMode = blendMode;
        _runSmooth = q.smooth;
    }
    if (!_custom && copyPass(q, texture, blendMode, premultiplied, tinted)) return;
    if (texture != _batchTexture || blendMode != _batchMode || q.smooth != _batchSmooth) {
        flush();
        _batchTexture = texture;
        _batchMode = blendMode;
        _batchSmooth = q.smooth;
    }
    SDL_Color color{255, 255, 255, 255};
    if (tinted) {
        float a = q.mul[3], scale = premultiplied ? a : 1.0f;
        color = {unit(q.mul[0] * scale), unit(q.mul[1] * scale), unit(q.mul[2] * scale), unit(a)};
    }
    const float w = static_cast<float>(q.texture->get_width()), h = static_cast<float>(q.texture->get_height());
    const float u[4] = {0, q.sw, q.sw, 0}, v[4] = {0, 0, q.sh, q.sh};
    int base = static_cast<int>(_vertices.size());
    for (int k = 0; k < 4; ++k) {
        SDL_Vertex& vertex = _vertices.emplace_back();
        vertex.position = {q.a * u[k] + q.c * v[k] + q.tx, q.b * u[k] + q.d * v[k] + q.ty};
        vertex.color = color;
        vertex.tex_coord = {(q.sx + u[k]) / w, (q.sy + v[k]) / h};
    }
    for (int i : {0, 1, 2, 0, 2, 3}) _indices.push_back(base + i);
}

// SDL's software renderer samples triangles loosely (texels slip by one at edges) but copies
// upright rectangles exactly, mirrored or not: those go that way there.
bool SdlBackend::copyPass(const DrawQuad& q, SDL_Texture* texture, int blendMode, bool premultiplied, bool tinted) {
    if (q.b != 0 || q.c != 0) return false;
    flush();
    const float w = q.sw * q.a, h = q.sh * q.d;
    int flip = SDL_FLIP_NONE;
    if (w < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (h < 0) flip |= SDL_FLIP_VERTICAL;
    SDL_Rect src{static_cast<int>(std::lround(q.sx)), static_cast<int>(std::lround(q.sy)),
                 static_cast<int>(std::lround(q.sw)), static_cast<int>(std::lround(q.sh))};
    SDL_FRect dst{w < 0 ? q.tx + w : q.tx, h < 0 ? q.ty + h : q.ty, std::abs(w), std::abs(h)};
    SDL_Color c{255, 255, 255, 255};
    if (tinted) {
        // A premultiplied texture's colour carries its opacity: the alpha multiplier scales it too.
        const float scale = premultiplied ? q.mul[3] : 1.0f;
        c = {unit(q.mul[0] * scale), unit(q.mul[1] * scale), unit(q.mul[2] * scale), unit(q.mul[3])};
    }
    SDL_SetTextureBlendMode(texture, static_cast<SDL_BlendMode>(blendMode));
    SDL_SetTextureScaleMode(texture, q.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_RenderCopyExF(_sdl, texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    // The modulation is read when the copy runs: run it before the texture is shared again.
    SDL_RenderFlush(_sdl);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    ++_drawCalls;
    return true;
}

void SdlBackend::flush() {
    if (_batchTexture && !_indices.empty()) {
        SDL_SetTextureBlendMode(_batchTexture, static_cast<SDL_BlendMode>(_batchMode));
        SDL_ScaleMode scale = _batchSmooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest, current;
        if (SDL_GetTextureScaleMode(_batchTexture, &current) != 0 || current != scale) {
            // Some renderers apply a scale mode at once rather than in order with the queued
            // draws: earlier draws of this texture must go out first.
            SDL_RenderFlush(_sdl);
            SDL_SetTextureScaleMode(_batchTexture, scale);
        }
        SDL_RenderGeometry(_sdl, _batchTexture, _vertices.data(), static_cast<int>(_vertices.size()), _indices.data(),
                           static_cast<int>(_indices.size()));
        ++_drawCalls;
    }
    _vertices.clear();
    _indices.clear();
    _batchTexture = nullptr;
}

void SdlBackend::present() { SDL_RenderPresent(_sdl); }

std::vector<std::uint32_t> SdlBackend::readPixels() const {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(_width) * _height);
    if (pixels.empty()) return pixels;
    SDL_RenderReadPixels(_sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), _width * 4);
    // The frame is opaque; some targets leave their alpha channel undefined.
    for (auto& p : pixels) p |= 0xFF000000u;
    return pixels;
}

std::uint32_t SdlBackend::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    SDL_Rect one{x, y, 1, 1};
    std::uint32_t pixel = 0;
    SDL_RenderReadPixels(_sdl, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    return pixel | 0xFF000000u;
}

}  // namespace platform
