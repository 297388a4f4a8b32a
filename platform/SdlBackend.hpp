#pragma once
// The back end over SDL's renderer: a frame's DrawList becomes SDL_RenderGeometry calls, one per
// run of neighbouring quads that share a texture, a blend mode and a sampling mode. Textures are
// kept per bitmap (in the bitmap, keyed by this back end) and refreshed from the bitmap's dirty
// rectangle. Where the renderer can compose custom blend modes (the GPU renderers), textures hold
// premultiplied colour and are blended as such; SDL's software renderer cannot, so there each blend
// mode is drawn with the standard modes from a texture prepared for it (see SdlBackend.cpp).
// Platform-internal: only Application and the tests create one.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/RenderBackend.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Surface;
struct SDL_Rect;

namespace platform {

struct DrawQuad;

class SdlBackend final : public RenderBackend {
public:
    // renderer is borrowed and must outlive this back end. With customBlending false the back end
    // takes the standard-mode road even where custom modes exist (tests compare the two).
    explicit SdlBackend(SDL_Renderer* renderer, bool customBlending = true);
    // A back end that owns an off-screen surface and SDL's software renderer over it, sized by
    // each render call (tests, benchmarks, headless runs). Null when SDL cannot make one.
    static std::unique_ptr<SdlBackend> offscreen();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    void render(const DrawList& list, int width, int height, std::uint32_t clearColor) override;
    void present() override;
    std::vector<std::uint32_t> readPixels() const override;
    std::uint32_t pixelAt(int x, int y) const override;
    const char* name() const override { return "sdl"; }

    // True when textures are premultiplied and blended through custom blend modes.
    bool customBlending() const { return _custom; }
    // Draw calls made by the last render, and the runs of quads sharing a texture, blend and
    // sampling that it found: on the custom-blend road each run is one SDL_RenderGeometry call;
    // SDL's software renderer copies upright quads one by one.
    int lastDrawCalls() const { return _drawCalls; }
    int lastRuns() const { return _runs; }

    struct Textures;

private:
    void probeBlending();
    void drawQuad(const DrawQuad& quad);
    void addPass(const DrawQuad& quad, SDL_Texture* texture, int blendMode, bool premultiplied, bool tinted);
    void flush();
    bool copyPass(const DrawQuad& quad, SDL_Texture* texture, int blendMode, bool premultiplied, bool tinted);
    void bleed(const BitmapData& bitmap, const SDL_Rect& area, int content, const DrawQuad& quad, bool baked);
    SDL_Texture* textureFor(const DrawQuad& quad, int content, bool baked);

    bool ensureOffscreen(int width, int height);
    SDL_Renderer* _sdl;
    // Off-screen mode: the surface this back end owns (the renderer over it is then owned too).
    SDL_Surface* _surface = nullptr;
    bool _owned = false;
    bool _wantCustom = true;
    bool _custom = false;
    std::uint64_t _id;
    std::uint64_t _frame = 0;
    int _width = 0, _height = 0;
    int _drawCalls = 0;
    int _runs = 0;
    SDL_Texture* _runTexture = nullptr;
    int _runMode = 0;
    bool _runSmooth = false;
    int _modes[4] = {};
    // Textures made by this back end check this token before freeing themselves, so bitmaps that
    // outlive it never touch a destroyed SDL renderer.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    // The batch being gathered, and scratch memory reused frame to frame.
    SDL_Texture* _batchTexture = nullptr;
    int _batchMode = 0;
    bool _batchSmooth = false;
    std::vector<SDL_Vertex> _vertices;
    std::vector<int> _indices;
    std::vector<std::uint32_t> _scratch;
};

}  // namespace platform
