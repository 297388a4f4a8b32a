#include "platform/render/sdl/SdlBackend.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/BitmapData.hpp"
#include "platform/render/BlendModes.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/TextureCache.hpp"
#include "platform/render/cpu/PixelMath.hpp"

// Two roads to the same picture.
//
// Custom blend modes (GPU renderers): textures hold premultiplied colour, so linear sampling never
// pulls the colour of transparent texels into an edge, and each mode is blended with the factors
// of its row in BLEND_MODES. Colour multipliers in 0 … 1 ride in the vertex colour, premultiplied
// by the alpha multiplier, as the compositor's own modulation has them.
//
// Standard modes only (SDL's software renderer, which also samples triangles without filtering):
//   NORMAL, ADD  straight texture with BLEND / ADD, which SDL computes as s·sa + …, the same sums;
//   MULTIPLY     premultiplied texture with MUL: (s·sa)·d + d·(1 − sa);
//   SCREEN       two passes over opaque textures prepared from the picture S = s·sa:
//                MOD with 1 − S gives d·(1 − S), then ADD with S gives S + d·(1 − S).
//
// On either road a colour transform that vertex colour cannot carry (a multiplier above 1 or below
// 0, any offset) is baked into a texture of its own, kept with the bitmap and keyed by the
// transform, and refreshed with the bitmap like any other texture. Baking runs the compositor's
// own colour arithmetic (pixel::applyColor), so both back ends round alike; a transform the
// compositor refuses (NaN or infinite values) draws nothing here either.

namespace platform {

namespace {

// A bitmap keeps only a few baked transforms per back end; a transform that changes every frame
// then reuses one texture instead of growing the set.
constexpr std::size_t MAX_BAKED = 4;

Uint8 unit(float v) { return static_cast<Uint8>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

std::uint32_t channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

SDL_BlendFactor sdlFactor(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::ZERO:
            return SDL_BLENDFACTOR_ZERO;
        case BlendFactor::ONE:
            return SDL_BLENDFACTOR_ONE;
        case BlendFactor::SRC_COLOR:
            return SDL_BLENDFACTOR_SRC_COLOR;
        case BlendFactor::ONE_MINUS_SRC_COLOR:
            return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SRC_ALPHA:
            return SDL_BLENDFACTOR_SRC_ALPHA;
        case BlendFactor::ONE_MINUS_SRC_ALPHA:
            return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DST_COLOR:
            return SDL_BLENDFACTOR_DST_COLOR;
        case BlendFactor::ONE_MINUS_DST_COLOR:
            return SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
        case BlendFactor::DST_ALPHA:
            return SDL_BLENDFACTOR_DST_ALPHA;
        case BlendFactor::ONE_MINUS_DST_ALPHA:
            return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
    }
    return SDL_BLENDFACTOR_ZERO;
}

// The vertex colour that modulates a pass: the compositor's own factors for a premultiplied
// texture, the plain multipliers for a straight one; white where the transform is baked.
SDL_Color vertexColor(const DrawQuad& q, const pixel::ColorOp& op, bool premultiplied, bool modulated) {
    if (!modulated || op.kind == pixel::ColorOp::Kind::GENERAL) return {255, 255, 255, 255};
    const auto a = static_cast<Uint8>(op.factor[3]);
    if (premultiplied)
        return {static_cast<Uint8>(op.factor[0]), static_cast<Uint8>(op.factor[1]), static_cast<Uint8>(op.factor[2]),
                a};
    return {unit(q.mul[0]), unit(q.mul[1]), unit(q.mul[2]), a};
}

}  // namespace

// What a texture of a bitmap holds: the bitmap's premultiplied colour; its straight colour (SDL's
// standard BLEND and ADD); or, for SCREEN's two standard passes, the opaque picture S = s·sa and its
// complement 1 − S.
enum class SdlBackend::Content : std::uint8_t { PREMULTIPLIED, STRAIGHT, SCREEN_DARKEN, SCREEN_LIGHTEN };

// One premultiplied pixel, through the quad's colour transform when baked, into the form a texture
// holds.
std::uint32_t SdlBackend::convert(std::uint32_t premultiplied, Content content, const pixel::ColorOp& op, bool baked) {
    const std::uint32_t p = baked ? pixel::applyColor(premultiplied, op) : premultiplied;
    switch (content) {
        case Content::PREMULTIPLIED:
            return p;
        case Content::STRAIGHT: {
            const std::uint32_t straight = unpremultiply(p);
            return (straight >> 24) == 0 ? 0 : straight;
        }
        case Content::SCREEN_LIGHTEN:
            return 0xFF000000u | (p & 0xFFFFFF);
        case Content::SCREEN_DARKEN:
            return 0xFF000000u | (~p & 0xFFFFFF);  // 1 − S
    }
    return p;
}

bool SdlBackend::BatchState::operator==(const BatchState& o) const {
    return texture == o.texture && mode == o.mode && smooth == o.smooth && clipped == o.clipped &&
           (!clipped || std::equal(clip, clip + 4, o.clip));
}

// Straight colour is filtered before it is blended, so a transparent texel's colour would leak into
// a smoothed edge. Each transparent texel takes the mean colour of its visible neighbours (the
// eight around it, as a 2 × 2 filter reaches diagonally) instead
// (still with alpha 0): the edge then fades in its own colour.
void SdlBackend::bleed(const BitmapData& bitmap, const SDL_Rect& area, Content content, const pixel::ColorOp& op,
                       bool baked) {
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
                std::uint32_t p = convert(bitmap.pixels()[static_cast<std::size_t>(ny) * bw + nx], content, op, baked);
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
        SdlOwner<SDL_Texture> texture;
        Content content = Content::PREMULTIPLIED;
        bool baked = false;
        float mul[4] = {1, 1, 1, 1};
        float off[4] = {0, 0, 0, 0};
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
        bool fresh = true;
    };
    using TextureCache::TextureCache;
    ~Textures() override {
        // The renderer destroyed its textures when it went.
        if (!alive())
            for (auto& v : variants) static_cast<void>(v.texture.release());
    }
    std::vector<Variant> variants;
};

