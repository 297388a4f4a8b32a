#pragma once
// The back end over SDL's renderer: a frame's DrawList becomes SDL_RenderGeometry calls, one per
// run of neighbouring quads that share a texture, a blend mode and a sampling mode. Textures are
// kept per bitmap (in the bitmap, keyed by this back end) and refreshed from the bitmap's dirty
// rectangle. Where the renderer can compose custom blend modes (the GPU renderers), textures hold
// premultiplied colour and are blended as such; SDL's software renderer cannot, so there each blend
// mode is drawn with the standard modes from a texture prepared for it (see SdlBackend.cpp).
// Platform-internal: only Application and the tests create one.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/BlendMode.hpp"
#include "platform/render/RenderBackend.hpp"
#include "platform/system/SdlHandle.hpp"

struct SDL_Vertex;
struct SDL_Rect;

namespace platform {

struct DrawQuad;
namespace pixel {
struct ColorOp;
}

class SdlBackend final : public RenderBackend {
public:
    // renderer is borrowed and must outlive this back end. With customBlending false the back end
    // takes the standard-mode road even where custom modes exist (tests compare the two).
    explicit SdlBackend(SDL_Renderer* renderer, bool customBlending = true);

    enum class Offscreen : std::uint8_t {
        // SDL's software renderer over a surface of its own, made anew for each new frame size.
        SOFTWARE,
        // SDL's OpenGL renderer of a hidden window, drawing into a texture sized by each render
        // call; needs a display with OpenGL (SDL_VIDEODRIVER must name a real one).
        OPENGL,
    };
    // A back end that owns its renderer and draws off screen (tests, benchmarks, headless runs).
    // Null when SDL cannot make one, with SDL's reason in *why when given.
    static std::unique_ptr<SdlBackend> offscreen(Offscreen kind = Offscreen::SOFTWARE, std::string* why = nullptr);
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
    // The SDL renderer's own name ("software", "opengl", ...).
    const char* rendererName() const;
    // Draw calls made by the last render, and the runs of quads sharing a texture, blend and
    // sampling that it found: on the custom-blend road each run is one SDL_RenderGeometry call;
    // SDL's software renderer copies upright quads one by one.
    int lastDrawCalls() const { return _drawCalls; }
    int lastRuns() const { return _runs; }

    struct Textures;

private:
    // What a texture of a bitmap holds (SdlBackend.cpp).
    enum class Content : std::uint8_t;

    SdlBackend(SDL_Renderer* renderer, bool customBlending, Offscreen kind);
    // What a batch of geometry shares: one SDL_RenderGeometry call.
    struct BatchState {
        SDL_Texture* texture = nullptr;
        int mode = 0;
        bool smooth = false;
        bool clipped = false;
        int clip[4] = {0, 0, 0, 0};  // x, y, w, h
        bool operator==(const BatchState&) const;
    };

    void probeBlending();
    void drawQuad(const DrawQuad& quad);
    void addPass(const DrawQuad& quad, const pixel::ColorOp& op, SDL_Texture* texture, int blendMode,
                 bool premultiplied, bool modulated);
    void flush();
    void applyClip(const BatchState& state);
    bool copyPass(const DrawQuad& quad, const BatchState& state, bool premultiplied, bool modulated,
                  const pixel::ColorOp& op);
    static std::uint32_t convert(std::uint32_t premultiplied, Content content, const pixel::ColorOp& op, bool baked);
    void bleed(const BitmapData& bitmap, const SDL_Rect& area, Content content, const pixel::ColorOp& op, bool baked);
    SDL_Texture* textureFor(const DrawQuad& quad, const pixel::ColorOp& op, Content content, bool baked);
    bool ensureOffscreen(int width, int height);

    // Declared in the order they were made, so they go in reverse: the target texture, the
    // renderer, the surface it draws into, the window it belongs to.
    SdlOwner<SDL_Window> _window;
    SdlOwner<SDL_Surface> _surface;
    SdlOwner<SDL_Renderer> _ownRenderer;
    SdlOwner<SDL_Texture> _target;
    // The renderer drawn with: _ownRenderer's, or the borrowed one.
    SDL_Renderer* _sdl;
    bool _offscreen = false;
    Offscreen _kind = Offscreen::SOFTWARE;
    bool _videoStarted = false;
    bool _wantCustom = true;
    bool _custom = false;
    std::uint64_t _frame = 0;
    int _width = 0, _height = 0;
    int _drawCalls = 0;
    int _runs = 0;
    BatchState _run;
    // SDL's composed custom mode of each BlendMode.
    std::array<int, BLEND_MODE_COUNT> _modes{};
    // Textures made by this back end check this token before freeing themselves, so bitmaps that
    // outlive it never touch a destroyed SDL renderer.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    // The batch being gathered, and scratch memory reused frame to frame.
    BatchState _batch;
    std::vector<SDL_Vertex> _vertices;
    std::vector<int> _indices;
    std::vector<std::uint32_t> _scratch;
};

}  // namespace platform