SdlBackend::SdlBackend(SDL_Renderer* renderer, bool customBlending) : _sdl(renderer), _wantCustom(customBlending) {
    probeBlending();
}

SdlBackend::SdlBackend(SDL_Renderer* renderer, bool customBlending, Offscreen kind)
    : _sdl(renderer), _offscreen(true), _kind(kind), _wantCustom(customBlending) {}

std::unique_ptr<SdlBackend> SdlBackend::offscreen(Offscreen kind, std::string* why) {
    auto fail = [why] {
        if (why) *why = SDL_GetError();
        return nullptr;
    };
    auto backend = std::unique_ptr<SdlBackend>(new SdlBackend(nullptr, true, kind));
    if (kind == Offscreen::OPENGL) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail();
        backend->_videoStarted = true;
        int driver = -1;
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, "opengl") == 0) driver = i;
        }
        if (driver < 0) {
            SDL_SetError("SDL has no OpenGL renderer");
            return fail();
        }
        backend->_window.reset(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN));
        if (!backend->_window) return fail();
        backend->_ownRenderer.reset(
            SDL_CreateRenderer(backend->_window.get(), driver, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
        if (!backend->_ownRenderer) return fail();
        backend->_sdl = backend->_ownRenderer.get();
        backend->probeBlending();
    }
    if (!backend->ensureOffscreen(1, 1)) return fail();
    return backend;
}

bool SdlBackend::ensureOffscreen(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (_kind == Offscreen::OPENGL) {
        int w = 0, h = 0;
        if (_target && SDL_QueryTexture(_target.get(), nullptr, nullptr, &w, &h) == 0 && w == width && h == height)
            return true;
        SDL_SetRenderTarget(_sdl, nullptr);
        _target.reset(SDL_CreateTexture(_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
        return _target && SDL_SetRenderTarget(_sdl, _target.get()) == 0;
    }
    if (_surface && _surface->w == width && _surface->h == height) return true;
    SdlOwner<SDL_Surface> surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    SdlOwner<SDL_Renderer> renderer(surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr);
    if (!renderer) return false;
    // The old renderer takes its textures with it: bitmaps must not free them again, and the
    // entries they keep for it are dead from now on.
    _alive = std::make_shared<int>(0);
    renewTextureKey();
    _ownRenderer = std::move(renderer);
    _surface = std::move(surface);
    _sdl = _ownRenderer.get();
    probeBlending();
    return true;
}

void SdlBackend::probeBlending() {
    if (!_sdl) return;
    for (const BlendModeInfo& row : BLEND_MODES)
        _modes[static_cast<std::size_t>(row.mode)] = static_cast<int>(
            SDL_ComposeCustomBlendMode(sdlFactor(row.srcColor), sdlFactor(row.dstColor), SDL_BLENDOPERATION_ADD,
                                       sdlFactor(row.srcAlpha), sdlFactor(row.dstAlpha), SDL_BLENDOPERATION_ADD));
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
    // Bitmaps' textures see the token gone before the renderer goes, and never free them again.
    _alive.reset();
    _target.reset();
    _ownRenderer.reset();
    _surface.reset();
    _window.reset();
    if (_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* SdlBackend::rendererName() const {
    SDL_RendererInfo info;
    return _sdl && SDL_GetRendererInfo(_sdl, &info) == 0 ? info.name : "";
}

SDL_Texture* SdlBackend::textureFor(const DrawQuad& quad, const pixel::ColorOp& op, Content content, bool baked) {
    const BitmapData& bitmap = *quad.texture;
    auto* textures = static_cast<Textures*>(bitmap.texture(textureKey()));
    if (!textures) {
        auto created = std::make_unique<Textures>(_alive);
        textures = created.get();
        bitmap.setTexture(textureKey(), std::move(created));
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
            if (it->texture.get() == _batch.texture) flush();
        } else {
            SdlOwner<SDL_Texture> texture(SDL_CreateTexture(_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                            bitmap.get_width(), bitmap.get_height()));
            if (!texture) return nullptr;  // larger than the renderer's limit: not drawn
            textures->variants.emplace_back();
            it = textures->variants.end() - 1;
            it->texture = std::move(texture);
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
        if (content == Content::PREMULTIPLIED && !baked) {
            SDL_UpdateTexture(it->texture.get(), &area, pixels, bitmap.get_width() * 4);
        } else {
            _scratch.resize(static_cast<std::size_t>(area.w) * area.h);
            for (int y = 0; y < area.h; ++y) {
                const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * bitmap.get_width();
                std::uint32_t* out = _scratch.data() + static_cast<std::size_t>(y) * area.w;
                for (int x = 0; x < area.w; ++x) out[x] = convert(row[x], content, op, baked);
            }
            if (content == Content::STRAIGHT) bleed(bitmap, area, content, op, baked);
            SDL_UpdateTexture(it->texture.get(), &area, _scratch.data(), area.w * 4);
        }
    }
    return it->texture.get();
}

void SdlBackend::render(const DrawList& list, int width, int height, std::uint32_t clearColor) {
    if (_offscreen && !ensureOffscreen(width, height)) return;
    ++_frame;
    _drawCalls = 0;
    _runs = 0;
    _run = {};
    _width = width;
    _height = height;
    SDL_RenderSetClipRect(_sdl, nullptr);
    SDL_SetRenderDrawBlendMode(_sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_sdl, (clearColor >> 16) & 0xFF, (clearColor >> 8) & 0xFF, clearColor & 0xFF, 255);
    SDL_RenderClear(_sdl);
    for (const DrawQuad& quad : list.quads()) drawQuad(quad);
    flush();
    SDL_RenderSetClipRect(_sdl, nullptr);
}

void SdlBackend::drawQuad(const DrawQuad& quad) {
    const BitmapData* bitmap = quad.texture;
    if (!bitmap || bitmap->disposed() || bitmap->get_width() == 0 || bitmap->get_height() == 0) return;
    if (!(quad.sw > 0 && quad.sh > 0)) return;
    float det = quad.a * quad.d - quad.b * quad.c;
    if (det == 0 || !std::isfinite(det)) return;  // scale 0 draws nothing
    if (quad.clipped() && (std::min(quad.clipRight, _width) <= std::max(quad.clipLeft, 0) ||
                           std::min(quad.clipBottom, _height) <= std::max(quad.clipTop, 0)))
        return;
    const pixel::ColorOp op = pixel::ColorOp::make(quad.mul, quad.off);
    if (!op.valid()) return;
    const bool baked = op.kind == pixel::ColorOp::Kind::GENERAL;
    if (_custom) {
        if (SDL_Texture* t = textureFor(quad, op, Content::PREMULTIPLIED, baked))
            addPass(quad, op, t, _modes[static_cast<std::size_t>(blendModeInfo(quad.blend).mode)], true, true);
        return;
    }
    switch (quad.blend) {
        case BlendMode::NORMAL:
        case BlendMode::ADD:
            if (SDL_Texture* t = textureFor(quad, op, Content::STRAIGHT, baked))
                addPass(quad, op, t, quad.blend == BlendMode::ADD ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND, false,
                        true);
            break;
        case BlendMode::MULTIPLY:
            if (SDL_Texture* t = textureFor(quad, op, Content::PREMULTIPLIED, baked))
                addPass(quad, op, t, SDL_BLENDMODE_MUL, true, true);
            break;
        case BlendMode::SCREEN:
            // Each quad's two passes go out before the next quad's, so overlapping quads compose.
            if (SDL_Texture* t = textureFor(quad, op, Content::SCREEN_DARKEN, true))
                addPass(quad, op, t, SDL_BLENDMODE_MOD, false, false);
            if (SDL_Texture* t = textureFor(quad, op, Content::SCREEN_LIGHTEN, true))
                addPass(quad, op, t, SDL_BLENDMODE_ADD, false, false);
            break;
        case BlendMode::COUNT:  // not a mode
            break;
    }
}

void SdlBackend::addPass(const DrawQuad& q, const pixel::ColorOp& op, SDL_Texture* texture, int blendMode,
                         bool premultiplied, bool modulated) {
    BatchState state;
    state.texture = texture;
    state.mode = blendMode;
    state.smooth = q.smooth;
    state.clipped = q.clipped();
    if (state.clipped) {
        const int left = std::max(q.clipLeft, 0), top = std::max(q.clipTop, 0);
        state.clip[0] = left;
        state.clip[1] = top;
        state.clip[2] = std::min(q.clipRight, _width) - left;
        state.clip[3] = std::min(q.clipBottom, _height) - top;
    }
    if (!(state == _run)) {
        ++_runs;
        _run = state;
    }
    if (!_custom && copyPass(q, state, premultiplied, modulated, op)) return;
    if (!(state == _batch)) {
        flush();
        _batch = state;
    }
    const SDL_Color color = vertexColor(q, op, premultiplied, modulated);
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

void SdlBackend::applyClip(const BatchState& state) {
    if (!state.clipped) {
        SDL_RenderSetClipRect(_sdl, nullptr);
        return;
    }
    const SDL_Rect rect{state.clip[0], state.clip[1], state.clip[2], state.clip[3]};
    SDL_RenderSetClipRect(_sdl, &rect);
}

// SDL's software renderer samples triangles loosely (texels slip by one at edges) but copies
// upright rectangles exactly, mirrored or not: those go that way there.
bool SdlBackend::copyPass(const DrawQuad& q, const BatchState& state, bool premultiplied, bool modulated,
                          const pixel::ColorOp& op) {
    if (q.b != 0 || q.c != 0) return false;
    flush();
    SDL_Texture* texture = state.texture;
    const float w = q.sw * q.a, h = q.sh * q.d;
    int flip = SDL_FLIP_NONE;
    if (w < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (h < 0) flip |= SDL_FLIP_VERTICAL;
    SDL_Rect src{static_cast<int>(std::lround(q.sx)), static_cast<int>(std::lround(q.sy)),
                 static_cast<int>(std::lround(q.sw)), static_cast<int>(std::lround(q.sh))};
    SDL_FRect dst{w < 0 ? q.tx + w : q.tx, h < 0 ? q.ty + h : q.ty, std::abs(w), std::abs(h)};
    const SDL_Color c = vertexColor(q, op, premultiplied, modulated);
    applyClip(state);
    SDL_SetTextureBlendMode(texture, static_cast<SDL_BlendMode>(state.mode));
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
    if (_batch.texture && !_indices.empty()) {
        SDL_SetTextureBlendMode(_batch.texture, static_cast<SDL_BlendMode>(_batch.mode));
        SDL_ScaleMode scale = _batch.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest, current;
        if (SDL_GetTextureScaleMode(_batch.texture, &current) != 0 || current != scale) {
            // Some renderers apply a scale mode at once rather than in order with the queued
            // draws: earlier draws of this texture must go out first.
            SDL_RenderFlush(_sdl);
            SDL_SetTextureScaleMode(_batch.texture, scale);
        }
        applyClip(_batch);
        SDL_RenderGeometry(_sdl, _batch.texture, _vertices.data(), static_cast<int>(_vertices.size()), _indices.data(),
                           static_cast<int>(_indices.size()));
        ++_drawCalls;
    }
    _vertices.clear();
    _indices.clear();
    _batch = {};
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
